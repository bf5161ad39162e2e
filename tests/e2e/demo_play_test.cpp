// The demo game played through as a player would, in a real window under
// the X server, with real clicks and keys: a new game, a walk, a talk,
// picking up and combining items, through the door, a save with a typed
// description, quitting through the confirmation, starting again and
// loading the save. After each step the window must come to show the
// expected picture kept in tests/e2e/expected/demo (a small tolerance for
// the odd pixel; a diff picture is written next to the test's output on
// failure). The log holds no error line at the end.
//
// HL_RECORD_DEMO=1 records the expected pictures instead (after a fixed
// wait per step); look at them before committing them.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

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
  void TearDown() override {
    if (!pid_.empty()) Shell("kill " + pid_ + " 2>/dev/null");
  }

  test::runResult Shell(const std::string& script, int timeout = 60) {
    return test::Run({"/bin/sh", "-c", script}, timeout,
                     {"XDG_DATA_HOME=" + user_.string(), "ALSOFT_DRIVERS=null"});
  }

  // Starts the game and finds its window.
  void Start() {
    test::runResult r = Shell("'" + test::RuntimePath() + "' -quiet -game '" + kGame.string() +
                              "' >/dev/null 2>&1 & echo $!");
    pid_ = r.out.substr(0, r.out.find('\n'));
    r = Shell("xdotool search --sync --name 'Harbor Lane Casebook' | head -n 1", 60);
    window_ = r.out.substr(0, r.out.find('\n'));
    ASSERT_FALSE(window_.empty()) << "no game window";
  }
  // Waits for the game to end by itself; its exit status.
  int Ended() {
    test::runResult r = Shell("while kill -0 " + pid_ + " 2>/dev/null; do sleep 0.2; done; echo done", 60);
    pid_.clear();
    return r.status;
  }

  void Click(int x, int y) {
    Shell("xdotool mousemove --window " + window_ + " " + std::to_string(x) + " " + std::to_string(y) +
          " && sleep 0.4 && xdotool mousedown 1 && sleep 0.2 && xdotool mouseup 1 && sleep 0.3");
  }
  void Keys(const std::string& keys) { Shell("xdotool key --delay 150 " + keys + " && sleep 0.3"); }
  void Type(const std::string& text) { Shell("xdotool type --delay 150 '" + text + "' && sleep 0.3"); }

  // Waits until the window shows the expected picture of a step.
  void Expect(const std::string& step) {
    const fs::path expected = kExpected / (step + ".png");
    const fs::path shot = user_ / (step + ".png");
    const std::string grab = "import -window " + window_ + " '" + shot.string() + "'";
    if (record_) {
      std::this_thread::sleep_for(std::chrono::seconds(22));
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
    return pixels / (1280.0 * 800.0);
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
  std::string pid_, window_;
  bool record_ = false;
};

TEST_F(DemoPlayTest, ACaseIsPlayedSavedQuitAndLoadedAgain) {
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
  Click(83, 752);   // the first item, then the second: combined
  Click(193, 752);
  Expect("06-letter");
  Click(1170, 748);  // the journal, its save page
  Click(705, 44);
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
  Keys("Escape");
  Click(640, 425);
  EXPECT_EQ(Ended(), 0);
  EXPECT_EQ(LogErrors(), std::vector<std::string>{});
}

}  // namespace
