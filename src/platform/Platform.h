// Platform layer: the only code that talks to SDL2 and the operating system
// directly. It offers what the engine's modules expect of a desktop:
//
//   - a 32-bit wrapping millisecond tick counter and a sleep;
//   - the window-system message queue, turned into platformEvent records
//     (window close, focus, minimise/restore, display changes, raw input);
//   - message boxes captioned with the application title;
//   - folders: the program file, the per-user data folder (XDG);
//   - library presence tests (dlopen of a soname);
//   - local date and time texts and the last system error text.
//
// Video (displays, GL contexts) and input devices grow here as the
// graphics and input modules need them. Nothing outside src/platform
// includes SDL.
#pragma once

#include <cstdint>
#include <string>

// Starts SDL without subsystems; video and joysticks are started on demand.
bool PlatformStart();
void PlatformStop();
// Starts SDL's video subsystem (needs a display). False when none is reachable.
bool PlatformVideoStart();
bool PlatformVideoStarted();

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
bool PlatformMessageBox(const std::string& title, const std::string& text, platformMessageBoxKind kind);

enum class platformEventType {
  None,
  Quit,            // the session asks the program to end
  WindowClose,     // a window's close box
  FocusGained,     // the application became active
  FocusLost,       // the application is no longer active
  Minimized,
  Restored,
  DisplayChanged,  // a monitor was added/removed or the desktop mode changed
  Key,             // keyboard: code = SDL scancode, down, repeat
  MouseButton,     // button 1 left, 2 middle, 3 right, 4/5 extra; down; x, y
  MouseMotion,     // x, y (window pixels), dx, dy
  MouseWheel,      // dy > 0 away from the user
  Other
};

struct platformEvent {
  platformEventType type = platformEventType::None;
  uint32_t windowId = 0;  // platform window id, 0 when not window-bound
  int code = 0;
  bool down = false;
  bool repeat = false;
  int x = 0, y = 0;
  int dx = 0, dy = 0;
};

// Takes one pending message from the queue; false when the queue is empty.
bool PlatformPollEvent(platformEvent& event);
