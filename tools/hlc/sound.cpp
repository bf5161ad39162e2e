// hlc sound: inspect and listen to the game's sound files (Ogg Vorbis, WAV)
// through the engine's own readers and audio module, so an author hears and
// measures a file exactly as the game will.
#include <csignal>
#include <cstdio>
#include <filesystem>

#include "audio/rynAudio.h"
#include "hlcCommand.h"
#include "platform/Platform.h"

namespace {

namespace fs = std::filesystem;

const char kUsage[] =
    "Usage: hlc sound info FILE [--game FOLDER]\n"
    "       hlc sound play FILE [--loop] [--game FOLDER]\n"
    "\n"
    "info  prints \"<channels> ch <rate> Hz <milliseconds> ms\", the duration as the\n"
    "      engine measures it (the game times voice lines by it).\n"
    "play  plays the file through the audio module until it ends, or with --loop\n"
    "      until interrupted (Ctrl+C). Only 16-bit mono files play.\n"
    "\n"
    "FILE is a .ogg or .wav file on disk; with --game it is a name inside that game\n"
    "folder (loose or in its archives), such as \"Bin\\Sounds\\door.ogg\".\n";

volatile std::sig_atomic_t gInterrupted = 0;

void OnInterrupt(int) { gInterrupted = 1; }

struct soundArgs {
  std::string action;
  std::string file;
  std::string game;
  bool loop = false;
};

// Splits FILE into the game folder the engine runs on and the name inside it.
bool Locate(const soundArgs& args, std::string& folder, std::string& name) {
  if (!args.game.empty()) {
    folder = args.game;
    name = args.file;
    return true;
  }
  std::error_code ec;
  fs::path path = fs::absolute(args.file, ec);
  if (ec || !fs::is_regular_file(path, ec)) return false;
  folder = path.parent_path().string();
  name = path.filename().string();
  return true;
}

int Info(const std::string& name) {
  int32_t channels = 0, rate = 0;
  if (!AudioFileGetFormat(name, channels, rate)) return HlcFail("sound", "cannot read the header of " + name);
  int32_t ms = AudioFileGetMS(name);
  std::printf("%d ch %d Hz %d ms\n", channels, rate, ms);
  return 0;
}

int Play(const std::string& name, bool loop) {
  if (!AudioEnabled()) return HlcFail("sound", "no audio output device could be opened");
  int32_t sound = AudioOpen(name, kAudioCategorySound, loop, 0);
  if (sound < 0) return HlcFail("sound", "cannot play " + name);
  auto previous = std::signal(SIGINT, OnInterrupt);
  gInterrupted = 0;
  AudioPlay(sound);
  while (!gInterrupted && AudioGetStatus(sound) != kAudioStatusStopped) {
    AudioUpdate();
    PlatformSleep(16);
  }
  std::signal(SIGINT, previous);
  AudioClose(sound);
  return 0;
}

int RunSound(const hlcArgs& args) {
  soundArgs a;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--loop") {
      a.loop = true;
    } else if (arg == "--game" && i + 1 < args.size()) {
      a.game = args[++i];
    } else if (a.action.empty()) {
      a.action = arg;
    } else if (a.file.empty()) {
      a.file = arg;
    } else {
      return HlcFail("sound", "unexpected argument \"" + arg + "\"");
    }
  }
  if ((a.action != "info" && a.action != "play") || a.file.empty()) {
    std::fputs(kUsage, stderr);
    return 1;
  }
  std::string folder, name;
  if (!Locate(a, folder, name)) return HlcFail("sound", "no such file: " + a.file);
  // Reading a header needs only the file modules; playing needs the sound ones.
  HlcEngineStart(folder, {}, a.action == "play" ? kModulesSound : kModulesFiles);
  int status = a.action == "info" ? Info(name) : Play(name, a.loop);
  HlcEngineStop();
  return status;
}

const hlcRegistration kReg{{"sound", "measure and play Ogg Vorbis and WAV sounds", RunSound, kUsage}};

}  // namespace
