// Without an OpenAL device the audio module is disabled: every operation
// returns its neutral value at once, and the rest of the engine runs on.
#include <gtest/gtest.h>

#include <cstdlib>

#include "audio/AudioFixtures.h"
#include "audio/rynAudio.h"
#include "framework/rynLog.h"
#include "support/EngineStart.h"
#include "support/TestSupport.h"

namespace {

// OpenAL Soft reads the backend list once per process: none of these exist.
const bool kConfigured = [] {
  setenv("ALSOFT_DRIVERS", "no-such-backend", 1);
  return true;
}();

TEST(AudioDisabledTest, EveryOperationIsSilentAndDurationsStillWork) {
  test::TempDir game;
  test::WriteFile(game.path() / "tone.wav", audiotest::Wav(audiotest::wavParts().Data(audiotest::Pcm(2205))));
  test::WriteFile(game.path() / "settings.ini", "[Audio]\nMusic Volume=40\n");
  test::StartEngine(game.folder());
  EXPECT_FALSE(AudioEnabled());
  EXPECT_EQ(AudioOpen("tone.wav", kAudioCategorySound, false, 0), -1);
  EXPECT_EQ(AudioGetStatus(1), kAudioStatusStopped);
  EXPECT_EQ(AudioGetRating(0, true), -1);
  EXPECT_EQ(AudioVolumeGetMusic(), 0.0f);
  AudioVolumeSetMusic(0.7);
  EXPECT_EQ(AudioVolumeGetMusic(), 0.0f);
  int32_t id = 1;
  AudioClose(id);
  EXPECT_EQ(id, 1);
  AudioPlay(1);
  AudioUpdate();
  AudioPausePlaying();
  AudioResumePlaying();
  AudioPauseAll();
  AudioResumeAll();
  AudioCloseAll();
  EXPECT_EQ(AudioFileGetMS("tone.wav"), 100);
  std::string log = test::ReadFile(LogGetFilePath());
  test::StopEngine();
  EXPECT_EQ(audiotest::Count(log, "Error:"), 1u) << log;
  EXPECT_NE(log.find("Error: AudioInit - No OpenAL output device could be opened.  Audio playback is not possible."),
            std::string::npos);
  // The levels are not written back.
  EXPECT_EQ(test::ReadFile(game.path() / "settings.ini"), "[Audio]\nMusic Volume=40\n");
}

}  // namespace
