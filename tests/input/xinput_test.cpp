// Real X input: xdotool presses keys, clicks, moves and turns the wheel in a
// render window under Xvfb, and the events must arrive in the active set.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "graphics/rynGraphics.h"
#include "input/rynInput.h"
#include "shell/GameMain.h"
#include "shell/UntMain.h"
#include "support/EngineStart.h"
#include "support/TestSupport.h"

namespace {

using event = std::pair<int32_t, int32_t>;

class XInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::StartEngine(dir.path().string());
    ASSERT_TRUE(PlatformVideoStarted()) << "needs an X display (run under xvfb-run)";
    display = MainThreadDisplayAdd(0, "Primary", true);
    MainThreadDisplayResize(display, 640, 480);
    window = MainDisplayWindow(display);
    native = std::to_string(PlatformWindowNativeId(window));
    ASSERT_NE(native, "0");
    menu = InputControlSetMenu();
    InputControlSetActivate(menu);
    InputKeyboardHookOn();
    Xdotool({"mousemove", "--window", native, "320", "240"});
    Xdotool({"windowfocus", "--sync", native});
    Pump();
    InputRawEventsTake(menu);
    InputActionEventsGet(menu, true);
  }
  void TearDown() override {
    MainCloseDisplays();
    test::StopEngine();
  }
  void Xdotool(std::vector<std::string> args) {
    args.insert(args.begin(), "/usr/bin/xdotool");
    test::runResult r = test::Run(args, 20);
    EXPECT_EQ(r.status, 0) << r.err;
  }
  // Reads the window system's messages for a while, as the main loop does.
  void Pump() {
    for (int i = 0; i < 20; ++i) {
      MainProcessMessages();
      PlatformSleep(10);
    }
  }
  std::vector<event> Raw() {
    std::vector<event> events;
    for (const inputEvent& e : InputRawEventsTake(menu)) events.push_back({e.id, e.value});
    return events;
  }
  test::TempDir dir;
  displayId display = -1;
  platformWindow window = 0;
  std::string native;
  int32_t menu = 0;
};

TEST_F(XInputTest, AKeyPressGivesOneDownAndOneUp) {
  Xdotool({"key", "a"});
  Pump();
  EXPECT_EQ(Raw(), (std::vector<event>{{11, 100}, {11, 0}}));
  // Held for a while (auto-repeat at the X server): still one down.
  Xdotool({"keydown", "Escape"});
  Pump();
  PlatformSleep(700);
  Pump();
  Xdotool({"keyup", "Escape"});
  Pump();
  EXPECT_EQ(Raw(), (std::vector<event>{{36, 100}, {36, 0}}));
  std::vector<event> actions;
  for (const inputEvent& e : InputActionEventsGet(menu, true)) actions.push_back({e.id, e.value});
  EXPECT_EQ(actions, (std::vector<event>{{InputActionFind(menu, "Exit"), 100}, {InputActionFind(menu, "Exit"), 0}}));
}

TEST_F(XInputTest, ModifiersAndKeypadKeysAreToldApart) {
  Xdotool({"key", "Shift_L", "Shift_R", "Control_R", "KP_Enter", "Return", "KP_1"});
  Pump();
  // xdotool presses modifiers of its own around some keys (Num Lock for the
  // keypad, for one), so the keys asked for must appear in order among them.
  std::vector<inputCode> downs;
  for (const event& e : Raw())
    if (e.second == 100) downs.push_back(e.first);
  const std::vector<inputCode> expected{101, 102, 28, 83, 34, 73};
  auto at = downs.begin();
  for (inputCode code : expected) {
    at = std::find(at, downs.end(), code);
    ASSERT_NE(at, downs.end()) << "missing " << InputCodeName(code);
  }
  EXPECT_EQ(std::count(downs.begin(), downs.end(), 13), 0) << "no Right Alt";
}

TEST_F(XInputTest, AClickGivesTheLeftButtonAndSelectItem) {
  Xdotool({"click", "1"});
  Pump();
  EXPECT_EQ(Raw(), (std::vector<event>{{114, 100}, {114, 0}}));
  std::vector<event> actions;
  for (const inputEvent& e : InputActionEventsGet(menu, true)) actions.push_back({e.id, e.value});
  int32_t select = InputActionFind(menu, "Select Item");
  EXPECT_EQ(actions, (std::vector<event>{{select, 100}, {select, 0}}));
}

TEST_F(XInputTest, PointerMovesAndWheelNotchesArrive) {
  Xdotool({"mousemove", "--window", native, "330", "235"});
  Pump();
  EXPECT_EQ(Raw(), (std::vector<event>{{121, 1000}, {126, 500}}));
  inputPointer p = InputPointerGet(menu);
  EXPECT_EQ(p.display, display);
  EXPECT_EQ(p.x, 330);
  EXPECT_EQ(p.y, 235);

  Xdotool({"click", "4"});  // one notch away from the user
  Pump();
  EXPECT_EQ(Raw(), (std::vector<event>{{125, 100}}));
  Xdotool({"click", "5"});
  Pump();
  EXPECT_EQ(Raw(), (std::vector<event>{{124, 100}}));
}

TEST_F(XInputTest, AScaledFullScreenMapsThePointerToGamePixels) {
  // 1280 x 800 on the 1920 x 1080 screen: scaled by 1.35 to 1728 x 1080,
  // with bars of 96 pixels left and right.
  GraphicsDisplaySetMode(display, GraphicsMonitorFindMode(0, 1280, 800, 32));
  MainThreadDisplayResize(display, 1280, 800);
  GameDisplayReset(true);
  Pump();
  struct testCase {
    int screenX, screenY, x, y;
  };
  const testCase cases[] = {
      {960, 540, 640, 400}, {96, 0, 0, 0}, {1823, 1079, 1279, 799}, {5, 5, 0, 3}, {1915, 500, 1279, 370}};
  for (const testCase& c : cases) {
    Xdotool({"mousemove", std::to_string(c.screenX), std::to_string(c.screenY)});
    Pump();
    inputPointer p = InputPointerGet(menu);
    EXPECT_EQ(p.display, display);
    EXPECT_EQ(p.x, c.x) << c.screenX << "," << c.screenY;
    EXPECT_EQ(p.y, c.y) << c.screenX << "," << c.screenY;
  }
  GameDisplayReset(false);
}

TEST_F(XInputTest, AWindowSizedFromOutsideMapsThePointerToGamePixels) {
  // The 640 x 480 window given other sizes by someone else (a window
  // manager): its picture is scaled to fit, centred between black bars, and
  // the pointer is mapped back; a point on a bar maps to the picture's edge.
  struct point {
    int windowX, windowY, x, y;
  };
  struct outsideSize {
    int width, height;
    std::vector<point> points;
  };
  const outsideSize sizes[] = {
      // Scaled by 1.5 to 960 x 720: bars of 160 left and right.
      {1280, 720, {{640, 360, 320, 240}, {160, 0, 0, 0}, {1119, 719, 639, 479}, {5, 5, 0, 3}, {1275, 100, 639, 66}}},
      // Scaled by 0.5 to 320 x 240: bars of 30 above and below.
      {320, 300, {{160, 150, 320, 240}, {0, 30, 0, 0}, {319, 269, 638, 478}, {100, 2, 200, 0}, {101, 290, 202, 479}}},
  };
  for (const outsideSize& s : sizes) {
    Xdotool({"windowsize", native, std::to_string(s.width), std::to_string(s.height)});
    Pump();
    for (const point& c : s.points) {
      Xdotool({"mousemove", "--window", native, std::to_string(c.windowX), std::to_string(c.windowY)});
      Pump();
      inputPointer p = InputPointerGet(menu);
      EXPECT_EQ(p.display, display);
      EXPECT_EQ(p.x, c.x) << s.width << " x " << s.height << " at " << c.windowX << "," << c.windowY;
      EXPECT_EQ(p.y, c.y) << s.width << " x " << s.height << " at " << c.windowX << "," << c.windowY;
    }
  }
}

}  // namespace
