// Saved games in the running program: a game saved, quit and started again
// is loaded back as it was, as its room script sees it; and a program killed
// at any moment while it saves over one file always leaves a save that loads.
#include <gtest/gtest.h>

#include <random>

#include "game/GameFixture.h"
#include "game/GameSaveFile.h"

namespace {

using gamefixture::menuScriptPlan;

class SavePlayTest : public gamefixture::gameTest {
 protected:
  test::runResult RunGame(int timeout = 60) {
    return test::Run({test::RuntimePath(), "-quiet", "-userdatainapp", "-game", dir.path().string()}, timeout);
  }
  std::vector<std::string> Tagged(const std::string& tag) {
    std::vector<std::string> out;
    for (const std::string& e : Errors())
      if (e.rfind(tag + " ", 0) == 0) out.push_back(e.substr(tag.size() + 1));
    return out;
  }
};

// The room script: a fresh game (Sam carries nothing yet) sets Sam up, saves
// and quits; a loaded one reports what it finds and quits.
const char* kRoomStart = R"(  push 0
  push "Sam"
  callapp "AppAgentInventoryCount"
  pop
  jne %s0, 0, report
  pop
  push "Sam"
  callapp "AppAgentAdd"
  pop
  push 610
  push 320
  push "Sam"
  callapp "AppAgentSetPosition"
  pop
  pop
  pop
  push "key.bmp"
  push "Key"
  push "Sam"
  callapp "AppAgentInventoryAdd"
  pop
  pop
  pop
  push "letter.bmp"
  push "Letter"
  push "Sam"
  callapp "AppAgentInventoryAdd"
  pop
  pop
  pop
  push "found"
  push "Clue"
  push 6
  builtin 32
  pop
  pop
  pop
  push 3
  push "harbor save"
  push ""
  callapp "AppSaveGame"
  pop
  pop
  pop
  ret
report:
  pop
  push 0
  push 0
  push "Sam"
  callapp "AppAgentGetPosition"
  pop
  push "room position "
  add %s1, %s2
  add " ", %s2
  add %s0, %s2
  callapp "AppLog"
  pop
  pop
  pop
  push ""
  push 1
  push "Sam"
  callapp "AppAgentInventoryName"
  pop
  pop
  push "room item "
  add %s0, %s1
  callapp "AppLog"
  pop
  pop
  push ""
  push "Clue"
  push 6
  builtin 29
  pop
  pop
  push "room clue "
  add %s0, %s1
  callapp "AppLog"
  pop
  pop
)";

TEST_F(SavePlayTest, AGameSavedQuitAndStartedAgainLoadsAsItWas) {
  // The main menu loads the newest save when there is one, else starts anew.
  Menu("Bin\\Menus\\Main\\mainmenu.vmc",
       {"main",
        {},
        {"AppSaveGameExists", "AppInitGameState", "AppNewGame", "AppLoadGame"},
        "",
        "",
        "  jeq %a1, 1, start\n",
        "start:\n  push false\n  callapp \"AppSaveGameExists\"\n  jeq %l0, true, load\n  pop\n"
        "  callapp \"AppInitGameState\"\n  callapp \"AppNewGame\"\n  ret\n"
        "load:\n  pop\n  push 1\n  callapp \"AppLoadGame\"\n  pop\n  ret\n"});
  Script("Bin\\gameStart.vmc",
         "version 11\ncode\n  push \"Harbor\"\n  push \"Script Room File\"\n  push 6\n  builtin 32\n"
         "  pop\n  pop\n  pop\n  ret\n");
  Menu("Bin\\Rooms\\Harbor\\Scripts\\Harbor.vmc",
       {"room",
        {},
        {"AppAgentInventoryCount", "AppAgentAdd", "AppAgentSetPosition", "AppAgentInventoryAdd", "AppSaveGame",
         "AppQuitGame", "AppAgentGetPosition", "AppAgentInventoryName"},
        "",
        kRoomStart,
        "  jeq %a1, 1, enter\n",
        "enter:\n  callapp \"AppQuitGame\"\n  ret\n"});
  ASSERT_EQ(test::Run({"/usr/bin/convert", "-size", "40x30", "xc:#FF0000", "BMP3:" + (dir.path() / "key.bmp").string()})
                .status,
            0);
  test::runResult first = RunGame();
  ASSERT_EQ(first.status, 0) << first.err << test::ReadFile(dir.path() / "results.log");
  ASSERT_TRUE(std::filesystem::exists(dir.path() / "savegame1.sav"));
  EXPECT_EQ(Tagged("room"), (std::vector<std::string>{"started"}));

  test::runResult second = RunGame();
  ASSERT_EQ(second.status, 0) << second.err;
  EXPECT_EQ(Tagged("room"), (std::vector<std::string>{"started", "position 320 610", "item LETTER", "clue found"}));
}

TEST_F(SavePlayTest, KillingTheProgramWhileItSavesAlwaysLeavesALoadableSave) {
  // The main menu saves over "slot.sav" once a tick, the percent counting up.
  Menu("Bin\\Menus\\Main\\mainmenu.vmc",
       {"main",
        {},
        {"AppSaveGame"},
        "",
        "",
        "  jeq %a1, 1, start\n",
        "start:\n  push 0\nloop:\n  push %l0\n  push \"Game\"\n  push \"slot.sav\"\n  callapp \"AppSaveGame\"\n"
        "  pop\n  pop\n  pop\n  add 1, %l0\n  yield\n  jlt %l0, 100, loop\n  ret\n"});
  const std::filesystem::path slot = dir.path() / "slot.sav";
  std::mt19937 random(20261215);
  std::uniform_int_distribution<int> delay(400, 3000);
  int kept = 0;
  for (int round = 0; round < 8; ++round) {
    const std::string script = "'" + test::RuntimePath() + "' -quiet -userdatainapp -game '" + dir.path().string() +
                               "' >/dev/null 2>&1 &\np=$!\nsleep " + std::to_string(delay(random) / 1000.0) +
                               "\nkill -9 $p\nwait $p\nexit 0\n";
    ASSERT_EQ(test::Run({"/bin/sh", "-c", script}, 60).status, 0);
    if (!std::filesystem::exists(slot)) continue;  // killed before the first save
    const std::string bytes = test::ReadFile(slot);
    std::string error;
    std::optional<saveFile> save = SaveFileRead({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()}, error);
    ASSERT_TRUE(save) << "round " << round << ": " << error;
    EXPECT_EQ(save->app.description, "Game");
    EXPECT_GE(save->app.percentComplete, 0);
    EXPECT_LT(save->app.percentComplete, 100);
    ++kept;
  }
  EXPECT_GT(kept, 0);
}

}  // namespace
