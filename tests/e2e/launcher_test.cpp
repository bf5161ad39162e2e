// Starts the runtime on a game folder that cannot start, as a player would
// from a desktop menu (no -quiet), and plays the player's part on the X
// screen: answers the message boxes, finds the launcher window, checks that
// it is cut to the cover's outline and says how to close it, drags it by its
// picture and closes it; and reads what standard error told the player.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "shell/CoverArt.h"
#include "support/TestSupport.h"

// Last: the X11 headers define macros (None, Success, Status) that clash
// with names in the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>

namespace {

const std::string kTitle = "Harbor Lane Casebook";

void Pause(int milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

// A program found on PATH, empty when missing.
std::string Tool(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string rest = path ? path : "/usr/bin:/bin";
  for (size_t start = 0; start <= rest.size();) {
    size_t end = rest.find(':', start);
    if (end == std::string::npos) end = rest.size();
    std::filesystem::path candidate = std::filesystem::path(rest.substr(start, end - start)) / name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
    start = end + 1;
  }
  return "";
}

// xdotool with arguments; its standard output.
std::string Xdotool(const std::vector<std::string>& arguments) {
  std::vector<std::string> argv{Tool("xdotool")};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return test::Run(argv, 30).out;
}

// The runtime running in the background, in a process group of its own so
// that the message boxes' helper processes go with it.
class runningGame : public test::programGroup {
 public:
  runningGame(const std::vector<std::string>& switches, const test::TempDir& data)
      : programGroup(Argv(switches), {"XDG_DATA_HOME=" + data.path().string(), "ALSOFT_DRIVERS=null"},
                     data.path() / "stderr.txt") {}

 private:
  static std::vector<std::string> Argv(const std::vector<std::string>& switches) {
    std::vector<std::string> argv{test::RuntimePath()};
    argv.insert(argv.end(), switches.begin(), switches.end());
    return argv;
  }
};

// A window listed a moment ago may be gone when it is asked about (a
// message box closing); Xlib's default handler would end the whole test
// process then, leaving the game running on the screen for the next test.
int IgnoreXError(Display*, XErrorEvent*) { return 0; }

struct xConnection {
  Display* display = XOpenDisplay(nullptr);
  xConnection() { XSetErrorHandler(IgnoreXError); }
  ~xConnection() {
    if (display) XCloseDisplay(display);
  }
};

std::string WindowName(Display* display, Window window) {
  Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  Atom netName = XInternAtom(display, "_NET_WM_NAME", False);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::string name;
  if (XGetWindowProperty(display, window, netName, 0, 1024, False, utf8, &type, &format, &count, &after, &data) ==
          Success &&
      data) {
    name.assign(reinterpret_cast<char*>(data), count);
    XFree(data);
  }
  return name;
}

struct shownWindow {
  Window id = 0;
  int width = 0, height = 0;
  bool dialog = false;  // a message box
};

bool IsDialog(Display* display, Window window) {
  Atom typeProperty = XInternAtom(display, "_NET_WM_WINDOW_TYPE", False);
  Atom dialog = XInternAtom(display, "_NET_WM_WINDOW_TYPE_DIALOG", False);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  bool found = false;
  if (XGetWindowProperty(display, window, typeProperty, 0, 16, False, XA_ATOM, &type, &format, &count, &after, &data) ==
          Success &&
      data) {
    const Atom* atoms = reinterpret_cast<const Atom*>(data);
    for (unsigned long i = 0; i < count; ++i) found = found || atoms[i] == dialog;
    XFree(data);
  }
  return found;
}

// The shown top-level windows captioned with the game's title.
std::vector<shownWindow> TitledWindows(Display* display) {
  std::vector<shownWindow> found;
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) return found;
  for (unsigned int i = 0; i < count; ++i) {
    XWindowAttributes a{};
    if (!XGetWindowAttributes(display, children[i], &a) || a.map_state != IsViewable) continue;
    if (WindowName(display, children[i]) == kTitle)
      found.push_back({children[i], a.width, a.height, IsDialog(display, children[i])});
  }
  if (children) XFree(children);
  return found;
}

void WindowPosition(Display* display, Window window, int& x, int& y) {
  Window child = 0;
  XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
}

// Waits for the launcher (or the end of the program), answering every
// message box shown before it with the key (Return: OK, or Yes to the
// question; Escape: No); counts the boxes.
std::optional<Window> AnswerBoxesUntilLauncher(Display* display, runningGame& game, int& boxes,
                                               const std::string& key = "Return") {
  // A box is counted when it appears: a later box may get the window id of
  // an earlier one (each box is a new X client, and ids are handed out again).
  boxes = 0;
  std::set<Window> shownBefore;
  std::optional<Window> launcher;
  for (int i = 0; i < 600 && !game.Ended() && !launcher; ++i) {
    std::set<Window> shown;
    for (const shownWindow& w : TitledWindows(display)) {
      if (w.width == kCoverWidth && w.height == kCoverHeight) {
        launcher = w.id;
        break;
      }
      if (!w.dialog) continue;  // the game's own window, while the start runs
      shown.insert(w.id);
      boxes += !shownBefore.count(w.id);
      Pause(300);
      Xdotool({"key", "--window", std::to_string(w.id), key});
    }
    shownBefore = shown;
    Pause(100);
  }
  return launcher;
}

// The window's pixels as 0xRRGGBB, top row first; empty when unreadable.
std::vector<uint32_t> WindowPixels(Display* display, Window window, int width, int height) {
  std::vector<uint32_t> pixels;
  XImage* image = XGetImage(display, window, 0, 0, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
  if (!image) return pixels;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) pixels.push_back(uint32_t(XGetPixel(image, x, y)) & 0xFFFFFFu);
  XDestroyImage(image);
  return pixels;
}

// A game folder with an empty "Bin": the folder is taken, the start then
// fails for want of the game's font.
void MakeFontlessGame(const test::TempDir& game) { std::filesystem::create_directory(game.path() / "Bin"); }

// Sends the window manager's close request (WM_DELETE_WINDOW).
void AskToClose(Display* display, Window window) {
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = window;
  e.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
  e.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, window, False, NoEventMask, &e);
  XFlush(display);
}

// The log of a run whose user data lives under the given XDG data folder.
std::string LogOf(const test::TempDir& data) {
  return (data.path() / "Harbor Lane Games" / "Harbor Lane Casebook" / "results.log").string();
}

class Launcher : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!x_.display) GTEST_SKIP() << "no X display";
    ASSERT_FALSE(Tool("xdotool").empty()) << "xdotool is needed";
  }
  xConnection x_;
};

TEST_F(Launcher, FailedStartShowsTheBoxesThenTheShapedLauncherUntilClosed) {
  enum class closer { Escape, AltF4, WindowManager };
  for (closer how : {closer::Escape, closer::AltF4, closer::WindowManager}) {
    SCOPED_TRACE(int(how));
    test::TempDir game, data;
    MakeFontlessGame(game);
    runningGame run({"-game", game.path().string()}, data);
    ASSERT_TRUE(run.Started());
    int boxes = 0;
    std::optional<Window> launcher = AnswerBoxesUntilLauncher(x_.display, run, boxes);
    ASSERT_TRUE(launcher) << run.Err();
    // The X server has no accelerated OpenGL: the question comes first.
    // (A missing box usually means the X server lacks the fonts SDL's
    // message boxes need: xfonts-base.)
    EXPECT_GE(boxes, 1);
    std::string found = Xdotool({"search", "--name", "^" + kTitle + "$"});
    EXPECT_NE(found.find(std::to_string(*launcher)), std::string::npos) << found;

    if (how == closer::Escape) {
      // The window's X shape is the cover's outline, pixel for pixel.
      int bounding = 0, clip = 0, bx = 0, by = 0, cx = 0, cy = 0;
      unsigned int bw = 0, bh = 0, cw = 0, ch = 0;
      ASSERT_TRUE(XShapeQueryExtents(x_.display, *launcher, &bounding, &bx, &by, &bw, &bh, &clip, &cx, &cy, &cw, &ch));
      EXPECT_TRUE(bounding);
      int count = 0, ordering = 0;
      XRectangle* rects = XShapeGetRectangles(x_.display, *launcher, ShapeBounding, &count, &ordering);
      std::vector<char> inside(size_t(kCoverWidth) * kCoverHeight, 0);
      for (int i = 0; i < count; ++i)
        for (int y = rects[i].y; y < rects[i].y + rects[i].height; ++y)
          for (int x = rects[i].x; x < rects[i].x + rects[i].width; ++x)
            if (x >= 0 && y >= 0 && x < kCoverWidth && y < kCoverHeight) inside[size_t(y) * kCoverWidth + x] = 1;
      if (rects) XFree(rects);
      EXPECT_FALSE(inside[0]);  // the corners above the arch
      EXPECT_FALSE(inside[kCoverWidth - 1]);
      EXPECT_TRUE(inside[size_t(200) * kCoverWidth + 180]);
      int wrong = 0;
      for (int y = 0; y < kCoverHeight; ++y)
        for (int x = 0; x < kCoverWidth; ++x)
          wrong += bool(inside[size_t(y) * kCoverWidth + x]) != CoverArtInside(x, y);
      EXPECT_EQ(wrong, 0);

      // The picture says how to close the window: a line of lettering on a
      // band near the bottom, the rest is the bare cover.
      const std::vector<uint32_t> shown = WindowPixels(x_.display, *launcher, kCoverWidth, kCoverHeight);
      ASSERT_EQ(shown.size(), size_t(kCoverWidth) * kCoverHeight);
      const std::vector<uint32_t> cover = CoverArtPicture(), expected = CoverArtLauncherPicture();
      int unlike = 0, bandChanged = 0, outsideChanged = 0, bright = 0;
      for (int y = 0; y < kCoverHeight; ++y) {
        for (int x = 0; x < kCoverWidth; ++x) {
          const size_t i = size_t(y) * kCoverWidth + size_t(x);
          if (!CoverArtInside(x, y)) continue;
          unlike += shown[i] != (expected[i] & 0xFFFFFFu);
          const bool changed = shown[i] != (cover[i] & 0xFFFFFFu);
          const bool inBand = y >= kCoverHintTop && y < kCoverHintBottom;
          (inBand ? bandChanged : outsideChanged) += changed;
          bright += inBand && ((shown[i] >> 16) & 0xFF) > 200 && ((shown[i] >> 8) & 0xFF) > 200;
        }
      }
      EXPECT_EQ(unlike, 0);
      EXPECT_EQ(outsideChanged, 0);
      EXPECT_GT(bandChanged, kCoverWidth * (kCoverHintBottom - kCoverHintTop) / 2);
      EXPECT_GT(bright, 300);  // the letters

      // Dragging the picture with the left button moves the window.
      int left = 0, top = 0;
      WindowPosition(x_.display, *launcher, left, top);
      int px = left + 180, py = top + 200;
      Xdotool({"mousemove",
               std::to_string(px),
               std::to_string(py),
               "sleep",
               "0.3",
               "mousedown",
               "1",
               "sleep",
               "0.3",
               "mousemove",
               std::to_string(px + 20),
               std::to_string(py + 15),
               "sleep",
               "0.3",
               "mousemove",
               std::to_string(px + 40),
               std::to_string(py + 30),
               "sleep",
               "0.3",
               "mouseup",
               "1"});
      int movedLeft = left, movedTop = top;
      for (int i = 0; i < 50 && (movedLeft != left + 40 || movedTop != top + 30); ++i) {
        Pause(100);
        WindowPosition(x_.display, *launcher, movedLeft, movedTop);
      }
      EXPECT_EQ(movedLeft, left + 40);
      EXPECT_EQ(movedTop, top + 30);
    }

    switch (how) {
      case closer::Escape: Xdotool({"key", "--window", std::to_string(*launcher), "Escape"}); break;
      case closer::AltF4: Xdotool({"key", "--window", std::to_string(*launcher), "alt+F4"}); break;
      case closer::WindowManager: AskToClose(x_.display, *launcher); break;
    }
    EXPECT_EQ(run.WaitStatus(60), std::optional<int>(1)) << run.Err();
    EXPECT_NE(run.Err().find(kTitle + " could not start; the reasons are in " + LogOf(data) + "\n"), std::string::npos)
        << run.Err();
    EXPECT_TRUE(std::filesystem::exists(LogOf(data)));
  }
}

// Declining to run without hardware acceleration writes no log: standard
// error says what happened instead of pointing at a file that is not there.
TEST_F(Launcher, DecliningTheQuestionSaysSoAndNamesNoMissingLog) {
  test::TempDir game, data;
  MakeFontlessGame(game);
  runningGame run({"-game", game.path().string()}, data);
  ASSERT_TRUE(run.Started());
  int boxes = 0;
  std::optional<Window> launcher = AnswerBoxesUntilLauncher(x_.display, run, boxes, "Escape");
  ASSERT_TRUE(launcher) << run.Err();
  EXPECT_EQ(boxes, 1);
  Xdotool({"key", "--window", std::to_string(*launcher), "Escape"});
  EXPECT_EQ(run.WaitStatus(60), std::optional<int>(1)) << run.Err();
  const std::string err = run.Err();
  EXPECT_NE(err.find(kTitle + " did not start: running it without hardware acceleration for OpenGL was declined.\n"),
            std::string::npos)
      << err;
  EXPECT_EQ(err.find("results.log") != std::string::npos, std::filesystem::exists(LogOf(data))) << err;
}

// A game that ends in the fatal-error state shows the box that names the
// log, and standard error says the same: both with the log's full path.
TEST_F(Launcher, FatalErrorBoxAndStandardErrorNameTheLogsFullPath) {
  test::TempDir game, data;
  // The font the start needs, but no main menu script: the main menu's
  // state ends the game with a fatal error.
  const std::filesystem::path font = game.path() / "Bin" / "Common" / "Fonts" / "Cubes.fot";
  std::filesystem::create_directories(font.parent_path());
  ASSERT_EQ(test::Run({test::HlcPath(), "font", "build", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "14",
                       font.string()})
                .status,
            0);
  runningGame run({"-game", game.path().string()}, data);
  ASSERT_TRUE(run.Started());
  int boxes = 0;
  EXPECT_FALSE(AnswerBoxesUntilLauncher(x_.display, run, boxes));
  EXPECT_EQ(boxes, 2);  // the question, then the fatal error
  EXPECT_EQ(run.WaitStatus(60), std::optional<int>(1)) << run.Err();
  const std::string sentence = "A fatal error has occurred.  Please consult the file " + LogOf(data) + " for details.";
  EXPECT_NE(run.Err().find(sentence + "\n"), std::string::npos) << run.Err();
  EXPECT_NE(test::ReadFile(LogOf(data)).find(sentence), std::string::npos);
}

TEST_F(Launcher, QuietFailedStartEndsAtOnceAndShowsNothing) {
  test::TempDir game, data;
  // Windows already on the screen belong to someone else.
  std::set<Window> before;
  for (const shownWindow& w : TitledWindows(x_.display)) before.insert(w.id);
  runningGame run({"-quiet", "-game", game.path().string()}, data);
  ASSERT_TRUE(run.Started());
  // The start itself opens the game's window; no message box and no
  // launcher may follow.
  bool shown = false;
  for (int i = 0; i < 600 && !run.Ended(); ++i) {
    for (const shownWindow& w : TitledWindows(x_.display))
      shown = shown || (!before.count(w.id) && (w.dialog || (w.width == kCoverWidth && w.height == kCoverHeight)));
    Pause(50);
  }
  EXPECT_EQ(run.Ended(), std::optional<int>(1)) << run.Err();
  EXPECT_FALSE(shown);
}

}  // namespace
