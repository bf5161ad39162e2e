/*
 * Gives the program its own definitions of the SDL functions it calls, so calls made through SDL's
 * headers bind here at link time and reach the real library only when they run. Each table row
 * expands to one function that keeps a static pointer to its target, looked up on the first call
 * through the library record they share, and later calls go straight through that pointer. The
 * row's macro decides what callers get when no target is found. SDL_SetError is written by hand
 * because of its variable arguments, and SDL_GetError falls back to a text built here. A new row
 * must repeat the signature in SDL's header, which also supplies the pointer's type.
 */
#include "platform/PlatformSDL.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <cstdarg>
#include <cstdio>
#include <string>

#include "platform/PlatformLibrary.h"

namespace {

// One record serves every forwarder below, so they share its once flag and handle; a second record
// would carry its own flag and handle. The constexpr constructor and constant name let it be
// initialized before any dynamic initializer runs, so a forwarder called that early finds it
// ready.
platformLibrary sdlLibrary{kPlatformSDLLibrary};

// The fallback result of SDL_GetError. The macro evaluates it only after finding no target, so the
// string is not built while the real function is available.
const char* MissingText() {
  // Static because the caller receives a bare pointer into the string: a local string would be
  // destroyed on return and leave that pointer dangling.
  static const std::string text = std::string(kPlatformSDLLibrary) + " could not be loaded";
  return text.c_str();
}

}  // namespace

// The parentheses around params and args keep their commas inside one macro argument, and args is
// pasted directly after the pointer: the SDL_Delay row becomes "if (target) target(ms);".
#define HL_SDL_VOID(name, params, args) HL_LIBRARY_VOID(sdlLibrary, name, params, args)
// The empty braces value-initialize whatever type the row names: a null pointer, 0, SDL_FALSE or a
// zeroed struct. SDL_NumJoysticks then gives 0, so loops over devices make no pass, and a zeroed
// button bind has the type "none", which MappedButton turns into -1.
#define HL_SDL_VALUE(type, name, params, args) HL_LIBRARY_VALUE(sdlLibrary, {}, type, name, params, args)
// For results where zero would mislead: it means success for SDL_InitSubSystem and can be a real
// index or instance id for the joystick calls. With -1, ServiceStart reports failure and
// OpenDevice stops at its "id < 0" test.
#define HL_SDL_FAILING(type, name, params, args) HL_LIBRARY_VALUE(sdlLibrary, -1, type, name, params, args)

// The formatting happens here: a variable argument list cannot be passed on.
extern "C" int SDL_SetError(const char* format, ...) {
  char text[1024];
  va_list arguments;
  va_start(arguments, format);
  // Longer messages are cut to 1023 characters plus the terminating null. "There is no monitor %d"
  // with 3 becomes "There is no monitor 3".
  std::vsnprintf(text, sizeof text, format, arguments);
  va_end(arguments);
  HL_LIBRARY_TARGET(sdlLibrary, SDL_SetError);
  // The finished text goes through "%s" since it may itself contain percent signs, which SDL would
  // otherwise read as conversions with no arguments behind them. SDL's own function also returns
  // -1, so callers see the same result with or without the library.
  return target ? target("%s", text) : -1;
}

// clang-format off
HL_LIBRARY_VALUE(sdlLibrary, MissingText(), const char*, SDL_GetError, (void), ())
HL_SDL_FAILING(int, SDL_Init, (Uint32 flags), (flags))
HL_SDL_FAILING(int, SDL_InitSubSystem, (Uint32 flags), (flags))
HL_SDL_FAILING(int, SDL_ShowMessageBox, (const SDL_MessageBoxData* data, int* button), (data, button))

// The rest, in name order.
HL_SDL_VALUE(SDL_Surface *, SDL_CreateRGBSurfaceWithFormatFrom, (void* pixels, int width, int height, int depth, int pitch, Uint32 format), (pixels, width, height, depth, pitch, format))
HL_SDL_VALUE(SDL_Window *, SDL_CreateWindow, (const char* title, int x, int y, int w, int h, Uint32 flags), (title, x, y, w, h, flags))
HL_SDL_VOID(SDL_Delay, (Uint32 ms), (ms))
HL_SDL_VOID(SDL_DestroyWindow, (SDL_Window* window), (window))
HL_SDL_VOID(SDL_FreeSurface, (SDL_Surface* surface), (surface))
HL_SDL_VALUE(SDL_GLContext, SDL_GL_CreateContext, (SDL_Window* window), (window))
HL_SDL_VOID(SDL_GL_DeleteContext, (SDL_GLContext context), (context))
HL_SDL_VALUE(int, SDL_GL_GetAttribute, (SDL_GLattr attr, int* value), (attr, value))
HL_SDL_VALUE(SDL_GLContext, SDL_GL_GetCurrentContext, (void), ())
HL_SDL_VALUE(SDL_Window*, SDL_GL_GetCurrentWindow, (void), ())
HL_SDL_VOID(SDL_GL_GetDrawableSize, (SDL_Window* window, int* w, int* h), (window, w, h))
HL_SDL_VALUE(int, SDL_GL_MakeCurrent, (SDL_Window* window, SDL_GLContext context), (window, context))
HL_SDL_VOID(SDL_GL_ResetAttributes, (void), ())
HL_SDL_VALUE(int, SDL_GL_SetAttribute, (SDL_GLattr attr, int value), (attr, value))
HL_SDL_VOID(SDL_GL_SwapWindow, (SDL_Window* window), (window))
HL_SDL_VOID(SDL_GameControllerClose, (SDL_GameController* gamecontroller), (gamecontroller))
HL_SDL_VALUE(SDL_GameControllerButtonBind, SDL_GameControllerGetBindForButton, (SDL_GameController* gamecontroller, SDL_GameControllerButton button), (gamecontroller, button))
HL_SDL_VALUE(SDL_GameController *, SDL_GameControllerOpen, (int joystick_index), (joystick_index))
HL_SDL_VALUE(int, SDL_GetDesktopDisplayMode, (int displayIndex, SDL_DisplayMode* mode), (displayIndex, mode))
HL_SDL_VALUE(int, SDL_GetDisplayBounds, (int displayIndex, SDL_Rect* rect), (displayIndex, rect))
HL_SDL_VALUE(int, SDL_GetDisplayMode, (int displayIndex, int modeIndex, SDL_DisplayMode* mode), (displayIndex, modeIndex, mode))
HL_SDL_VALUE(const char *, SDL_GetCurrentVideoDriver, (void), ())
HL_SDL_VALUE(Uint32, SDL_GetGlobalMouseState, (int* x, int* y), (x, y))
HL_SDL_VALUE(int, SDL_GetNumDisplayModes, (int displayIndex), (displayIndex))
HL_SDL_VALUE(int, SDL_GetNumVideoDisplays, (void), ())
HL_SDL_VALUE(Uint32, SDL_GetTicks, (void), ())
HL_SDL_VALUE(int, SDL_GetWindowDisplayIndex, (SDL_Window* window), (window))
HL_SDL_VALUE(Uint32, SDL_GetWindowFlags, (SDL_Window* window), (window))
HL_SDL_VALUE(Uint32, SDL_GetWindowID, (SDL_Window* window), (window))
HL_SDL_VOID(SDL_GetWindowPosition, (SDL_Window* window, int* x, int* y), (window, x, y))
HL_SDL_VOID(SDL_GetWindowSize, (SDL_Window* window, int* w, int* h), (window, w, h))
HL_SDL_VALUE(SDL_Surface *, SDL_GetWindowSurface, (SDL_Window* window), (window))
HL_SDL_VALUE(SDL_bool, SDL_GetWindowWMInfo, (SDL_Window* window, SDL_SysWMinfo* info), (window, info))
HL_SDL_VALUE(SDL_bool, SDL_IsGameController, (int joystick_index), (joystick_index))
HL_SDL_FAILING(int, SDL_JoystickAttachVirtualEx, (const SDL_VirtualJoystickDesc* desc), (desc))
HL_SDL_VOID(SDL_JoystickClose, (SDL_Joystick* joystick), (joystick))
HL_SDL_FAILING(int, SDL_JoystickDetachVirtual, (int device_index), (device_index))
HL_SDL_VALUE(SDL_bool, SDL_JoystickGetAxisInitialState, (SDL_Joystick* joystick, int axis, Sint16* state), (joystick, axis, state))
HL_SDL_FAILING(SDL_JoystickID, SDL_JoystickGetDeviceInstanceID, (int device_index), (device_index))
HL_SDL_VALUE(SDL_JoystickGUID, SDL_JoystickGetGUID, (SDL_Joystick* joystick), (joystick))
HL_SDL_VOID(SDL_JoystickGetGUIDString, (SDL_JoystickGUID guid, char* pszGUID, int cbGUID), (guid, pszGUID, cbGUID))
HL_SDL_FAILING(SDL_JoystickID, SDL_JoystickInstanceID, (SDL_Joystick* joystick), (joystick))
HL_SDL_VALUE(const char *, SDL_JoystickName, (SDL_Joystick* joystick), (joystick))
HL_SDL_VALUE(const char *, SDL_JoystickNameForIndex, (int device_index), (device_index))
HL_SDL_VALUE(int, SDL_JoystickNumAxes, (SDL_Joystick* joystick), (joystick))
HL_SDL_VALUE(int, SDL_JoystickNumButtons, (SDL_Joystick* joystick), (joystick))
HL_SDL_VALUE(int, SDL_JoystickNumHats, (SDL_Joystick* joystick), (joystick))
HL_SDL_VALUE(SDL_Joystick *, SDL_JoystickOpen, (int device_index), (device_index))
HL_SDL_FAILING(int, SDL_JoystickSetVirtualAxis, (SDL_Joystick* joystick, int axis, Sint16 value), (joystick, axis, value))
HL_SDL_FAILING(int, SDL_JoystickSetVirtualButton, (SDL_Joystick* joystick, int button, Uint8 value), (joystick, button, value))
HL_SDL_FAILING(int, SDL_JoystickSetVirtualHat, (SDL_Joystick* joystick, int hat, Uint8 value), (joystick, hat, value))
HL_SDL_VOID(SDL_MinimizeWindow, (SDL_Window* window), (window))
HL_SDL_VALUE(int, SDL_NumJoysticks, (void), ())
HL_SDL_VALUE(int, SDL_PollEvent, (SDL_Event* event), (event))
HL_SDL_VALUE(int, SDL_PushEvent, (SDL_Event* event), (event))
HL_SDL_VOID(SDL_Quit, (void), ())
HL_SDL_VOID(SDL_QuitSubSystem, (Uint32 flags), (flags))
HL_SDL_VOID(SDL_RaiseWindow, (SDL_Window* window), (window))
HL_SDL_VALUE(SDL_bool, SDL_SetHint, (const char* name, const char* value), (name, value))
HL_SDL_VALUE(int, SDL_SetSurfaceBlendMode, (SDL_Surface* surface, SDL_BlendMode blendMode), (surface, blendMode))
HL_SDL_VOID(SDL_SetWindowBordered, (SDL_Window* window, SDL_bool bordered), (window, bordered))
HL_SDL_VALUE(int, SDL_SetWindowDisplayMode, (SDL_Window* window, const SDL_DisplayMode* mode), (window, mode))
HL_SDL_VALUE(int, SDL_SetWindowFullscreen, (SDL_Window* window, Uint32 flags), (window, flags))
HL_SDL_VOID(SDL_SetWindowGrab, (SDL_Window* window, SDL_bool grabbed), (window, grabbed))
HL_SDL_VOID(SDL_SetWindowPosition, (SDL_Window* window, int x, int y), (window, x, y))
HL_SDL_VOID(SDL_SetWindowSize, (SDL_Window* window, int w, int h), (window, w, h))
HL_SDL_VALUE(int, SDL_ShowCursor, (int toggle), (toggle))
HL_SDL_VOID(SDL_ShowWindow, (SDL_Window* window), (window))
HL_SDL_VALUE(int, SDL_UpdateWindowSurface, (SDL_Window* window), (window))
HL_SDL_VALUE(int, SDL_UpperBlit, (SDL_Surface* src, const SDL_Rect* srcrect, SDL_Surface* dst, SDL_Rect* dstrect), (src, srcrect, dst, dstrect))
// clang-format on
