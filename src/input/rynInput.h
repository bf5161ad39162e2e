// Input: devices, input codes, control sets, actions and the pointer.
//
// Every key, mouse button, mouse motion direction and wheel direction has a
// fixed input code from 1 to 126 with a display name; joystick controls get
// the codes from 127 up: 126 + 45 * joystick + control, control 1 to 32 the
// buttons, 33 the hat, 34 to 45 the axis directions. Joysticks are listed at
// start, in the platform's order; one plugged in later is appended (or takes
// back the place it had when it was pulled out), so codes keep their meaning
// for the whole run. A joystick's buttons give 100 when pressed and 0 when
// released, each axis direction 0 to 100 by how far the stick is pushed past
// a dead zone, and the hat (its first one) 100 while pushed any way; a
// value is fed only when it changes, and pulling a joystick out releases
// what it held. Gamepads also get their mapped A, B, Start and Y buttons
// bound to "Select Item", "Select Item Secondary", "Exit" and "Show Hotspots".
//
// The window system's messages reach InputReadMessage (keys only while the
// keyboard hook is on): a key gives one event of value 100 when pressed (no
// auto-repeat) and one of value 0 when released; a mouse button likewise; a
// pointer movement gives, per axis direction, the distance moved times 100;
// a wheel notch gives a press of value 100 with no release. While the mouse
// hook is on, a full-screen window keeps the pointer inside it.
//
// Events go to the active control set, a named collection of actions, each
// bound to codes with a percentage scale, plus a pointer that follows the
// mouse or is driven by bound keys. Feeding a set queues the raw event,
// updates the code's current value (motion codes add up, others are set),
// queues an action event (value * scale / 100) when an action is bound to
// the code, and moves the pointer when the code drives it: a key once per
// event, a stick or hat continuously while held (InputPointerUpdate). Both
// queues keep the newest 1000 events; the consumers read them during a
// tick, and what none of them took is dropped when the tick ends
// (InputEventsDrop), so that a press or key nobody wanted never reaches
// another object later. "Menu Controls" (set 1) is created at start with its
// default bindings. Names compare without regard to ASCII case; unknown ids
// give neutral results and log nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/Platform.h"

using inputCode = int32_t;
using displayId = int32_t;

// Codes the engine names directly.
constexpr inputCode kInputP = 90;
constexpr inputCode kInputMouseLeft = 114;
constexpr inputCode kInputLastFixedCode = 126;
constexpr int32_t kInputQueueLimit = 1000;
// The menu set's action after the five of the menus: held (Tab, a gamepad's
// Y), it shows the names of the room's hotspots.
constexpr const char* kInputShowHotspots = "Show Hotspots";

struct inputEvent {
  int32_t id = 0;  // an input code in the raw queue, an action id in the action queue
  int32_t value = 0;
  bool handled = false;
};
using inputBuffer = std::vector<inputEvent>;

struct inputPointer {
  displayId display = 0;
  int32_t x = 0, y = 0;
};

void InputStart();
void InputStop();

// --- devices and codes ---
void InputKeyboardHookOn();
void InputKeyboardHookOff();
bool InputKeyboardHooked();
void InputMouseHookOn();
void InputMouseHookOff();
// Feeds the events of one window-system message to the active control set.
void InputReadMessage(const platformEvent& message);
// The code of a key (USB HID keyboard usage id, as the platform reports
// keys); the extended flag is not needed to tell keys apart. 0 for keys
// without a name.
inputCode InputKeyCode(int32_t key, bool extended = false);
std::string InputCodeName(inputCode code);
bool InputIsAxis(inputCode code);
inputCode InputAxisCode(int32_t index);
bool InputMouseButtonsSwapped();
int32_t InputJoystickCount();
inputCode InputJoystickCode(int32_t joystick, int32_t control);

void InputDisplayAdd(displayId id, platformWindow window);
void InputDisplayRemove(displayId id);
void InputDisplaySetWindow(displayId id, platformWindow window);
// Client size of the display's window; (0, 0) when unknown.
void InputDisplayGetClientSize(displayId id, int32_t& width, int32_t& height);
int32_t InputDisplayFindByWindow(platformWindow window);

// --- control sets ---
int32_t InputControlSetAdd(const std::string& name);
int32_t InputControlSetFind(const std::string& name);
void InputControlSetActivate(int32_t set);
int32_t InputControlSetActive();
int32_t InputControlSetMenu();
std::string InputControlSetGetName(int32_t set);
int32_t InputActionCount(int32_t set);
int32_t InputControlSetGetAction(int32_t set, int32_t index);
int32_t InputActionAdd(int32_t set, const std::string& name);
int32_t InputActionFind(int32_t set, const std::string& name);
std::string InputActionGetName(int32_t action);
void InputActionBind(int32_t action, inputCode code, uint8_t scale);
void InputActionClearBindings(int32_t action);
inputCode InputActionGetBinding(int32_t action, int32_t index);

// What InputActionRebind did.
enum class inputRebindResult : int32_t {
  kBound = 0,          // the code was free; the action has it now
  kSwapped = 1,        // another action had it and got the action's old code in exchange
  kUnchanged = 2,      // the action had the code already
  kRefusedCode = 3,    // a code the game keeps (the mouse, keys the system holds) or no code: nothing changed
  kRefusedNoSwap = 4,  // another action had it and the action had no code of that device to give back: nothing changed
};
struct inputRebind {
  inputRebindResult result = inputRebindResult::kRefusedCode;
  int32_t other = 0;    // the other action (swapped, or refused for want of a swap), else 0
  inputCode given = 0;  // the code the other action got in exchange
};
// The player's rebinding of an action to a key or pad control: the code takes
// the place of the action's first code of the same device (keyboard, or that
// joystick), keeping its position and scale, so that its mouse and other
// devices' bindings stay. A code another action holds is swapped: that action
// gets the replaced code where it had this one; with nothing to give back the
// rebinding is refused, so that no action is left without its key. Mouse
// codes, Alt (the system's window keys), the lock keys and joystick axes are
// refused; a refusal is logged and changes nothing.
inputRebind InputActionRebind(int32_t action, inputCode code);
int32_t InputActionForCode(int32_t set, inputCode code);
void InputFeed(int32_t set, inputCode code, int32_t value);
int32_t InputValueGet(int32_t set, inputCode code);
// Whether a key or button bound to the action is held down now (motion and
// wheel codes, which are never released, do not count).
bool InputActionHeld(int32_t action);
inputBuffer InputActionEventsGet(int32_t set, bool clear);
void InputActionEventHandled(int32_t set, int32_t index);
inputBuffer InputRawEventsTake(int32_t set);
// Empties both queues of a set: the end of a tick for its events.
void InputEventsDrop(int32_t set);
void InputPointerBind(int32_t set, int32_t direction, inputCode code, uint8_t scale);
inputPointer InputPointerGet(int32_t set);
// Moves the active set's pointer for the sticks and hats held since the last
// call, by the time passed on the pointer's clock; called after each pass
// over the window-system messages.
void InputPointerUpdate();

// Called with every event fed to a control set (set, code, value); for
// diagnostics. Cleared by InputStop.
void InputSetFeedObserver(std::function<void(int32_t, inputCode, int32_t)> observer);
// The millisecond clock of key- and stick-driven pointer motion; tests replace it.
void InputSetTickSource(std::function<uint32_t()> source);
