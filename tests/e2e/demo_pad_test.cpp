// The demo game played with a gamepad alone, as on a handheld without a
// mouse: SDL's virtual gamepad, plugged in before the start, is steered like
// a thumb would, pushing the left stick towards the button or spot wanted
// and easing off as the pointer gets there, then pressing A. The game runs
// in this process (a virtual pad exists only inside the process that made
// it) through its own start, loop passes and shutdown, on the built demo
// game in a real window under the X server.
//
// States: 6 the game, 8 the journal, 12 its save page, 15 main menu,
// 16 options, 18 quit question.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "game/GameAgents.h"
#include "game/GameInventory.h"
#include "input/rynInput.h"
#include "shell/Bootstrap.h"
#include "shell/FramePace.h"
#include "shell/GameMain.h"
#include "shell/UntMain.h"
#include "state/rynState.h"
#include "state/rynStateData.h"
#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

const fs::path kGame = fs::path(HL_BUILD_DIR) / "demo-game";
constexpr int kGameState = 6, kJournal = 8, kJournalSaves = 12, kMainMenu = 15, kOptions = 16, kQuitQuestion = 18;
// Loop passes a step may take (each is at least 16 ms; the sanitizer build
// runs many times slower, but the passes are counted, not timed).
constexpr int kPasses = 1500;
constexpr int kButtonA = 0, kButtonB = 1, kButtonStart = 6;  // SDL's virtual gamepad

struct point {
  int x = 0, y = 0;
};

class DemoPadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::is_directory(kGame)) GTEST_SKIP() << "the demo game is not built";
    const fs::path folder = user.path() / "Harbor Lane Games" / "Harbor Lane Casebook";
    fs::create_directories(folder);
    test::WriteFile(folder / "settings.ini", "[Video]\r\nFullscreen=No\r\nWidth=1280\r\nHeight=800\r\n");
    setenv("XDG_DATA_HOME", user.path().c_str(), 1);
    // The window of a test gets no keyboard focus on the bare X server, and
    // SDL passes pad presses only to a focused program otherwise.
    setenv("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "1", 1);
    test::SetCommandLine({"-game", kGame.string(), "-quiet"});
    ASSERT_TRUE(PlatformStart());
    pad = PlatformVirtualJoystickAttach({"Virtual Pad"});
    ASSERT_GE(pad, 0) << PlatformLastErrorText();
    ModulesStart();
    started = GameInit();
    ASSERT_TRUE(started) << test::ReadFile(folder / "results.log");
    menu = InputControlSetMenu();
    ASSERT_TRUE(PassUntil([] { return StateGetCurrent() == kMainMenu; }));
  }
  void TearDown() override {
    if (started) GameShutdown();
    ModulesStop();
    PlatformStop();
    unsetenv("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS");
  }

  // One pass of the main loop, paced like the program's.
  void Pass() {
    GameStep();
    FramePaceWait();
    MainProcessMessages();
  }
  template <typename condition>
  bool PassUntil(condition met, int passes = kPasses) {
    for (int i = 0; i < passes; ++i) {
      if (met()) return true;
      Pass();
    }
    return met();
  }
  bool PassUntilState(int state) {
    return PassUntil([state] { return StateGetCurrent() == state; });
  }

  point Pointer() {
    inputPointer p = InputPointerGet(menu);
    return {p.x, p.y};
  }
  // A stick position that pushes harder the farther the pointer is from
  // where it should go: a quarter of the distance in percent of a full
  // push, at least 1 %. As a pass moves the pointer by at most 100 ms of
  // motion (1 pixel per millisecond at a full push), it never overshoots,
  // however slow the passes are.
  static int32_t Push(int distance) {
    if (distance == 0) return 0;
    const int32_t percent = std::clamp(std::abs(distance) / 4, 1, 100);
    const int32_t push = 8000 + (percent * 24767 + 99) / 100;
    return distance > 0 ? push : -push;
  }
  // Steers the pointer to a point with the left stick; true when it got
  // within a few pixels.
  bool SteerTo(point target) {
    bool there = PassUntil([&] {
      const point p = Pointer();
      const int dx = target.x - p.x, dy = target.y - p.y;
      const bool close = std::abs(dx) <= 3 && std::abs(dy) <= 3;
      PlatformVirtualJoystickAxis(pad, 0, close ? 0 : Push(dx));
      PlatformVirtualJoystickAxis(pad, 1, close ? 0 : Push(dy));
      return close;
    });
    PlatformVirtualJoystickAxis(pad, 0, 0);
    PlatformVirtualJoystickAxis(pad, 1, 0);
    Pass();
    return there;
  }
  void Press(int button) {
    PlatformVirtualJoystickButton(pad, button, true);
    Pass();
    Pass();
    PlatformVirtualJoystickButton(pad, button, false);
    Pass();
  }
  // Steers to a point, presses A there and waits for the state it leads to.
  ::testing::AssertionResult SelectTo(point target, int state) {
    const bool there = SteerTo(target);
    const point p = Pointer();
    if (!there)
      return ::testing::AssertionFailure()
             << "the pointer got only to (" << p.x << ", " << p.y << ") in state " << StateGetCurrent();
    Press(kButtonA);
    if (!PassUntilState(state))
      return ::testing::AssertionFailure()
             << "A at (" << p.x << ", " << p.y << ") left the game in state " << StateGetCurrent();
    return ::testing::AssertionSuccess();
  }
  std::string Room() {
    return StateGetCurrent() == kGameState ? StateVariableGetString(kGameState, "Script Room File") : "";
  }
  size_t FilesUnder(const fs::path& folder) {
    size_t n = 0;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
      if (entry.is_regular_file()) ++n;
    return n;
  }

  test::TempDir user;
  int32_t pad = -1;
  int32_t menu = 0;
  bool started = false;
};

TEST_F(DemoPadTest, TheStickMovesThePointerForAsLongAsItIsHeld) {
  ASSERT_TRUE(SteerTo({300, 300}));
  const point start = Pointer();
  PlatformVirtualJoystickAxis(pad, 0, 20000);
  PlatformVirtualJoystickAxis(pad, 1, 20000);
  point last = start;
  for (int i = 0; i < 15; ++i) {
    Pass();
    const point p = Pointer();
    EXPECT_GE(p.x, last.x);
    EXPECT_GE(p.y, last.y);
    last = p;
  }
  EXPECT_GT(last.x, start.x + 20);
  EXPECT_GT(last.y, start.y + 20);
  PlatformVirtualJoystickAxis(pad, 0, 0);
  PlatformVirtualJoystickAxis(pad, 1, 0);
  Pass();
  const point let = Pointer();
  for (int i = 0; i < 10; ++i) Pass();
  EXPECT_EQ(Pointer().x, let.x);
  EXPECT_EQ(Pointer().y, let.y);
}

TEST_F(DemoPadTest, TheMenusAreWorkedWithTheStickAndA) {
  EXPECT_TRUE(SelectTo({640, 467}, kOptions)) << "Options";
  EXPECT_TRUE(SelectTo({640, 715}, kMainMenu)) << "Back";
  EXPECT_TRUE(SelectTo({640, 659}, kQuitQuestion)) << "Quit";
  EXPECT_TRUE(SelectTo({640, 495}, kMainMenu)) << "Stay";
}

TEST_F(DemoPadTest, ACaseIsPlayedAndSavedWithThePadAlone) {
  ASSERT_TRUE(SelectTo({640, 275}, kGameState)) << "New Game";
  ASSERT_TRUE(PassUntil([&] { return !Room().empty(); }));
  const std::string street = Room();
  // A on the crates: the detective walks there and says what he finds, B
  // cuts him short, and the half letter is in his inventory.
  const int32_t detective = AgentFind("DETECTIVE");
  ASSERT_GE(detective, 0);
  const int32_t x0 = AgentAt(detective)->x;
  const int32_t items = InventoryCount("Detective");
  ASSERT_TRUE(SteerTo({360, 590}));
  Press(kButtonA);
  EXPECT_TRUE(PassUntil([&] { return AgentAt(detective)->x != x0; }, 400)) << "no walk";
  EXPECT_TRUE(PassUntil([&] { return !AgentAt(detective)->speech.text.empty(); }, 1000)) << "nothing said";
  Press(kButtonB);
  EXPECT_TRUE(PassUntil([&] { return InventoryCount("Detective") > items; }, 1000)) << "nothing picked up";
  // A on the item in the bar selects it; A on the door walks through it.
  ASSERT_TRUE(SteerTo({InventoryItemX(items) + 32, kInventoryBarY + 32}));
  Press(kButtonA);
  EXPECT_TRUE(PassUntil([&] { return InventorySelectedIndex("Detective") == items; }, 100)) << "not selected";
  ASSERT_TRUE(SteerTo({1070, 420}));
  Press(kButtonA);
  EXPECT_TRUE(PassUntil([&] { return !Room().empty() && Room() != street; })) << "still in " << Room();
  // Start asks whether to quit; Stay goes back to the room.
  Press(kButtonStart);
  ASSERT_TRUE(PassUntilState(kQuitQuestion));
  ASSERT_TRUE(SelectTo({640, 495}, kGameState)) << "Stay";
  // The journal, its save page, Save under the default name, Start back to the room.
  ASSERT_TRUE(SelectTo({1170, 748}, kJournal)) << "Journal";
  ASSERT_TRUE(SelectTo({705, 44}, kJournalSaves)) << "Save and load";
  const fs::path folder = user.path() / "Harbor Lane Games" / "Harbor Lane Casebook";
  const size_t before = FilesUnder(folder);
  ASSERT_TRUE(SteerTo({275, 550}));
  Press(kButtonA);
  EXPECT_TRUE(PassUntil([&] { return FilesUnder(folder) > before; }, 200)) << "nothing saved";
  Press(kButtonStart);
  EXPECT_TRUE(PassUntilState(kGameState));
}

}  // namespace
