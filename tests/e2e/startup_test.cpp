// Runs the runtime as a player would and reads what it leaves behind.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "support/TestSupport.h"

namespace {

// A game folder whose "Bin" is empty is taken; the start then fails for want
// of the game's font.
TEST(Startup, GameWithoutItsFontEndsAtOnceAndTheLogSaysWhy) {
  test::TempDir game;
  std::filesystem::create_directory(game.path() / "Bin");
  auto started = std::chrono::steady_clock::now();
  test::runResult r = test::Run(
      {test::RuntimePath(), "-quiet", "-startinfo", "-ver", "-userdatainapp", "-game", game.path().string()}, 30);
  auto seconds = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - started);
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_LT(seconds.count(), 20);
  EXPECT_NE(r.err.find("results.log"), std::string::npos);

  auto lines = test::ReadLines(game.path() / "results.log");
  ASSERT_GE(lines.size(), 10u);
  EXPECT_EQ(lines[0].rfind("Application \"", 0), 0u);
  EXPECT_EQ(lines[1], "Parameters:");
  EXPECT_EQ(lines[2], "    -quiet");
  EXPECT_EQ(lines[8], "Framework Versions:");
  // Versions in start order, then the reason the game could not start.
  std::vector<std::string> versions;
  size_t i = 9;
  for (; i < lines.size() && lines[i].rfind("    ", 0) == 0; ++i) versions.push_back(lines[i].substr(4));
  ASSERT_GE(versions.size(), 3u);
  EXPECT_EQ(versions[0], "rynLog - Version 1.0");
  EXPECT_EQ(versions[1], "rynUtilities - Version 1.0");
  EXPECT_EQ(versions[2], "rynDataFile - Version 1.0");
  auto at = [&](const std::string& v) { return std::find(versions.begin(), versions.end(), v) - versions.begin(); };
  EXPECT_LT(at("rynIni - Version 1.0"), at("rynState - Version Alpha.0"));
  EXPECT_LT(at("rynState - Version Alpha.0"), at("rynScript - Version Alpha.0"));
  EXPECT_LT(at("rynScript - Version Alpha.0"), std::ptrdiff_t(versions.size()));
  ASSERT_LT(i, lines.size());
  EXPECT_EQ(lines[i], "Error: FontOpen - Unable to load font \"Bin\\Common\\Fonts\\Cubes.fot\".");
}

TEST(Startup, HelpAndVersionPrintAndExit) {
  test::runResult help = test::Run({test::RuntimePath(), "--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("-userdatainapp"), std::string::npos);
  // What the termination signals do, and the exit statuses they give.
  for (const char* text : {"SIGTERM", "SIGINT", "143", "130"})
    EXPECT_NE(help.out.find(text), std::string::npos) << text;
  test::runResult version = test::Run({test::RuntimePath(), "--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out.rfind("harbor-lane ", 0), 0u);
  test::runResult hlc = test::Run({test::HlcPath(), "--help"});
  EXPECT_EQ(hlc.status, 0);
  EXPECT_NE(hlc.out.find("Usage: hlc"), std::string::npos);
}

// The log of a run whose user data lives under the given XDG data folder.
std::string LogUnder(const test::TempDir& data) {
  return test::ReadFile(data.path() / "Harbor Lane Games" / "Harbor Lane Casebook" / "results.log");
}

// A folder that cannot be the game folder is reported in one sentence before
// anything else is tried: nothing of the game's start follows in the log.
TEST(Startup, UnusableGameFolderStopsWithAMessage) {
  test::TempDir dir;
  std::string file = (dir.path() / "not a folder").string();
  test::WriteFile(file, "x");
  std::string missing = (dir.path() / "missing folder").string();
  std::string empty = (dir.path() / "empty folder").string();
  std::filesystem::create_directory(empty);
  const std::string noData = " holds no game data: no \"Bin\" folder, no \".vpa\" archive and no patch folder.";
  struct badCase {
    std::vector<std::string> switches;
    std::string environment;  // HARBOR_LANE_GAME
    std::string message;
  };
  const std::vector<badCase> cases{
      {{"-game", file}, "", "The game folder \"" + file + "\" (from -game) is not a folder."},
      {{"-game", missing}, "", "The game folder \"" + missing + "\" (from -game) does not exist."},
      {{"-game"}, "", "The switch -game needs a folder: -game <folder>."},
      {{}, missing, "The game folder \"" + missing + "\" (from HARBOR_LANE_GAME) does not exist."},
      {{"-game", empty}, "", "The game folder \"" + empty + "\" (from -game)" + noData},
      {{}, empty, "The game folder \"" + empty + "\" (from HARBOR_LANE_GAME)" + noData},
  };
  for (const badCase& c : cases) {
    test::TempDir data;
    std::vector<std::string> argv{test::RuntimePath(), "-quiet"};
    argv.insert(argv.end(), c.switches.begin(), c.switches.end());
    test::runResult r =
        test::Run(argv, 30, {"XDG_DATA_HOME=" + data.path().string(), "HARBOR_LANE_GAME=" + c.environment});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find(c.message + "\n"), std::string::npos) << r.err;
    const std::string log = LogUnder(data);
    EXPECT_NE(log.find("Error: " + c.message), std::string::npos) << c.message;
    EXPECT_EQ(log.find("FontOpen"), std::string::npos) << log;
    EXPECT_EQ(log.find("GameInit"), std::string::npos) << log;
  }
}

// Runs the runtime on a game folder as on a machine without the library.
test::runResult RunWithout(const std::string& library, const test::TempDir& game, const test::TempDir& data) {
  std::filesystem::create_directories(game.path() / "Bin");
  std::string hide = std::string(HL_BUILD_DIR) + "/tests/hide_libgl.so";
  return test::Run({test::RuntimePath(), "-quiet", "-game", game.path().string()}, 30,
                   {"LD_PRELOAD=" + hide, "HL_HIDE_LIBRARY=" + library, "XDG_DATA_HOME=" + data.path().string(),
                    // The sanitizer runtime wants to be loaded first; here it cannot be.
                    "ASAN_OPTIONS=detect_leaks=0:abort_on_error=1:verify_asan_link_order=0"});
}

TEST(Startup, MissingOpenGLIsReportedAndTheRunEnds) {
  test::TempDir game, data;
  test::runResult r = RunWithout("libGL", game, data);
  const std::string message =
      "OpenGL is not currently installed on your system.  Harbor Lane Casebook requires OpenGL to display graphics.";
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.err.find(message), std::string::npos) << r.err;
  std::string log = LogUnder(data);
  EXPECT_NE(log.find(message), std::string::npos) << log;
  // The start stopped before any display was opened.
  EXPECT_EQ(log.find("GameInit"), std::string::npos) << log;
}

// The media libraries are loaded at run time: a machine without SDL2 gets a
// message that names it instead of a program the system refuses to start.
TEST(Startup, MissingSDLIsReportedAndTheRunEnds) {
  test::TempDir game, data;
  test::runResult r = RunWithout("libSDL2", game, data);
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.err.find("Harbor Lane Casebook could not start"), std::string::npos) << r.err;
  EXPECT_NE(LogUnder(data).find("Error: PlatformStart - libSDL2-2.0.so.0 could not be loaded"), std::string::npos)
      << LogUnder(data);
}

// Without a display that shows windows the runtime ends at once with one
// sentence naming the variables it looked at, instead of running unseen.
TEST(Startup, NoUsableDisplayEndsAtOnceWithOneSentence) {
  struct displayCase {
    std::vector<std::string> set;  // besides DISPLAY, WAYLAND_DISPLAY and SDL_VIDEODRIVER, which are unset
    std::string described;
  };
  std::vector<displayCase> cases{
      {{"DISPLAY="}, "DISPLAY is empty, WAYLAND_DISPLAY is not set, SDL_VIDEODRIVER is not set"},
      {{}, "DISPLAY is not set, WAYLAND_DISPLAY is not set, SDL_VIDEODRIVER is not set"},
      {{"DISPLAY=", "WAYLAND_DISPLAY="}, "DISPLAY is empty, WAYLAND_DISPLAY is empty, SDL_VIDEODRIVER is not set"},
  };
  // A display nobody serves: SDL then falls back on its off-screen driver,
  // which is refused (unless a KMS device could show the game instead).
  if (!std::filesystem::exists("/dev/dri"))
    cases.push_back(
        {{"DISPLAY=:4711"}, "DISPLAY is \":4711\", WAYLAND_DISPLAY is not set, SDL_VIDEODRIVER is not set"});
  for (const displayCase& c : cases) {
    SCOPED_TRACE(c.described);
    test::TempDir game, data;
    std::filesystem::create_directories(game.path() / "Bin");
    std::vector<std::string> argv{"/usr/bin/env",    "-u", "DISPLAY",         "-u",
                                  "WAYLAND_DISPLAY", "-u", "SDL_VIDEODRIVER", "XDG_DATA_HOME=" + data.path().string()};
    argv.insert(argv.end(), c.set.begin(), c.set.end());
    argv.insert(argv.end(), {test::RuntimePath(), "-game", game.path().string()});
    auto started = std::chrono::steady_clock::now();
    test::runResult r = test::Run(argv, 30);
    auto seconds = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - started);
    const std::string sentence = "No display could be opened (" + c.described +
                                 "): start the game from a desktop session, or set DISPLAY or WAYLAND_DISPLAY to "
                                 "the display to use.";
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_LT(seconds.count(), 10);
    EXPECT_NE(r.err.find(sentence + "\n"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("could not start"), std::string::npos) << r.err;
    EXPECT_NE(LogUnder(data).find("Error: " + sentence), std::string::npos) << LogUnder(data);
  }
}

// A game that ends in the fatal-error state names its log by the full path,
// on standard error and in the log.
TEST(Startup, FatalErrorNamesTheLogsFullPath) {
  test::TempDir game, data;
  // The font the start needs, but no main menu script: the main menu's state
  // ends the game with a fatal error.
  const std::filesystem::path font = game.path() / "Bin" / "Common" / "Fonts" / "Cubes.fot";
  std::filesystem::create_directories(font.parent_path());
  ASSERT_EQ(test::Run({test::HlcPath(), "font", "build", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "14",
                       font.string()})
                .status,
            0);
  test::runResult r = test::Run({test::RuntimePath(), "-quiet", "-game", game.path().string()}, 60,
                                {"XDG_DATA_HOME=" + data.path().string()});
  EXPECT_EQ(r.status, 1) << r.err;
  const std::string log = (data.path() / "Harbor Lane Games" / "Harbor Lane Casebook" / "results.log").string();
  const std::string sentence = "A fatal error has occurred.  Please consult the file " + log + " for details.";
  EXPECT_NE(r.err.find(sentence + "\n"), std::string::npos) << r.err;
  EXPECT_NE(LogUnder(data).find(sentence), std::string::npos) << LogUnder(data);
}

// The sound libraries' own messages stay off standard error, where only the
// program's sentences belong; with "-trace" ALSA's go to the log instead.
TEST(Startup, SoundLibrariesPrintNothingOnStandardError) {
  test::TempDir config;
  // An ALSA whose default device is of a type that does not exist: ALSA
  // complains on every machine, sound card or not.
  const std::string alsaConfig = (config.path() / "asound.conf").string();
  test::WriteFile(alsaConfig, "pcm.!default { type harbor_lane_missing }\n");
  struct soundCase {
    const char* name;
    std::vector<std::string> environment;  // run through env(1): -u NAME or NAME=value
    bool alsaComplains;                    // on every machine
  };
  const std::vector<soundCase> cases{
      // OpenAL Soft's own choice of drivers, as on a player's machine.
      {"default drivers", {"-u", "ALSOFT_DRIVERS"}, false},
      {"broken ALSA", {"ALSOFT_DRIVERS=alsa", "ALSA_CONFIG_PATH=" + alsaConfig}, true},
  };
  for (const soundCase& c : cases) {
    SCOPED_TRACE(c.name);
    for (bool trace : {false, true}) {
      test::TempDir game, data;
      std::filesystem::create_directory(game.path() / "Bin");
      std::vector<std::string> argv{"/usr/bin/env"};
      argv.insert(argv.end(), c.environment.begin(), c.environment.end());
      argv.insert(argv.end(), {"XDG_DATA_HOME=" + data.path().string(), test::RuntimePath(), "-quiet", "-game",
                               game.path().string()});
      if (trace) argv.push_back("-trace");
      test::runResult r = test::Run(argv, 60);
      EXPECT_EQ(r.status, 1) << r.err;
      EXPECT_EQ(r.err.find("ALSA lib"), std::string::npos) << r.err;
      EXPECT_EQ(r.err.find("AL lib"), std::string::npos) << r.err;
      EXPECT_NE(r.err.find("Harbor Lane Casebook could not start"), std::string::npos) << r.err;
      size_t traced = 0;
      for (const std::string& line :
           test::ReadLines(data.path() / "Harbor Lane Games" / "Harbor Lane Casebook" / "results.log"))
        traced += line.find("ALSA lib ") != std::string::npos;
      if (!trace) {
        EXPECT_EQ(traced, 0u);
      } else if (c.alsaComplains) {
        EXPECT_GT(traced, 0u);
      }
    }
  }
}

}  // namespace
