// Fuzzes the sound readers through the engine's own data-file layer: the
// duration measurements (the WAV chunk walk, the Ogg backward search for the
// last page), opening, and playing a sound, looping or not: the fills of
// AudioPlay, several AudioUpdate passes, and further fills the way
// AudioUpdate makes them when the source has finished its buffers, so that a
// loop goes round its file several times.
//
// The first input byte chooses: bit 0 set → the rest is an ".ogg" file,
// clear → a ".wav" file; bit 1 → the sound loops.
#include <AL/al.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "audio/rynAudio.h"
#include "framework/rynLog.h"
#include "framework/rynUtilities.h"
#include "platform/Platform.h"
#include "shell/Bootstrap.h"

namespace {

constexpr int kUpdatePasses = 4;
constexpr int kExtraFills = 8;

std::filesystem::path gFolder;
ALuint gBuffer = 0;  // a buffer of our own for the extra fills

void StopAll() {
  if (gBuffer) alDeleteBuffers(1, &gBuffer);
  ModulesStop();
  PlatformStop();
  std::error_code ec;
  std::filesystem::remove_all(gFolder, ec);
}

// Fills the way AudioUpdate does for a finished buffer: the Ogg fill, then
// the WAV fill for a WAV sound, and nothing once the stream is exhausted.
void FillLikeUpdate(int32_t id) {
  for (int fill = 0; fill < kExtraFills; ++fill) {
    const soundData* s = AudioSoundGet(id);
    if (!s || s->exhausted) return;
    int32_t index = AudioSoundIndex(id);
    AudioOggBufferData(index, gBuffer);
    if (s->wavStream >= 0) AudioWavBufferData(index, gBuffer);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("ALSOFT_DRIVERS", "null", 0);
  std::string pattern = (std::filesystem::temp_directory_path() / "hl-sound-fuzz-XXXXXX").string();
  if (!mkdtemp(pattern.data())) std::abort();
  gFolder = pattern;
  std::string folder = gFolder.string();
  const char* argv[] = {"sound_fuzz", "-game", folder.c_str(), "-userdatainapp"};
  UtilSetCommandLine(4, argv);
  PlatformStart();
  ModulesStart();
  if (AudioEnabled()) alGenBuffers(1, &gBuffer);
  std::atexit(StopAll);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  uint8_t mode = data[0];
  bool ogg = mode & 1;
  bool loop = mode & 2;
  std::string name = ogg ? "input.ogg" : "input.wav";
  {
    std::ofstream out(gFolder / name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data + 1), std::streamsize(size - 1));
  }
  int32_t channels = 0, rate = 0;
  AudioFileGetMS(name);
  AudioFileGetFormat(name, channels, rate);
  int32_t id = AudioOpen(name, kAudioCategorySound, loop, 0);
  if (id > 0) {
    AudioPlay(id);
    for (int pass = 0; pass < kUpdatePasses; ++pass) AudioUpdate();
    FillLikeUpdate(id);
    AudioUpdate();
    AudioClose(id);
  }
  // Every failure writes a log line; keep the file from growing for ever.
  std::error_code ec;
  std::filesystem::remove(LogGetFilePath(), ec);
  return 0;
}
