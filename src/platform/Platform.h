// Platform layer: the only code that talks to SDL2 and the operating system
// directly. It offers what the engine's modules expect of a desktop:
//
//   - termination signals recorded for the program's loops to read;
//   - a 32-bit wrapping millisecond tick counter and a sleep;
//   - the window-system message queue, turned into platformEvent records
//     (window close, focus, minimise/restore, display changes, raw input);
//   - message boxes captioned with the application title;
//   - folders: the program file, the per-user data folder (XDG);
//   - library presence tests (dlopen of a soname);
//   - local date and time texts and the last system error text;
//   - monitors and their display modes, temporary full-screen modes;
//   - windows (placement, border, full screen, pointer) and their OpenGL
//     contexts, with the device-context steps of a window-system binding;
//   - joysticks (names, buttons, axes, hats, game-controller mappings),
//     their messages and plugging, and virtual joysticks.
//
// Monitors and joysticks come from a source that tests may replace with
// made-up ones. Nothing outside src/platform includes SDL.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

// Starts SDL without subsystems; video and joysticks are started on demand.
bool PlatformStart();
void PlatformStop();
// Starts SDL's video subsystem (needs a display). False when none is reachable.
// Only drivers that show windows to a person are taken (X11, Wayland,
// KMS/DRM), unless SDL_VIDEODRIVER names another.
bool PlatformVideoStart();
// Why the last video start found no display, in one sentence naming the
// variables it looked at; empty when video started or SDL itself is missing.
std::string PlatformVideoProblem();
bool PlatformVideoStarted();

// Hands the memory the allocator holds free, anywhere in its heaps, back to
// the system; worth its few milliseconds after large passing allocations.
void PlatformReleaseFreeMemory();

// Termination signals: SIGTERM and SIGINT are recorded from now on instead
// of ending the process (and SDL installs no handlers of its own), so that
// the program can wind down through its normal shutdown. A message box on
// the screen when one comes closes at once, unanswered. Called once, before
// PlatformStart, by programs that watch PlatformStopSignal in their loops.
void PlatformStopSignalsCatch();
// The first termination signal received (SIGTERM, SIGINT); 0 while none came.
int PlatformStopSignal();
// "SIGTERM", "SIGINT"; "signal <n>" for others.
std::string PlatformSignalName(int signal);

uint32_t PlatformTicks();
void PlatformSleep(uint32_t milliseconds);

// Full path of the running program file ("/proc/self/exe").
std::string PlatformProgramPath();
// $XDG_DATA_HOME, else $HOME/.local/share, created when missing; empty when
// neither can be found or created. Never ends in a separator.
std::string PlatformLocalDataFolder();
// True when the dynamic linker can load the library (e.g. "libGL.so.1").
bool PlatformLibraryPresent(const std::string& soname);

// Local date ("12/15/26") and time ("10:55:27"), in the C locale's formats.
std::string PlatformLocalDate();
std::string PlatformLocalTime();
// Text of the last failure of the platform (SDL's error, else errno's).
std::string PlatformLastErrorText();

enum class platformMessageBoxKind { Information, Question };
// Shows a modal box; true for OK/Yes. Without video, answers as if confirmed.
// After a termination signal no box is shown and a question answers No; a
// box on the screen when the signal comes closes and answers No.
bool PlatformMessageBox(const std::string& title, const std::string& text, platformMessageBoxKind kind);

enum class platformEventType {
  None,
  Quit,         // the session asks the program to end
  WindowClose,  // a window's close box
  FocusGained,  // the application became active
  FocusLost,    // the application is no longer active
  Minimized,
  Restored,
  DisplayChanged,   // a monitor was added/removed or the desktop mode changed
  Key,              // keyboard: code = USB HID keyboard usage id; down, repeat, alt
  MouseButton,      // button 1 left, 2 middle, 3 right, 4/5 extra; down; x, y
  MouseMotion,      // x, y (game pixels of the window), dx, dy
  MouseWheel,       // dy > 0 away from the user, dx > 0 to the right
  JoystickButton,   // device, code = button from 0, down
  JoystickAxis,     // device, code = axis from 0, value -32768 (left, up) to 32767 (right, down)
  JoystickHat,      // device, code = hat from 0, value = up 1 | right 2 | down 4 | left 8
  JoystickAdded,    // device: a joystick was plugged in (PlatformJoystickGet tells what it is)
  JoystickRemoved,  // device: a joystick was pulled out
  Other
};

struct platformEvent {
  platformEventType type = platformEventType::None;
  uint32_t windowId = 0;  // platform window id, 0 when not window-bound
  int code = 0;
  bool down = false;
  bool repeat = false;
  bool alt = false;  // an Alt key was held (key events)
  int x = 0, y = 0;
  int dx = 0, dy = 0;
  int32_t device = -1;  // joystick id (joystick messages)
  int32_t value = 0;    // axis position or hat directions (joystick messages)
};

// Takes one pending message from the queue; false when the queue is empty.
bool PlatformPollEvent(platformEvent& event);

// Puts a window message on the queue as if the window system had sent it
// (WindowClose, FocusGained, FocusLost, Minimized, Restored, DisplayChanged).
void PlatformPostWindowEvent(uint32_t window, platformEventType type);

// ---------------------------------------------------------------------------
// Monitors and display modes.
//
// A monitor lists its modes by number k = 0, 1, ...; the list is the same on
// every call, so a mode number stays valid for the whole run. The real source
// offers the monitor's own modes followed by the classic sizes that fit its
// desktop, at 32 bits. A full-screen mode set on a monitor makes the
// monitor's bounds report that mode's size until the desktop is restored.

struct platformMonitor {
  int32_t left = 0, top = 0, width = 0, height = 0;
  bool primary = false;
};

struct platformMode {
  int32_t width = 0, height = 0, bitsPerPixel = 0;
};

// Results of a mode change, as a window system reports them.
enum class platformModeChange { Successful, Restart, BadParam, BadFlags, BadMode, Failed, NotUpdated };

class platformMonitorSource {
 public:
  virtual ~platformMonitorSource() = default;
  virtual int32_t MonitorCount() = 0;
  // Desktop bounds of a monitor (index below MonitorCount).
  virtual platformMonitor Monitor(int32_t index) = 0;
  // Mode number k of a monitor; nothing past the last one.
  virtual std::optional<platformMode> Mode(int32_t monitor, int32_t number) = 0;
  // Answers a temporary full-screen change; by default every listed mode is accepted.
  virtual platformModeChange Change(int32_t monitor, int32_t number);
  // Answers the return to the desktop modes; by default it succeeds.
  virtual platformModeChange Restore();
};

// Replaces the monitors the platform reports (tests); nullptr restores the
// real ones. PlatformStop also restores them.
void PlatformSetMonitorSource(std::unique_ptr<platformMonitorSource> source);
// True while the real monitors are in use.
bool PlatformRealMonitors();
int32_t PlatformMonitorCount();
// Current bounds: the full-screen mode's size while one is set on it.
platformMonitor PlatformMonitorBounds(int32_t index);
std::optional<platformMode> PlatformMonitorMode(int32_t monitor, int32_t number);
platformModeChange PlatformMonitorSetMode(int32_t monitor, int32_t number);
platformModeChange PlatformMonitorsRestoreDesktop();

// ---------------------------------------------------------------------------
// Windows. A window is named by a number (0 = none) that stays the same for
// its whole life. Sizes and positions are in desktop pixels, except that a
// full-screen window whose size the monitor lacks reports its game size:
// the picture drawn at that size is scaled to fill the screen, centred, and
// pointer positions are mapped back to game pixels.

using platformWindow = uint32_t;

// Creates and shows a window with an OpenGL surface and a fixed border.
platformWindow PlatformWindowCreate(const std::string& title, int32_t clientWidth, int32_t clientHeight);
// Creates and shows a borderless window centred on the desktop showing its
// picture (0xAARRGGBB, top row first), cut to the picture's opaque pixels
// (alpha not 0) with the X shape extension; where that is missing the
// window is the picture's full rectangle.
platformWindow PlatformShapedWindowCreate(const std::string& title, int32_t width, int32_t height,
                                          std::span<const uint32_t> picture);
// Draws a shaped window's picture again (after it was covered).
void PlatformWindowPaint(platformWindow window);
// The pointer's position on the desktop.
void PlatformPointerGlobal(int32_t& x, int32_t& y);
void PlatformWindowDestroy(platformWindow window);
bool PlatformWindowExists(platformWindow window);
void PlatformWindowSetBordered(platformWindow window, bool bordered);
void PlatformWindowSetPosition(platformWindow window, int32_t left, int32_t top);
bool PlatformWindowGetPosition(platformWindow window, int32_t& left, int32_t& top);
void PlatformWindowSetClientSize(platformWindow window, int32_t width, int32_t height);
// Client size in game pixels; false (0, 0) for an unknown window.
bool PlatformWindowGetClientSize(platformWindow window, int32_t& width, int32_t& height);
// Full screen on a monitor at the window's client size, or back to a window.
void PlatformWindowSetFullscreen(platformWindow window, int32_t monitor, bool fullscreen);
bool PlatformWindowIsFullscreen(platformWindow window);
bool PlatformWindowIsMinimized(platformWindow window);
bool PlatformWindowHasFocus(platformWindow window);
void PlatformWindowMinimize(platformWindow window);
void PlatformWindowRaise(platformWindow window);
// Keeps the pointer inside the window while it has the focus.
void PlatformWindowSetGrab(platformWindow window, bool grab);
// The pointer shape over the program's windows: the arrow or none.
void PlatformShowPointer(bool show);
// The window system's own id of the window (the X11 window), 0 if unknown.
uint64_t PlatformWindowNativeId(platformWindow window);

// ---------------------------------------------------------------------------
// OpenGL. The window's drawing surface plays the device context: getting it
// yields the window's number, releasing it reports 1. The pixel format is
// double-buffered RGBA 8-8-8-8 with 16 depth bits and 1 stencil bit.

using platformGLContext = uint32_t;  // 0 = none

uint32_t PlatformGLGetDC(platformWindow window);
int32_t PlatformGLReleaseDC(platformWindow window, uint32_t dc);
// The format number for the engine's pixel format (1), or 0 when refused.
int32_t PlatformGLChoosePixelFormat(uint32_t dc);
bool PlatformGLSetPixelFormat(uint32_t dc, int32_t format);
platformGLContext PlatformGLCreateContext(uint32_t dc);
// Makes the context current on the surface; context 0 detaches any context.
bool PlatformGLMakeCurrent(uint32_t dc, platformGLContext context);
bool PlatformGLDeleteContext(platformGLContext context);
// Presents the back buffer (scaled when the window's size is a game size).
bool PlatformGLSwapBuffers(uint32_t dc);
// How many buffer swaps have presented a frame since the start.
uint64_t PlatformGLFramesPresented();
// Whether a hardware-accelerated OpenGL surface is available; window 0 asks
// with a hidden window of its own.
bool PlatformGLHardwareAccelerated(platformWindow window);

// ---------------------------------------------------------------------------
// Joysticks. PlatformJoysticks opens every attached joystick and keeps it
// open, so that its buttons, axes and hats arrive as messages
// (JoystickButton, JoystickAxis, JoystickHat), as do joysticks plugged in
// (JoystickAdded) and pulled out (JoystickRemoved) later. Messages name a
// joystick by its id, which stays the same while it is attached.

struct platformJoystick {
  std::string name;
  int32_t buttons = 0;
  int32_t axes = 0;  // X, Y, then Z, R, U, V in this order
  int32_t hats = 0;
  int32_t id = -1;     // the id its messages carry; -1 for none
  std::string guid{};  // the same for the same kind of device, across plugs
  // Where each axis rests untouched (-32768 to 32767): 0 for a stick, an
  // end for a trigger. Axes not listed rest at 0.
  std::vector<int32_t> axisRest{};
  // The buttons (from 0) that the game-controller mapping of the device
  // names A, B, Y and Start (the positions of an Xbox pad); -1 when the
  // device has no mapping or the mapping lacks the button.
  int32_t buttonA = -1, buttonB = -1, buttonY = -1, buttonStart = -1;
};

std::vector<platformJoystick> PlatformJoysticks();
// An attached joystick by its id (after its JoystickAdded message).
std::optional<platformJoystick> PlatformJoystickGet(int32_t id);
// Closes the joysticks; their messages stop.
void PlatformJoysticksClose();
// Replaces the joysticks the platform reports (tests); nullopt or
// PlatformStop restores the real ones.
void PlatformSetJoysticks(std::optional<std::vector<platformJoystick>> joysticks);

// Virtual joysticks, made by SDL inside this process and seen like plugged-in
// devices (tests, tools). A gamepad has the layout and mapping of an Xbox pad
// (buttons A, B, X, Y, Back, Guide, Start, the sticks, the shoulders and the
// d-pad; axes left X and Y, right X and Y, the triggers) and ignores the
// counts; otherwise the counts give a plain joystick.
struct platformVirtualJoystick {
  std::string name;
  bool gamepad = true;
  int32_t buttons = 0, axes = 0, hats = 0;
};
// The new joystick's id, or -1 (logged by the caller from
// PlatformLastErrorText) when SDL refuses.
int32_t PlatformVirtualJoystickAttach(const platformVirtualJoystick& joystick);
// Set a control; the change arrives as a message at the next poll.
bool PlatformVirtualJoystickButton(int32_t id, int32_t button, bool down);
bool PlatformVirtualJoystickAxis(int32_t id, int32_t axis, int32_t value);
bool PlatformVirtualJoystickHat(int32_t id, int32_t hat, int32_t value);
bool PlatformVirtualJoystickDetach(int32_t id);
