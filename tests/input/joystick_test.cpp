// Joysticks and gamepads: their messages become input events with the
// joystick codes, they drive the pointer while held, they come and go while
// the game runs. Made-up joysticks with made-up messages show the rules and
// bad input; SDL's virtual joysticks show the whole way from the device.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "framework/rynLog.h"
#include "input/InputTestHelpers.h"
#include "input/rynInput.h"
#include "shell/UntMain.h"
#include "support/EngineStart.h"
#include "support/TestSupport.h"

namespace {

using inputtest::Bindings;
using inputtest::event;
using inputtest::Events;

platformEvent Pad(platformEventType type, int32_t device, int code, int32_t value = 0, bool down = false) {
  platformEvent e;
  e.type = type;
  e.device = device;
  e.code = code;
  e.value = value;
  e.down = down;
  return e;
}
platformEvent Button(int32_t device, int button, bool down) {
  return Pad(platformEventType::JoystickButton, device, button, 0, down);
}
platformEvent Axis(int32_t device, int axis, int32_t value) {
  return Pad(platformEventType::JoystickAxis, device, axis, value);
}
platformEvent Hat(int32_t device, int32_t value, int hat = 0) {
  return Pad(platformEventType::JoystickHat, device, hat, value);
}

// Codes of the first joystick (j = 0) and the second (j = 1).
constexpr inputCode Code(int32_t j, int32_t control) { return 126 + 45 * j + control; }
constexpr int32_t kXLeft = 40, kXRight = 41, kYDown = 42, kYUp = 43, kZDown = 44, kHat = 33;

class JoystickTest : public ::testing::Test {
 protected:
  // Starts the engine with made-up joysticks.
  void Start(std::vector<platformJoystick> joysticks) {
    PlatformSetJoysticks(std::move(joysticks));
    StartEngine();
  }
  // Starts the engine with SDL's joysticks.
  void StartWithSDL() {
    PlatformSetJoysticks(std::nullopt);
    StartEngine();
  }
  void StartEngine() {
    test::StartEngine(dir.path().string());
    started = true;
    menu = InputControlSetMenu();
    InputSetTickSource([this] { return now; });
    InputControlSetActivate(menu);
  }
  void Stop() {
    if (!started) return;
    MainCloseDisplays();
    test::StopEngine();
    started = false;
  }
  void TearDown() override { Stop(); }
  // Places the pointer as the mouse would, on the display's window.
  void PlacePointer(displayId display, int x, int y) {
    platformEvent e;
    e.type = platformEventType::MouseMotion;
    e.windowId = MainDisplayWindow(display);
    e.x = x;
    e.y = y;
    InputReadMessage(e);
  }
  bool started = false;
  std::vector<std::string> LogLines() { return test::ReadLines(dir.path() / "results.log"); }
  int LogCount(const std::string& part) {
    std::vector<std::string> lines = LogLines();
    return int(std::count_if(lines.begin(), lines.end(),
                             [&](const std::string& l) { return l.find(part) != std::string::npos; }));
  }
  test::TempDir dir;
  int32_t menu = 0;
  uint32_t now = 1000;
};

// A pad as SDL reports an Xbox pad: 11 buttons, 6 axes (the triggers, Z and
// V, rest at their negative end), a hat, A B Y Start at 0 1 3 7.
platformJoystick XboxPad(int32_t id) {
  platformJoystick p{"Pad", 11, 6, 1};
  p.id = id;
  p.guid = "030000005e0400008e02000014010000";
  p.axisRest = {0, 0, -32768, 0, 0, -32768};
  p.buttonA = 0, p.buttonB = 1, p.buttonY = 3, p.buttonStart = 7;
  return p;
}

TEST_F(JoystickTest, ButtonsGiveOnePressAndOneReleaseOnTheirCodes) {
  Start({XboxPad(7)});
  std::vector<std::string> seen;  // as "hlc input" prints what is fed
  InputSetFeedObserver([&](int32_t, inputCode code, int32_t value) {
    seen.push_back(std::to_string(code) + " " + InputCodeName(code) + " " + std::to_string(value));
  });
  InputReadMessage(Button(7, 0, true));
  InputReadMessage(Button(7, 0, true));  // a second down while held
  InputReadMessage(Button(7, 0, false));
  InputReadMessage(Button(7, 10, true));
  InputReadMessage(Button(7, 11, true));  // past its buttons
  InputReadMessage(Button(7, -1, true));
  InputReadMessage(Button(8, 0, true));  // no such joystick
  InputReadMessage(Button(-1, 0, true));
  EXPECT_EQ(Events(InputRawEventsTake(menu)), (std::vector<event>{{127, 100}, {127, 0}, {137, 100}}));
  EXPECT_EQ(InputValueGet(menu, 137), 100);
  EXPECT_EQ(seen,
            (std::vector<std::string>{"127 Button 1 (Pad) 100", "127 Button 1 (Pad) 0", "137 Button 11 (Pad) 100"}));
}

struct axisCase {
  const char* what;
  int axis;
  int32_t value;
  std::vector<event> events;  // after the axis was at rest
};

TEST_F(JoystickTest, AxesGiveEachDirectionItsDeflectionPastTheDeadZone) {
  const axisCase cases[] = {
      {"inside the dead zone", 0, 7000, {}},
      {"full right", 0, 32767, {{Code(0, kXRight), 100}}},
      {"full left", 0, -32768, {{Code(0, kXLeft), 100}}},
      {"half right", 0, 8000 + 24767 / 2, {{Code(0, kXRight), 49}}},
      {"just past the dead zone", 1, -8400, {{Code(0, kYUp), 1}}},
      {"down", 1, 20000, {{Code(0, kYDown), 48}}},
      {"left trigger half pulled (rests at -32768)", 2, 0, {{Code(0, kZDown), 43}}},
      {"left trigger at rest", 2, -32768, {}},
      {"right stick up (U axis)", 4, -32768, {{Code(0, 37), 100}}},
      {"no seventh axis", 6, 32767, {}},
      {"no negative axis", -1, 32767, {}},
  };
  for (const axisCase& c : cases) {
    SCOPED_TRACE(c.what);
    Start({XboxPad(3)});
    InputReadMessage(Axis(3, c.axis, c.value));
    InputReadMessage(Axis(3, c.axis, c.value));  // no change: no event
    EXPECT_EQ(Events(InputRawEventsTake(menu)), c.events);
    Stop();
  }
}

TEST_F(JoystickTest, AStickSweptAcrossReleasesOneDirectionBeforeThePushOfTheOther) {
  Start({XboxPad(3)});
  InputReadMessage(Axis(3, 0, -32768));
  InputReadMessage(Axis(3, 0, 32767));
  InputReadMessage(Axis(3, 0, 100));
  EXPECT_EQ(Events(InputRawEventsTake(menu)),
            (std::vector<event>{
                {Code(0, kXLeft), 100}, {Code(0, kXLeft), 0}, {Code(0, kXRight), 100}, {Code(0, kXRight), 0}}));
  // The Z axis is bound to scrolling: a trigger pulled scrolls down.
  InputReadMessage(Axis(3, 2, 32767));
  EXPECT_EQ(Events(InputActionEventsGet(menu, true)),
            (std::vector<event>{{InputActionFind(menu, "Scroll Down"), 100}}));
}

TEST_F(JoystickTest, AxisValuesOutOfRangeAreTakenAsTheNearestEndAndLoggedOnce) {
  Start({XboxPad(3)});
  InputReadMessage(Axis(3, 0, 100000));
  InputReadMessage(Axis(3, 0, 0));
  InputReadMessage(Axis(3, 1, -2147483647 - 1));
  EXPECT_EQ(Events(InputRawEventsTake(menu)),
            (std::vector<event>{{Code(0, kXRight), 100}, {Code(0, kXRight), 0}, {Code(0, kYUp), 100}}));
  EXPECT_EQ(LogCount("InputReadMessage - Joystick 1 \"Pad\" reported 100000 for axis 1, outside -32768 to 32767"), 1);
  EXPECT_EQ(LogCount("outside -32768 to 32767"), 1) << "once per joystick";
}

struct hatCase {
  int32_t value;
  int32_t expected;  // the hat code's value
  bool logged;
};

TEST_F(JoystickTest, TheHatIsPushedAnyWayAndImpossiblePositionsCancelOut) {
  const hatCase cases[] = {
      {1, 100, false},    // up
      {3, 100, false},    // up and right
      {5, 0, true},       // up and down
      {10, 0, true},      // left and right
      {15, 0, true},      // all four
      {13, 100, true},    // up, down, left: left stays
      {0x31, 100, true},  // up with unknown bits
      {-1, 0, true},
  };
  for (const hatCase& c : cases) {
    SCOPED_TRACE(c.value);
    Start({XboxPad(3)});
    InputReadMessage(Hat(3, c.value));
    InputReadMessage(Hat(3, c.value, 1));  // a second hat has no code
    InputReadMessage(Hat(3, 0));
    std::vector<event> expected;
    if (c.expected) expected = {{Code(0, kHat), 100}, {Code(0, kHat), 0}};
    EXPECT_EQ(Events(InputRawEventsTake(menu)), expected);
    EXPECT_EQ(LogCount("reported the impossible hat position"), c.logged ? 1 : 0);
    Stop();
  }
}

TEST_F(JoystickTest, APadWithMoreThanThirtyTwoButtonsUsesTheFirstThirtyTwo) {
  platformJoystick big{"Big", 40, 2, 0};
  big.id = 1;
  Start({big});
  EXPECT_EQ(LogCount("InputStart - Joystick 1 \"Big\" has controls without input codes, which give no input: "
                     "buttons 33 to 40."),
            1);
  EXPECT_EQ(InputJoystickCode(0, 32), Code(0, 32));
  InputReadMessage(Button(1, 31, true));
  InputReadMessage(Button(1, 32, true));  // button 33: it would be the hat's code
  InputReadMessage(Button(1, 39, true));
  InputReadMessage(Button(1, 31, false));
  EXPECT_EQ(Events(InputRawEventsTake(menu)), (std::vector<event>{{Code(0, 32), 100}, {Code(0, 32), 0}}));
  EXPECT_EQ(InputCodeName(Code(0, 33)), "");
}

TEST_F(JoystickTest, TwoPadsAtOnceKeepTheirOwnCodes) {
  platformJoystick second = XboxPad(9);
  second.name = "Second";
  Start({XboxPad(4), second});
  InputReadMessage(Button(9, 0, true));
  InputReadMessage(Button(4, 0, true));
  InputReadMessage(Axis(9, 0, 32767));
  InputReadMessage(Button(4, 0, false));
  InputReadMessage(Button(9, 0, false));
  EXPECT_EQ(Events(InputRawEventsTake(menu)),
            (std::vector<event>{
                {Code(1, 1), 100}, {Code(0, 1), 100}, {Code(1, kXRight), 100}, {Code(0, 1), 0}, {Code(1, 1), 0}}));
  const int32_t select = InputActionFind(menu, "Select Item");
  EXPECT_EQ(Events(InputActionEventsGet(menu, true)),
            (std::vector<event>{{select, 100}, {select, 100}, {select, 0}, {select, 0}}));
  EXPECT_EQ(InputCodeName(Code(1, kXRight)), "X-axis Right (Second)");
}

TEST_F(JoystickTest, GamepadButtonsAreBoundAfterTheDefaults) {
  platformJoystick swapped = XboxPad(2);
  swapped.buttonA = 1, swapped.buttonB = 0;  // a layout with A and B the other way round
  Start({XboxPad(1), swapped, platformJoystick{"Plain", 4, 2, 0}});
  EXPECT_EQ(Bindings(InputActionFind(menu, "Select Item")),
            (std::vector<inputCode>{114, 34, Code(0, 1), Code(2, 1), Code(1, 2)}));
  EXPECT_EQ(Bindings(InputActionFind(menu, "Select Item Secondary")),
            (std::vector<inputCode>{116, Code(0, 2), Code(2, 2), Code(1, 1)}));
  EXPECT_EQ(Bindings(InputActionFind(menu, "Exit")), (std::vector<inputCode>{36, Code(0, 8), Code(1, 8)}));
  // Y (held) shows the hotspot names, after Tab.
  EXPECT_EQ(Bindings(InputActionFind(menu, "Show Hotspots")), (std::vector<inputCode>{106, Code(0, 4), Code(1, 4)}));
  InputReadMessage(Button(1, 3, true));
  EXPECT_TRUE(InputActionHeld(InputActionFind(menu, "Show Hotspots")));
  InputReadMessage(Button(1, 3, false));
  EXPECT_FALSE(InputActionHeld(InputActionFind(menu, "Show Hotspots")));
}

TEST_F(JoystickTest, ABindingMadeToAPadButtonTakesItsPresses) {
  Start({XboxPad(1)});
  const int32_t exit = InputActionFind(menu, "Exit");
  // As the keys page does: the released button's code, the action cleared and bound.
  InputReadMessage(Button(1, 4, true));
  InputReadMessage(Button(1, 4, false));
  const inputBuffer raw = InputRawEventsTake(menu);
  ASSERT_EQ(raw.size(), 2u);
  const inputCode code = raw[1].id;
  EXPECT_FALSE(InputIsAxis(code));
  EXPECT_EQ(InputCodeName(code), "Button 5 (Pad)");
  InputActionClearBindings(exit);
  InputActionBind(exit, code, 100);
  InputActionEventsGet(menu, true);
  InputReadMessage(Button(1, 4, true));
  InputReadMessage(Button(1, 7, true));  // Start: no longer "Exit"
  InputReadMessage(Button(1, 4, false));
  EXPECT_EQ(Events(InputActionEventsGet(menu, true)), (std::vector<event>{{exit, 100}, {exit, 0}}));
}

TEST_F(JoystickTest, APadPulledOutReleasesWhatItHeldAndStops) {
  Start({XboxPad(1), XboxPad(2)});
  InputReadMessage(Button(1, 1, true));
  InputReadMessage(Axis(1, 1, 32767));
  InputReadMessage(Hat(1, 8));
  InputRawEventsTake(menu);
  InputActionEventsGet(menu, true);
  InputReadMessage(Pad(platformEventType::JoystickRemoved, 1, 0));
  EXPECT_EQ(Events(InputRawEventsTake(menu)),
            (std::vector<event>{{Code(0, 2), 0}, {Code(0, kHat), 0}, {Code(0, kYDown), 0}}));
  EXPECT_EQ(Events(InputActionEventsGet(menu, true)),
            (std::vector<event>{{InputActionFind(menu, "Select Item Secondary"), 0}}));
  EXPECT_EQ(LogCount("InputReadMessage - Joystick 1 \"Pad\" was disconnected; the 3 controls it held were released."),
            1);
  InputReadMessage(Button(1, 0, true));  // late messages of the gone pad
  InputReadMessage(Pad(platformEventType::JoystickRemoved, 1, 0));
  EXPECT_TRUE(InputRawEventsTake(menu).empty());
  // The other pad keeps its codes and goes on.
  EXPECT_EQ(InputJoystickCount(), 2);
  InputReadMessage(Button(2, 0, true));
  EXPECT_EQ(Events(InputRawEventsTake(menu)), (std::vector<event>{{Code(1, 1), 100}}));
  EXPECT_EQ(InputCodeName(Code(0, 1)), "Button 1 (Pad)") << "its codes keep their names";
}

// --- the pointer ---

class JoystickPointerTest : public JoystickTest {
 protected:
  void SetUp() override {
    Start({XboxPad(1)});
    display = MainThreadDisplayAdd(0, "Primary", false);
    MainThreadDisplayResize(display, 1280, 800);
    PlacePointer(display, 640, 400);
  }
  // Lets `ms` milliseconds pass in steps of `step`, the pointer updated after each.
  void Pass(uint32_t ms, uint32_t step = 16) {
    for (uint32_t t = 0; t < ms; t += step) {
      now += std::min(step, ms - t);
      InputPointerUpdate();
    }
  }
  int32_t X() { return InputPointerGet(menu).x; }
  int32_t Y() { return InputPointerGet(menu).y; }
  displayId display = -1;
};

TEST_F(JoystickPointerTest, AFullPushCrossesThePictureInAboutASecondAndAHalf) {
  EXPECT_EQ(X(), 640);
  InputReadMessage(Axis(1, 0, -32768));
  Pass(2000);
  ASSERT_EQ(X(), 0);
  InputReadMessage(Axis(1, 0, 0));
  Pass(16);
  InputReadMessage(Axis(1, 0, 32767));
  uint32_t crossed = 0;
  for (uint32_t t = 16; t <= 3000 && crossed == 0; t += 16) {
    Pass(16);
    if (X() == 1279) crossed = t;
  }
  EXPECT_GE(crossed, 1350u);
  EXPECT_LE(crossed, 1650u);
}

TEST_F(JoystickPointerTest, MotionAcceleratesWithTimeHeldAndFollowsTheClockNotTheFrames) {
  InputReadMessage(Axis(1, 0, 32767));
  Pass(100);
  const int32_t first = X() - 640;
  Pass(100);
  const int32_t second = X() - 640 - first;
  EXPECT_GT(first, 30);
  EXPECT_GT(second, first) << "the second tenth of a second is faster";
  InputReadMessage(Axis(1, 0, 0));
  // The same push and time in steps of 5 ms and of 50 ms go the same way.
  const int32_t start = X();
  InputReadMessage(Axis(1, 1, 32767));
  Pass(400, 5);
  InputReadMessage(Axis(1, 1, 0));
  const int32_t fine = Y() - 400;
  InputReadMessage(Axis(1, 1, -32768));
  Pass(400, 50);
  InputReadMessage(Axis(1, 1, 0));
  EXPECT_GT(fine, 100);
  EXPECT_NEAR(Y(), 400, 2) << "went " << fine << " down and as far back up";
  EXPECT_EQ(X(), start) << "a stick let go stops the pointer";
  Pass(500);
  EXPECT_EQ(X(), start);
}

TEST_F(JoystickPointerTest, ASmallPushMovesSlowlyButSurely) {
  InputReadMessage(Axis(1, 0, 8000 + 2477));  // 10 %
  Pass(1000, 16);
  EXPECT_GT(X() - 640, 40);
  EXPECT_LT(X() - 640, 110);
}

TEST_F(JoystickPointerTest, TheHatMovesThePointerAsAFullPush) {
  InputReadMessage(Hat(1, 4 | 8));  // down and left
  Pass(300);
  InputReadMessage(Hat(1, 0));
  EXPECT_LT(X(), 640 - 100);
  EXPECT_EQ(640 - X(), Y() - 400) << "both ways at the same speed";
  const int32_t x = X();
  Pass(300);
  EXPECT_EQ(X(), x);
}

TEST_F(JoystickPointerTest, ALongPassDoesNotFlingThePointer) {
  InputReadMessage(Axis(1, 0, 32767));
  Pass(16);
  const int32_t before = X();
  Pass(3000, 3000);  // a room loading for three seconds
  EXPECT_LT(X() - before, 130);
}

TEST_F(JoystickPointerTest, ArrowKeysKeepTheirOwnMotion) {
  InputKeyboardHookOn();
  now += 1000;
  platformEvent key;
  key.type = platformEventType::Key;
  key.code = 79;  // Right Arrow
  key.down = true;
  InputReadMessage(key);
  EXPECT_EQ(X(), 1040) << "50 % for the second since activation: 400 pixels, once";
  Pass(500);
  EXPECT_EQ(X(), 1040);
}

// --- SDL's virtual joysticks ---

// SDL passes joystick presses only to a program whose window has the
// keyboard focus (or that has no windows): the tests' windows on the
// virtual screen have none, so they ask for the messages regardless.
class VirtualJoystickTest : public JoystickTest {
 protected:
  void SetUp() override { setenv("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "1", 1); }
  void Pump() { MainProcessMessages(); }
  std::vector<event> Sorted(const inputBuffer& buffer) {
    std::vector<event> events = Events(buffer);
    std::sort(events.begin(), events.end());
    return events;
  }
};

TEST_F(VirtualJoystickTest, APadPluggedInAfterStartIsAddedAndOnePulledOutIsReleased) {
  StartWithSDL();
  ASSERT_EQ(InputJoystickCount(), 0);
  const int32_t pad = PlatformVirtualJoystickAttach({"Virtual Pad"});
  ASSERT_GE(pad, 0) << PlatformLastErrorText();
  Pump();
  ASSERT_EQ(InputJoystickCount(), 1);
  EXPECT_EQ(LogCount("InputReadMessage - Joystick 1 \"Virtual Pad\" was connected: 15 buttons, 6 axes, 0 hats; "
                     "its codes are 127 to 171."),
            1);
  // SDL's mapping of its virtual pad: A, B, X, Y, Back, Guide, Start, ...
  EXPECT_EQ(Bindings(InputActionFind(menu, "Exit")), (std::vector<inputCode>{36, Code(0, 7)}));

  ASSERT_TRUE(PlatformVirtualJoystickButton(pad, 0, true));
  Pump();
  ASSERT_TRUE(PlatformVirtualJoystickButton(pad, 0, false));
  ASSERT_TRUE(PlatformVirtualJoystickButton(pad, 1, true));
  ASSERT_TRUE(PlatformVirtualJoystickAxis(pad, 0, 32767));
  Pump();
  EXPECT_EQ(Sorted(InputRawEventsTake(menu)),
            (std::vector<event>{{Code(0, 1), 0}, {Code(0, 1), 100}, {Code(0, 2), 100}, {Code(0, kXRight), 100}}));
  InputActionEventsGet(menu, true);

  // Pulled out with B held and the stick pushed (SDL itself may let go of
  // them first).
  ASSERT_TRUE(PlatformVirtualJoystickDetach(pad));
  Pump();
  EXPECT_EQ(Sorted(InputRawEventsTake(menu)), (std::vector<event>{{Code(0, 2), 0}, {Code(0, kXRight), 0}}));
  EXPECT_EQ(Events(InputActionEventsGet(menu, true)),
            (std::vector<event>{{InputActionFind(menu, "Select Item Secondary"), 0}}));
  EXPECT_EQ(LogCount("Joystick 1 \"Virtual Pad\" was disconnected"), 1);
  EXPECT_FALSE(PlatformVirtualJoystickButton(pad, 0, true));

  // A second pad comes after the first; the first, plugged in again, takes its place back.
  const int32_t other = PlatformVirtualJoystickAttach({"Other Pad"});
  const int32_t again = PlatformVirtualJoystickAttach({"Virtual Pad"});
  Pump();
  ASSERT_EQ(InputJoystickCount(), 2);
  EXPECT_EQ(LogCount("Joystick 1 \"Virtual Pad\" was connected again; it keeps its codes 127 to 171"), 1);
  ASSERT_TRUE(PlatformVirtualJoystickButton(again, 0, true));
  ASSERT_TRUE(PlatformVirtualJoystickButton(other, 0, true));
  Pump();
  EXPECT_EQ(Sorted(InputRawEventsTake(menu)), (std::vector<event>{{Code(0, 1), 100}, {Code(1, 1), 100}}));
}

TEST_F(VirtualJoystickTest, APadAtStartDrivesThePointerAndSelects) {
  PlatformStart();
  const int32_t pad = PlatformVirtualJoystickAttach({"Virtual Pad"});
  ASSERT_GE(pad, 0) << PlatformLastErrorText();
  StartWithSDL();
  ASSERT_EQ(InputJoystickCount(), 1);
  Pump();  // its own plug-in message changes nothing
  EXPECT_EQ(InputJoystickCount(), 1);
  EXPECT_EQ(LogCount("was connected"), 0);
  const displayId display = MainThreadDisplayAdd(0, "Primary", false);
  MainThreadDisplayResize(display, 1280, 800);
  PlacePointer(display, 640, 400);
  ASSERT_TRUE(PlatformVirtualJoystickAxis(pad, 1, -32768));
  Pump();
  now += 200;
  Pump();
  EXPECT_LT(InputPointerGet(menu).y, 400 - 50);
  ASSERT_TRUE(PlatformVirtualJoystickButton(pad, 0, true));
  Pump();
  EXPECT_EQ(Events(InputActionEventsGet(menu, true)),
            (std::vector<event>{{InputActionFind(menu, "Select Item"), 100}}));
}

TEST_F(VirtualJoystickTest, APlainJoystickWithFortyButtonsAndImpossibleHats) {
  StartWithSDL();
  const int32_t stick = PlatformVirtualJoystickAttach({"Forty", false, 40, 2, 1});
  ASSERT_GE(stick, 0) << PlatformLastErrorText();
  Pump();
  EXPECT_EQ(LogCount("InputReadMessage - Joystick 1 \"Forty\" has controls without input codes, which give no input: "
                     "buttons 33 to 40."),
            1);
  EXPECT_EQ(Bindings(InputActionFind(menu, "Exit")), (std::vector<inputCode>{36})) << "no mapping: no Start";
  for (int button : {31, 32, 39}) ASSERT_TRUE(PlatformVirtualJoystickButton(stick, button, true));
  ASSERT_TRUE(PlatformVirtualJoystickHat(stick, 0, 5));
  Pump();
  EXPECT_EQ(Events(InputRawEventsTake(menu)), (std::vector<event>{{Code(0, 32), 100}}));
  EXPECT_EQ(LogCount("reported the impossible hat position 5"), 1);
  ASSERT_TRUE(PlatformVirtualJoystickDetach(stick));
  Pump();
  EXPECT_EQ(Sorted(InputRawEventsTake(menu)), (std::vector<event>{{Code(0, 32), 0}}));
}

}  // namespace
