// "hlc sound": durations agree with soxi, files play through the audio
// module, and refused files and a missing audio device are reported.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "audio/AudioFixtures.h"
#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

// The toolkit plays into OpenAL Soft's null backend unless told otherwise.
const bool kConfigured = [] {
  // The final 0 leaves a value already in the environment alone. Running in a static initializer
  // puts the setting in place before the first test starts.
  setenv("ALSOFT_DRIVERS", "null", 0);
  return true;
}();

// The arguments follow "sound", so the first one is the subcommand: {"info", file} runs the
// toolkit with "sound info file".
test::runResult Hlc(const std::vector<std::string>& args) {
  std::vector<std::string> argv{test::HlcPath(), "sound"};
  argv.insert(argv.end(), args.begin(), args.end());
  return test::Run(argv);
}

// soxi's duration in seconds, as milliseconds (exact to the microsecond).
double SoxiMilliseconds(const fs::path& file) {
  test::runResult r = test::Run({"/usr/bin/soxi", "-D", file.string()});
  // ASSERT_EQ needs a function returning void, so a failed run is recorded here and execution
  // carries on; atof turns output without a number into 0.
  EXPECT_EQ(r.status, 0) << r.err;
  return std::atof(r.out.c_str()) * 1000.0;
}

class HlcSoundTest : public ::testing::Test {
 protected:
  test::TempDir dir;
};

TEST_F(HlcSoundTest, InfoAgreesWithSoxiForSeveralLengthsAndRates) {
  struct infoCase {
    uint32_t rate;
    double seconds;
  };
  // Some lengths are not a whole number of samples: 1.3 s at 11025 Hz is 14332.5, and 0.0513 s at
  // 22050 Hz is 1131.165.
  const infoCase cases[] = {{8000, 0.25}, {11025, 1.3}, {22050, 0.0513}, {32000, 2.0}, {44100, 3.217}, {48000, 0.777}};
  for (const infoCase& c : cases) {
    std::string base = std::to_string(c.rate) + "-" + std::to_string(c.seconds);
    fs::path wav = dir.path() / (base + ".wav"), ogg = dir.path() / (base + ".ogg");
    audiotest::SoxWav(wav, c.rate, c.seconds);
    audiotest::OggFile(ogg, c.rate, c.seconds);
    for (const fs::path& file : {wav, ogg}) {
      SCOPED_TRACE(file.filename().string());
      test::runResult r = Hlc({"info", file.string()});
      ASSERT_EQ(r.status, 0) << r.err;
      int channels = 0, rate = 0, ms = -1;
      ASSERT_EQ(std::sscanf(r.out.c_str(), "%d ch %d Hz %d ms", &channels, &rate, &ms), 3) << r.out;
      EXPECT_EQ(channels, 1);
      EXPECT_EQ(rate, int(c.rate));
      double soxi = SoxiMilliseconds(file);
      if (file.extension() == ".wav") {
        // A WAV length must be rounded down to whole milliseconds. The small addition absorbs
        // floating-point error: a product of 249.9999999999 that stands for 250 would otherwise
        // floor to 249.
        EXPECT_EQ(ms, int(std::floor(soxi + 1e-6)));
      } else {
        // An Ogg length may fall up to a millisecond either side, so 51.293 accepts both 51 and
        // 52.
        EXPECT_NEAR(ms, soxi, 1.0);
      }
    }
  }
}

TEST_F(HlcSoundTest, InfoReportsStereoAndRefusesWhatItCannotRead) {
  audiotest::SoxWav(dir.path() / "stereo.wav", 44100, 0.5, 2);
  test::WriteFile(dir.path() / "noise.mp3", "ID3");
  test::runResult r = Hlc({"info", (dir.path() / "stereo.wav").string()});
  EXPECT_EQ(r.status, 0);
  // Two channels are fine for info, while play refuses a stereo WAV.
  EXPECT_EQ(r.out, "2 ch 44100 Hz 500 ms\n");
  r = Hlc({"info", (dir.path() / "noise.mp3").string()});
  EXPECT_EQ(r.status, 1);
  r = Hlc({"info", (dir.path() / "absent.wav").string()});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("no such file"), std::string::npos) << r.err;
}

TEST_F(HlcSoundTest, PlayRunsUntilTheSoundEnds) {
  audiotest::OggFile(dir.path() / "short.ogg", 22050, 0.3);
  audiotest::SoxWav(dir.path() / "stereo.wav", 22050, 0.3, 2);
  test::runResult r = Hlc({"play", (dir.path() / "short.ogg").string()});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  r = Hlc({"play", (dir.path() / "stereo.wav").string()});
  EXPECT_EQ(r.status, 1);
  // The message names the file without its directory, so the text does not depend on the temporary
  // path.
  EXPECT_NE(r.err.find("Error: AudioWavOpen - Wave file \"stereo.wav\" does not contain 16-bit mono sound data."),
            std::string::npos)
      << r.err;
}

TEST_F(HlcSoundTest, ADamagedWavPlaysOnceEvenWhenLooped) {
  // Its chunk walk cannot skip a chunk: the data it finds plays once, and the
  // failure is reported once, instead of the loop walking the file for ever.
  fs::path wav = dir.path() / "slow.wav";
  test::WriteFile(wav, audiotest::UnskippableListWav());
  const std::string line = "Error: AudioWavSeekData - Unable to seek past chunk \"LIST\" in \"slow.wav\".\n";
  for (bool loop : {false, true}) {
    SCOPED_TRACE(loop ? "looping" : "once");
    std::vector<std::string> args{"play", wav.string()};
    if (loop) args.push_back("--loop");
    test::runResult r = Hlc(args);
    EXPECT_EQ(r.status, 0) << r.err;
    // Comparing the whole error output, not searching in it, makes a repeated report fail the test
    // in both modes.
    EXPECT_EQ(r.err, line);
  }
  test::runResult info = Hlc({"info", wav.string()});
  // The length still comes out on standard output beside the error: 12 ms at 8000 Hz is 96
  // samples.
  EXPECT_EQ(info.out, "1 ch 8000 Hz 12 ms\n");
  EXPECT_EQ(info.err, "Error: AudioWavGetMS - Unable to seek past chunk \"LIST\" in \"slow.wav\".\n");
}

TEST_F(HlcSoundTest, WithoutAnAudioDeviceInfoWorksAndPlayIsRefused) {
  audiotest::SoxWav(dir.path() / "short.wav", 22050, 0.3);
  // A backend that does not exist: no device opens.
  const char* previous = getenv("ALSOFT_DRIVERS");
  // Copied before the next setenv, which may invalidate the pointer getenv returned.
  std::string saved = previous ? previous : "";
  // The 1 forces the replacement, since the variable is normally set by now.
  setenv("ALSOFT_DRIVERS", "no-such-backend", 1);
  test::runResult info = Hlc({"info", (dir.path() / "short.wav").string()});
  test::runResult play = Hlc({"play", (dir.path() / "short.wav").string()});
  // Restored before the checks so later tests get their backend back; a variable that was unset is
  // removed again, not left empty.
  if (previous) {
    setenv("ALSOFT_DRIVERS", saved.c_str(), 1);
  } else {
    unsetenv("ALSOFT_DRIVERS");
  }
  EXPECT_EQ(info.status, 0);
  EXPECT_EQ(info.out, "1 ch 22050 Hz 300 ms\n");
  EXPECT_EQ(play.status, 1);
  EXPECT_NE(play.err.find("Error: AudioInit - No OpenAL output device could be opened."), std::string::npos)
      << play.err;
}

}  // namespace
