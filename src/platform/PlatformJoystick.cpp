// Joysticks through SDL's joystick and game-controller services.
//
// The service starts on first use and stays up until PlatformStop: every
// joystick found at start or plugged in later is opened and kept open, since
// SDL delivers the messages of open joysticks only. A joystick is known by
// SDL's instance id, which its messages carry and which is never reused in a
// run. The game-controller mapping (SDL's database of common pads) is read
// once when a joystick opens, to tell which of its buttons are A, B, Y and
// Start; the controller itself is not kept open, so only the joystick's own
// messages arrive. Tests may replace the list found at start with made-up
// joysticks, and may attach SDL's virtual joysticks, which behave like
// plugged-in devices.
#include <SDL.h>

#include <algorithm>
#include <map>
#include <optional>

#include "platform/Platform.h"
#include "platform/PlatformInternal.h"

namespace {

struct openJoystick {
  SDL_Joystick* handle = nullptr;
  platformJoystick info;
};

struct joystickState {
  bool started = false;
  std::map<int32_t, openJoystick> open;           // by instance id
  std::map<int32_t, SDL_Joystick*> virtualSides;  // the handles virtual joysticks are driven through
  std::optional<std::vector<platformJoystick>> fakes;
};
joystickState j;

bool ServiceStart() {
  if (j.started) return true;
  if (!PlatformStart() || SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) return false;
  j.started = true;
  return true;
}

int32_t MappedButton(SDL_GameController* controller, SDL_GameControllerButton button) {
  SDL_GameControllerButtonBind bind = SDL_GameControllerGetBindForButton(controller, button);
  return bind.bindType == SDL_CONTROLLER_BINDTYPE_BUTTON ? bind.value.button : -1;
}

// Opens the joystick at a device index (once); its instance id, or -1.
int32_t OpenDevice(int index) {
  SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(index);
  if (id < 0) return -1;
  if (j.open.count(id)) return id;
  SDL_Joystick* handle = SDL_JoystickOpen(index);
  if (!handle) return -1;
  openJoystick o;
  o.handle = handle;
  platformJoystick& info = o.info;
  const char* name = SDL_JoystickName(handle);
  info.name = name ? name : "";
  info.buttons = std::max(SDL_JoystickNumButtons(handle), 0);
  info.axes = std::max(SDL_JoystickNumAxes(handle), 0);
  info.hats = std::max(SDL_JoystickNumHats(handle), 0);
  info.id = id;
  char guid[64] = {};
  SDL_JoystickGetGUIDString(SDL_JoystickGetGUID(handle), guid, int(sizeof guid));
  info.guid = guid;
  for (int a = 0; a < info.axes; ++a) {
    Sint16 rest = 0;
    info.axisRest.push_back(SDL_JoystickGetAxisInitialState(handle, a, &rest) ? rest : 0);
  }
  if (SDL_IsGameController(index)) {
    if (SDL_GameController* controller = SDL_GameControllerOpen(index)) {
      info.buttonA = MappedButton(controller, SDL_CONTROLLER_BUTTON_A);
      info.buttonB = MappedButton(controller, SDL_CONTROLLER_BUTTON_B);
      info.buttonY = MappedButton(controller, SDL_CONTROLLER_BUTTON_Y);
      info.buttonStart = MappedButton(controller, SDL_CONTROLLER_BUTTON_START);
      SDL_GameControllerClose(controller);
    }
  }
  j.open[id] = o;
  return id;
}

void CloseDevice(int32_t id) {
  auto found = j.open.find(id);
  if (found == j.open.end()) return;
  SDL_JoystickClose(found->second.handle);
  j.open.erase(found);
}

SDL_Joystick* VirtualSide(int32_t id) {
  auto found = j.virtualSides.find(id);
  return found == j.virtualSides.end() ? nullptr : found->second;
}

// The device index of an attached joystick, or -1.
int DeviceIndex(int32_t id) {
  for (int i = 0; i < SDL_NumJoysticks(); ++i)
    if (SDL_JoystickGetDeviceInstanceID(i) == id) return i;
  return -1;
}

}  // namespace

std::vector<platformJoystick> PlatformJoysticks() {
  if (j.fakes) return *j.fakes;
  std::vector<platformJoystick> list;
  if (!ServiceStart()) return list;
  for (int i = 0; i < SDL_NumJoysticks(); ++i) {
    int32_t id = OpenDevice(i);
    if (id >= 0) list.push_back(j.open[id].info);
  }
  return list;
}

std::optional<platformJoystick> PlatformJoystickGet(int32_t id) {
  auto found = j.open.find(id);
  if (found == j.open.end()) return std::nullopt;
  return found->second.info;
}

void PlatformJoysticksClose() {
  for (auto& [id, handle] : j.virtualSides) SDL_JoystickClose(handle);
  for (auto& [id, o] : j.open) SDL_JoystickClose(o.handle);
  j.virtualSides.clear();
  j.open.clear();
  if (j.started) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
  j.started = false;
}

void PlatformSetJoysticks(std::optional<std::vector<platformJoystick>> joysticks) { j.fakes = std::move(joysticks); }

void PlatformJoysticksReset() {
  PlatformJoysticksClose();
  j.fakes.reset();
}

bool PlatformJoystickTranslate(const SDL_Event& s, platformEvent& e) {
  switch (s.type) {
    case SDL_JOYDEVICEADDED:
      // Added messages also come for the joysticks listed at start.
      e.device = j.started ? OpenDevice(s.jdevice.which) : -1;
      e.type = e.device >= 0 ? platformEventType::JoystickAdded : platformEventType::Other;
      return true;
    case SDL_JOYDEVICEREMOVED:
      e.type = platformEventType::JoystickRemoved;
      e.device = s.jdevice.which;
      CloseDevice(s.jdevice.which);
      return true;
    case SDL_JOYBUTTONDOWN:
    case SDL_JOYBUTTONUP:
      e.type = platformEventType::JoystickButton;
      e.device = s.jbutton.which;
      e.code = s.jbutton.button;
      e.down = s.type == SDL_JOYBUTTONDOWN;
      return true;
    case SDL_JOYAXISMOTION:
      e.type = platformEventType::JoystickAxis;
      e.device = s.jaxis.which;
      e.code = s.jaxis.axis;
      e.value = s.jaxis.value;
      return true;
    case SDL_JOYHATMOTION:
      e.type = platformEventType::JoystickHat;
      e.device = s.jhat.which;
      e.code = s.jhat.hat;
      e.value = s.jhat.value;
      return true;
    default: return false;
  }
}

// --- virtual joysticks ---

int32_t PlatformVirtualJoystickAttach(const platformVirtualJoystick& v) {
  if (!ServiceStart()) return -1;
  SDL_VirtualJoystickDesc desc{};
  desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
  desc.name = v.name.c_str();
  if (v.gamepad) {
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_DPAD_RIGHT + 1;
    desc.button_mask = (1u << desc.nbuttons) - 1;
    desc.axis_mask = (1u << SDL_CONTROLLER_AXIS_MAX) - 1;
  } else {
    desc.type = SDL_JOYSTICK_TYPE_UNKNOWN;
    desc.naxes = Uint16(std::clamp(v.axes, 0, 0xFFFF));
    desc.nbuttons = Uint16(std::clamp(v.buttons, 0, 0xFFFF));
    desc.nhats = Uint16(std::clamp(v.hats, 0, 0xFFFF));
  }
  int index = SDL_JoystickAttachVirtualEx(&desc);
  if (index < 0) return -1;
  SDL_Joystick* side = SDL_JoystickOpen(index);
  if (!side) {
    SDL_JoystickDetachVirtual(index);
    return -1;
  }
  int32_t id = SDL_JoystickInstanceID(side);
  j.virtualSides[id] = side;
  return id;
}

bool PlatformVirtualJoystickButton(int32_t id, int32_t button, bool down) {
  SDL_Joystick* side = VirtualSide(id);
  return side && SDL_JoystickSetVirtualButton(side, button, down ? SDL_PRESSED : SDL_RELEASED) == 0;
}

bool PlatformVirtualJoystickAxis(int32_t id, int32_t axis, int32_t value) {
  SDL_Joystick* side = VirtualSide(id);
  return side && SDL_JoystickSetVirtualAxis(side, axis, Sint16(std::clamp(value, -32768, 32767))) == 0;
}

bool PlatformVirtualJoystickHat(int32_t id, int32_t hat, int32_t value) {
  SDL_Joystick* side = VirtualSide(id);
  return side && SDL_JoystickSetVirtualHat(side, hat, Uint8(value)) == 0;
}

bool PlatformVirtualJoystickDetach(int32_t id) {
  SDL_Joystick* side = VirtualSide(id);
  if (!side) return false;
  int index = DeviceIndex(id);
  SDL_JoystickClose(side);
  j.virtualSides.erase(id);
  return index >= 0 && SDL_JoystickDetachVirtual(index) == 0;
}
