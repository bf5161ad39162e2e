// The demo game played through as a player would, in a real window under
// the X server, with real clicks and keys: a new game, a walk, a talk,
// picking up and combining items, through the door, a save with a typed
// description, quitting through the confirmation, starting again and
// loading the save; then the options: full screen on and off, another
// screen size, a volume, and quitting keeps the last two in settings.ini.
// After each step the window must come to show the expected picture kept in
// tests/e2e/expected/demo (a small tolerance for the odd pixel; a diff
// picture is written next to the test's output on failure). The log holds
// no error line at the end.
//
// The game keeps its 1280 x 800 picture in any window size, scaled to fit
// and centred; clicks are given in picture pixels and mapped through the
// window's current size. A full-screen window covers the X screen, so that
// step's expected picture has the screen's size: the tests run on a
// 1920 x 1080 screen.
//
// HL_RECORD_DEMO=1 records the expected pictures instead (after a fixed
// wait per step); look at them before committing them.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

const fs::path kExpected = fs::path(HL_SOURCE_DIR) / "tests" / "e2e" / "expected" / "demo";
const fs::path kGame = fs::path(HL_BUILD_DIR) / "demo-game";
// A step's picture must appear within this time (the sanitizer build runs
// the game several times slower).
constexpr int kStepSeconds = 180;
// Pixels may differ by 8 % of their range, and 0.2 % of them by more.
constexpr double kFuzzPercent = 8;
constexpr double kDifferentShare = 0.002;

// The sanitizer build runs the game many times slower, and these two
// play-throughs click through many pages in quick succession: there they
// lose clicks to the slow start of each page. They run in the plain build.
bool SanitizerBuild() {
#if defined(__SANITIZE_ADDRESS__)
  return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  return true;
#endif
#endif
  return false;
}

class DemoPlayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::is_directory(kGame)) GTEST_SKIP() << "the demo game is not built";
    if (test::Run({"/bin/sh", "-c", "command -v xdotool && command -v import"}).status != 0)
      GTEST_SKIP() << "xdotool or ImageMagick is missing";
    record_ = std::getenv("HL_RECORD_DEMO") != nullptr;
    fs::create_directories(user_ / "Harbor Lane Games" / "Harbor Lane Casebook");
    test::WriteFile(user_ / "Harbor Lane Games" / "Harbor Lane Casebook" / "settings.ini",
                    "[Video]\r\nFullscreen=No\r\nWidth=1280\r\nHeight=800\r\n");
  }
  test::runResult Shell(const std::string& script, int timeout = 60) {
    return test::Run({"/bin/sh", "-c", script}, timeout, {"XDG_DATA_HOME=" + user_.string(), "ALSOFT_DRIVERS=null"});
  }

  // Starts the game and finds its window.
  void Start() {
    game.Start({test::RuntimePath(), "-quiet", "-game", kGame.string()},
               {"XDG_DATA_HOME=" + user_.string(), "ALSOFT_DRIVERS=null"});
    test::runResult r = Shell("xdotool search --sync --name 'Harbor Lane Casebook' | head -n 1", 60);
    window_ = r.out.substr(0, r.out.find('\n'));
    ASSERT_FALSE(window_.empty()) << "no game window";
  }
  // A new game from the start to the letter put together: the right half
  // between the crates, the left half in the office desk, combined in the
  // inventory. The detective stands in the office.
  void PlayToTheLetter() {
    Start();
    Expect("01-main-menu");
    Click(640, 275);  // New Game
    Expect("02-street");
    Click(360, 590);  // the crates: the right half of the letter
    Expect("03-crates");
    Click(1070, 420);  // the office door
    Expect("04-office");
    Click(780, 490);  // the desk: the left half
    Expect("05-desk");
    Click(83, 752);  // the first item, then the second: combined
    Click(193, 752);
    Expect("06-letter");
  }

  // Waits up to a minute for the game to end by itself; its exit status, or
  // -1 while it still runs.
  int Ended() {
    for (int i = 0; i < 300 && game.Running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(200));
    return game.Running() ? -1 : game.ExitStatus();
  }

  struct placement {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const placement&) const = default;
  };
  friend std::ostream& operator<<(std::ostream& out, const placement& p) {
    return out << p.width << " x " << p.height << " at (" << p.x << ", " << p.y << ")";
  }
  // The game window's place and size on the screen.
  placement Window() {
    placement p;
    const std::string out = Shell("xdotool getwindowgeometry --shell " + window_).out;
    std::sscanf(out.c_str(), "WINDOW=%*d X=%d Y=%d WIDTH=%d HEIGHT=%d", &p.x, &p.y, &p.width, &p.height);
    return p;
  }
  // The X screen's size, and a window of the given size centred on it.
  placement Screen() {
    placement p;
    std::sscanf(Shell("xdotool getdisplaygeometry").out.c_str(), "%d %d", &p.width, &p.height);
    return p;
  }
  placement Centred(int width, int height) {
    const placement screen = Screen();
    return {(screen.width - width) / 2, (screen.height - height) / 2, width, height};
  }

  // Window pixels of a picture pixel: the picture is scaled to fit the
  // window and centred.
  std::pair<int, int> ToWindow(int x, int y) {
    const placement w = Window();
    if (w.width <= 0 || w.height <= 0) return {x, y};
    const double scale = std::min(w.width / 1280.0, w.height / 800.0);
    return {int((w.width - 1280 * scale) / 2 + x * scale + 0.5), int((w.height - 800 * scale) / 2 + y * scale + 0.5)};
  }
  void MoveTo(int x, int y) {
    const auto [wx, wy] = ToWindow(x, y);
    Shell("xdotool mousemove --window " + window_ + " " + std::to_string(wx) + " " + std::to_string(wy));
  }
  void Click(int x, int y) {
    MoveTo(x, y);
    Shell("sleep 0.4 && xdotool mousedown 1 && sleep 0.2 && xdotool mouseup 1 && sleep 0.3");
  }
  // Presses at one picture point and lets go at another, moving in steps.
  void Drag(int x, int y, int toX, int toY) {
    MoveTo(x, y);
    Shell("sleep 0.4 && xdotool mousedown 1 && sleep 0.3");
    for (int step = 1; step <= 4; ++step) {
      MoveTo(x + (toX - x) * step / 4, y + (toY - y) * step / 4);
      Shell("sleep 0.15");
    }
    Shell("xdotool mouseup 1 && sleep 0.3");
  }
  void Keys(const std::string& keys) { Shell("xdotool key --delay 150 " + keys + " && sleep 0.3"); }
  void Type(const std::string& text) { Shell("xdotool type --delay 150 '" + text + "' && sleep 0.3"); }

  // Waits until the window shows the expected picture of a step; with a
  // crop (an ImageMagick geometry, "WxH+X+Y"), only that part of it, for
  // pictures whose other parts move on their own (the credits' fog). A
  // recording waits recordSeconds first (longer for a long scene).
  void Expect(const std::string& step, const std::string& crop = "", int recordSeconds = 22) {
    const fs::path expected = kExpected / (step + ".png");
    const fs::path shot = user_ / (step + ".png");
    std::string grab = "import -window " + window_ + " '" + shot.string() + "'";
    if (!crop.empty()) grab += " && mogrify -crop " + crop + " +repage '" + shot.string() + "'";
    if (record_) {
      std::this_thread::sleep_for(std::chrono::seconds(recordSeconds));
      Shell(grab);
      fs::copy_file(shot, expected, fs::copy_options::overwrite_existing);
      return;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kStepSeconds);
    double share = 1;
    while (std::chrono::steady_clock::now() < deadline) {
      Shell(grab);
      share = DifferentShare(shot, expected, {});
      if (share <= kDifferentShare) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    const fs::path diff = fs::path(HL_BUILD_DIR) / "tests" / ("demo-" + step + "-diff.png");
    DifferentShare(shot, expected, diff);
    fs::copy_file(shot, fs::path(HL_BUILD_DIR) / "tests" / ("demo-" + step + "-actual.png"),
                  fs::copy_options::overwrite_existing);
    ADD_FAILURE() << "step " << step << ": " << share * 100 << " % of the pixels differ; see " << diff.string();
  }

  // The share of pixels that differ by more than the fuzz (1 when the
  // pictures cannot be compared); writes the diff picture when asked.
  double DifferentShare(const fs::path& actual, const fs::path& expected, const fs::path& diff) {
    test::runResult r = Shell("compare -metric AE -fuzz " + std::to_string(kFuzzPercent) + "% '" + actual.string() +
                              "' '" + expected.string() + "' '" + (diff.empty() ? "null:" : diff.string()) + "'");
    const std::string count = r.err.substr(0, r.err.find_first_of(" \n"));
    char* end = nullptr;
    const double pixels = std::strtod(count.c_str(), &end);
    if (end == count.c_str()) return 1;
    int width = 0, height = 0;
    std::sscanf(Shell("identify -format '%w %h' '" + expected.string() + "'").out.c_str(), "%d %d", &width, &height);
    if (width <= 0 || height <= 0) return 1;
    return pixels / (double(width) * height);
  }

  // The value of a key in the player's settings.ini ("" when missing).
  std::string Setting(const std::string& key) {
    fs::path file = user_ / "Harbor Lane Games" / "Harbor Lane Casebook" / "settings.ini";
    if (!fs::exists(file)) return "";
    for (std::string line : test::ReadLines(file)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
    }
    return "";
  }

  std::vector<std::string> LogErrors() {
    std::vector<std::string> out;
    fs::path log = user_ / "Harbor Lane Games" / "Harbor Lane Casebook" / "results.log";
    if (!fs::exists(log)) return out;
    for (const std::string& line : test::ReadLines(log))
      if (line.rfind("Error: ", 0) == 0) out.push_back(line);
    return out;
  }

  test::TempDir user;
  const fs::path user_ = user.path();
  test::backgroundProgram game{user_};  // killed, and waited for, before the folder goes
  std::string window_;
  bool record_ = false;
};

TEST_F(DemoPlayTest, ACaseIsPlayedSavedQuitAndLoadedAgain) {
  PlayToTheLetter();
  Click(1170, 748);  // the journal, its save page
  Click(705, 44);
  // Keys typed before the page is shown are not the page's: wait for it.
  Expect("06-save-page");
  Type("case");
  Keys("Return");
  Expect("07-saved");
  Keys("Escape");  // back to the office, then the quit question
  Keys("Escape");
  Expect("08-quit-question");
  Click(640, 425);  // Quit
  EXPECT_EQ(Ended(), 0);

  Start();
  Expect("01-main-menu-with-saves");
  Click(640, 403);  // Load
  Expect("09-load-page");
  Click(756, 346);  // the save made above
  Expect("10-loaded");

  Click(1170, 748);  // the journal, then the main menu, then its options
  Click(635, 771);
  Expect("11-main-menu-in-game");
  Click(640, 467);
  Expect("12-options");
  EXPECT_EQ(Window(), Centred(1280, 800));
  Click(170, 373);  // Full screen: on
  Expect("13-full-screen");
  EXPECT_EQ(Window(), Centred(Screen().width, Screen().height));
  Click(170, 373);  // Full screen: off, back in the middle of the screen
  Expect("14-windowed");
  EXPECT_EQ(Window(), Centred(1280, 800));
  Click(310, 504);  // the third screen size: 1024 x 768
  Expect("15-resolution");
  EXPECT_EQ(Window(), Centred(1024, 768));
  Drag(570, 134, 420, 134);  // the music slider's knob to the middle
  Expect("16-volume");
  Click(640, 715);  // Back, Quit, and Quit again in the confirmation
  Click(640, 659);
  Expect("17-quit-question");
  Click(640, 425);
  EXPECT_EQ(Ended(), 0);
  EXPECT_EQ(Setting("Music Volume"), "50");
  EXPECT_EQ(Setting("Width"), "1024");
  EXPECT_EQ(Setting("Height"), "768");
  EXPECT_EQ(Setting("Fullscreen"), "No");
  EXPECT_EQ(LogErrors(), std::vector<std::string>{});
}

// The case played to its end. On the way back in the street: the two
// agents drawn by their feet (the detective in front of the lamplighter
// when lower on the screen, behind him when higher), and clicks at the
// picture's very edges walking the detective to the nearest floor, where he
// is whole. Then the case is solved: a closing scene, the credits with the
// achievements earned, and Back to the main menu. Pictures of the street
// are cropped to the agents.
TEST_F(DemoPlayTest, DepthOrderEdgesAndTheEnding) {
  PlayToTheLetter();
  Click(1170, 400);  // the filing cabinet: the spectacles
  Expect("depth-01-cabinet", "320x320+960+400");
  Click(170, 400);  // back to the street
  Expect("depth-02-street", "400x320+880+400");

  Click(680, 680);  // below the lamplighter's feet: in front of him
  MoveTo(900, 300);
  Expect("depth-03-in-front", "300x320+490+400");
  Click(650, 450);  // above his head: the floor behind him
  MoveTo(900, 300);
  Expect("depth-04-behind", "300x320+490+400");
  Click(2, 650);  // the picture's left edge: whole, on the nearest floor
  MoveTo(900, 300);
  Expect("depth-05-left-edge", "300x320+0+400");
  Click(1278, 700);  // and its right edge
  MoveTo(900, 300);
  Expect("depth-06-right-edge", "300x320+980+400");

  Click(193, 752);  // the spectacles, given to the lamplighter
  Click(640, 560);
  Expect("depth-07-spectacles", "400x320+440+400");
  Click(83, 752);  // the letter: the case is solved, the ending plays
  Click(640, 560);
  Expect("depth-08-credits", "640x160+320+440", 60);  // the tabs, the achievements, Back
  Click(640, 605);                                    // Back
  Expect("depth-09-main-menu");
  EXPECT_EQ(LogErrors(), std::vector<std::string>{});
}

// The conveniences a player of the genre expects, in one game: the hotspot
// names while Tab is held (also during speech), a right-click that looks
// at a hotspot in large bubble text and cuts the line short, a double click
// that hurries a walk, the held item on the pointer and a right-click that
// puts it back, a double click during speech that is dropped without harm,
// a right-click in a menu that does nothing, and the journal's option that
// shows the names always. Voices are silent
// and bubbles last a hundred times their voice line, so that each picture holds.
class DemoPlayerAidsTest : public DemoPlayTest {
 protected:
  void SetUp() override {
    DemoPlayTest::SetUp();
    if (IsSkipped()) return;
    test::WriteFile(user_ / "Harbor Lane Games" / "Harbor Lane Casebook" / "settings.ini",
                    "[Video]\r\nFullscreen=No\r\nWidth=1280\r\nHeight=800\r\n"
                    "[Audio]\r\nVoice Volume=0\r\nSpeech Bubble Speed=10000\r\nLarge Bubble Text=Yes\r\n");
  }
  void RightClick(int x, int y) {
    MoveTo(x, y);
    Shell("sleep 0.4 && xdotool mousedown 3 && sleep 0.2 && xdotool mouseup 3 && sleep 0.3");
  }
  void DoubleClick(int x, int y) {
    MoveTo(x, y);
    Shell("sleep 0.4 && xdotool click --repeat 2 --delay 120 1 && sleep 0.3");
  }
  void Hold(const std::string& key, bool down) { Shell(std::string("xdotool key") + (down ? "down " : "up ") + key); }
};

TEST_F(DemoPlayerAidsTest, RightClicksDoubleClicksTheHeldItemAndHotspotNames) {
  if (SanitizerBuild()) GTEST_SKIP() << "clicks in quick succession; run in the plain build";
  Start();
  // A click before the menu is shown is lost: wait for it.
  MoveTo(1270, 795);
  Expect("menus-01-main-menu-fresh");
  Click(640, 275);  // New Game
  Expect("input-01-street");
  Hold("Tab", true);  // the names while Tab is held
  Expect("input-02-names-while-tab-held");
  Hold("Tab", false);
  RightClick(560, 300);  // the lamp: looked at, in large bubble text
  Expect("input-03-look-at-the-lamp");
  Hold("Tab", true);  // Tab during speech
  Expect("input-04-names-during-speech");
  Hold("Tab", false);
  RightClick(900, 650);  // cuts the line short
  Expect("input-05-line-cut-short");
  DoubleClick(360, 590);  // the crates, hurried there
  Expect("input-06-crates-hurried");
  RightClick(900, 650);  // the line cut short: the half letter is picked up
  Expect("input-07-picked-up");
  Click(83, 752);  // held: shown at the pointer
  MoveTo(640, 450);
  Expect("input-08-held-item-on-the-pointer");
  RightClick(900, 650);  // put back
  Expect("input-09-put-back");
  DoubleClick(960, 700);  // a hurried walk across the street
  Expect("input-10-double-click-walk");
  RightClick(640, 540);  // the lamplighter; a double click during the line is dropped
  DoubleClick(300, 700);
  Expect("input-11-double-click-during-speech");
  RightClick(900, 650);
  Expect("input-12-after-the-line");
  Click(1170, 748);  // the journal's save page: hotspot names always
  Click(705, 44);
  RightClick(475, 610);  // a right-click in a menu does nothing, not even on a button
  Expect("input-13-journal-page");
  Click(475, 610);
  Expect("input-14-names-always-on");
  Keys("Escape");
  Expect("input-15-names-always");
  Keys("Escape");  // the quit question, and quit
  Click(640, 425);
  EXPECT_EQ(Ended(), 0);
  EXPECT_EQ(Setting("Show Hotspot Names"), "Yes");
  EXPECT_EQ(Setting("Large Bubble Text"), "Yes");
  EXPECT_EQ(LogErrors(), std::vector<std::string>{});
}

// The menus as a new player meets them, on a fresh profile: Continue and Load
// are dimmed and take no click, a right-click on a menu button does nothing;
// Escape backs out of every menu page, the journal's pages and the quit
// question to where the page's own Back, Close or Stay would go (the quit
// question only from the main menu and the room); a save is loaded by a click
// on its description; and on the options page a key taken from another
// action is swapped with it, while a key the game keeps is refused with
// nothing lost. Before Escape the pointer goes to a corner where no page has
// anything, so that the picture a page backs out to is always the same.
TEST_F(DemoPlayTest, MenusBackOutWithEscapeAndShowWhatTheyCannotDo) {
  if (SanitizerBuild()) GTEST_SKIP() << "clicks in quick succession; run in the plain build";
  using point = std::pair<int, int>;
  const point kCorner{1270, 795};
  const point kContinue{640, 339}, kOptions{640, 467}, kCredits{640, 531}, kSpecial{640, 595}, kQuit{640, 659};
  const point kJournal{1170, 748}, kHints{225, 44}, kCase{385, 44}, kSuspects{545, 44}, kSaves{705, 44},
      kExtras{865, 44};
  enum place { kMenu, kRoom };
  struct escapeCase {
    place from;        // the main menu or the street
    const char* page;  // its picture once the clicks have opened it; none for a
                       // page that never stands still (the credits roll names)
    std::vector<point> clicks;
    bool byEscape;  // opened by Escape rather than by clicks
  };
  const escapeCase cases[] = {
      {kMenu, "menus-02-quit-from-menu", {}, true},
      {kMenu, "menus-03-options", {kOptions}, false},
      {kMenu, nullptr, {kCredits}, false},
      {kMenu, "menus-05-credits-rating", {kCredits, {710, 470}}, false},
      {kMenu, "menus-06-special-features", {kSpecial}, false},
      // First in the room: the hints page tells the minutes on the case,
      // still 0 here however slowly the game runs.
      {kRoom, "menus-11-hints", {kJournal, kHints}, false},
      {kRoom, "menus-12-quit-from-room", {}, true},
      {kRoom, "menus-13-journal", {kJournal}, false},
      {kRoom, "menus-14-investigation", {kJournal, kCase}, false},
      {kRoom, "menus-15-suspects", {kJournal, kSuspects}, false},
      {kRoom, "menus-16-save-page", {kJournal, kSaves}, false},
      {kRoom, "menus-17-extras", {kJournal, kExtras}, false},
  };
  // Waits until the window no longer shows a step's picture: a page that
  // moves all the time has opened over it.
  auto LeftPicture = [&](const std::string& step) {
    const fs::path shot = user_ / "left.png";
    for (int i = 0; i < 2 * kStepSeconds; ++i) {
      Shell("import -window " + window_ + " '" + shot.string() + "'");
      if (DifferentShare(shot, kExpected / (step + ".png"), {}) > kDifferentShare) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    ADD_FAILURE() << "the window still shows " << step;
  };
  auto backOut = [&](place from, const char* back) {
    for (const escapeCase& c : cases) {
      if (c.from != from) continue;
      SCOPED_TRACE(c.page ? c.page : "the credits");
      for (const point& p : c.clicks) Click(p.first, p.second);
      if (c.byEscape) Keys("Escape");
      if (c.page)
        Expect(c.page);
      else
        LeftPicture(back);
      MoveTo(kCorner.first, kCorner.second);
      Keys("Escape");
      Expect(back);
    }
  };

  Start();
  MoveTo(kCorner.first, kCorner.second);
  Expect("menus-01-main-menu-fresh");
  Click(kContinue.first, kContinue.second);  // dimmed: no answer, no highlight
  Shell("xdotool mousedown 3 && sleep 0.2 && xdotool mouseup 3 && sleep 0.3");
  MoveTo(kQuit.first, kQuit.second);  // a right-click on Quit is no click
  Shell("sleep 0.4 && xdotool mousedown 3 && sleep 0.2 && xdotool mouseup 3 && sleep 0.3");
  MoveTo(kCorner.first, kCorner.second);
  Expect("menus-01-main-menu-fresh");
  backOut(kMenu, "menus-01-main-menu-fresh");

  Click(640, 275);  // New Game
  MoveTo(kCorner.first, kCorner.second);
  Expect("menus-10-street");
  backOut(kRoom, "menus-10-street");

  // A save, loaded again by a click on its description beside the picture.
  Click(kJournal.first, kJournal.second);
  Click(kSaves.first, kSaves.second);
  Expect("menus-16-save-page");
  Type("lamp");
  Keys("Return");
  Expect("menus-18-saved");
  Click(1000, 330);
  MoveTo(kCorner.first, kCorner.second);
  Expect("menus-10-street");

  // Keys: Alt is the system's and is refused, Select Item keeps its keys;
  // Escape taken for Screenshot gives Exit the P that Screenshot had. (That
  // Exit then reaches pages with its new key is the menu-states test's.)
  Click(kJournal.first, kJournal.second);
  Click(635, 771);  // the main menu
  MoveTo(kCorner.first, kCorner.second);
  Expect("menus-22-main-menu-with-saves");
  Click(kOptions.first, kOptions.second);
  Click(800, 511);  // Select Item
  Keys("Alt_L");
  Expect("menus-20-key-refused");
  Click(800, 589);  // Screenshot
  Keys("Escape");
  Expect("menus-21-key-swapped");
  Click(640, 715);  // Back
  MoveTo(kCorner.first, kCorner.second);
  Expect("menus-22-main-menu-with-saves");
  EXPECT_EQ(LogErrors(), std::vector<std::string>{});
}

}  // namespace
