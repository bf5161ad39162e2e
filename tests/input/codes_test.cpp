// Input codes: names, keys, axes and joystick controls.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "input/rynInput.h"
#include "support/EngineStart.h"
#include "support/TestSupport.h"

namespace {

// Pins the numbers of the input codes: the fixed ones for keys and mouse, and those that depend on
// the joysticks attached. Each test calls Start with its own joystick list, then asks for names,
// key translations, axes or bindings and compares them with literal codes. A joystick control has
// the code 126 + 45 * joystick + control, where controls 1 to 32 are buttons, 33 is the hat and 34
// to 45 are axis directions in pairs.
class CodesTest : public ::testing::Test {
 protected:
  // The list goes in before the engine starts, so the menu bindings read later already include
  // these joysticks.
  void Start(std::vector<platformJoystick> joysticks) {
    PlatformSetJoysticks(std::move(joysticks));
    test::StartEngine(dir.path().string());
  }
  void TearDown() override { test::StopEngine(); }
  test::TempDir dir;
};

// Code 127 would be button 1 of a first joystick (126 + 1). With none attached it has no name,
// just like 0 and negative codes.
TEST_F(CodesTest, FixedCodesHaveTheirNames) {
  Start({});
  const std::map<inputCode, std::string> names = {
      {1, "1"},
      {10, "0"},
      {11, "A"},
      {19, "\\"},
      {26, "Context Menu"},
      {34, "Enter"},
      {61, "F24"},
      {72, "Num Lock"},
      {83, "Numpad Enter"},
      {86, "Numpad ."},
      {96, "'"},
      {107, "`"},
      {113, "Z"},
      {114, "Mouse Left Button"},
      {118, "Mouse Button 5"},
      {119, "Mouse Down"},
      {122, "Mouse Scroll Left"},
      {125, "Mouse Scroll Up"},
      {126, "Mouse Up"},
      {0, ""},
      {-3, ""},
      {127, ""},
  };
  for (const auto& [code, name] : names) EXPECT_EQ(InputCodeName(code), name) << code;
}

// A result of 0 means the key has no code. Usages outside the keyboard's range, such as -1, must
// give it too.
TEST_F(CodesTest, KeysGiveTheCodesThatNameThem) {
  Start({});
  // Keys by USB HID usage id, as the platform reports them.
  const std::map<int32_t, inputCode> keys = {
      {4, 11},    {29, 113},  {30, 1},   {39, 10},  {40, 34},  {88, 83},   // A, Z, 1, 0, Enter, Numpad Enter
      {225, 101}, {229, 102}, {224, 27}, {228, 28}, {226, 12}, {230, 13},  // Shift, Control, Alt: left, right
      {89, 73},   {98, 82},   {99, 86},  {84, 88},  {85, 85},  {86, 84},   // keypad 1, 0, ., /, *, -
      {87, 87},   {83, 72},                                                // keypad +, Num Lock
      {73, 66},   {76, 31},   {74, 64},  {77, 33},  {75, 92},  {78, 91},   // navigation block
      {79, 16},   {80, 15},   {81, 14},  {82, 17},                         // arrows
      {101, 26},  {104, 50},  {115, 61}, {53, 107}, {49, 19},  {72, 93},   // menu, F13, F24, `, \, Pause
      {70, 0},    {227, 0},   {231, 0},  {0, 0},    {255, 0},  {-1, 0},    // Print Screen, GUI keys, none
  };
  for (const auto& [usage, code] : keys) EXPECT_EQ(InputKeyCode(usage), code) << "usage " << usage;
}

TEST_F(CodesTest, EveryKeyboardCodeHasExactlyOneKey) {
  Start({});
  std::map<inputCode, int> keysPerCode;
  for (int32_t usage = 0; usage < 256; ++usage) {
    inputCode code = InputKeyCode(usage);
    if (code != 0) ++keysPerCode[code];
  }
  // Reading with [] adds a missing code with count 0, which fails here. The size check below then
  // catches what this loop cannot see: a key that gives a code above 113.
  for (inputCode code = 1; code <= 113; ++code) EXPECT_EQ(keysPerCode[code], 1) << InputCodeName(code);
  EXPECT_EQ(keysPerCode.size(), 113u);
}

TEST_F(CodesTest, AxesWithoutJoysticks) {
  Start({});
  EXPECT_EQ(InputJoystickCount(), 0);
  // The list ends at the first 0. The sideways wheel codes 122 and 123 are not offered in it,
  // although InputIsAxis accepts them below.
  const inputCode expected[] = {120, 121, 126, 119, 125, 124, 0};
  for (int32_t i = 0; i < 7; ++i) EXPECT_EQ(InputAxisCode(i), expected[i]) << i;
  EXPECT_EQ(InputAxisCode(-1), 0);
  for (inputCode code = 119; code <= 126; ++code) EXPECT_TRUE(InputIsAxis(code));
  EXPECT_FALSE(InputIsAxis(114));
  EXPECT_FALSE(InputIsAxis(0));
  // InputIsAxis goes by the number alone, with no joystick attached: 159 is the hat, 158 the last
  // button, and 172 already belongs to the second joystick.
  EXPECT_TRUE(InputIsAxis(126 + 33));
  EXPECT_FALSE(InputIsAxis(126 + 32));
  EXPECT_TRUE(InputIsAxis(126 + 45)) << "control 45 of the first joystick";
  EXPECT_FALSE(InputIsAxis(126 + 46)) << "button 1 of the second joystick";
  EXPECT_FALSE(InputMouseButtonsSwapped());
}

TEST_F(CodesTest, JoysticksGiveCodesOnlyForTheirControls) {
  Start({{"Pad", 10, 2, 0}, {"", 4, 6, 1}});
  ASSERT_EQ(InputJoystickCount(), 2);
  struct testCase {
    int32_t joystick, control;
    inputCode code;
  };
  // Pad has 10 buttons and 2 axes, so control 10 gives 126 + 10 = 136, while 11 and the Z axis
  // (44, 45) give -1. The second joystick's control 45 is 126 + 45 + 45 = 216. Control 46 is
  // refused instead of running on into the next joystick.
  const testCase cases[] = {
      {0, 1, 127},  {0, 10, 136}, {0, 11, -1},  {0, 33, -1}, {0, 34, -1}, {0, 40, 166}, {0, 43, 169},
      {0, 44, -1},  {0, 45, -1},  {0, 0, -1},   {0, 46, -1}, {1, 4, 175}, {1, 5, -1},   {1, 33, 204},
      {1, 34, 205}, {1, 39, 210}, {1, 45, 216}, {2, 1, -1},  {-1, 1, -1},
  };
  for (const testCase& c : cases)
    EXPECT_EQ(InputJoystickCode(c.joystick, c.control), c.code) << c.joystick << "/" << c.control;

  EXPECT_EQ(InputCodeName(127), "Button 1 (Pad)");
  EXPECT_EQ(InputCodeName(166), "X-axis Left (Pad)");
  EXPECT_EQ(InputCodeName(170), "") << "the first joystick has no Z axis";
  EXPECT_EQ(InputCodeName(204), "POV Hat (6-axis, 4-button joystick)");
  EXPECT_EQ(InputCodeName(216), "Z-axis Up (6-axis, 4-button joystick)");
  EXPECT_EQ(InputCodeName(126 + 90 + 1), "") << "no third joystick";

  // Mouse axes, then each joystick's axes that exist.
  std::vector<inputCode> axes;
  // Each pair lists left before right, or up before down, so Y comes as 169, 168. The hat's code
  // 204 is left out.
  for (int32_t i = 0; InputAxisCode(i) != 0; ++i) axes.push_back(InputAxisCode(i));
  EXPECT_EQ(axes, (std::vector<inputCode>{120, 121, 126, 119, 125, 124, 166, 167, 169, 168,  //
                                          211, 212, 214, 213, 216, 215, 206, 205, 208, 207, 210, 209}));
}

TEST_F(CodesTest, MenuControlsBindEachJoysticksControls) {
  Start({{"Pad", 10, 2, 0}, {"Stick", 1, 3, 0}});
  int32_t menu = InputControlSetMenu();
  auto bindings = [](int32_t action) {
    std::vector<inputCode> codes;
    for (int32_t i = 0; InputActionGetBinding(action, i) != 0; ++i) codes.push_back(InputActionGetBinding(action, i));
    return codes;
  };
  // 127 and 172 are the first buttons of the two joysticks. Stick has no second button to add to
  // the secondary action, and Pad has no third axis to scroll with.
  EXPECT_EQ(bindings(InputActionFind(menu, "Select Item")), (std::vector<inputCode>{114, 34, 127, 172}));
  EXPECT_EQ(bindings(InputActionFind(menu, "Select Item Secondary")), (std::vector<inputCode>{116, 128}));
  EXPECT_EQ(bindings(InputActionFind(menu, "Scroll Up")), (std::vector<inputCode>{125, 92, 216}));
  EXPECT_EQ(bindings(InputActionFind(menu, "Scroll Down")), (std::vector<inputCode>{124, 91, 215}));
}

}  // namespace
