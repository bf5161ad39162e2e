// The app routines: every one is registered under its name and kind, and the
// small ones answer scripts as the game expects.
#include <gtest/gtest.h>

#include "game/GameActions.h"
#include "game/GameFixture.h"
#include "game/GameOptions.h"
#include "game/GameRoom.h"
#include "game/GameRoutines.h"
#include "graphics/rynGraphics.h"
#include "input/rynInput.h"
#include "script/rynScriptRoutines.h"
#include "shell/GameMain.h"
#include "support/EngineStart.h"
#include "support/TestSupport.h"

#include <algorithm>
#include <map>
#include <sstream>

namespace {

using gamefixture::gameTest;
using gamefixture::menuScriptPlan;

// The kind decides which lookup must find a routine. The two object kinds have finders of their
// own, while functions and render procedures are told apart by the number ScriptAppRoutineKind
// gives.
enum expectedKind { kFunction, kObjectRender, kRenderProcedure, kObjectHitTest };

// Entries are matched with GameRoutineTable by position as well as by name, so a new routine
// belongs at the same place here as in that table.
struct expectedRoutine {
  const char* name;
  expectedKind kind;
};

// The game's routines as scripts know them.
// clang-format off
const expectedRoutine kExpected[] = {
    {"AppRenderAgents", kObjectRender}, {"AppRenderConceptArt", kObjectRender},
    {"AppRenderInventory", kObjectRender}, {"AppRenderSave", kObjectRender},
    {"AppRenderSaveDialog", kObjectRender}, {"AppInObjectAgents", kObjectHitTest},
    {"AppLog", kFunction}, {"AppAchievementLocked", kFunction}, {"AppAchievementUnlock", kFunction},
    {"AppActionsDone", kFunction}, {"AppAgentAdd", kFunction}, {"AppAgentAnimate", kFunction},
    {"AppAgentGetPosition", kFunction}, {"AppAgentInventoryAdd", kFunction}, {"AppAgentInventoryCount", kFunction},
    {"AppAgentInventoryFirst", kFunction}, {"AppAgentInventoryName", kFunction},
    {"AppAgentInventoryRemove", kFunction}, {"AppAgentInventorySelect", kFunction},
    {"AppAgentInventorySelectedIndex", kFunction}, {"AppAgentInventorySelectedName", kFunction},
    {"AppAgentInventorySetHighlight", kFunction}, {"AppAgentSay", kFunction}, {"AppAgentSetAnimation", kFunction},
    {"AppAgentSetDialogOffset", kFunction}, {"AppAgentSetDirection", kFunction}, {"AppAgentSetPosition", kFunction},
    {"AppAgentSetScale", kFunction}, {"AppBubbleOpen", kFunction}, {"AppConceptArtSet", kFunction},
    {"AppConfigActionRebind", kFunction}, {"AppConfigAudioPlay", kFunction}, {"AppConfigAudioStop", kFunction}, {"AppConfigControlHandGet", kFunction},
    {"AppConfigControlHandSet", kFunction}, {"AppConfigControlModeGet", kFunction},
    {"AppConfigControlModeSet", kFunction}, {"AppConfigShowFlyoversGet", kFunction},
    {"AppConfigShowFlyoversSet", kFunction}, {"AppConfigShowPointerGet", kFunction},
    {"AppConfigShowPointerSet", kFunction}, {"AppConfigShowTipsGet", kFunction}, {"AppConfigShowTipsSet", kFunction},
    {"AppConfigSpeechBubbleLengthGet", kFunction}, {"AppConfigSpeechBubbleLengthSet", kFunction},
    {"AppConfigSpeechBubblesGet", kFunction}, {"AppConfigSpeechBubblesSet", kFunction}, {"AppCredits", kFunction},
    {"AppCreditsInvestigations", kFunction}, {"AppCreditsRating", kFunction}, {"AppCreditsSpecial", kFunction},
    {"AppDialogAdvance", kFunction}, {"AppDialogSetOffset", kFunction}, {"AppDontQuit", kFunction},
    {"AppGame", kFunction}, {"AppGetDisplayId", kFunction}, {"AppInitGameState", kFunction},
    {"AppJournal", kFunction}, {"AppJournalHints", kFunction}, {"AppJournalInvestigations", kFunction},
    {"AppJournalOptions", kFunction}, {"AppJournalSpecialFeatures", kFunction}, {"AppJournalSuspects", kFunction},
    {"AppLoadGame", kFunction}, {"AppMainMenu", kFunction}, {"AppMainSpecialFeatures", kFunction},
    {"AppMusicPlay", kFunction}, {"AppNewGame", kFunction}, {"AppOptions", kFunction},
    {"AppQuitConfirm", kFunction}, {"AppQuitGame", kFunction}, {"AppRenderDepthBuffer", kRenderProcedure},
    {"AppRenderDialog", kRenderProcedure}, {"AppRoomLoad", kFunction}, {"AppRoomSetDepthBuffer", kFunction},
    {"AppRoomSetDepthMat", kFunction}, {"AppRoomSetFloorMat", kFunction}, {"AppRoomSetLightMat", kFunction},
    {"AppRoomSetScale", kFunction}, {"AppRoomSetSoundMat", kFunction}, {"AppRoomSetWalkPath", kFunction},
    {"AppSaveCount", kFunction}, {"AppSaveFirstDisplayed", kFunction}, {"AppSaveGame", kFunction},
    {"AppSaveGameAuto", kFunction}, {"AppSaveGameExists", kFunction}, {"AppSaveGetDesc", kFunction},
    {"AppSaveGetFileName", kFunction}, {"AppSaveSetDialogImage", kFunction},
    {"AppSaveSetDialogPosition", kFunction}, {"AppSaveSetPosition", kFunction}, {"AppScreenShot", kFunction},
    {"AppSetFullscreen", kFunction}, {"AppSetResolution", kFunction}, {"AppSoundPlay", kFunction},
    {"AppSoundPlayNoWait", kFunction}, {"AppSpecialFeatureLocked", kFunction},
    {"AppSpecialFeatureUnlock", kFunction}, {"AppStateGetTimeMilli", kFunction}, {"AppWalkTo", kFunction},
    // The players' aids, after the others.
    {"AppAgentSetHurry", kFunction}, {"AppConfigLargeBubbleTextGet", kFunction},
    {"AppConfigLargeBubbleTextSet", kFunction}, {"AppConfigShowHotspotNamesGet", kFunction},
    {"AppConfigShowHotspotNamesSet", kFunction}, {"AppRenderHeldItem", kObjectRender},
    {"AppRenderHotspotNames", kRenderProcedure},
};
// clang-format on

class RoutinesTest : public gameTest {};

// Checks registration from two sides: the script lookups must find a routine under its own kind
// and under no other, and the table must hold the same names in the same order.
TEST_F(RoutinesTest, EveryRoutineIsRegisteredUnderItsNameAndKind) {
  // Pins the length of the expected list itself. Together with the same number asked of the table
  // further down, it keeps the loop that indexes both lists within bounds.
  ASSERT_EQ(std::size(kExpected), 107u);
  test::StartEngine(dir.path().string(), {"-quiet"});
  GameRoutinesRegister();
  for (const expectedRoutine& r : kExpected) {
    SCOPED_TRACE(r.name);
    // Names are found without regard to case, as scripts spell them.
    std::string lower = r.name;
    // The cast matters because tolower is undefined for negative values other than EOF, which a
    // plain char can hold.
    for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
    // Comparing two truth values tests both directions: an object render routine must be found
    // here, and a routine of another kind must not be.
    EXPECT_EQ(ScriptAppObjRenderFind(lower) != nullptr, r.kind == kObjectRender);
    EXPECT_EQ(ScriptAppObjInObjectFind(lower) != nullptr, r.kind == kObjectHitTest);
    int32_t kind = ScriptAppRoutineKind(lower);
    // Functions answer 0 and render procedures 2. The object kinds are not known to this lookup,
    // so AppInObjectAgents, for example, must give -1 here although the hit-test finder knows it.
    int32_t wanted = r.kind == kFunction ? 0 : r.kind == kRenderProcedure ? 2 : -1;
    EXPECT_EQ(kind, wanted);
  }
  // In the order of the table, and nothing more.
  const auto& table = GameRoutineTable();
  // This has to be an ASSERT: with a longer table the loop below would read past the end of
  // kExpected.
  ASSERT_EQ(table.size(), 107u);
  for (size_t i = 0; i < table.size(); ++i) EXPECT_EQ(table[i].name, kExpected[i].name);
}

// The routine reference "hlc script routines" prints, split into entries by
// routine name.
std::map<std::string, std::string> ReferenceEntries(const std::string& text, std::vector<std::string>& order) {
  // A line that starts in the first column opens an entry and indented lines belong to the entry
  // above them. The names also go into order as they come, because the map sorts its keys and
  // would lose the printed sequence.
  std::map<std::string, std::string> entries;
  std::istringstream in(text);
  std::string name;
  for (std::string line; std::getline(in, line);) {
    // A blank line is skipped without closing the entry. The test also keeps line[0] below from
    // looking at an empty string.
    if (line.empty()) continue;
    if (line[0] != ' ') {
      // "AppLog(text text): function routine" gives the name "AppLog". A heading without a
      // parenthesis would be taken whole, since find then returns npos.
      name = line.substr(0, line.find('('));
      // A routine printed twice appears twice here but merges into one map entry, so a duplicate
      // shows up in the size of order and not in the map.
      order.push_back(name);
    }
    // getline drops the line end, so it is put back; the caller cuts the heading off at the first
    // one.
    entries[name] += line + "\n";
  }
  return entries;
}

// The reference lists exactly the routines the game registers, in its
// order, each with its kind and one line per parameter of its call.
TEST_F(RoutinesTest, TheReferenceListsEveryRegisteredRoutineWithItsParameters) {
  test::StartEngine(dir.path().string(), {"-quiet"});
  GameRoutinesRegister();
  // The expected side comes from this process's own registration and the other side from running
  // the hlc tool, so the two are compared across programs.
  const std::vector<gameRoutineInfo> registered = GameRoutineTable();
  test::runResult r = test::Run({test::HlcPath(), "script", "routines"});
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<std::string> order;
  std::map<std::string, std::string> entries = ReferenceEntries(r.out, order);
  // Stops the test here if the counts differ, because order is indexed below by the position in
  // registered.
  ASSERT_EQ(order.size(), registered.size());
  // Indexed by the kind stored in the registered routine, so the texts must stand in the order of
  // that kind's values.
  const char* kinds[] = {"function routine", "object render routine", "render procedure", "object hit-test routine"};
  for (size_t i = 0; i < registered.size(); ++i) {
    const gameRoutineInfo& routine = registered[i];
    SCOPED_TRACE(routine.name);
    EXPECT_EQ(order[i], routine.name);
    // Indexing the map with a name the tool did not print creates an empty entry. The heading is
    // then empty as well and the check of its ending fails, with no access out of range.
    const std::string& entry = entries[routine.name];
    const std::string head = entry.substr(0, entry.find('\n'));
    EXPECT_TRUE(head.ends_with(std::string("): ") + kinds[routine.kind])) << head;
    // One "parameter N:" line per parameter of the call, numbered from 1.
    const std::string call = head.substr(0, head.find("): "));
    // The closing parenthesis was already cut off with call, so what remains is the bare parameter
    // list. For AppAgentGetPosition that is "text agent, out int x, out int y".
    const std::string inside = call.substr(call.find('(') + 1);
    // Parameters are counted by their commas: two commas in the example make three. An empty list
    // needs its own case, since no commas would otherwise count as one parameter.
    const size_t count = inside.empty() ? 0 : size_t(std::count(inside.begin(), inside.end(), ',')) + 1;
    // Runs one number past the count, so a surplus line is caught too: with three parameters, 1 to
    // 3 must be present and 4 absent. The colon in the searched text keeps 1 from matching 10.
    for (size_t n = 1; n <= count + 1; ++n)
      EXPECT_EQ(entry.find("  parameter " + std::to_string(n) + ": ") != std::string::npos, n <= count) << entry;
  }
}

// Needs neither the fixture nor a started engine, as it looks only at what the hlc tool prints and
// returns.
TEST(RoutineReference, OneRoutineByNameAndAnUnknownName) {
  struct referenceCase {
    const char* name;
    int status;
    const char* out;
    const char* err;
  };
  // The cases cover a plain routine, a name in lower case that is answered in its registered
  // spelling, a parameter that is not used but still takes its number, and an unknown name, which
  // leaves the output empty and exits with 1.
  const referenceCase cases[] = {
      {"AppLog", 0,
       "AppLog(text text): function routine\n  writes the text to the log as an error line\n"
       "  parameter 1: text, text, in\n",
       ""},
      {"appagentgetposition", 0,
       "AppAgentGetPosition(text agent, out int x, out int y): function routine\n"
       "  the agent's position; 0 and 0 for an unknown agent\n"
       "  parameter 1: agent, text, in\n  parameter 2: x, int, out\n  parameter 3: y, int, out\n",
       ""},
      {"AppSoundPlayNoWait", 0,
       "AppSoundPlayNoWait(text file, unused, out int sound): function routine\n"
       "  plays a sound effect that nothing waits for; writes parameter 3, parameter 2 is not read\n"
       "  parameter 1: file, text, in\n  parameter 2: unused, neither read nor written\n"
       "  parameter 3: sound, int, out\n",
       ""},
      {"AppNoSuch", 1, "", "hlc script routines: no app routine is named \"AppNoSuch\"\n"},
  };
  for (const referenceCase& c : cases) {
    test::runResult r = test::Run({test::HlcPath(), "script", "routines", c.name});
    EXPECT_EQ(r.status, c.status) << c.name;
    EXPECT_EQ(r.out, c.out) << c.name;
    EXPECT_EQ(r.err, c.err) << c.name;
  }
}

// A script whose start code calls routines and logs their answers.
TEST_F(RoutinesTest, SettingsUnlockListsAndNeutralAnswersReachTheScript) {
  // Has to be written before Start so that the script finds these values. The list claims three
  // achievements but has no second one, and the gap must not turn up as an entry in the final
  // list.
  test::WriteFile(dir.path() / "settings.ini",
                  "[Video]\r\nFullscreen=No\r\n[Controls]\r\nHand=1\r\n[Achievements]\r\nCount=3\r\n"
                  "Achievement1=First\r\nAchievement3=Third\r\n");
  menuScriptPlan main{"main",
                      {},
                      {"AppConfigControlHandGet", "AppConfigControlHandSet", "AppAchievementLocked",
                       "AppAchievementUnlock", "AppActionsDone", "AppAgentGetPosition", "AppAgentInventoryCount",
                       "AppAgentInventorySelectedIndex", "AppSoundPlayNoWait"}};
  // Each answer, on top of the stack at absolute slot k, is logged as
  // "answer <value>" and popped.
  auto log = [](int k) {
    // With k = 0 the text "answer " lands in slot 1, add appends slot 0 to it, and a copy is
    // pushed for AppLog. The three pops remove the copy, the text and the answer, leaving k values
    // on the stack.
    std::string a = "%s" + std::to_string(k), t = "%s" + std::to_string(k + 1);
    return "  push \"answer \"\n  add " + a + ", " + t + "\n  push " + t +
           "\n  callapp \"AppLog\"\n  pop\n  pop\n  pop\n";
  };
  // Parameters are pushed last first, so the first one is on top when the call is made. After the
  // agent's name is popped, x is in slot 1 and y in slot 0, hence log(1) before log(0). The
  // absolute slots work only because each piece leaves the stack empty. Start values such as 5 and
  // 9 differ from the expected answers, so a routine that wrote nothing would be noticed.
  main.startCode =
      // hand: read, then set to 7
      "  push 0\n  callapp \"AppConfigControlHandGet\"\n" + log(0) +
      "  push 7\n  callapp \"AppConfigControlHandSet\"\n  pop\n"
      // "Third" is unlocked (false), "third" is not (true); unlock both
      "  push false\n  push \"Third\"\n  callapp \"AppAchievementLocked\"\n  pop\n" +
      log(0) + "  push false\n  push \"third\"\n  callapp \"AppAchievementLocked\"\n  pop\n" + log(0) +
      "  push \"Third\"\n  callapp \"AppAchievementUnlock\"\n  pop\n"
      "  push \"third\"\n  callapp \"AppAchievementUnlock\"\n  pop\n"
      // this thread started no action
      "  push false\n  callapp \"AppActionsDone\"\n" +
      log(0) +
      // an unknown agent: position 0, 0; no items; nothing selected
      "  push 5\n  push 5\n  push \"NOBODY\"\n  callapp \"AppAgentGetPosition\"\n  pop\n" + log(1) + log(0) +
      "  push 9\n  push \"NOBODY\"\n  callapp \"AppAgentInventoryCount\"\n  pop\n" + log(0) +
      "  push 9\n  push \"NOBODY\"\n  callapp \"AppAgentInventorySelectedIndex\"\n  pop\n" + log(0) +
      // a sound that does not open answers -1 in parameter 3
      "  push 9\n  push false\n  push \"nothing.wav\"\n  callapp \"AppSoundPlayNoWait\"\n  pop\n  pop\n" + log(0);
  Menu("Bin\\Menus\\Main\\mainmenu.vmc", main);
  ASSERT_TRUE(Start());
  std::vector<std::string> answers;
  // Other lines can be in the log too, so the answers are picked by their prefix, whose 7
  // characters are then cut off.
  for (const std::string& e : Errors())
    if (e.rfind("answer ", 0) == 0) answers.push_back(e.substr(7));
  // In script order: the hand, locked for "Third" and "third", actions done, x, y, item count,
  // selected index and the sound.
  EXPECT_EQ(answers, (std::vector<std::string>{"1", "false", "true", "true", "0", "0", "0", "-1", "-1"}));
  EXPECT_EQ(GameOptions().hand, 7);
  // Names are told apart by case, so "third" is added next to "Third", while unlocking "Third"
  // again adds no second copy.
  EXPECT_EQ(GameOptions().achievements, (utilArrayString{"Third", "First", "third"}));
}

// Wrong values from a script: every routine answers neutrally or logs its
// machinery's line, and the calling thread goes on to its last line.
TEST_F(RoutinesTest, BadValuesFromAScriptNeverStopTheThread) {
  // A valid map of 3 by 2 points, so x runs from 0 to 2 and y from 0 to 1; the colour checks at
  // the end rely on these limits.
  File("Bin\\Rooms\\Small\\Background\\Depth Agent.mat", gamefixture::MatFile(3, 2, {0x10}, {{6, 0}}));
  // Three bytes are no complete map, so the light map must still be invalid after the script asks
  // for it.
  File("Bin\\Rooms\\Bad\\Background\\Light Agent.mat", "MAT");
  menuScriptPlan main{
      "main",
      {},
      {"AppRoomSetDepthMat", "AppRoomSetLightMat", "AppRoomSetFloorMat", "AppRoomSetDepthBuffer", "AppConceptArtSet",
       "AppSetResolution", "AppStateGetTimeMilli", "AppConfigAudioPlay", "AppConfigAudioStop", "AppSaveGetFileName",
       "AppAgentSetPosition", "AppRoomSetScale", "AppMusicPlay", "AppRoomLoad"}};
  // The calls run in one thread, with the log line last, so that line appears only if none of the
  // calls before it ended the thread. Some pairs, such as AppRoomSetFloorMat and
  // AppRoomSetDepthBuffer, share one pushed argument, which is popped once after both.
  main.startCode =
      "  push \"\"\n  callapp \"AppRoomSetDepthMat\"\n  pop\n"
      "  push \"Small\"\n  callapp \"AppRoomSetDepthMat\"\n  pop\n"  // smaller than the picture
      "  push \"Bad\"\n  callapp \"AppRoomSetLightMat\"\n  pop\n"
      "  push \"..\\\\Nowhere\"\n  callapp \"AppRoomSetFloorMat\"\n  callapp \"AppRoomSetDepthBuffer\"\n  pop\n"
      "  push \"none.bmp\"\n  callapp \"AppConceptArtSet\"\n  pop\n"
      "  push -5\n  push 99\n  callapp \"AppSetResolution\"\n  pop\n  pop\n"
      "  push 0\n  push -3\n  callapp \"AppStateGetTimeMilli\"\n  pop\n  pop\n"
      "  push \"none.wav\"\n  push 7\n  callapp \"AppConfigAudioPlay\"\n  callapp \"AppConfigAudioStop\"\n  pop\n"
      "  pop\n"
      "  push \"x\"\n  push -1\n  callapp \"AppSaveGetFileName\"\n  pop\n  pop\n"
      "  push -7\n  push -7\n  push \"\"\n  callapp \"AppAgentSetPosition\"\n  pop\n  pop\n  pop\n"
      "  push 5\n  push 5\n  push 0\n  push 5\n  callapp \"AppRoomSetScale\"\n  pop\n  pop\n  pop\n  pop\n"
      "  push -100\n  push \"\"\n  callapp \"AppMusicPlay\"\n  pop\n  pop\n"
      "  push \"\"\n  callapp \"AppRoomLoad\"\n  pop\n"
      "  push \"reached the end\"\n  callapp \"AppLog\"\n  pop\n";
  Menu("Bin\\Menus\\Main\\mainmenu.vmc", main);
  ASSERT_TRUE(Start());
  EXPECT_TRUE(Logged("reached the end"));
  // The menu script must also still receive its enter event, so the bad calls have not disturbed
  // the delivery of events.
  EXPECT_TRUE(Logged("main APPSCRIPTENTER 1"));
  EXPECT_EQ(StateGetCurrent(), kStateMainMenu);
  // The small map is loaded; points outside it have no colour.
  uint32_t colour = 0;
  // (2, 1) is the last point of the map. The two checks after it step just past the right edge and
  // just before the left one.
  EXPECT_TRUE(RoomMapColourAt(RoomDepthMap(), 2, 1, colour));
  EXPECT_FALSE(RoomMapColourAt(RoomDepthMap(), 3, 1, colour));
  EXPECT_FALSE(RoomMapColourAt(RoomDepthMap(), -1, 0, colour));
  EXPECT_FALSE(MatValid(RoomLightMap()));
  EXPECT_EQ(RoomDepthModel(), -1);
  // The script pushed 5, 5, 0, 5, so from the top down the call sees y1 = 5 with 0 percent and y2
  // = 5 with 5 percent. With no distance between the two there is nothing to interpolate, and 5
  // percent gives 0.05, even for y = 3.
  EXPECT_FLOAT_EQ(AgentRoomScale(3), 0.05f);  // y1 = y2: the second percent
}

// The options page's rebinding: Screenshot (action 7, after the six of
// "Menu Controls") takes Escape, and the script learns that Exit (3) got P
// (90) in exchange; Alt is refused and reported so.
TEST_F(RoutinesTest, RebindingTellsTheScriptWhatItDid) {
  menuScriptPlan main{"main", {}, {"AppConfigActionRebind"}};
  // The three zeros are room for the answers, with the key code and the action above them. Once
  // those two are popped, the answers are logged from the top down, so the log shows them in
  // parameter order.
  auto rebind = [](int action, int code) {
    return "  push 0\n  push 0\n  push 0\n  push " + std::to_string(code) + "\n  push " + std::to_string(action) +
           "\n  callapp \"AppConfigActionRebind\"\n  pop\n  pop\n"
           "  callapp \"AppLog\"\n  pop\n  callapp \"AppLog\"\n  pop\n  callapp \"AppLog\"\n  pop\n";
  };
  // The refused attempt comes second, so the bindings checked at the end also show that it left
  // the first exchange in place.
  main.startCode = rebind(7, 36) + rebind(7, 12);
  Menu("Bin\\Menus\\Main\\mainmenu.vmc", main);
  ASSERT_TRUE(Start());
  // The script uses the bare number 7, so this makes sure that it really means Screenshot before
  // the results are judged.
  ASSERT_EQ(InputActionFind(InputControlSetMenu(), "Screenshot"), 7);
  const std::vector<std::string> logged = Errors();
  // After the start line come two groups of three. 1, 3, 90 means the key was taken and action 3
  // received 90 in return. In 3, 0, 0 the leading 3 is the answer for a refusal, not an action,
  // and nothing was exchanged.
  const std::vector<std::string> wanted{"main started", "1", "3", "90", "3", "0", "0"};
  // Guards the begin() + 7 below; log lines after the first seven are not compared.
  ASSERT_GE(logged.size(), wanted.size());
  EXPECT_EQ(std::vector<std::string>(logged.begin(), logged.begin() + 7), wanted);
  EXPECT_EQ(InputActionGetBinding(7, 0), 36);
  EXPECT_EQ(InputActionGetBinding(3, 0), 90);
}

// The display routines rebuild the game's display through the display reset.
TEST_F(RoutinesTest, ResolutionAndFullScreenComeFromTheScript) {
  menuScriptPlan main{"main", {}, {"AppGetDisplayId", "AppSetResolution", "AppSetFullscreen"}};
  // The codes 52 to 54 are the ones this test posts itself further down; each one jumps to its
  // handler.
  main.dispatch = "  jeq %a1, 52, resolution\n  jeq %a1, 53, full\n  jeq %a1, 54, windowed\n";
  // In the resolution handler %l0 holds the mode index from the event's text and %l1 receives the
  // display id. Both are pushed again so that the id is on top as the first parameter, and the
  // four pops clear the two originals and the two copies.
  main.handlers =
      "resolution:\n  push %a2\n  push 0\n  callapp \"AppGetDisplayId\"\n  push %l0\n  push %l1\n"
      "  callapp \"AppSetResolution\"\n  pop\n  pop\n  pop\n  pop\n  ret\n"
      "full:\n  push true\n  callapp \"AppSetFullscreen\"\n  pop\n  ret\n"
      "windowed:\n  push false\n  callapp \"AppSetFullscreen\"\n  pop\n  ret\n";
  Menu("Bin\\Menus\\Main\\mainmenu.vmc", main);
  ASSERT_TRUE(Start());
  const displayId display = GamePrimaryDisplay();
  const int32_t monitor = GraphicsDisplayGetMonitor(display);
  // The index of a mode depends on the monitor, so it is looked up and not written as a fixed
  // number.
  const int32_t small = GraphicsMonitorFindModeIndex(monitor, 800, 600, 32);
  ASSERT_GE(small, 0);
  // The index travels as the event's text. No tick runs before the checks, so the handler and the
  // display reset must be finished when the post returns.
  ScriptEventPostExact(GameScriptGet(kScriptMainMenu), 52, std::to_string(small));
  // The id was fetched before the reset, so this also requires that it still names the display
  // after the rebuild.
  EXPECT_EQ(GraphicsDisplayGetWidth(display), 800);
  EXPECT_EQ(GraphicsDisplayGetHeight(display), 600);
  EXPECT_FALSE(GraphicsIsFullscreen());
  ScriptEventPostExact(GameScriptGet(kScriptMainMenu), 53, "");
  EXPECT_TRUE(GraphicsIsFullscreen());
  ScriptEventPostExact(GameScriptGet(kScriptMainMenu), 54, "");
  EXPECT_FALSE(GraphicsIsFullscreen());
  // A mode that does not exist changes nothing.
  ScriptEventPostExact(GameScriptGet(kScriptMainMenu), 52, "9999");
  EXPECT_EQ(GraphicsDisplayGetWidth(display), 800);
  // Lets the game run on with the rebuilt display before checking that it is still in the main
  // menu.
  Ticks(2);
  EXPECT_EQ(StateGetCurrent(), kStateMainMenu);
}

// A finished walk tells the room script its event with code 10; completing
// an id twice, or 0 and -1, changes nothing.
TEST_F(RoutinesTest, CompletingAWalkTellsTheRoomScript) {
  Menu("Bin\\Rooms\\Test\\Scripts\\Test.vmc", {"room", {}});
  ASSERT_TRUE(Start());
  ASSERT_TRUE(RoomLoad("Test"));
  // The script's id is fetched after the room is loaded, since the actions below must belong to
  // the script of that room.
  scriptId room = GameScriptGet(kScriptRoom);
  int32_t walk = ActionAdd(room, 4, "ANN", "ArrivedAtDoor", kActionWalk);
  // Shares the number 4 with the walk but has no event text, so it can keep 4 pending after the
  // walk has finished.
  int32_t quiet = ActionAdd(room, 4, "ANN", "", kActionWalk);
  int32_t other = ActionAdd(room, 5, "SFX", "", kActionSoundEffect);
  EXPECT_GT(walk, 0);
  EXPECT_EQ(quiet, walk + 1);
  // Three actions were added, but under only two numbers, 4 and 5, and the table's size is 2.
  EXPECT_EQ(ActionTable().size(), 2u);
  // ActionDone sets the variable it is given to 0, so the id is kept here for the attempt to
  // complete it again.
  int32_t copy = walk;
  ActionDone(walk);
  EXPECT_EQ(walk, 0);
  // The event was added as "ArrivedAtDoor" and reaches the script in upper case.
  EXPECT_TRUE(Logged("room ARRIVEDATDOOR 10"));
  EXPECT_TRUE(ActionsPending(room, 4));
  for (int32_t id : {copy, 0, -1}) {
    // ActionDone changes its argument, so it gets a variable of its own and not the loop's
    // constant.
    int32_t again = id;
    ActionDone(again);
  }
  EXPECT_EQ(Count("room ARRIVEDATDOOR 10"), 1);
  // Number 4 stops being pending only when its last action is done, while the sound effect under 5
  // is not affected.
  ActionDone(quiet);
  EXPECT_FALSE(ActionsPending(room, 4));
  EXPECT_TRUE(ActionsPending(room, 5));
  ActionDone(other);
  EXPECT_TRUE(ActionTable().empty());
  // Loading a room empties the list.
  ActionAdd(room, 4, "ANN", "", kActionAnimation);
  // Loading the room that is already loaded must clear the list just as well.
  ASSERT_TRUE(RoomLoad("Test"));
  EXPECT_TRUE(ActionTable().empty());
}

}  // namespace
