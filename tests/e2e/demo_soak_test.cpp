// The demo game under random input for a while: clicks anywhere, the keys a
// player might press, the window minimised and restored. The game must not
// crash, log no error line and keep its resident memory from growing; when
// the random input quits the game (the quit button is as clickable as any
// other), it is started again. The resident memory at the start and the end
// is reported.
//
// HL_SOAK_SECONDS sets the length (120 by default), so a longer soak runs by
// hand: HL_SOAK_SECONDS=3600 build/tests/demo_soak_test. The sanitizer build
// runs it only when HL_SOAK_SECONDS is given.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <thread>

#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

// The soak measures the game's own memory: under the sanitizers, whose
// shadow memory grows with every allocation, it runs only by hand.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

const fs::path kGame = fs::path(HL_BUILD_DIR) / "demo-game";

class DemoSoakTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::is_directory(kGame)) GTEST_SKIP() << "the demo game is not built";
    if (kSanitized && !std::getenv("HL_SOAK_SECONDS")) GTEST_SKIP() << "the soak runs in the plain build";
    if (test::Run({"/bin/sh", "-c", "command -v xdotool"}).status != 0) GTEST_SKIP() << "xdotool is missing";
    fs::create_directories(Folder());
    test::WriteFile(Folder() / "settings.ini", "[Video]\r\nFullscreen=No\r\nWidth=1280\r\nHeight=800\r\n");
  }
  fs::path Folder() const { return user.path() / "Harbor Lane Games" / "Harbor Lane Casebook"; }

  test::runResult Shell(const std::string& script, int timeout = 60) {
    return test::Run({"/bin/sh", "-c", script}, timeout,
                     {"XDG_DATA_HOME=" + user.path().string(), "ALSOFT_DRIVERS=null"});
  }
  // Starts the game and waits for its window.
  void Start() {
    game.Start({test::RuntimePath(), "-quiet", "-game", kGame.string()},
               {"XDG_DATA_HOME=" + user.path().string(), "ALSOFT_DRIVERS=null"});
    test::runResult r = Shell("xdotool search --sync --name 'Harbor Lane Casebook' | head -n 1", 60);
    window_ = r.out.substr(0, r.out.find('\n'));
  }
  long Resident() {
    for (const std::string& line : test::ReadLines("/proc/" + game.Pid() + "/status"))
      if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    return 0;
  }
  std::vector<std::string> LogErrors() {
    std::vector<std::string> out;
    if (!fs::exists(Folder() / "results.log")) return out;
    for (const std::string& line : test::ReadLines(Folder() / "results.log"))
      if (line.rfind("Error: ", 0) == 0) out.push_back(line);
    return out;
  }

  test::TempDir user;
  test::backgroundProgram game{user.path()};  // killed, and waited for, before the folder goes
  std::string window_;
};

TEST_F(DemoSoakTest, RandomInputNeitherCrashesNorLogsErrorsNorGrowsMemory) {
  const char* seconds = std::getenv("HL_SOAK_SECONDS");
  const auto length = std::chrono::seconds(seconds ? std::atoi(seconds) : 120);
  std::mt19937 random(20261215);
  const char* keys[] = {"Escape", "j", "a", "Return", "BackSpace", "shift+1", "space"};
  Start();
  ASSERT_FALSE(window_.empty());
  std::this_thread::sleep_for(std::chrono::seconds(5));
  const long first = Resident();
  long last = first;
  int restarts = 0;
  const auto end = std::chrono::steady_clock::now() + length;
  while (std::chrono::steady_clock::now() < end) {
    if (!game.Running()) {
      // A quit the random clicks chose ends the game normally: the log must
      // say nothing wrong, then it starts again.
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      ASSERT_EQ(game.ExitStatus(), 0) << "the game ended abnormally";
      EXPECT_EQ(LogErrors(), std::vector<std::string>{});
      ++restarts;
      Start();
      ASSERT_FALSE(window_.empty());
      continue;
    }
    last = Resident();
    const int what = int(random() % 20);
    std::string action;
    if (what < 14) {
      action = "xdotool mousemove --window " + window_ + " " + std::to_string(random() % 1280) + " " +
               std::to_string(random() % 800) + " mousedown 1 sleep 0.1 mouseup 1";
    } else if (what < 19) {
      action = std::string("xdotool key ") + keys[random() % (sizeof keys / sizeof *keys)];
    } else {
      action = "xdotool windowminimize " + window_ + " sleep 0.5 windowmap " + window_ + " windowactivate " + window_;
    }
    Shell(action + " 2>/dev/null; sleep 0.2");
  }
  EXPECT_EQ(LogErrors(), std::vector<std::string>{});
  std::printf("resident memory: %ld kB after the start, %ld kB at the end (%d restarts)\n", first, last, restarts);
  RecordProperty("resident_start_kb", std::to_string(first));
  RecordProperty("resident_end_kb", std::to_string(last));
  // The game holds its rooms and menus once loaded; within one run the
  // memory must not keep growing.
  if (restarts == 0 && first > 0) {
    EXPECT_LT(last, first * 3 / 2 + 20000);
  }
}

}  // namespace
