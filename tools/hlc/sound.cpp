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

// OnInterrupt writes this flag while the loop in Play reads it; volatile sig_atomic_t is the type
// C++ allows a signal handler to share with ordinary code in this way.
volatile std::sig_atomic_t gInterrupted = 0;

void OnInterrupt(int) { gInterrupted = 1; }

// An empty game means that file is a path on disk; otherwise file is a name inside that folder.
// The parser fills all but action, which the handler of the chosen subcommand sets.
struct soundArgs {
  std::string action;
  std::string file;
  std::string game;
  bool loop = false;
};

// Splits FILE into the game folder the engine runs on and the name inside it.
bool Locate(const soundArgs& args, std::string& folder, std::string& name) {
  // The name is passed on without a look at the disk, since it may lie inside an archive; a wrong
  // one shows up when Info or Play tries to open it.
  if (!args.game.empty()) {
    folder = args.game;
    name = args.file;
    return true;
  }
  std::error_code ec;
  // A bare "door.ogg" has no parent path, so the path is made absolute first: /tmp/door.ogg splits
  // into /tmp and door.ogg. The error_code forms report a bad path without throwing.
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
  // Tested before the open so that a missing device and an unplayable file give different
  // messages.
  if (!AudioEnabled()) return HlcFail("sound", "no audio output device could be opened");
  int32_t sound = AudioOpen(name, kAudioCategorySound, loop, 0);
  if (sound < 0) return HlcFail("sound", "cannot play " + name);
  // While the sound plays, Ctrl+C ends the loop instead of the process, so the sound is still
  // closed and RunSound still stops the engine. The earlier handler is put back afterwards.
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

soundArgs gArgs;

int RunSound() {
  const soundArgs& a = gArgs;
  std::string folder, name;
  // Runs before the engine starts, so this failure has nothing to shut down.
  if (!Locate(a, folder, name)) return HlcFail("sound", "no such file: " + a.file);
  // Reading a header needs only the file modules; playing needs the sound ones.
  HlcEngineStart(folder, {}, a.action == "play" ? kModulesSound : kModulesFiles);
  // Both functions return a status on failure rather than exit, which lets HlcEngineStop run in
  // either case.
  int status = a.action == "info" ? Info(name) : Play(name, a.loop);
  HlcEngineStop();
  return status;
}

void DefineSound(CLI::App& sound) {
  const std::string file =
      "FILE is a .ogg or .wav file on disk; with --game it is a name inside that game\n"
      "folder (loose or in its archives), such as \"Bin\\Sounds\\door.ogg\".";
  CLI::App* info = HlcSubcommand(sound, "info", "measure a sound",
                                 "Prints \"<channels> ch <rate> Hz <milliseconds> ms\", the duration as the\n"
                                 "engine measures it (the game times voice lines by it).\n" +
                                     file);
  CLI::App* play = HlcSubcommand(sound, "play", "play a sound",
                                 "Plays the file through the audio module until it ends, or with --loop until\n"
                                 "interrupted (Ctrl+C). Only 16-bit mono files play.\n" +
                                     file);
  for (CLI::App* command : {info, play}) {
    HlcArgument(command, "FILE", gArgs.file, "the sound");
    command->add_option("--game", gArgs.game, "the game folder FILE is a name in")->type_name("FOLDER");
  }
  play->add_flag("--loop", gArgs.loop, "play over and over until interrupted");
  HlcWork(info, [] {
    gArgs.action = "info";
    return RunSound();
  });
  HlcWork(play, [] {
    gArgs.action = "play";
    return RunSound();
  });
}

const hlcRegistration kReg{{"sound", "measure and play Ogg Vorbis and WAV sounds", DefineSound}};

}  // namespace
