// The menu states and the game state, driven by the game's own scripts: pages
// load once and hear "AppScriptEnter" on every entry, the quit confirmation
// knows where it came from, the music is reset where the game expects it,
// and a missing script is fatal.
#include <gtest/gtest.h>

#include "audio/rynAudio.h"
#include "game/GameFixture.h"
#include "game/GameMenuStates.h"
#include "game/GameSound.h"
#include "input/rynInput.h"
#include "state/rynStateData.h"

namespace {

using gamefixture::gameTest;
using gamefixture::menuScriptPlan;

class StatesTest : public gameTest {
 protected:
  void SetUp() override {
    gameTest::SetUp();
    Menu("Bin\\Menus\\Main\\mainmenu.vmc", {"main",
                                            {"AppInitGameState", "AppNewGame", "AppJournal", "AppCredits", "AppOptions",
                                             "AppQuitConfirm", "AppMainSpecialFeatures"}});
    Menu("Bin\\Menus\\Journal\\journal.vmc",
         {"journal",
          {"AppJournalHints", "AppJournalSpecialFeatures", "AppJournalSuspects", "AppJournalOptions", "AppGame"}});
    Menu("Bin\\Menus\\Journal\\Hints.vmc", {"hints", {"AppJournal"}});
    Menu("Bin\\Menus\\Journal\\special.vmc", {"jspecial", {"AppQuitConfirm"}});
    Menu("Bin\\Menus\\Journal\\Suspects.vmc", {"suspects", {"AppQuitConfirm"}});
    Menu("Bin\\Menus\\Journal\\options.vmc", {"joptions", {}});
    Menu("Bin\\Menus\\Credits\\credits.vmc", {"credits", {"AppMainMenu"}});
    Menu("Bin\\Menus\\Options\\options.vmc", {"options", {"AppMainMenu"}});
    Menu("Bin\\Menus\\Quit\\quit.vmc", {"quit", {"AppDontQuit", "AppQuitGame"}});
    Script("Bin\\gameStart.vmc",
           "version 11\ncode\n  push \"Lobby\"\n  push \"Script Room File\"\n  push 6\n  builtin 32\n"
           "  pop\n  pop\n  pop\n  ret\n");
    // The lobby asks for two rooms in one go on event 51.
    Menu("Bin\\Rooms\\Lobby\\Scripts\\Lobby.vmc",
         {"lobby",
          {"AppQuitConfirm", "AppJournal"},
          {"AppRoomLoad"},
          "",
          "",
          "  jeq %a1, 51, two\n",
          "two:\n  push \"RoomA\"\n  callapp \"AppRoomLoad\"\n  pop\n  push \"RoomB\"\n  callapp \"AppRoomLoad\"\n"
          "  pop\n  ret\n"});
    Menu("Bin\\Rooms\\RoomA\\Scripts\\RoomA.vmc", {"rooma", {}});
    Menu("Bin\\Rooms\\RoomB\\Scripts\\RoomB.vmc", {"roomb", {}});
    File("Bin\\Music\\theme.wav", gamefixture::WavFile(44100));
    File("Bin\\Music\\other.wav", gamefixture::WavFile(44100));
  }

  // From the main menu into the lobby, as "New Game" does.
  void NewGame() {
    Command(kScriptMainMenu, "AppInitGameState");
    Command(kScriptMainMenu, "AppNewGame");
    ASSERT_EQ(StateGetCurrent(), kStateLoadRoom);
    Ticks(1);
    ASSERT_EQ(StateGetCurrent(), kStateGame);
  }
};

TEST_F(StatesTest, StartShowsTheMainMenuAndItHearsEnter) {
  ASSERT_TRUE(Start());
  EXPECT_EQ(StateGetCurrent(), kStateMainMenu);
  EXPECT_EQ(Errors(), (std::vector<std::string>{"main started", "main APPSCRIPTENTER 1"}));
}

TEST_F(StatesTest, APageEnteredTwiceKeepsItsScriptAndHearsEnterAgain) {
  ASSERT_TRUE(Start());
  Command(kScriptMainMenu, "AppJournal");
  Command(kScriptJournal, "AppJournalHints");
  ASSERT_EQ(StateGetCurrent(), kStateJournalHints);
  scriptId hints = GameScriptGet(kScriptJournalHints);
  Ticks(2);
  Command(kScriptJournalHints, "AppJournal");
  Command(kScriptJournal, "AppJournalHints");
  EXPECT_EQ(GameScriptGet(kScriptJournalHints), hints);
  EXPECT_EQ(Count("hints started"), 1);
  EXPECT_EQ(Count("hints APPSCRIPTENTER 1"), 2);
  EXPECT_EQ(Count("journal APPSCRIPTENTER 1"), 2);
}

TEST_F(StatesTest, TheQuitConfirmationKnowsWhetherItCameFromTheGame) {
  ASSERT_TRUE(Start());
  Command(kScriptMainMenu, "AppQuitConfirm");
  EXPECT_EQ(Errors().back(), "quit FROM MENU 1");
  Command(kScriptQuit, "AppDontQuit");
  EXPECT_EQ(StateGetCurrent(), kStateMainMenu);

  Command(kScriptMainMenu, "AppJournal");
  Command(kScriptJournal, "AppJournalSpecialFeatures");
  Command(kScriptJournalSpecial, "AppQuitConfirm");
  EXPECT_EQ(MenuQuitOrigin(), uint32_t(kStateJournalSpecial));
  EXPECT_EQ(Errors().back(), "quit FROM MENU 1");
  Ticks(2);  // drawn over the journal and its page
  Command(kScriptQuit, "AppDontQuit");
  EXPECT_EQ(StateGetCurrent(), kStateJournalSpecial);

  Command(kScriptJournal, "AppJournalSuspects");
  Command(kScriptJournalSuspects, "AppQuitConfirm");
  EXPECT_EQ(Errors().back(), "quit FROM GAME 1");
  Command(kScriptQuit, "AppQuitGame");
  EXPECT_EQ(StateGetCurrent(), kStateQuit);
  EXPECT_FALSE(GameStep());
}

TEST_F(StatesTest, BackToTheGameFromTheQuitConfirmationEntersTheGameAgain) {
  ASSERT_TRUE(Start());
  // A key typed in the main menu is not the room's.
  InputFeed(InputControlSetMenu(), 11, 100);
  InputFeed(InputControlSetMenu(), 11, 0);
  NewGame();
  EXPECT_EQ(StateVariableGetString(kStateGame, "Script Room File"), "Lobby");
  EXPECT_EQ(Count("lobby started"), 1);
  EXPECT_EQ(Count("lobby APPSCRIPTENTER 1"), 1);
  // Leaving for the room released the main menu's script.
  EXPECT_EQ(GameScriptGet(kScriptMainMenu), 0);
  Ticks(3);
  EXPECT_FALSE(Logged("lobby a 2"));
  Command(kScriptRoom, "AppQuitConfirm");
  EXPECT_EQ(Errors().back(), "quit FROM GAME 1");
  Ticks(2);  // the game's picture under the quit script
  Command(kScriptQuit, "AppDontQuit");
  EXPECT_EQ(StateGetCurrent(), kStateGame);
  EXPECT_EQ(Count("lobby APPSCRIPTENTER 1"), 2);
  EXPECT_EQ(Count("lobby started"), 1);
}

TEST_F(StatesTest, TwoRoomRequestsInOneTickLoadOnlyTheSecondAtTheNextTick) {
  ASSERT_TRUE(Start());
  NewGame();
  ScriptEventPost(GameScriptGet(kScriptRoom), 51, "two");
  EXPECT_FALSE(Logged("rooma started"));
  EXPECT_FALSE(Logged("roomb started"));
  Ticks(1);
  EXPECT_FALSE(Logged("rooma started"));
  EXPECT_TRUE(Logged("roomb started"));
  EXPECT_EQ(StateVariableGetString(kStateGame, "Script Room File"), "RoomB");
  // A room loaded from the game is not told "AppScriptEnter".
  EXPECT_FALSE(Logged("roomb APPSCRIPTENTER 1"));
}

TEST_F(StatesTest, MusicIsResetComingBackFromTheCreditsAndStartingAGameOnly) {
  ASSERT_TRUE(Start());
  if (!AudioEnabled()) GTEST_SKIP() << "no sound device";
  MusicPlay("Bin\\Music\\theme.wav", 0);
  ASSERT_GT(MusicState().current, 0);
  Command(kScriptMainMenu, "AppOptions");
  Ticks(2);
  Command(kScriptOptions, "AppMainMenu");
  EXPECT_GT(MusicState().current, 0) << "back from the options";
  Command(kScriptMainMenu, "AppCredits");
  Ticks(2);
  Command(kScriptCredits, "AppMainMenu");
  EXPECT_EQ(MusicState().current, -1) << "back from the credits";
  EXPECT_EQ(MusicState().currentName, "");

  MusicPlay("Bin\\Music\\theme.wav", 0);
  ASSERT_GT(MusicState().current, 0);
  Command(kScriptMainMenu, "AppNewGame");
  EXPECT_EQ(MusicState().current, -1) << "a new game starts without the menu's music";
}

TEST_F(StatesTest, AMissingPageScriptIsFatal) {
  std::filesystem::remove(dir.path() / "Bin" / "Menus" / "Journal" / "journal.vmc");
  ASSERT_TRUE(Start());
  Command(kScriptMainMenu, "AppJournal");
  EXPECT_EQ(StateGetCurrent(), kStateError);
  EXPECT_TRUE(Logged("AppStateJournalEnter - Unable to load journal script."));
  EXPECT_FALSE(GameStep());
}

TEST_F(StatesTest, AMissingRoomScriptIsFatal) {
  Script("Bin\\gameStart.vmc",
         "version 11\ncode\n  push \"Nowhere\"\n  push \"Script Room File\"\n  push 6\n  builtin 32\n"
         "  pop\n  pop\n  pop\n  ret\n");
  ASSERT_TRUE(Start());
  Command(kScriptMainMenu, "AppInitGameState");
  Command(kScriptMainMenu, "AppNewGame");
  Ticks(1);
  EXPECT_EQ(StateGetCurrent(), kStateError);
  EXPECT_TRUE(Logged("RoomLoad - Unable to load script \"Bin\\Rooms\\Nowhere\\Scripts\\Nowhere.vmc\"."));
}

TEST_F(StatesTest, TheJournalOptionsPageHearsTypedKeys) {
  ASSERT_TRUE(Start());
  Command(kScriptMainMenu, "AppJournal");
  Command(kScriptJournal, "AppJournalOptions");
  ASSERT_EQ(StateGetCurrent(), kStateJournalOptions);
  const int32_t menu = InputControlSetMenu();
  for (inputCode code : {95, 104}) {  // Q, Space
    InputFeed(menu, code, 100);
    InputFeed(menu, code, 0);
  }
  Ticks(1);
  EXPECT_TRUE(Logged("joptions q 2"));
  EXPECT_TRUE(Logged("joptions   2"));
  EXPECT_TRUE(InputActionEventsGet(menu, false).empty());
}

// The "Exit" action reaches the page a menu state shows, not the parent
// drawn under it, as the key "ESCAPE", once per release; the save page,
// which types its keys, hears it once; whatever key the player gave "Exit"
// does the same, and other keys reach no menu.
TEST_F(StatesTest, ExitReachesEveryMenuPageAsTheKeyEscape) {
  ASSERT_TRUE(Start());
  const int32_t menu = InputControlSetMenu();
  // A key pressed and let go, then a tick as the main loop runs it: what the
  // tick's consumers did not take is dropped at its end.
  auto press = [&](inputCode code) {
    InputFeed(menu, code, 100);
    InputFeed(menu, code, 0);
    Ticks(1);
    InputEventsDrop(menu);
  };
  constexpr inputCode kEscape = 36, kQ = 95, kA = 11;
  press(kEscape);
  EXPECT_EQ(Count("main ESCAPE 2"), 1) << "the main menu";
  Command(kScriptMainMenu, "AppOptions");
  press(kEscape);
  EXPECT_EQ(Count("options ESCAPE 2"), 1) << "a page over the main menu";
  EXPECT_EQ(Count("main ESCAPE 2"), 1) << "not the menu under it";
  Command(kScriptOptions, "AppMainMenu");
  Command(kScriptMainMenu, "AppQuitConfirm");
  press(kEscape);
  EXPECT_EQ(Count("quit ESCAPE 2"), 1) << "the quit question";
  Command(kScriptQuit, "AppDontQuit");
  Command(kScriptMainMenu, "AppJournal");
  Command(kScriptJournal, "AppJournalHints");
  press(kEscape);
  EXPECT_EQ(Count("hints ESCAPE 2"), 1) << "a journal page";
  EXPECT_EQ(Count("journal ESCAPE 2"), 0);
  Command(kScriptJournalHints, "AppJournal");
  Command(kScriptJournal, "AppJournalOptions");
  press(kEscape);
  EXPECT_EQ(Count("joptions ESCAPE 2"), 1) << "the save page: typed once, not again as the action";

  Command(kScriptJournal, "AppJournalHints");
  ASSERT_EQ(InputActionRebind(InputActionFind(menu, "Exit"), kQ).result, inputRebindResult::kBound);
  press(kEscape);
  press(kA);
  EXPECT_EQ(Count("hints ESCAPE 2"), 1) << "Escape is no longer Exit's key, and A never was";
  press(kQ);
  EXPECT_EQ(Count("hints ESCAPE 2"), 2) << "Q is";
}

}  // namespace
