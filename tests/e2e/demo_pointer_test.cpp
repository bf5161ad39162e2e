// The demo game's menus under real X pointer events: a click reaches the
// object drawn under the pointer at that moment and no other.
//
// - A click that no object takes (a disabled button, a slider's track, the
//   bare panel of a page) is gone by the next tick: resting the pointer on
//   a button afterwards must not press it.
// - A window given another size from outside (a tiling window manager,
//   `xdotool windowsize`) shows the whole 1280 x 800 picture scaled to fit
//   and centred between black bars, and clicks land on the buttons drawn
//   under the pointer, whether the window grew or shrank.
//
// - A menu where nothing changes is not drawn again: no frame is presented
//   while the pointer rests, and the first move is shown at once.
//
// The game writes a line per pass of its main loop (clock, state, frames
// presented, room) to its frame log: the states are read from there, the
// pictures from the window.
// States: 15 main menu, 16 options, 18 quit question, 19 special features.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <numeric>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

const fs::path kGame = fs::path(HL_BUILD_DIR) / "demo-game";
// The main menu as a 1280 x 800 window shows it.
const fs::path kMainMenuPicture = fs::path(HL_SOURCE_DIR) / "tests" / "e2e" / "expected" / "demo" / "01-main-menu.png";
// How long the game may take to reach a state (the sanitizer build runs it
// several times slower), and a resized window to show its new picture.
constexpr int kStateSeconds = 120;
constexpr int kPictureSeconds = 30;
// The share of pixels that may differ from the recorded main menu: edges of
// thin lines and letters fall on other pixels once scaled (a picture that is
// cut off or not scaled differs in a quarter or more).
constexpr double kPictureDifference = 0.05;

constexpr int kMainMenu = 15, kOptions = 16, kQuitQuestion = 18, kSpecialFeatures = 19;

struct point {
  int x = 0, y = 0;
};

class DemoPointerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::is_directory(kGame)) GTEST_SKIP() << "the demo game is not built";
    if (test::Run({"/bin/sh", "-c", "command -v xdotool && command -v import && command -v compare"}).status != 0)
      GTEST_SKIP() << "xdotool or ImageMagick is missing";
    const fs::path folder = user_ / "Harbor Lane Games" / "Harbor Lane Casebook";
    fs::create_directories(folder);
    test::WriteFile(folder / "settings.ini", "[Video]\r\nFullscreen=No\r\nWidth=1280\r\nHeight=800\r\n");
  }

  test::runResult Shell(const std::string& script, int timeout = 60) {
    return test::Run({"/bin/sh", "-c", script}, timeout, {"XDG_DATA_HOME=" + user_.string(), "ALSOFT_DRIVERS=null"});
  }

  // Starts the game on a fresh profile and waits for its main menu.
  void Start() {
    fs::remove(Frames());
    game.Start({test::RuntimePath(), "-quiet", "-game", kGame.string()},
               {"HL_FRAME_LOG=" + Frames().string(), "XDG_DATA_HOME=" + user_.string(), "ALSOFT_DRIVERS=null"});
    // A search that meets the window of the case before while the X server
    // destroys it ends with nothing; it is asked again.
    window_.clear();
    WaitFor([&] {
      test::runResult r = Shell("xdotool search --sync --name 'Harbor Lane Casebook' | head -n 1", kStateSeconds);
      window_ = r.out.substr(0, r.out.find('\n'));
      return !window_.empty();
    });
    ASSERT_FALSE(window_.empty()) << "no game window; the log says:\n" << Log();
    ASSERT_TRUE(WaitForState(kMainMenu)) << "no main menu; the log says:\n" << Log();
  }

  fs::path Frames() const { return user_ / "frames.log"; }
  std::string Log() { return test::ReadFile(user_ / "Harbor Lane Games" / "Harbor Lane Casebook" / "results.log"); }
  // The state of every frame presented so far.
  std::vector<int> States() {
    std::vector<int> states;
    for (const std::string& line : test::ReadLines(Frames())) {
      int state = 0;
      if (std::sscanf(line.c_str(), "%*f %d", &state) == 1) states.push_back(state);
    }
    return states;
  }
  template <typename condition>
  bool WaitFor(condition met, int seconds = kStateSeconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < deadline && game.Running()) {
      if (met()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }
  bool WaitForState(int state) {
    return WaitFor([&] {
      std::vector<int> states = States();
      return !states.empty() && states.back() == state;
    });
  }
  // The frames presented by each pass so far.
  std::vector<int> Presented() {
    std::vector<int> presented;
    for (const std::string& line : test::ReadLines(Frames())) {
      int frames = 0;
      if (std::sscanf(line.c_str(), "%*f %*d %d", &frames) == 1) presented.push_back(frames);
    }
    return presented;
  }
  struct pass {
    double ms = 0;  // when the pass ended, on the monotonic clock
    int presented = 0;
  };
  std::vector<pass> Passes() {
    std::vector<pass> passes;
    for (const std::string& line : test::ReadLines(Frames())) {
      pass p;
      if (std::sscanf(line.c_str(), "%lf %*d %d", &p.ms, &p.presented) == 2) passes.push_back(p);
    }
    return passes;
  }
  static double MonotonicMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1e6;
  }
  // Waits until the game has made `count` more passes: input sent before
  // has then been through several ticks.
  bool WaitFrames(size_t count) {
    const size_t seen = States().size();
    return WaitFor([&] { return States().size() >= seen + count; });
  }

  struct placement {
    int x = 0, y = 0, width = 0, height = 0;
  };
  placement Window() {
    placement p;
    const std::string out = Shell("xdotool getwindowgeometry --shell " + window_).out;
    std::sscanf(out.c_str(), "WINDOW=%*d X=%d Y=%d WIDTH=%d HEIGHT=%d", &p.x, &p.y, &p.width, &p.height);
    return p;
  }
  // Where the 1280 x 800 picture lies in the window: scaled to fit, centred.
  placement Picture() {
    const placement w = Window();
    const double scale = std::min(w.width / 1280.0, w.height / 800.0);
    const int width = int(1280 * scale + 0.5), height = int(800 * scale + 0.5);
    return {(w.width - width) / 2, (w.height - height) / 2, width, height};
  }
  point ToWindow(point p) {
    const placement picture = Picture();
    return {picture.x + int(p.x * picture.width / 1280.0 + 0.5), picture.y + int(p.y * picture.height / 800.0 + 0.5)};
  }

  void MoveTo(point p) {
    const point w = ToWindow(p);
    Shell("xdotool mousemove --window " + window_ + " " + std::to_string(w.x) + " " + std::to_string(w.y));
  }
  void Click(point p) {
    MoveTo(p);
    Shell("sleep 0.3 && xdotool mousedown 1 && sleep 0.2 && xdotool mouseup 1");
  }
  // Clicks and waits for the state the click leads to.
  bool ClickTo(point p, int state) {
    Click(p);
    return WaitForState(state);
  }

  // Places the window at the screen's top-left corner (so that it stays on
  // the screen, where its pixels can be read) with the given size.
  void Resize(int width, int height) {
    Shell("xdotool windowmove " + window_ + " 0 0 windowsize " + window_ + " " + std::to_string(width) + " " +
          std::to_string(height));
    WaitFor([&] {
      const placement w = Window();
      return w.width == width && w.height == height;
    });
  }

  // ImageMagick's answer about a picture, as text.
  std::string Magick(const std::string& arguments) { return Shell("convert " + arguments + " info:").out; }
  // The brightest channel value (0 to 1) in a part of a picture; 0 for an
  // empty part.
  double Brightest(const fs::path& shot, const placement& part) {
    if (part.width <= 0 || part.height <= 0) return 0;
    const std::string crop = std::to_string(part.width) + "x" + std::to_string(part.height) + "+" +
                             std::to_string(part.x) + "+" + std::to_string(part.y);
    return std::atof(Magick("'" + shot.string() + "' -crop " + crop + " +repage -format '%[fx:maxima]'").c_str());
  }
  // The share of pixels of the window's picture area that differ from the
  // main menu as a 1280 x 800 window shows it (both brought to 320 x 200,
  // so that the scaling's own filtering does not count).
  double MainMenuDifference(const fs::path& shot) {
    const placement p = Picture();
    const fs::path actual = user_ / "actual.png", expected = user_ / "expected.png";
    Shell("convert '" + shot.string() + "' -crop " + std::to_string(p.width) + "x" + std::to_string(p.height) + "+" +
          std::to_string(p.x) + "+" + std::to_string(p.y) + " +repage -resize 320x200! '" + actual.string() + "'");
    Shell("convert '" + kMainMenuPicture.string() + "' -resize 320x200! '" + expected.string() + "'");
    const std::string err =
        Shell("compare -metric AE -fuzz 12% '" + actual.string() + "' '" + expected.string() + "' null:").err;
    char* end = nullptr;
    const double pixels = std::strtod(err.c_str(), &end);
    return end == err.c_str() ? 1 : pixels / (320.0 * 200.0);
  }
  // Waits until the window shows the whole main menu in its picture area
  // with black bars around it; the last difference found.
  double WaitForScaledMainMenu() {
    const fs::path shot = user_ / "shot.png";
    double difference = 1;
    WaitFor(
        [&] {
          Shell("import -window " + window_ + " '" + shot.string() + "'");
          const placement w = Window(), p = Picture();
          const double bars = std::max({Brightest(shot, {0, 0, p.x, w.height}),
                                        Brightest(shot, {p.x + p.width, 0, w.width - p.x - p.width, w.height}),
                                        Brightest(shot, {0, 0, w.width, p.y}),
                                        Brightest(shot, {0, p.y + p.height, w.width, w.height - p.y - p.height})});
          difference = bars > 0.05 ? 1 : MainMenuDifference(shot);
          return difference <= kPictureDifference;
        },
        kPictureSeconds);
    return difference;
  }

  test::TempDir user;
  const fs::path user_ = user.path();
  test::backgroundProgram game{user_};  // killed, and waited for, before the folder goes
  std::string window_;
};

// A click that no object takes, then the pointer resting on a button of the
// same page: the button must not take the old click.
struct strayClick {
  const char* what;
  point way;       // the main menu button that opens the page; (0, 0): none
  int page;        // the page's state
  point stray;     // the click nobody takes
  point button;    // the button the pointer rests on afterwards
  int buttonGoes;  // the state that clicking the button leads to
};

const strayClick kStrayClicks[] = {
    {"the disabled Continue, then Special Features", {0, 0}, kMainMenu, {640, 339}, {640, 595}, kSpecialFeatures},
    {"the sky of the main menu, then Options", {0, 0}, kMainMenu, {1150, 40}, {640, 467}, kOptions},
    {"the music slider's track, then Back", {640, 467}, kOptions, {330, 134}, {640, 715}, kMainMenu},
    {"the quit question's panel, then Stay", {640, 659}, kQuitQuestion, {420, 560}, {640, 495}, kMainMenu},
};

TEST_F(DemoPointerTest, AClickNobodyTakesIsNotTakenLaterByTheNextButton) {
  for (const strayClick& c : kStrayClicks) {
    SCOPED_TRACE(c.what);
    ASSERT_NO_FATAL_FAILURE(Start());
    if (c.way.x != 0) {
      ASSERT_TRUE(ClickTo(c.way, c.page)) << "the page did not open";
    }
    Click(c.stray);
    ASSERT_TRUE(WaitFrames(10));
    const size_t before = States().size();
    MoveTo(c.button);
    ASSERT_TRUE(WaitFrames(40));
    const std::vector<int> states = States();
    const bool left =
        std::any_of(states.begin() + std::ptrdiff_t(before), states.end(), [&](int state) { return state != c.page; });
    EXPECT_FALSE(left) << "the pointer resting on the button pressed it";
    // The button is where the pointer rests and takes a click of its own.
    if (!left) {
      EXPECT_TRUE(ClickTo(c.button, c.buttonGoes)) << "the button did not take a real click";
    }
    game.Kill();
  }
}

TEST_F(DemoPointerTest, AStillMenuIsNotDrawnAgainAndAPointerMoveIsShownAtOnce) {
  ASSERT_NO_FATAL_FAILURE(Start());
  MoveTo({1150, 40});  // the sky: no button lights up
  ASSERT_TRUE(WaitFrames(30));
  const size_t still = Presented().size();
  ASSERT_TRUE(WaitFrames(60));
  std::vector<int> presented = Presented();
  const int whileStill = std::accumulate(presented.begin() + std::ptrdiff_t(still), presented.end(), 0);
  EXPECT_EQ(whileStill, 0) << "frames presented while nothing changed, over " << presented.size() - still << " passes";

  // Passes are counted from the moment xdotool has sent the move, read on
  // the clock the frame log uses: starting xdotool may take several passes
  // on a busy machine, and that is not the game's delay.
  const size_t moved = presented.size();
  MoveTo({1100, 60});
  const double sent = MonotonicMilliseconds();
  ASSERT_TRUE(WaitFrames(10));
  const std::vector<pass> passes = Passes();
  const auto shown =
      std::find_if(passes.begin() + std::ptrdiff_t(moved), passes.end(), [](const pass& p) { return p.presented > 0; });
  ASSERT_NE(shown, passes.end()) << "the pointer's move was never shown";
  const auto after =
      std::count_if(passes.begin() + std::ptrdiff_t(moved), shown, [&](const pass& p) { return p.ms > sent; });
  EXPECT_LE(after, 2) << "passes after the move was sent before it was shown";
}

// The window is given sizes one after another from outside, as a tiling
// window manager would.
struct outsideSizes {
  const char* what;
  std::vector<std::pair<int, int>> sizes;
};

const outsideSizes kOutsideSizes[] = {
    {"shrunk, same shape", {{960, 600}}},
    {"shrunk and narrowed: bars above and below", {{900, 760}}},
    {"grown: bars left and right", {{1800, 1000}}},
    {"grown, then shrunk below the picture's size", {{1600, 1060}, {1100, 560}}},
};

TEST_F(DemoPointerTest, AWindowSizedFromOutsideShowsTheWholePictureAndClicksHitWhatIsDrawn) {
  for (const outsideSizes& c : kOutsideSizes) {
    SCOPED_TRACE(c.what);
    ASSERT_NO_FATAL_FAILURE(Start());
    for (const auto& [width, height] : c.sizes) {
      SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
      Resize(width, height);
      MoveTo({268, 218});  // where the recorded main menu has the pointer
      const double difference = WaitForScaledMainMenu();
      EXPECT_LE(difference, kPictureDifference) << "the window does not show the whole main menu scaled to fit";
      if (difference > kPictureDifference) break;
      // Options, then its Back: neither may land on another button (Back
      // at the old place of Quit would open the quit question).
      EXPECT_TRUE(ClickTo({640, 467}, kOptions)) << "Options was not clicked";
      EXPECT_TRUE(ClickTo({640, 715}, kMainMenu)) << "Back was not clicked";
      const std::vector<int> states = States();
      EXPECT_EQ(std::count(states.begin(), states.end(), kQuitQuestion), 0) << "a click opened the quit question";
    }
    game.Kill();
  }
}

}  // namespace
