// Fuzzes the sound readers through the engine's own data-file layer: the
// WAV chunk walk (duration, opening, and the buffer fills of a played sound,
// looping or not) and the Ogg duration measurement with its backward search
// for the last page.
//
// The first input byte chooses: bit 0 set → the rest is an ".ogg" file,
// clear → a ".wav" file; bit 1 → a WAV sound loops.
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

std::filesystem::path gFolder;

void StopAll() {
  ModulesStop();
  PlatformStop();
  std::error_code ec;
  std::filesystem::remove_all(gFolder, ec);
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
  std::atexit(StopAll);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  uint8_t mode = data[0];
  bool ogg = mode & 1;
  std::string name = ogg ? "input.ogg" : "input.wav";
  {
    std::ofstream out(gFolder / name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data + 1), std::streamsize(size - 1));
  }
  int32_t channels = 0, rate = 0;
  AudioFileGetMS(name);
  AudioFileGetFormat(name, channels, rate);
  if (!ogg) {
    int32_t id = AudioOpen(name, kAudioCategorySound, (mode & 2) != 0, 0);
    if (id > 0) {
      AudioPlay(id);
      AudioUpdate();
      AudioClose(id);
    }
  }
  // Every failure writes a log line; keep the file from growing for ever.
  std::error_code ec;
  std::filesystem::remove(LogGetFilePath(), ec);
  return 0;
}
