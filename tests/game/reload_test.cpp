// Scripts reloaded while the game runs ("-reload"): a room script or a menu
// page rewritten on disk runs in its new form from the next pass, the game
// state stays, and a file that does not load leaves the running script.
#include <gtest/gtest.h>

#include <algorithm>

#include "game/GameFixture.h"
#include "game/GameReload.h"
#include "game/GameRoom.h"
#include "script/rynScriptCode.h"
#include "state/rynStateData.h"

namespace {

using gamefixture::gameTest;
using gamefixture::menuScriptPlan;

constexpr int32_t kStateGame = 6;
constexpr int32_t kPing = 7;
const std::string kRoomFile = "Bin\\Rooms\\Test\\Scripts\\Test.vmc";
const std::string kMainMenuFile = "Bin\\Menus\\Main\\mainmenu.vmc";

// The scripts written here log their events under a tag such as "old" or "new", so the log shows
// which version handled an event. The tests rewrite a file, call GameReloadStep themselves and
// then ping the script.
class ReloadTest : public gameTest {
 protected:
  void SetUp() override {
    gameTest::SetUp();
    Menu(kMainMenuFile, {"main", {}});
  }
  bool StartReloading() { return Start({"-quiet", "-reload"}); }
  // Looks the script up at the time of the call, so after a reload the event goes to the
  // replacement. The tick lets the script handle it, which logs for example "old PING 7".
  void Ping(gameScript which) {
    ScriptEventPostExact(GameScriptGet(which), kPing, "PING");
    Ticks(1);
  }
  // Matches a whole line of results.log, not a part of one.
  bool LogHas(const std::string& line) {
    const std::vector<std::string> lines = test::ReadLines(dir.path() / "results.log");
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }
};

TEST_F(ReloadTest, ARewrittenRoomScriptRunsAtTheNextPassAndTheGameStateStays) {
  ASSERT_TRUE(StartReloading());
  ASSERT_TRUE(GameReloadActive());
  Menu(kRoomFile, {"old", {}});
  ASSERT_TRUE(RoomLoad("Test"));
  // Set while the old script runs and read after the reload, to show that replacing a script does
  // not reset the game state.
  StateVariableSetInteger(kStateGame, "Clues Found", 3);
  Ticks(1);
  Ping(kScriptRoom);
  ASSERT_TRUE(Logged("old PING 7"));
  const scriptId before = GameScriptGet(kScriptRoom);

  Menu(kRoomFile, {"new", {}});
  GameReloadStep();
  // The replacement gets a pass of its own to start before it is pinged.
  Ticks(1);
  Ping(kScriptRoom);
  EXPECT_NE(GameScriptGet(kScriptRoom), before);
  EXPECT_TRUE(Logged("new started"));
  EXPECT_TRUE(Logged("new PING 7"));
  // Still one: the ping sent after the reload did not reach the old script as well.
  EXPECT_EQ(Count("old PING 7"), 1);
  EXPECT_TRUE(LogHas("GameReloadStep - Reloaded script \"" + kRoomFile + "\"."));
  EXPECT_EQ(StateVariableGetInteger(kStateGame, "Clues Found"), 3);
  EXPECT_EQ(StateVariableGetString(kStateGame, "Script Room File"), "Test");

  // A file that does not load: the new script goes on running.
  const scriptId running = GameScriptGet(kScriptRoom);
  File(kRoomFile, "not a script");
  GameReloadStep();
  Ping(kScriptRoom);
  // The same id means the running script was never closed and opened again.
  EXPECT_EQ(GameScriptGet(kScriptRoom), running);
  EXPECT_EQ(Count("new PING 7"), 2);
  EXPECT_TRUE(Logged("GameReloadStep - Script \"" + kRoomFile + "\" did not load; the running script is kept."));
}

TEST_F(ReloadTest, OnlyLoadedMenuPagesAreReloadedAndEachChangeOnce) {
  ASSERT_TRUE(StartReloading());
  Ticks(1);
  ASSERT_TRUE(GameScriptLoaded(kScriptMainMenu));
  ASSERT_FALSE(GameScriptLoaded(kScriptOptions));
  Menu(kMainMenuFile, {"main2", {}});
  // The options page is not loaded at this point, so its new file must not cause it to be loaded.
  Menu("Bin\\Menus\\Options\\options.vmc", {"options", {}});
  File("Bin\\Menus\\Main\\notes.txt", "not a script of the game");
  GameReloadStep();
  GameReloadStep();  // nothing changed since
  Ticks(1);
  Ping(kScriptMainMenu);
  EXPECT_TRUE(Logged("main2 PING 7"));
  EXPECT_FALSE(GameScriptLoaded(kScriptOptions));
  // Three files were written and the step ran twice, yet just one message is expected: the main
  // menu's single reload.
  int reloads = 0;
  for (const std::string& line : test::ReadLines(dir.path() / "results.log"))
    if (line.rfind("GameReloadStep - ", 0) == 0) ++reloads;
  EXPECT_EQ(reloads, 1);
}

// The same rewrite as above, but without "-reload" the step has no effect and the page that was
// loaded at the start keeps answering.
TEST_F(ReloadTest, WithoutTheSwitchNothingIsWatched) {
  ASSERT_TRUE(Start());
  EXPECT_FALSE(GameReloadActive());
  Ticks(1);
  Menu(kMainMenuFile, {"main2", {}});
  GameReloadStep();
  Ticks(1);
  Ping(kScriptMainMenu);
  EXPECT_TRUE(Logged("main PING 7"));
  EXPECT_FALSE(Logged("main2 started"));
}

}  // namespace
