// Control sets, actions, queues and the pointer, fed directly and through
// window-system messages made up by the test.
#include <gtest/gtest.h>

#include "input/InputTestHelpers.h"
#include "input/rynInput.h"
#include "shell/UntMain.h"
#include "support/EngineStart.h"
#include "support/TestSupport.h"

namespace {

using inputtest::Bindings;
using inputtest::event;
using inputtest::Events;

// Builds window-system messages by hand, or feeds codes directly, and reads back what the input
// module made of them: queues, values, bindings and the pointer. InputReadMessage turns a message
// into codes for the active control set, while InputFeed names its set and needs none active. A
// valid code fed to a known set leaves a raw event, and an action event as well if an action of
// that set is bound to it. Taking the raw events empties their queue, so each check sees only what
// came after the one before. The fixture replaces the clock with a counter that tests advance by
// hand, which makes pointer distances exact.
platformEvent Key(int32_t usage, bool down, bool repeat = false, bool alt = false) {
  platformEvent e;
  e.type = platformEventType::Key;
  e.code = usage;
  e.down = down;
  e.repeat = repeat;
  e.alt = alt;
  return e;
}

// The coordinates are a position, not a step; the input module works out the step from the
// previous position. Window 0 stands for no particular display.
platformEvent Motion(int x, int y, uint32_t window = 0) {
  platformEvent e;
  e.type = platformEventType::MouseMotion;
  e.windowId = window;
  e.x = x;
  e.y = y;
  return e;
}

// Buttons count from 1, and button n becomes code 113 + n, up to 5.
platformEvent Button(int button, bool down) {
  platformEvent e;
  e.type = platformEventType::MouseButton;
  e.code = button;
  e.down = down;
  return e;
}

// A positive dy scrolls up (125) and a negative one down (124); dx 1 gives 122 and dx -1 gives
// 123.
platformEvent Wheel(int dx, int dy) {
  platformEvent e;
  e.type = platformEventType::MouseWheel;
  e.dx = dx;
  e.dy = dy;
  return e;
}

class ControlSetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // An empty list, set before the start, keeps joystick buttons out of the menu's bindings, so
    // the tests can compare them exactly.
    PlatformSetJoysticks(std::vector<platformJoystick>{});
    test::StartEngine(dir.path().string());
    menu = InputControlSetMenu();
    // The function reads the member at each call, so adding to now is all a test does to let time
    // pass.
    InputSetTickSource([this] { return now; });
  }
  void TearDown() override {
    // Displays that a test added are closed while the engine is still running.
    MainCloseDisplays();
    test::StopEngine();
  }
  test::TempDir dir;
  int32_t menu = 0;
  uint32_t now = 1000;
};

TEST_F(ControlSetTest, MenuControlsHaveTheirDefaults) {
  // Menu Controls is the first set made and takes id 1; its actions take ids 1 to 6 in the order
  // of the names below. Later tests rely on these numbers, for example 3 for Exit and 4 for Select
  // Item.
  EXPECT_EQ(menu, 1);
  EXPECT_EQ(InputControlSetFind("menu controls"), 1);
  // Starting the engine activates no set, so a test that sends messages must activate one first.
  EXPECT_EQ(InputControlSetActive(), -1);
  ASSERT_EQ(InputActionCount(menu), 6);
  const char* names[] = {"Scroll Up", "Scroll Down", "Exit", "Select Item", "Select Item Secondary", "Show Hotspots"};
  for (int32_t i = 0; i < 6; ++i) {
    EXPECT_EQ(InputControlSetGetAction(menu, i), i + 1);
    EXPECT_EQ(InputActionGetName(i + 1), names[i]);
  }
  EXPECT_EQ(Bindings(1), (std::vector<inputCode>{125, 92}));
  EXPECT_EQ(Bindings(2), (std::vector<inputCode>{124, 91}));
  EXPECT_EQ(Bindings(3), (std::vector<inputCode>{36}));
  EXPECT_EQ(Bindings(4), (std::vector<inputCode>{114, 34}));
  EXPECT_EQ(Bindings(5), (std::vector<inputCode>{116}));
  EXPECT_EQ(Bindings(6), (std::vector<inputCode>{106}));  // Tab
  EXPECT_EQ(InputActionForCode(menu, 34), 4);
  EXPECT_EQ(InputActionForCode(menu, 11), -1);
}

// An action is held while a key or button bound to it is down: the names
// of the hotspots show for as long as Tab is held. Motion and wheel codes,
// which have no release, never hold an action.
TEST_F(ControlSetTest, AnActionIsHeldWhileAKeyBoundToItIsDown) {
  const int32_t names = InputActionFind(menu, "show hotspots");
  ASSERT_GT(names, 0);
  EXPECT_FALSE(InputActionHeld(names));
  InputFeed(menu, 106, 100);
  EXPECT_TRUE(InputActionHeld(names));
  InputFeed(menu, 106, 0);
  EXPECT_FALSE(InputActionHeld(names));
  // Binding the wheel code here also takes it away from Scroll Up. The two feeds leave values of
  // 100 and 300 that no release will bring back to 0, so counting them would hold the action for
  // good.
  InputActionBind(names, 125, 100);  // the wheel
  InputActionBind(names, 121, 100);  // the mouse moving right
  InputFeed(menu, 125, 100);
  InputFeed(menu, 121, 300);
  EXPECT_FALSE(InputActionHeld(names));
  // Another key bound too: either holds it.
  InputActionBind(names, 11, 100);
  InputFeed(menu, 11, 100);
  EXPECT_TRUE(InputActionHeld(names));
  InputFeed(menu, 11, 0);
  EXPECT_FALSE(InputActionHeld(names));
  EXPECT_FALSE(InputActionHeld(0));
  EXPECT_FALSE(InputActionHeld(-1));
}

// What "not found" looks like depends on the call: set lookups, action by index and action by code
// give -1, while adding, finding an action by name and reading a binding give 0. Names compare
// without regard to case, so adding "MENU CONTROLS" or "exit" counts as a duplicate and gives 0.
TEST_F(ControlSetTest, UnknownIdsGiveNeutralResults) {
  EXPECT_EQ(InputControlSetAdd("MENU CONTROLS"), 0);
  EXPECT_EQ(InputControlSetFind("Driving"), -1);
  InputControlSetActivate(42);
  EXPECT_EQ(InputControlSetActive(), -1);
  EXPECT_EQ(InputActionCount(42), 0);
  EXPECT_EQ(InputControlSetGetAction(42, 0), -1);
  // The menu has six actions, so index 6 is the first one past the end.
  EXPECT_EQ(InputControlSetGetAction(menu, 6), -1);
  EXPECT_EQ(InputControlSetGetAction(menu, -1), -1);
  EXPECT_EQ(InputActionAdd(42, "Jump"), 0);
  EXPECT_EQ(InputActionAdd(menu, "exit"), 0);
  EXPECT_EQ(InputActionFind(42, "Exit"), 0);
  EXPECT_EQ(InputActionFind(menu, "Jump"), 0);
  EXPECT_EQ(InputActionGetName(99), "");
  EXPECT_EQ(InputActionGetBinding(99, 0), 0);
  // Exit has a single binding at index 0. The 0 at index 1 is the end mark that the Bindings
  // helper stops at.
  EXPECT_EQ(InputActionGetBinding(3, 1), 0);
  EXPECT_EQ(InputActionForCode(42, 36), -1);
  InputActionBind(99, 36, 100);
  InputActionClearBindings(99);
  InputFeed(42, 36, 100);
  EXPECT_EQ(InputValueGet(42, 36), 0);
  EXPECT_TRUE(InputActionEventsGet(42, true).empty());
  EXPECT_TRUE(InputRawEventsTake(42).empty());
  InputActionEventHandled(42, 0);
  InputPointerBind(42, 1, 14, 100);
  EXPECT_EQ(InputPointerGet(42).x, 0);
  EXPECT_EQ(InputPointerGet(42).display, 0);
  // Binding code 36 to the unknown action 99 above must not have taken it from Exit.
  EXPECT_EQ(Bindings(3), (std::vector<inputCode>{36}));
}

TEST_F(ControlSetTest, BindingMovesACodeBetweenActionsOfOneSet) {
  // Within a set a code belongs to one action at most. Enter leaves Select Item, {114, 34}
  // becoming {114}, and is added at the end of Exit's list.
  InputActionBind(3, 34, 100);  // Enter to "Exit"
  EXPECT_EQ(Bindings(3), (std::vector<inputCode>{36, 34}));
  EXPECT_EQ(Bindings(4), (std::vector<inputCode>{114}));
  EXPECT_EQ(InputActionForCode(menu, 34), 3);

  // A second set keeps its own bindings of the same code.
  int32_t other = InputControlSetAdd("Driving");
  int32_t brake = InputActionAdd(other, "Brake");
  InputActionBind(brake, 34, 100);
  EXPECT_EQ(InputActionForCode(menu, 34), 3);
  EXPECT_EQ(InputActionForCode(other, 34), brake);
  EXPECT_GT(brake, 5) << "action ids come from one counter";

  // Clearing removes the bindings only; the action keeps its id and name.
  InputActionClearBindings(3);
  EXPECT_TRUE(Bindings(3).empty());
  EXPECT_EQ(InputActionGetName(3), "Exit");
}

// The player's rebinding from the options page: a key another action holds
// is swapped, never silently taken; keys the game keeps are refused with
// nothing changed. Each case starts from a set like "Menu Controls" with the
// bootstrap's "Screenshot".
TEST_F(ControlSetTest, RebindingSwapsOrRefusesAndNeverLeavesAnActionWithoutItsKey) {
  constexpr inputCode kEscape = 36, kEnter = 34, kP = 90, kA = 11, kLeftAlt = 12, kCapsLock = 24, kMouseLeft = 114,
                      kMouseRight = 116, kNoJoystick = 127;
  // These values index the names, ids, defaults and expected bindings alike, so the order must
  // match in all of them.
  enum actionIndex { kExit, kSelect, kSecondary, kShot };
  using result = inputRebindResult;
  struct rebindCase {
    const char* what;
    actionIndex changed;
    inputCode code;
    result expected;
    std::vector<std::vector<inputCode>> after;  // Exit, Select, Secondary, Screenshot
    int other;                                  // index of the other action, or -1
    // The code the other action received in a swap, or 0 when nothing was handed over.
    inputCode given;
  };
  const std::vector<inputCode> exit{kEscape}, select{kMouseLeft, kEnter}, secondary{kMouseRight}, shot{kP};
  // A rebinding replaces the action's keyboard key and leaves its mouse button. In a swap the old
  // key goes to the other action at the very place the new one had: Exit taking Enter turns {114,
  // 34} into {114, 36}. Select Item Secondary holds only a mouse button, so it has no key to give
  // for Escape and is refused.
  const rebindCase cases[] = {
      {"Screenshot to Escape: Exit takes P",
       kShot,
       kEscape,
       result::kSwapped,
       {{kP}, select, secondary, {kEscape}},
       kExit,
       kP},
      {"Exit to Enter: Select Item takes Escape where it had Enter, its mouse button stays",
       kExit,
       kEnter,
       result::kSwapped,
       {{kEnter}, {kMouseLeft, kEscape}, secondary, shot},
       kSelect,
       kEscape},
      {"a free key replaces the action's key and keeps its mouse button",
       kSelect,
       kA,
       result::kBound,
       {exit, {kMouseLeft, kA}, secondary, shot},
       -1,
       0},
      {"an action with no key to give cannot take Exit's only key",
       kSecondary,
       kEscape,
       result::kRefusedNoSwap,
       {exit, select, secondary, shot},
       kExit,
       0},
      {"its own key again", kExit, kEscape, result::kUnchanged, {exit, select, secondary, shot}, -1, 0},
      {"Alt belongs to the system", kShot, kLeftAlt, result::kRefusedCode, {exit, select, secondary, shot}, -1, 0},
      {"a lock key", kExit, kCapsLock, result::kRefusedCode, {exit, select, secondary, shot}, -1, 0},
      {"the mouse button that clicks", kShot, kMouseLeft, result::kRefusedCode, {exit, select, secondary, shot}, -1, 0},
      {"a joystick that is not there",
       kExit,
       kNoJoystick,
       result::kRefusedCode,
       {exit, select, secondary, shot},
       -1,
       0},
      {"no code", kExit, 0, result::kRefusedCode, {exit, select, secondary, shot}, -1, 0},
  };
  int n = 0;
  for (const rebindCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets a set of its own, since adding a name twice gives 0. Codes are owned per set,
    // so one case cannot disturb the next.
    const int32_t set = InputControlSetAdd("Keys " + std::to_string(++n));
    const std::vector<inputCode>* defaults[] = {&exit, &select, &secondary, &shot};
    const char* names[] = {"Exit", "Select Item", "Select Item Secondary", "Screenshot"};
    int32_t ids[4];
    for (int i = 0; i < 4; ++i) {
      ids[i] = InputActionAdd(set, names[i]);
      for (inputCode code : *defaults[i]) InputActionBind(ids[i], code, 100);
    }
    const inputRebind done = InputActionRebind(ids[c.changed], c.code);
    EXPECT_EQ(done.result, c.expected);
    // The table holds an index, the result an action id; -1 in the table stands for id 0, no other
    // action.
    EXPECT_EQ(done.other, c.other < 0 ? 0 : ids[c.other]);
    EXPECT_EQ(done.given, c.given);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Bindings(ids[i]), c.after[size_t(i)]) << names[i];
    // Refused and unchanged cases are left out here, because a refused code may still fire another
    // action or none.
    if (c.expected == result::kSwapped || c.expected == result::kBound) {
      EXPECT_EQ(InputActionForCode(set, c.code), ids[c.changed]) << "the key now fires the changed action";
    }
  }
  EXPECT_EQ(InputActionRebind(99, kA).result, result::kRefusedCode) << "an unknown action";
}

TEST_F(ControlSetTest, ScalesApplyToActionEvents) {
  InputControlSetActivate(menu);
  // Binding a code to the action that already has it changes nothing, so the feed of 36 below
  // arrives as 100, not 50.
  InputActionBind(3, 36, 50);  // already bound: the old scale stays
  int32_t look = InputActionAdd(menu, "Look");
  InputActionBind(look, 11, 50);
  InputFeed(menu, 36, 100);
  InputFeed(menu, 11, 100);
  InputFeed(menu, 11, 0);
  // 33 * 50 / 100 is 16.5, which becomes 16.
  InputFeed(menu, 11, 33);   // truncated toward zero
  // A code without an action still reaches the raw queue, which therefore holds five events
  // against four action events.
  InputFeed(menu, 12, 100);  // no action
  EXPECT_EQ(Events(InputActionEventsGet(menu, false)),
            (std::vector<event>{{3, 100}, {look, 50}, {look, 0}, {look, 16}}));
  // The flag tells whether reading empties the queue: the look with false left all four in place,
  // and this one with true removes them.
  EXPECT_EQ(InputActionEventsGet(menu, true).size(), 4u) << "not cleared by the first look";
  EXPECT_TRUE(InputActionEventsGet(menu, true).empty());
  EXPECT_EQ(Events(InputRawEventsTake(menu)), (std::vector<event>{{36, 100}, {11, 100}, {11, 0}, {11, 33}, {12, 100}}));
  EXPECT_TRUE(InputRawEventsTake(menu).empty());
}

TEST_F(ControlSetTest, ValuesAreSetForKeysAndAddedForMotion) {
  InputFeed(menu, 11, 100);
  EXPECT_EQ(InputValueGet(menu, 11), 100);
  InputFeed(menu, 11, 0);
  EXPECT_EQ(InputValueGet(menu, 11), 0);
  InputFeed(menu, 121, 300);
  // Key values replace each other, but motion and wheel values add up: 300 + 200 gives 500.
  InputFeed(menu, 121, 200);
  EXPECT_EQ(InputValueGet(menu, 121), 500);
  InputFeed(menu, 125, 100);
  InputFeed(menu, 125, 100);
  EXPECT_EQ(InputValueGet(menu, 125), 200);
  InputFeed(menu, 400, 7);  // a large joystick code grows the list
  EXPECT_EQ(InputValueGet(menu, 400), 7);
  EXPECT_EQ(InputValueGet(menu, 401), 0);
  InputFeed(menu, 0, 100);
  InputFeed(menu, -5, 100);
  EXPECT_EQ(InputValueGet(menu, 0), 0);
  // Two events each for 11, 121 and 125 and one for 400 make seven; the feeds of 0 and -5 leave
  // none.
  EXPECT_EQ(InputRawEventsTake(menu).size(), 7u) << "codes below 1 are dropped";
}

TEST_F(ControlSetTest, QueuesKeepTheNewestThousandEvents) {
  // One event more than fits: the oldest, with value 1, is dropped, so the queue runs from 2 to
  // 1001.
  for (int32_t i = 1; i <= 1001; ++i) InputFeed(menu, 36, i);
  inputBuffer actions = InputActionEventsGet(menu, false);
  inputBuffer raw = InputRawEventsTake(menu);
  ASSERT_EQ(actions.size(), 1000u);
  ASSERT_EQ(raw.size(), 1000u);
  EXPECT_EQ(actions.front().value, 2);
  EXPECT_EQ(actions.back().value, 1001);
  EXPECT_EQ(raw.front().value, 2);
  // The index counts from 0 at the oldest event, so 999 is the newest and 1000 is past the end and
  // ignored.
  InputActionEventHandled(menu, 999);
  InputActionEventHandled(menu, 1000);
  actions = InputActionEventsGet(menu, false);
  EXPECT_TRUE(actions.back().handled);
  EXPECT_FALSE(actions.front().handled);
}

TEST_F(ControlSetTest, KeyMessagesGiveOneDownPerPressAndOneUp) {
  InputControlSetActivate(menu);
  // A press dropped for want of the hook must not be remembered as held, or the first press after
  // the hook is on would be swallowed.
  InputReadMessage(Key(4, true));
  EXPECT_TRUE(InputRawEventsTake(menu).empty()) << "keys need the keyboard hook";
  InputKeyboardHookOn();
  InputReadMessage(Key(4, true));
  InputReadMessage(Key(4, true, true));  // auto-repeat
  InputReadMessage(Key(4, true));        // a second down while held
  InputReadMessage(Key(4, false));
  // Print Screen and the GUI key translate to code 0, so neither their presses nor their releases
  // leave an event.
  InputReadMessage(Key(70, true));  // Print Screen
  InputReadMessage(Key(70, false));
  InputReadMessage(Key(227, true));  // GUI key
  EXPECT_EQ(Events(InputRawEventsTake(menu)), (std::vector<event>{{11, 100}, {11, 0}}));

  // Alt+Tab goes to the system and takes the hook away.
  InputReadMessage(Key(226, true));
  // Tab arrives with Alt down. The earlier Alt press was already queued as 12, but Tab itself
  // leaves no event, and the A press that follows is dropped because the hook is gone.
  InputReadMessage(Key(43, true, false, true));
  EXPECT_FALSE(InputKeyboardHooked());
  InputReadMessage(Key(4, true));
  EXPECT_EQ(Events(InputRawEventsTake(menu)), (std::vector<event>{{12, 100}}));
}

TEST_F(ControlSetTest, MouseMessagesGiveButtonsMotionAndWheels) {
  InputReadMessage(Button(1, true));
  EXPECT_TRUE(InputRawEventsTake(menu).empty()) << "nothing arrives before a set is active";
  InputControlSetActivate(menu);
  // Motion counts 100 per pixel: from -1 to 10 is 11 pixels, hence 1100 each way. The sideways
  // event comes before the vertical one.
  InputReadMessage(Motion(10, 10));  // measured from (-1, -1)
  EXPECT_EQ(Events(InputRawEventsTake(menu)), (std::vector<event>{{121, 1100}, {119, 1100}}));
  // The direction is in the code and the value stays positive: x from 10 to 7 gives 120 with 300,
  // y from 10 to 12 gives 119 with 200. The repeated position is no step and gives no event.
  InputReadMessage(Motion(7, 12));
  InputReadMessage(Motion(7, 12));
  EXPECT_EQ(Events(InputRawEventsTake(menu)), (std::vector<event>{{120, 300}, {119, 200}}));
  InputReadMessage(Motion(9, 4));
  EXPECT_EQ(Events(InputRawEventsTake(menu)), (std::vector<event>{{121, 200}, {126, 800}}));

  for (int button = 1; button <= 5; ++button) {
    InputReadMessage(Button(button, true));
    InputReadMessage(Button(button, false));
  }
  // There is no code for a sixth button, so nothing is queued.
  InputReadMessage(Button(6, true));
  EXPECT_EQ(Events(InputRawEventsTake(menu)), (std::vector<event>{{114, 100},
                                                                  {114, 0},
                                                                  {115, 100},
                                                                  {115, 0},
                                                                  {116, 100},
                                                                  {116, 0},
                                                                  {117, 100},
                                                                  {117, 0},
                                                                  {118, 100},
                                                                  {118, 0}}));
  // Only the left and right buttons, 114 and 116, are bound in the menu, to actions 4 and 5.
  EXPECT_EQ(Events(InputActionEventsGet(menu, true)), (std::vector<event>{{4, 100}, {4, 0}, {5, 100}, {5, 0}}));

  InputReadMessage(Wheel(0, 1));
  InputReadMessage(Wheel(0, -1));
  InputReadMessage(Wheel(1, 0));
  InputReadMessage(Wheel(-1, 0));
  EXPECT_EQ(Events(InputRawEventsTake(menu)), (std::vector<event>{{125, 100}, {124, 100}, {122, 100}, {123, 100}}));
  EXPECT_EQ(Events(InputActionEventsGet(menu, true)), (std::vector<event>{{1, 100}, {2, 100}}));
}

TEST_F(ControlSetTest, MouseMotionCodesSetMapMouseWithoutBindingThem) {
  int32_t set = InputControlSetAdd("Pointer");
  // The direction 3 has no effect for a mouse code: it only makes the pointer follow motion
  // messages.
  InputPointerBind(set, 3, 120, 100);  // a mouse code in any direction: map mouse
  InputControlSetActivate(set);
  InputReadMessage(Motion(40, 30));
  EXPECT_EQ(InputPointerGet(set).x, 40);
  EXPECT_EQ(InputPointerGet(set).y, 30);
  // Had 120 been stored as a binding for direction 3, a full value after a whole second would move
  // the pointer.
  now += 1000;
  InputFeed(set, 120, 100);  // not stored in a direction: no key-driven move
  EXPECT_EQ(InputPointerGet(set).x, 40);

  // Without map mouse, motion messages leave the pointer alone.
  int32_t still = InputControlSetAdd("Still");
  InputControlSetActivate(still);
  InputReadMessage(Motion(90, 90));
  EXPECT_EQ(InputPointerGet(still).x, 0);
}

TEST_F(ControlSetTest, KeysDriveThePointerWithinTheDisplay) {
  displayId id = MainThreadDisplayAdd(0, "Primary", false);
  MainThreadDisplayResize(id, 800, 600);
  platformWindow window = MainDisplayWindow(id);
  int32_t set = InputControlSetAdd("Pointer");
  // The set was made after the display, and it takes the display and its centre, 800 / 2 = 400, at
  // once.
  EXPECT_EQ(InputPointerGet(set).display, id);
  EXPECT_EQ(InputPointerGet(set).x, 400) << "starts at the centre of the display";
  EXPECT_EQ(InputPointerGet(menu).display, id) << "sets without a display take the first one";
  // This binding turns on map mouse, which the motion message below needs in order to place the
  // pointer.
  InputPointerBind(set, 3, 121, 100);
  InputPointerBind(set, 3, 16, 100);  // Right Arrow
  InputPointerBind(set, 2, 15, 50);   // Left Arrow
  InputPointerBind(set, 4, 17, 100);  // Up Arrow
  // A code drives one direction at a time. Right Arrow goes to up at 30, stays there when bound
  // again, and returns to right at 100 with the next call, so the feed of 16 below moves right and
  // not up.
  InputPointerBind(set, 4, 16, 30);   // already right: moves to up
  InputPointerBind(set, 4, 16, 30);   // same direction again: kept
  InputPointerBind(set, 3, 16, 100);  // back to right at full scale
  InputPointerBind(set, 0, 16, 100);  // no such direction
  InputControlSetActivate(set);
  InputReadMessage(Motion(790, 10, window));
  EXPECT_EQ(InputPointerGet(set).x, 790);

  // distance = scale * value * elapsed * 8 / 100 / 1000: 25 ms at 100 % is
  // 20 pixels, clamped to the last column.
  now += 25;
  // The pointer at 790 would reach 810 and stops at 799, the last column of 800.
  InputFeed(set, 16, 100);
  EXPECT_EQ(InputPointerGet(set).x, 799);
  EXPECT_EQ(InputPointerGet(set).display, id);

  // Time counts from the last key-driven move, whichever key made it: 50 * 100 * 1000 * 8 / 100 /
  // 1000 is 400, and 799 - 400 is 399. Counting from the activation would add another 25 ms and 10
  // pixels.
  now += 1000;  // 50 % for a second: 400 pixels left
  InputFeed(set, 15, 100);
  EXPECT_EQ(InputPointerGet(set).x, 399);
  InputFeed(set, 15, 100);  // no time passed: no move
  EXPECT_EQ(InputPointerGet(set).x, 399);
  // Five seconds at half scale come to 2000 pixels, far past the left edge, so x stops at 0.
  now += 5000;
  InputFeed(set, 15, 100);
  EXPECT_EQ(InputPointerGet(set).x, 0);
  // 100 ms at full scale is 80 pixels up from y = 10, where the mouse left it, so y stops at 0.
  now += 100;
  InputFeed(set, 17, 100);
  EXPECT_EQ(InputPointerGet(set).y, 0);
}

// The search gives the display's position in the list, not its id: display 10 is found at 1, and
// at 0 once display 9 before it is removed. A window number that has been replaced is no longer
// found.
TEST_F(ControlSetTest, DisplaysAreTrackedByWindow) {
  int32_t width = 0, height = 0;
  InputDisplayGetClientSize(9, width, height);
  EXPECT_EQ(width, 0);
  InputDisplayAdd(9, 0);
  InputDisplayAdd(10, 77);
  EXPECT_EQ(InputDisplayFindByWindow(77), 1);
  InputDisplaySetWindow(10, 78);
  EXPECT_EQ(InputDisplayFindByWindow(77), -1);
  EXPECT_EQ(InputDisplayFindByWindow(78), 1);
  InputDisplayRemove(9);
  EXPECT_EQ(InputDisplayFindByWindow(78), 0);
}

}  // namespace
