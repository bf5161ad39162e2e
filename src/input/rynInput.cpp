#include "input/rynInput.h"

#include <algorithm>
#include <array>
#include <deque>

#include "framework/rynLog.h"
#include "framework/rynUtilities.h"

namespace {

// clang-format off
constexpr const char* kCodeNames[kInputLastFixedCode + 1] = {
    "",
    "1", "2", "3", "4", "5", "6", "7", "8", "9", "0",
    "A", "Left Alt", "Right Alt", "Down Arrow", "Left Arrow", "Right Arrow", "Up Arrow", "B", "\\", "Backspace",
    "[", "]", "C", "Caps Lock", ",", "Context Menu", "Left Control", "Right Control", "D", "-",
    "Delete", "E", "End", "Enter", "=", "Escape", "F", "F1", "F2", "F3",
    "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12", "F13",
    "F14", "F15", "F16", "F17", "F18", "F19", "F20", "F21", "F22", "F23",
    "F24", "G", "H", "Home", "I", "Insert", "J", "K", "L", "M",
    "N", "Num Lock", "Numpad 1", "Numpad 2", "Numpad 3", "Numpad 4", "Numpad 5", "Numpad 6", "Numpad 7", "Numpad 8",
    "Numpad 9", "Numpad 0", "Numpad Enter", "Numpad -", "Numpad *", "Numpad .", "Numpad +", "Numpad /", "O", "P",
    "Page Down", "Page Up", "Pause", ".", "Q", "'", "R", "S", "Scroll Lock", ";",
    "Left Shift", "Right Shift", "/", "Space", "T", "Tab", "`", "U", "V", "W",
    "X", "Y", "Z", "Mouse Left Button", "Mouse Middle Button", "Mouse Right Button", "Mouse Button 4",
    "Mouse Button 5", "Mouse Down", "Mouse Left", "Mouse Right", "Mouse Scroll Left", "Mouse Scroll Right",
    "Mouse Scroll Down", "Mouse Scroll Up", "Mouse Up",
};
// clang-format on

// Keys by their USB HID keyboard usage id. Left and right modifiers and the
// keypad have usages of their own, so no extended flag is needed.
struct keyEntry {
  int32_t usage;
  inputCode code;
};
// clang-format off
constexpr keyEntry kKeys[] = {
    {4, 11},   {5, 18},   {6, 23},   {7, 29},   {8, 32},   {9, 37},   {10, 62},  {11, 63},  {12, 65},  {13, 67},
    {14, 68},  {15, 69},  {16, 70},  {17, 71},  {18, 89},  {19, 90},  {20, 95},  {21, 97},  {22, 98},  {23, 105},
    {24, 108}, {25, 109}, {26, 110}, {27, 111}, {28, 112}, {29, 113},                                   // A to Z
    {30, 1},   {31, 2},   {32, 3},   {33, 4},   {34, 5},   {35, 6},   {36, 7},   {37, 8},   {38, 9},   {39, 10},
    {40, 34},  {41, 36},  {42, 20},  {43, 106}, {44, 104}, {45, 30},  {46, 35},  {47, 21},  {48, 22},  {49, 19},
    {51, 100}, {52, 96},  {53, 107}, {54, 25},  {55, 94},  {56, 103}, {57, 24},                         // to Caps
    {58, 38},  {59, 39},  {60, 40},  {61, 41},  {62, 42},  {63, 43},  {64, 44},  {65, 45},  {66, 46},  {67, 47},
    {68, 48},  {69, 49},                                                                                 // F1-F12
    {71, 99},  {72, 93},  {73, 66},  {74, 64},  {75, 92},  {76, 31},  {77, 33},  {78, 91},  {79, 16},  {80, 15},
    {81, 14},  {82, 17},  {83, 72},  {84, 88},  {85, 85},  {86, 84},  {87, 87},  {88, 83},                // keypad
    {89, 73},  {90, 74},  {91, 75},  {92, 76},  {93, 77},  {94, 78},  {95, 79},  {96, 80},  {97, 81},  {98, 82},
    {99, 86},  {101, 26},
    {104, 50}, {105, 51}, {106, 52}, {107, 53}, {108, 54}, {109, 55}, {110, 56}, {111, 57}, {112, 58}, {113, 59},
    {114, 60}, {115, 61},                                                                                // F13-F24
    {224, 27}, {225, 101}, {226, 12}, {228, 28}, {229, 102}, {230, 13},
};
// clang-format on
constexpr int32_t kUsageTab = 43;
constexpr inputCode kInputTab = 106;

constexpr int32_t kJoystickControls = 45;
constexpr inputCode kMouseDown = 119, kMouseLeft = 120, kMouseRight = 121, kScrollLeft = 122, kScrollRight = 123,
                    kScrollDown = 124, kScrollUp = 125, kMouseUp = 126;

// Stick deflection: an axis within kDeadZone of its rest gives 0, the rest of
// its travel 1 to 100. Positions past kTriggerRest from the centre at start
// mark a trigger, which rests at one end and travels to the other.
constexpr int32_t kDeadZone = 8000;
constexpr int32_t kTriggerRest = 16384;
constexpr int32_t kAxisCount = 6;  // X, Y, Z, R, U, V
// The controls of each axis: towards its negative end, towards its positive end.
constexpr int32_t kAxisControls[kAxisCount][2] = {{40, 41}, {43, 42}, {45, 44}, {35, 34}, {37, 36}, {39, 38}};
constexpr int32_t kHatControl = 33;
constexpr int32_t kHatUp = 1, kHatRight = 2, kHatDown = 4, kHatLeft = 8;

struct joystick {
  std::string name;
  int32_t deviceNumber = 0;  // the platform's id for it while attached
  platformJoystick caps;
  bool attached = true;
  std::array<int32_t, kJoystickControls + 1> held{};   // the value last fed per control
  int32_t hat = 0;                                     // the directions of its hat, opposites cancelled
  bool complainedAxis = false, complainedHat = false;  // bad input is logged once per joystick
};

struct binding {
  inputCode code = 0;
  uint8_t scale = 100;
};

struct action {
  int32_t id = 0;
  std::string name;
  std::vector<binding> bindings;
};

struct pointerInfo {
  displayId display = 0;
  bool mapMouse = false;
  int32_t x = 0, y = 0;
  std::vector<binding> directions[4];  // 1 down, 2 left, 3 right, 4 up
  uint32_t clock = 0;
  // Stick-driven motion: the tick it was last brought up to date, the tick
  // the sticks began to be held (for the acceleration) and the fractions of
  // a pixel not yet moved, in units of kStickUnit.
  uint32_t stickClock = 0;
  bool stickHeld = false;
  uint32_t stickSince = 0;
  int64_t carryX = 0, carryY = 0;
};

struct controlSet {
  int32_t id = 0;
  std::string name;
  pointerInfo pointer;
  std::vector<action> actions;
  std::deque<inputEvent> actionEvents;
  std::deque<inputEvent> rawEvents;
  utilArrayLong values = utilArrayLong(kInputLastFixedCode, 0);
};

struct displayWindow {
  displayId id = 0;
  platformWindow window = 0;
};

struct inputState {
  std::vector<joystick> joysticks;
  std::vector<displayWindow> displays;
  bool keyboardHooked = false;
  bool mouseHooked = false;
  int32_t lastX = -1, lastY = -1;
  std::vector<controlSet> sets;
  int32_t activeSet = -1;
  int32_t menuSet = -1;
  int32_t nextSetId = 1;
  int32_t nextActionId = 1;
  std::function<void(int32_t, inputCode, int32_t)> observer;
  std::function<uint32_t()> ticks;
};
inputState g;

uint32_t Now() { return g.ticks ? g.ticks() : PlatformTicks(); }

controlSet* FindSet(int32_t id) {
  for (controlSet& s : g.sets)
    if (s.id == id) return &s;
  return nullptr;
}

// The action and the set that holds it.
std::pair<controlSet*, action*> FindAction(int32_t id) {
  for (controlSet& s : g.sets)
    for (action& a : s.actions)
      if (a.id == id) return {&s, &a};
  return {nullptr, nullptr};
}

displayWindow* FindDisplay(displayId id) {
  for (displayWindow& d : g.displays)
    if (d.id == id) return &d;
  return nullptr;
}

bool SameName(const std::string& a, const std::string& b) { return UtilUpperCase(a) == UtilUpperCase(b); }

void Append(std::deque<inputEvent>& queue, inputEvent event) {
  if (queue.size() >= size_t(kInputQueueLimit)) queue.pop_front();
  queue.push_back(event);
}

inputBuffer Copy(const std::deque<inputEvent>& queue) { return inputBuffer(queue.begin(), queue.end()); }

// Whether joystick j has control n (1 to 45).
bool JoystickHas(const joystick& j, int32_t n) {
  const platformJoystick& c = j.caps;
  if (n >= 1 && n <= 32) return n <= c.buttons;
  switch (n) {
    case 33: return c.hats > 0;
    case 34:
    case 35: return c.axes >= 4;  // R
    case 36:
    case 37: return c.axes >= 5;  // U
    case 38:
    case 39: return c.axes >= 6;  // V
    case 40:
    case 41:
    case 42:
    case 43: return true;  // X and Y
    case 44:
    case 45: return c.axes >= 3;  // Z
    default: return false;
  }
}

std::string JoystickControlName(int32_t n) {
  if (n >= 1 && n <= 32) return "Button " + std::to_string(n);
  static const char* const kNames[] = {"POV Hat",     "R-axis Down", "R-axis Up",   "U-axis Down",  "U-axis Up",
                                       "V-axis Down", "V-axis Up",   "X-axis Left", "X-axis Right", "Y-axis Down",
                                       "Y-axis Up",   "Z-axis Down", "Z-axis Up"};
  if (n >= 33 && n <= 45) return kNames[n - 33];
  return {};
}

std::string JoystickLabel(int32_t index) {
  return "Joystick " + std::to_string(index + 1) + " \"" + g.joysticks[size_t(index)].name + "\"";
}

// Logs the controls of a joystick that have no input codes, for the
// operation that found the joystick.
void JoystickReportUnused(const std::string& operation, int32_t index) {
  const platformJoystick& c = g.joysticks[size_t(index)].caps;
  std::string unused;
  auto add = [&](const std::string& part) { unused += (unused.empty() ? "" : ", ") + part; };
  if (c.buttons > 32) add("buttons 33 to " + std::to_string(c.buttons));
  if (c.axes > kAxisCount) add("axes 7 to " + std::to_string(c.axes));
  if (c.hats > 1) add("hats 2 to " + std::to_string(c.hats));
  if (!unused.empty())
    LogError(operation + " - " + JoystickLabel(index) +
             " has controls without input codes, which give no input: " + unused + ".");
}

joystick MakeJoystick(const platformJoystick& found) {
  joystick j;
  j.deviceNumber = found.id;
  j.caps = found;
  j.name = found.name;
  if (j.name.empty())
    j.name = std::to_string(found.axes) + "-axis, " + std::to_string(found.buttons) + "-button joystick";
  return j;
}

void EnumerateJoysticks() {
  for (const platformJoystick& found : PlatformJoysticks()) {
    g.joysticks.push_back(MakeJoystick(found));
    JoystickReportUnused("InputStart", InputJoystickCount() - 1);
  }
}

// While the mouse hook is on, a full-screen display window keeps the pointer.
void UpdateConfinement() {
  for (const displayWindow& d : g.displays)
    PlatformWindowSetGrab(d.window, g.mouseHooked && PlatformWindowIsFullscreen(d.window));
}

// Keeps a moved pointer on the displays: past the left or right edge of its
// display it passes to the neighbouring display in registration order, or
// stops at the outermost column; y stays within its display's rows.
void PointerKeepOnDisplays(pointerInfo& p) {
  auto at =
      std::find_if(g.displays.begin(), g.displays.end(), [&](const displayWindow& d) { return d.id == p.display; });
  if (at == g.displays.end()) return;
  int32_t w = 0, h = 0;
  InputDisplayGetClientSize(at->id, w, h);
  if (p.x < 0) {
    if (at == g.displays.begin()) {
      p.x = 0;
    } else {
      --at;
      int32_t previousWidth = 0;
      InputDisplayGetClientSize(at->id, previousWidth, h);
      p.x += previousWidth;
      w = previousWidth;
    }
  }
  if (p.x >= w) {
    if (at + 1 != g.displays.end()) {
      p.x -= w;
      ++at;
      InputDisplayGetClientSize(at->id, w, h);
    } else {
      p.x = std::max(w - 1, 0);
    }
  }
  p.display = at->id;
  p.y = std::clamp(p.y, 0, std::max(h - 1, 0));
}

void InputPointerMove(controlSet& set, inputCode code, int32_t value) {
  int32_t direction = 0;
  uint8_t scale = 0;
  for (int32_t d = 0; d < 4 && direction == 0; ++d) {
    for (const binding& b : set.pointer.directions[d]) {
      if (b.code == code) {
        direction = d + 1;
        scale = b.scale;
        break;
      }
    }
  }
  if (direction == 0) return;
  // Key-driven motion is measured from the previous movement (or from the
  // set's activation), so the distance grows with the time between events.
  uint32_t now = Now();
  int32_t elapsed = int32_t(now - set.pointer.clock);
  if (elapsed <= 0) return;
  set.pointer.clock = now;
  // 32-bit arithmetic that wraps like the original's instead of overflowing.
  int32_t product = int32_t(uint32_t(scale) * uint32_t(value) * uint32_t(elapsed) * 8u);
  int32_t distance = (product / 100) / 1000;
  pointerInfo& p = set.pointer;
  switch (direction) {
    case 1: p.y += distance; break;
    case 2: p.x -= distance; break;
    case 3: p.x += distance; break;
    case 4: p.y -= distance; break;
  }
  PointerKeepOnDisplays(p);
}

// --- stick-driven pointer ---
//
// A stick (or hat) bound to a pointer direction moves the pointer for as
// long as it is held, not once per event as keys do: each update moves it by
// the time passed since the last one, with the distance formula of the keys
// (scale x value x elapsed x 8 / 100 / 1000 pixels, so 800 pixels a second
// at full deflection and scale 100) times an acceleration that rises from
// kStickStartPermille to kStickTopPermille over the first kStickRampMs of a
// hold: a nudge places the pointer finely and a full push crosses a
// 1280-pixel picture in about 1.5 s. Fractions of a pixel are carried over,
// so slow motion is smooth rather than lost to truncation. The time is the
// pointer's own millisecond clock; a pass longer than kStickLongestStepMs
// (a room loading) counts as that long, so the pointer never leaps.

constexpr int64_t kStickStartPermille = 500, kStickTopPermille = 1250, kStickRampMs = 600;
constexpr int64_t kStickLongestStepMs = 100;
// Units of the carried fractions: percent (scale) x percent (value) x 8 x
// permille (acceleration) per millisecond make 100 x 1000 x 1000 per pixel.
constexpr int64_t kStickUnit = 100LL * 1000 * 1000;

bool IsJoystickCode(inputCode code) { return code > kInputLastFixedCode; }

int64_t StickPermille(int64_t heldMs) {
  return kStickStartPermille +
         (kStickTopPermille - kStickStartPermille) * std::min(heldMs, kStickRampMs) / kStickRampMs;
}

// How far a joystick code bound to the pointer is pushed (0 to 100): its
// current value, or full when the hat of its joystick points the same way.
int32_t StickValue(const controlSet& set, inputCode code) {
  const int32_t value = std::clamp(InputValueGet(set.id, code), 0, 100);
  const int32_t j = (code - kInputLastFixedCode - 1) / kJoystickControls;
  const int32_t n = (code - kInputLastFixedCode - 1) % kJoystickControls + 1;
  if (j >= InputJoystickCount()) return value;
  const int32_t hat = g.joysticks[size_t(j)].hat;
  const bool hatThatWay = (n == 40 && (hat & kHatLeft)) || (n == 41 && (hat & kHatRight)) ||
                          (n == 42 && (hat & kHatDown)) || (n == 43 && (hat & kHatUp));
  return hatThatWay ? 100 : value;
}

// The strongest push (value x scale) of the joystick codes bound to a direction.
int64_t StickDrive(const controlSet& set, int32_t direction) {
  int64_t drive = 0;
  for (const binding& b : set.pointer.directions[direction - 1])
    if (IsJoystickCode(b.code)) drive = std::max(drive, int64_t(StickValue(set, b.code)) * b.scale);
  return drive;
}

// Moves the set's pointer for the sticks held since the last update.
void StickAdvance(controlSet& set) {
  pointerInfo& p = set.pointer;
  const uint32_t now = Now();
  const int32_t elapsed = int32_t(now - p.stickClock);
  const int64_t dx = StickDrive(set, 3) - StickDrive(set, 2);
  const int64_t dy = StickDrive(set, 1) - StickDrive(set, 4);
  if (dx == 0 && dy == 0) {
    p.stickHeld = false;
    p.carryX = p.carryY = 0;
    p.stickClock = now;
    return;
  }
  if (elapsed <= 0) return;
  p.stickClock = now;
  if (!p.stickHeld) {
    p.stickHeld = true;
    p.stickSince = now - uint32_t(elapsed);
  }
  const int64_t step = std::min<int64_t>(elapsed, kStickLongestStepMs);
  const int64_t heldMs = int64_t(now - p.stickSince);
  // The acceleration over the step, averaged (exact on the ramp's straight parts).
  const int64_t permille = (StickPermille(std::max<int64_t>(heldMs - step, 0)) + StickPermille(heldMs)) / 2;
  const int64_t totalX = dx * step * 8 * permille + p.carryX;
  const int64_t totalY = dy * step * 8 * permille + p.carryY;
  p.carryX = totalX % kStickUnit;
  p.carryY = totalY % kStickUnit;
  const int64_t moveX = totalX / kStickUnit, moveY = totalY / kStickUnit;
  if (moveX == 0 && moveY == 0) return;
  p.x = int32_t(std::clamp<int64_t>(p.x + moveX, INT32_MIN, INT32_MAX));
  p.y = int32_t(std::clamp<int64_t>(p.y + moveY, INT32_MIN, INT32_MAX));
  PointerKeepOnDisplays(p);
}

// Whether a code drives one of the set's pointer directions.
bool DrivesPointer(const controlSet& set, inputCode code) {
  for (const std::vector<binding>& list : set.pointer.directions)
    for (const binding& b : list)
      if (b.code == code) return true;
  return false;
}

// --- default bindings ---

// Pointer: the mouse, the arrow keys at half speed, each joystick's stick.
struct pointerDefault {
  int32_t direction;
  inputCode mouse, key;
  int32_t joystickControl;
};
constexpr pointerDefault kPointerDefaults[] = {
    {4, kMouseUp, 17, 43}, {1, kMouseDown, 14, 42}, {2, kMouseLeft, 15, 40}, {3, kMouseRight, 16, 41}};

struct actionDefault {
  const char* name;
  inputCode codes[2];       // 0 for none
  int32_t joystickControl;  // 0 for none
};
constexpr actionDefault kActionDefaults[] = {{"Scroll Up", {kScrollUp, 92}, 45},
                                             {"Scroll Down", {kScrollDown, 91}, 44},
                                             {"Exit", {36, 0}, 0},
                                             {"Select Item", {kInputMouseLeft, 34}, 1},
                                             {"Select Item Secondary", {116, 0}, 2},
                                             {kInputShowHotspots, {kInputTab, 0}, 0}};

// The stick drives the pointer, Z scrolls, buttons 1 and 2 select.
void BindJoystickDefaults(int32_t set, int32_t j) {
  for (const pointerDefault& p : kPointerDefaults) {
    inputCode code = InputJoystickCode(j, p.joystickControl);
    if (code > 0) InputPointerBind(set, p.direction, code, 100);
  }
  for (const actionDefault& a : kActionDefaults) {
    inputCode code = a.joystickControl ? InputJoystickCode(j, a.joystickControl) : -1;
    if (code > 0) InputActionBind(InputActionFind(set, a.name), code, 100);
  }
}

// The buttons a gamepad's mapping names, where a player expects them: A
// selects, B is the secondary select, Start leaves, Y (held) shows the names
// of the hotspots.
void BindGamepadDefaults(int32_t set, int32_t j) {
  const platformJoystick& c = g.joysticks[size_t(j)].caps;
  const std::pair<int32_t, const char*> kButtons[] = {{c.buttonA, "Select Item"},
                                                      {c.buttonB, "Select Item Secondary"},
                                                      {c.buttonStart, "Exit"},
                                                      {c.buttonY, kInputShowHotspots}};
  for (const auto& [button, name] : kButtons) {
    inputCode code = button >= 0 ? InputJoystickCode(j, button + 1) : -1;
    if (code > 0) InputActionBind(InputActionFind(set, name), code, 100);
  }
}

void CreateMenuControls() {
  int32_t set = InputControlSetAdd("Menu Controls");
  g.menuSet = set;
  for (const pointerDefault& p : kPointerDefaults) {
    InputPointerBind(set, p.direction, p.mouse, 100);
    InputPointerBind(set, p.direction, p.key, 50);
  }
  for (const actionDefault& a : kActionDefaults) {
    int32_t id = InputActionAdd(set, a.name);
    for (inputCode code : a.codes)
      if (code > 0) InputActionBind(id, code, 100);
  }
  for (int32_t j = 0; j < InputJoystickCount(); ++j) BindJoystickDefaults(set, j);
  for (int32_t j = 0; j < InputJoystickCount(); ++j) BindGamepadDefaults(set, j);
}

// --- joystick messages ---

joystick* FindJoystick(int32_t device, int32_t* index = nullptr) {
  if (device < 0) return nullptr;
  for (size_t i = 0; i < g.joysticks.size(); ++i) {
    if (g.joysticks[i].attached && g.joysticks[i].deviceNumber == device) {
      if (index) *index = int32_t(i);
      return &g.joysticks[i];
    }
  }
  return nullptr;
}

inputCode FirstCode(int32_t index) { return kInputLastFixedCode + kJoystickControls * index + 1; }
inputCode LastCode(int32_t index) { return kInputLastFixedCode + kJoystickControls * (index + 1); }

// Feeds a joystick control's new value when it changed.
void FeedJoystickControl(controlSet& set, int32_t index, int32_t control, int32_t value) {
  joystick& j = g.joysticks[size_t(index)];
  if (j.held[size_t(control)] == value) return;
  j.held[size_t(control)] = value;
  InputFeed(set.id, FirstCode(index) - 1 + control, value);
}

// How far past the dead zone a distance from rest lies, over a travel of
// `span`: 0 to 100.
int32_t Deflection(int64_t distance, int64_t span) {
  if (distance <= kDeadZone || span <= kDeadZone) return 0;
  return int32_t(std::min<int64_t>(100, (distance - kDeadZone) * 100 / (span - kDeadZone)));
}

void ReadJoystickButton(controlSet& set, const platformEvent& e) {
  int32_t index = -1;
  joystick* j = FindJoystick(e.device, &index);
  const int32_t control = e.code + 1;
  if (!j || control < 1 || control > 32 || !JoystickHas(*j, control)) return;
  FeedJoystickControl(set, index, control, e.down ? 100 : 0);
}

void ReadJoystickAxis(controlSet& set, const platformEvent& e) {
  int32_t index = -1;
  joystick* j = FindJoystick(e.device, &index);
  if (!j || e.code < 0 || e.code >= std::min(kAxisCount, j->caps.axes)) return;
  int32_t value = e.value;
  if (value < -32768 || value > 32767) {
    value = std::clamp(value, -32768, 32767);
    if (!j->complainedAxis)
      LogError("InputReadMessage - " + JoystickLabel(index) + " reported " + std::to_string(e.value) + " for axis " +
               std::to_string(e.code + 1) + ", outside -32768 to 32767; such positions are taken as the nearest end.");
    j->complainedAxis = true;
  }
  const std::vector<int32_t>& rests = j->caps.axisRest;
  int32_t rest = size_t(e.code) < rests.size() ? rests[size_t(e.code)] : 0;
  rest = rest <= -kTriggerRest ? -32768 : rest >= kTriggerRest ? 32767 : 0;
  const int64_t distance = int64_t(value) - rest;
  const int32_t negative = distance < 0 ? Deflection(-distance, int64_t(rest) + 32768) : 0;
  const int32_t positive = distance > 0 ? Deflection(distance, 32767 - int64_t(rest)) : 0;
  StickAdvance(set);
  // The direction let go of is released before the other is pushed.
  const int32_t* controls = kAxisControls[e.code];
  if (negative == 0) FeedJoystickControl(set, index, controls[0], 0);
  if (positive == 0) FeedJoystickControl(set, index, controls[1], 0);
  if (negative > 0) FeedJoystickControl(set, index, controls[0], negative);
  if (positive > 0) FeedJoystickControl(set, index, controls[1], positive);
}

void ReadJoystickHat(controlSet& set, const platformEvent& e) {
  int32_t index = -1;
  joystick* j = FindJoystick(e.device, &index);
  if (!j || e.code != 0 || !JoystickHas(*j, kHatControl)) return;
  int32_t hat = e.value & 15;
  const bool impossible = (e.value & ~15) != 0 || (hat & (kHatUp | kHatDown)) == (kHatUp | kHatDown) ||
                          (hat & (kHatLeft | kHatRight)) == (kHatLeft | kHatRight);
  if (impossible && !j->complainedHat)
    LogError("InputReadMessage - " + JoystickLabel(index) + " reported the impossible hat position " +
             std::to_string(e.value) + "; opposite directions cancel out and unknown ones are ignored.");
  j->complainedHat = j->complainedHat || impossible;
  if ((hat & (kHatUp | kHatDown)) == (kHatUp | kHatDown)) hat &= ~(kHatUp | kHatDown);
  if ((hat & (kHatLeft | kHatRight)) == (kHatLeft | kHatRight)) hat &= ~(kHatLeft | kHatRight);
  StickAdvance(set);
  j->hat = hat;
  FeedJoystickControl(set, index, kHatControl, hat ? 100 : 0);
}

std::string CodeRange(int32_t index) {
  return std::to_string(FirstCode(index)) + " to " + std::to_string(LastCode(index));
}

// A joystick plugged in: one of the same kind that was pulled out takes its
// place back (keeping its codes and the player's bindings); another one is
// appended, its codes after the others', and gets the default bindings.
void JoystickAdded(const platformEvent& e) {
  if (e.device < 0 || FindJoystick(e.device)) return;  // the start's joysticks are announced too
  std::optional<platformJoystick> found = PlatformJoystickGet(e.device);
  if (!found) return;
  for (size_t i = 0; i < g.joysticks.size(); ++i) {
    joystick& old = g.joysticks[i];
    if (old.attached || found->guid.empty() || old.caps.guid != found->guid || old.caps.name != found->name) continue;
    old = MakeJoystick(*found);
    LogWrite("InputReadMessage - " + JoystickLabel(int32_t(i)) + " was connected again; it keeps its codes " +
             CodeRange(int32_t(i)) + " and their bindings.");
    return;
  }
  g.joysticks.push_back(MakeJoystick(*found));
  const int32_t index = InputJoystickCount() - 1;
  LogWrite("InputReadMessage - " + JoystickLabel(index) + " was connected: " + std::to_string(found->buttons) +
           " buttons, " + std::to_string(found->axes) + " axes, " + std::to_string(found->hats) +
           " hats; its codes are " + CodeRange(index) + ".");
  JoystickReportUnused("InputReadMessage", index);
  if (FindSet(g.menuSet)) {
    BindJoystickDefaults(g.menuSet, index);
    BindGamepadDefaults(g.menuSet, index);
  }
}

// A joystick pulled out: whatever it held is released in the active set and
// its messages stop; it keeps its place in the list, so that the codes of
// the others keep their meaning.
void JoystickRemoved(const platformEvent& e) {
  int32_t index = -1;
  joystick* j = FindJoystick(e.device, &index);
  if (!j) return;
  int32_t released = 0;
  controlSet* set = FindSet(g.activeSet);
  if (set) StickAdvance(*set);
  j->hat = 0;
  for (int32_t control = 1; control <= kJoystickControls; ++control) {
    if (j->held[size_t(control)] == 0) continue;
    ++released;
    if (set)
      FeedJoystickControl(*set, index, control, 0);
    else
      j->held[size_t(control)] = 0;
  }
  j->attached = false;
  LogWrite("InputReadMessage - " + JoystickLabel(index) + " was disconnected" +
           (released ? "; the " + std::to_string(released) + " controls it held were released." : "."));
}

void ReadKey(controlSet& set, const platformEvent& e) {
  if (!g.keyboardHooked) return;
  // Alt+Tab belongs to the system: the hook steps aside until the
  // application is active again.
  if (e.down && e.code == kUsageTab && e.alt) {
    InputKeyboardHookOff();
    return;
  }
  inputCode code = InputKeyCode(e.code);
  if (code <= 0) return;
  if (e.down) {
    if (!e.repeat && InputValueGet(set.id, code) == 0) InputFeed(set.id, code, 100);
  } else {
    InputFeed(set.id, code, 0);
  }
}

void ReadMotion(controlSet& set, const platformEvent& e) {
  int32_t x = e.x, y = e.y;
  int32_t setId = set.id;
  if (x < g.lastX) InputFeed(setId, kMouseLeft, (g.lastX - x) * 100);
  if (x > g.lastX) InputFeed(setId, kMouseRight, (x - g.lastX) * 100);
  if (y < g.lastY) InputFeed(setId, kMouseUp, (g.lastY - y) * 100);
  if (y > g.lastY) InputFeed(setId, kMouseDown, (y - g.lastY) * 100);
  controlSet* s = FindSet(setId);
  if (s && (x != g.lastX || y != g.lastY) && s->pointer.mapMouse) {
    displayWindow* d = nullptr;
    for (displayWindow& candidate : g.displays)
      if (candidate.window == e.windowId) d = &candidate;
    s->pointer.display = d ? d->id : 0;
    s->pointer.x = x;
    s->pointer.y = y;
  }
  g.lastX = x;
  g.lastY = y;
}

}  // namespace

void InputStart() {
  g = inputState{};
  LogVersion("rynInput - Version 1.0");
  EnumerateJoysticks();
  CreateMenuControls();
}

void InputStop() {
  InputKeyboardHookOff();
  InputMouseHookOff();
  PlatformJoysticksClose();
  g = inputState{};
}

// --- devices and codes ---

void InputKeyboardHookOn() { g.keyboardHooked = true; }
void InputKeyboardHookOff() { g.keyboardHooked = false; }
bool InputKeyboardHooked() { return g.keyboardHooked; }

void InputMouseHookOn() {
  g.mouseHooked = true;
  UpdateConfinement();
}

void InputMouseHookOff() {
  g.mouseHooked = false;
  UpdateConfinement();
}

void InputReadMessage(const platformEvent& message) {
  // Joysticks come and go whether or not a set listens.
  if (message.type == platformEventType::JoystickAdded) JoystickAdded(message);
  if (message.type == platformEventType::JoystickRemoved) JoystickRemoved(message);
  controlSet* set = FindSet(g.activeSet);
  if (!set) return;
  switch (message.type) {
    case platformEventType::Key: ReadKey(*set, message); break;
    case platformEventType::MouseMotion: ReadMotion(*set, message); break;
    case platformEventType::MouseButton: {
      static constexpr inputCode kButtons[] = {0, kInputMouseLeft, 115, 116, 117, 118};
      if (message.code < 1 || message.code > 5) break;
      InputFeed(set->id, kButtons[message.code], message.down ? 100 : 0);
      break;
    }
    case platformEventType::MouseWheel:
      if (message.dy < 0) InputFeed(set->id, kScrollDown, 100);
      if (message.dy > 0) InputFeed(set->id, kScrollUp, 100);
      // Horizontal: to the right is the window system's positive turn.
      if (message.dx > 0) InputFeed(set->id, kScrollLeft, 100);
      if (message.dx < 0) InputFeed(set->id, kScrollRight, 100);
      break;
    case platformEventType::JoystickButton: ReadJoystickButton(*set, message); break;
    case platformEventType::JoystickAxis: ReadJoystickAxis(*set, message); break;
    case platformEventType::JoystickHat: ReadJoystickHat(*set, message); break;
    default: break;
  }
}

inputCode InputKeyCode(int32_t key, bool) {
  for (const keyEntry& k : kKeys)
    if (k.usage == key) return k.code;
  return 0;
}

std::string InputCodeName(inputCode code) {
  if (code >= 1 && code <= kInputLastFixedCode) return kCodeNames[code];
  if (code <= kInputLastFixedCode) return {};
  int32_t j = (code - kInputLastFixedCode - 1) / kJoystickControls;
  int32_t n = (code - kInputLastFixedCode - 1) % kJoystickControls + 1;
  if (j >= InputJoystickCount() || !JoystickHas(g.joysticks[size_t(j)], n)) return {};
  return JoystickControlName(n) + " (" + g.joysticks[size_t(j)].name + ")";
}

bool InputIsAxis(inputCode code) {
  if (code >= kMouseDown && code <= kMouseUp) return true;
  if (code <= kInputLastFixedCode) return false;
  int32_t n = (code - kInputLastFixedCode) % kJoystickControls;
  if (n == 0) n = kJoystickControls;
  return n > 32;
}

inputCode InputAxisCode(int32_t index) {
  // The mouse's four directions and its wheel (SDL does not tell whether a
  // wheel exists, so one is assumed; a horizontal wheel is not).
  std::vector<inputCode> codes{kMouseLeft, kMouseRight, kMouseUp, kMouseDown, kScrollUp, kScrollDown};
  for (int32_t j = 0; j < InputJoystickCount(); ++j) {
    for (int32_t n : {40, 41, 43, 42, 45, 44, 35, 34, 37, 36, 39, 38}) {
      inputCode code = InputJoystickCode(j, n);
      if (code > 0) codes.push_back(code);
    }
  }
  if (index < 0 || size_t(index) >= codes.size()) return 0;
  return codes[size_t(index)];
}

bool InputMouseButtonsSwapped() { return false; }

int32_t InputJoystickCount() { return int32_t(g.joysticks.size()); }

inputCode InputJoystickCode(int32_t j, int32_t n) {
  if (j < 0 || j >= InputJoystickCount()) return -1;
  if (!JoystickHas(g.joysticks[size_t(j)], n)) return -1;
  return kInputLastFixedCode + kJoystickControls * j + n;
}

void InputDisplayAdd(displayId id, platformWindow window) {
  displayWindow* d = FindDisplay(id);
  if (!d) {
    g.displays.push_back({id, window});
    d = &g.displays.back();
  }
  d->window = window;
  for (controlSet& s : g.sets)
    if (s.pointer.display == 0) s.pointer.display = id;
  UpdateConfinement();
}

void InputDisplayRemove(displayId id) {
  std::erase_if(g.displays, [id](const displayWindow& d) { return d.id == id; });
}

void InputDisplaySetWindow(displayId id, platformWindow window) {
  if (displayWindow* d = FindDisplay(id)) d->window = window;
  UpdateConfinement();
}

void InputDisplayGetClientSize(displayId id, int32_t& width, int32_t& height) {
  width = height = 0;
  if (displayWindow* d = FindDisplay(id)) PlatformWindowGetClientSize(d->window, width, height);
}

int32_t InputDisplayFindByWindow(platformWindow window) {
  for (size_t i = 0; i < g.displays.size(); ++i)
    if (g.displays[i].window == window) return int32_t(i);
  return -1;
}

// --- control sets ---

int32_t InputControlSetAdd(const std::string& name) {
  if (InputControlSetFind(name) != -1) return 0;
  controlSet s;
  s.id = g.nextSetId++;
  s.name = name;
  if (!g.displays.empty()) {
    int32_t w = 0, h = 0;
    InputDisplayGetClientSize(g.displays.front().id, w, h);
    s.pointer.display = g.displays.front().id;
    s.pointer.x = w / 2;
    s.pointer.y = h / 2;
  }
  s.pointer.clock = Now();
  s.pointer.stickClock = s.pointer.clock;
  g.sets.push_back(std::move(s));
  return g.sets.back().id;
}

int32_t InputControlSetFind(const std::string& name) {
  for (const controlSet& s : g.sets)
    if (SameName(s.name, name)) return s.id;
  return -1;
}

void InputControlSetActivate(int32_t set) {
  controlSet* s = FindSet(set);
  if (!s) return;
  g.activeSet = set;
  s->pointer.clock = Now();
  s->pointer.stickClock = s->pointer.clock;
}

int32_t InputControlSetActive() { return g.activeSet; }
int32_t InputControlSetMenu() { return g.menuSet; }

std::string InputControlSetGetName(int32_t set) {
  controlSet* s = FindSet(set);
  return s ? s->name : std::string();
}

int32_t InputActionCount(int32_t set) {
  controlSet* s = FindSet(set);
  return s ? int32_t(s->actions.size()) : 0;
}

int32_t InputControlSetGetAction(int32_t set, int32_t index) {
  controlSet* s = FindSet(set);
  if (!s || index < 0 || size_t(index) >= s->actions.size()) return -1;
  return s->actions[size_t(index)].id;
}

int32_t InputActionAdd(int32_t set, const std::string& name) {
  controlSet* s = FindSet(set);
  if (!s || InputActionFind(set, name) != 0) return 0;
  s->actions.push_back({g.nextActionId++, name, {}});
  return s->actions.back().id;
}

int32_t InputActionFind(int32_t set, const std::string& name) {
  controlSet* s = FindSet(set);
  if (!s) return 0;
  for (const action& a : s->actions)
    if (SameName(a.name, name)) return a.id;
  return 0;
}

std::string InputActionGetName(int32_t id) {
  auto [set, a] = FindAction(id);
  return a ? a->name : std::string();
}

void InputActionBind(int32_t id, inputCode code, uint8_t scale) {
  auto [set, a] = FindAction(id);
  if (!a) return;
  int32_t other = InputActionForCode(set->id, code);
  if (other == id) return;
  if (other != -1) {
    action* o = FindAction(other).second;
    std::erase_if(o->bindings, [code](const binding& b) { return b.code == code; });
  }
  a->bindings.push_back({code, scale});
}

namespace {

// Codes the player cannot bind: the mouse belongs to the pointer and its
// buttons, Alt to the window system (Alt+Tab, Alt+F4), the lock keys toggle
// lights and modes.
constexpr inputCode kLeftAlt = 12, kRightAlt = 13, kCapsLock = 24, kNumLock = 72, kScrollLock = 98;

bool RebindRefused(inputCode code) {
  if (code < 1 || (code >= kInputMouseLeft && code <= kInputLastFixedCode)) return true;
  if (code == kLeftAlt || code == kRightAlt || code == kCapsLock || code == kNumLock || code == kScrollLock)
    return true;
  return InputIsAxis(code) || InputCodeName(code).empty();
}

// The device of a code: 0 the keyboard, -1 the mouse, 1 + n joystick n.
int32_t DeviceOf(inputCode code) {
  if (IsJoystickCode(code)) return 1 + (code - kInputLastFixedCode - 1) / kJoystickControls;
  return code >= kInputMouseLeft ? -1 : 0;
}

binding* BindingOf(action& a, inputCode code) {
  auto found = std::find_if(a.bindings.begin(), a.bindings.end(), [code](const binding& b) { return b.code == code; });
  return found == a.bindings.end() ? nullptr : &*found;
}

}  // namespace

inputRebind InputActionRebind(int32_t id, inputCode code) {
  auto [set, a] = FindAction(id);
  if (!a) return {};
  if (RebindRefused(code)) {
    LogWrite("InputActionRebind - \"" + a->name + "\" cannot take the code " + std::to_string(code) + " (\"" +
             InputCodeName(code) + "\"); its bindings stay.");
    return {inputRebindResult::kRefusedCode, 0, 0};
  }
  if (BindingOf(*a, code)) return {inputRebindResult::kUnchanged, 0, 0};
  auto replaced = std::find_if(a->bindings.begin(), a->bindings.end(),
                               [code](const binding& b) { return DeviceOf(b.code) == DeviceOf(code); });
  const int32_t otherId = InputActionForCode(set->id, code);
  inputRebind done{inputRebindResult::kBound, 0, 0};
  if (otherId != -1) {
    action* other = FindAction(otherId).second;
    if (replaced == a->bindings.end()) {
      LogWrite("InputActionRebind - \"" + InputCodeName(code) + "\" stays with \"" + other->name + "\": \"" + a->name +
               "\" has no code of its own to give in exchange.");
      return {inputRebindResult::kRefusedNoSwap, otherId, 0};
    }
    BindingOf(*other, code)->code = replaced->code;
    done = {inputRebindResult::kSwapped, otherId, replaced->code};
  }
  if (replaced != a->bindings.end())
    replaced->code = code;
  else
    a->bindings.push_back({code, 100});
  return done;
}

void InputActionClearBindings(int32_t id) {
  if (action* a = FindAction(id).second) a->bindings.clear();
}

inputCode InputActionGetBinding(int32_t id, int32_t index) {
  action* a = FindAction(id).second;
  if (!a || index < 0 || size_t(index) >= a->bindings.size()) return 0;
  return a->bindings[size_t(index)].code;
}

int32_t InputActionForCode(int32_t set, inputCode code) {
  controlSet* s = FindSet(set);
  if (!s) return -1;
  for (const action& a : s->actions)
    for (const binding& b : a.bindings)
      if (b.code == code) return a.id;
  return -1;
}

void InputFeed(int32_t set, inputCode code, int32_t value) {
  controlSet* s = FindSet(set);
  if (code < 1 || !s) return;
  Append(s->rawEvents, {code, value, false});
  if (size_t(code) > s->values.size()) s->values.resize(size_t(code), 0);
  // A stick's pointer motion so far is measured with its old value.
  const bool stick = IsJoystickCode(code);
  if (stick && DrivesPointer(*s, code)) StickAdvance(*s);
  int32_t& current = s->values[size_t(code) - 1];
  if (code >= kMouseDown && code <= kMouseUp)
    current = int32_t(uint32_t(current) + uint32_t(value));  // a running total that wraps
  else
    current = value;
  int32_t actionId = InputActionForCode(set, code);
  if (actionId != -1) {
    action* a = FindAction(actionId).second;
    uint8_t scale = 100;
    for (const binding& b : a->bindings)
      if (b.code == code) scale = b.scale;
    Append(s->actionEvents, {actionId, int32_t(int64_t(value) * scale / 100), false});
  }
  // Keys move the pointer once per event; sticks while held (InputPointerUpdate).
  if (!stick) InputPointerMove(*s, code, value);
  if (g.observer) g.observer(set, code, value);
}

int32_t InputValueGet(int32_t set, inputCode code) {
  controlSet* s = FindSet(set);
  if (!s || code < 1 || size_t(code) > s->values.size()) return 0;
  return s->values[size_t(code) - 1];
}

inputBuffer InputActionEventsGet(int32_t set, bool clear) {
  controlSet* s = FindSet(set);
  if (!s) return {};
  inputBuffer copy = Copy(s->actionEvents);
  if (clear) s->actionEvents.clear();
  return copy;
}

void InputActionEventHandled(int32_t set, int32_t index) {
  controlSet* s = FindSet(set);
  if (!s || index < 0 || size_t(index) >= s->actionEvents.size()) return;
  s->actionEvents[size_t(index)].handled = true;
}

inputBuffer InputRawEventsTake(int32_t set) {
  controlSet* s = FindSet(set);
  if (!s) return {};
  inputBuffer copy = Copy(s->rawEvents);
  s->rawEvents.clear();
  return copy;
}

void InputEventsDrop(int32_t set) {
  controlSet* s = FindSet(set);
  if (!s) return;
  s->actionEvents.clear();
  s->rawEvents.clear();
}

void InputPointerBind(int32_t set, int32_t direction, inputCode code, uint8_t scale) {
  controlSet* s = FindSet(set);
  if (!s || direction < 1 || direction > 4 || code <= 0) return;
  if (code == kMouseDown || code == kMouseLeft || code == kMouseRight || code == kMouseUp) {
    s->pointer.mapMouse = true;
    return;
  }
  for (int32_t d = 1; d <= 4; ++d) {
    std::vector<binding>& list = s->pointer.directions[d - 1];
    auto found = std::find_if(list.begin(), list.end(), [code](const binding& b) { return b.code == code; });
    if (found == list.end()) continue;
    if (d == direction) return;
    list.erase(found);
  }
  s->pointer.directions[direction - 1].push_back({code, scale});
}

void InputPointerUpdate() {
  if (controlSet* s = FindSet(g.activeSet)) StickAdvance(*s);
}

inputPointer InputPointerGet(int32_t set) {
  controlSet* s = FindSet(set);
  if (!s) return {};
  return {s->pointer.display, s->pointer.x, s->pointer.y};
}

void InputSetFeedObserver(std::function<void(int32_t, inputCode, int32_t)> observer) {
  g.observer = std::move(observer);
}

void InputSetTickSource(std::function<uint32_t()> source) { g.ticks = std::move(source); }

bool InputActionHeld(int32_t id) {
  auto [set, a] = FindAction(id);
  if (!a) return false;
  for (const binding& b : a->bindings)
    if (!InputIsAxis(b.code) && InputValueGet(set->id, b.code) > 0) return true;
  return false;
}
