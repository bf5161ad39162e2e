// SIGTERM and SIGINT sent to the running program, as a session manager or a
// terminal's Ctrl+C sends them, in the states a player meets: the demo game
// at its main menu, the OpenGL question box on the screen (the X server has
// no accelerated OpenGL), and the launcher after a failed start. Each time
// the program must end by itself within a generous limit, with the status
// 128 + the signal's number, through its normal shutdown: the settings are
// written, saved games are left as they were, and no window of it stays on
// the screen.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/TestSupport.h"

// Last: the X11 headers define macros (None, Success, Status) that clash
// with names in the headers above.
#include <X11/Xlib.h>

namespace {

namespace fs = std::filesystem;

const std::string kTitle = "Harbor Lane Casebook";
const fs::path kGame = fs::path(HL_BUILD_DIR) / "demo-game";
// Ends within this time after the signal; the program itself takes well under
// a second, the sanitizer build and a busy machine take longer.
constexpr int kEndSeconds = 20;
// Reaching a state to signal in (the sanitizer build starts slowly).
constexpr int kReachSeconds = 180;

void Pause(int milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

bool HaveXdotool() { return test::Run({"/bin/sh", "-c", "command -v xdotool"}).status == 0; }

// Windows of a message box that just closed may be gone when asked about;
// Xlib's default handler would end the test process then.
int IgnoreXError(Display*, XErrorEvent*) { return 0; }

struct titledWindow {
  Window id = 0;
  bool launcher = false;  // the launcher's size; otherwise a box or the game's window
};

// The viewable top-level windows captioned with the game's title.
std::vector<titledWindow> TitledWindows() {
  std::vector<titledWindow> found;
  Display* display = XOpenDisplay(nullptr);
  if (!display) return found;
  XSetErrorHandler(IgnoreXError);
  const Atom utf8 = XInternAtom(display, "UTF8_STRING", False), netName = XInternAtom(display, "_NET_WM_NAME", False);
  Window root = 0, parent = 0, *children = nullptr;
  unsigned int count = 0;
  if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
    for (unsigned int i = 0; i < count; ++i) {
      XWindowAttributes a{};
      if (!XGetWindowAttributes(display, children[i], &a) || a.map_state != IsViewable) continue;
      Atom type = 0;
      int format = 0;
      unsigned long length = 0, after = 0;
      unsigned char* name = nullptr;
      if (XGetWindowProperty(display, children[i], netName, 0, 256, False, utf8, &type, &format, &length, &after,
                             &name) != Success ||
          !name)
        continue;
      if (std::string(reinterpret_cast<char*>(name), length) == kTitle)
        found.push_back({children[i], a.width == 360 && a.height == 405});
      XFree(name);
    }
  }
  if (children) XFree(children);
  XCloseDisplay(display);
  return found;
}

struct signalCase {
  int signal;
  int status;
};
const signalCase kSignals[] = {{SIGTERM, 143}, {SIGINT, 130}};

class StopSignal : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveXdotool()) GTEST_SKIP() << "xdotool is missing";
    fs::create_directories(UserFolder());
  }
  fs::path UserFolder() const { return data_.path() / "Harbor Lane Games" / "Harbor Lane Casebook"; }
  std::string Log() const { return test::ReadFile(UserFolder() / "results.log"); }
  std::vector<std::string> Environment() const {
    return {"XDG_DATA_HOME=" + data_.path().string(), "ALSOFT_DRIVERS=null", "HL_FRAME_LOG=" + frames_.string()};
  }
  std::unique_ptr<test::programGroup> Start(const std::vector<std::string>& switches) {
    std::vector<std::string> argv{test::RuntimePath()};
    argv.insert(argv.end(), switches.begin(), switches.end());
    return std::make_unique<test::programGroup>(argv, Environment(), data_.path() / "stderr.txt");
  }
  // Waits until a window of the kind is on the screen; false if the program
  // ended first or none came.
  bool WaitForWindow(test::programGroup& game, bool launcher) {
    for (int i = 0; i < kReachSeconds * 4 && !game.Ended(); ++i) {
      for (const titledWindow& w : TitledWindows())
        if (w.launcher == launcher) return true;
      Pause(250);
    }
    return false;
  }
  // Signals the program and checks that it ended by itself, as it must.
  void SignalAndExpectEnd(test::programGroup& game, const signalCase& c) {
    Pause(500);  // let the state settle: the signal must not race the start
    game.Signal(c.signal);
    EXPECT_EQ(game.WaitStatus(kEndSeconds), std::optional<int>(c.status)) << game.Err();
    EXPECT_TRUE(TitledWindows().empty());
  }

  test::TempDir data_;
  fs::path frames_ = data_.path() / "frames.txt";
};

// At the main menu the game ends at once, without the quit question, and
// shuts down as on quitting: the settings are written, the saves untouched.
TEST_F(StopSignal, EndsTheGameAtTheMainMenuThroughTheShutdown) {
  if (!fs::is_directory(kGame)) GTEST_SKIP() << "the demo game is not built";
  for (const signalCase& c : kSignals) {
    SCOPED_TRACE(c.signal);
    fs::remove(UserFolder() / "results.log");
    fs::remove(frames_);
    test::WriteFile(UserFolder() / "settings.ini", "[Video]\r\nFullscreen=No\r\nWidth=1280\r\nHeight=800\r\n");
    // A save of an earlier session (its content does not matter here).
    const std::string save = "a saved game that must stay as it is";
    test::WriteFile(UserFolder() / "savegame1.sav", save);
    auto game = Start({"-quiet", "-game", kGame.string()});
    ASSERT_TRUE(game->Started());
    // The frame log names the state of every frame drawn: 15 is the main menu.
    bool atMenu = false;
    for (int i = 0; i < kReachSeconds * 4 && !atMenu && !game->Ended(); ++i) {
      atMenu = test::ReadFile(frames_).find(" 15 ") != std::string::npos;
      Pause(250);
    }
    ASSERT_TRUE(atMenu) << game->Err();
    SignalAndExpectEnd(*game, c);

    const std::string settings = test::ReadFile(UserFolder() / "settings.ini");
    for (const char* line : {"[Controls]", "Show Pointer=Yes", "Speech Bubble Speed=100", "[Achievements]", "Count=0",
                             "Fullscreen=No", "Width=1280", "App Volume=100"})
      EXPECT_NE(settings.find(line), std::string::npos) << line << "\n" << settings;
    EXPECT_EQ(test::ReadFile(UserFolder() / "savegame1.sav"), save);
    std::vector<std::string> saves;
    for (const fs::directory_entry& e : fs::directory_iterator(UserFolder()))
      if (e.path().extension() == ".sav") saves.push_back(e.path().filename().string());
    EXPECT_EQ(saves, std::vector<std::string>{"savegame1.sav"});
    EXPECT_NE(Log().find("MainFormCreate - Ended by SIG"), std::string::npos) << Log();
  }
}

// The OpenGL question box waits for the player in a process of its own: the
// signal closes it unanswered and the run ends, with no launcher after it.
TEST_F(StopSignal, ClosesTheOpenGLQuestionAndEndsTheRun) {
  for (const signalCase& c : kSignals) {
    SCOPED_TRACE(c.signal);
    test::TempDir game;
    fs::create_directory(game.path() / "Bin");
    auto run = Start({"-game", game.path().string()});
    ASSERT_TRUE(run->Started());
    if (!WaitForWindow(*run, false)) GTEST_SKIP() << "no question box: the X server has accelerated OpenGL?";
    SignalAndExpectEnd(*run, c);
    EXPECT_EQ(run->Err().find("could not start"), std::string::npos) << run->Err();
  }
}

// The launcher shown after a failed start closes on the signal too.
TEST_F(StopSignal, ClosesTheLauncherAfterAFailedStart) {
  for (const signalCase& c : kSignals) {
    SCOPED_TRACE(c.signal);
    test::TempDir game;
    fs::create_directory(game.path() / "Bin");
    auto run = Start({"-game", game.path().string()});
    ASSERT_TRUE(run->Started());
    // Yes to the question (if asked): the start then fails for want of the font.
    bool launcher = false;
    for (int i = 0; i < kReachSeconds * 2 && !launcher && !run->Ended(); ++i) {
      for (const titledWindow& w : TitledWindows()) {
        launcher = launcher || w.launcher;
        if (!w.launcher) test::Run({"/bin/sh", "-c", "xdotool key --window " + std::to_string(w.id) + " Return"}, 30);
      }
      Pause(500);
    }
    ASSERT_TRUE(launcher) << run->Err();
    SignalAndExpectEnd(*run, c);
  }
}

}  // namespace
