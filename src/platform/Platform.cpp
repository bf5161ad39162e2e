#include "platform/Platform.h"
#include "platform/PlatformGLFrame.h"
#include "platform/PlatformInternal.h"

#include <SDL.h>
#include <dlfcn.h>
#include <malloc.h>
#include <strings.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

struct platformState {
  bool started = false;
  bool videoStarted = false;
  std::string videoProblem;
};
platformState g;

std::string FormatLocalTime(const char* format) {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[64];
  size_t n = std::strftime(text, sizeof text, format, &local);
  return std::string(text, n);
}

bool CreateFolders(const std::string& path) {
  std::error_code ec;
  fs::create_directories(path, ec);
  return fs::is_directory(path, ec);
}

// Events after which the window's picture must be presented again, even
// when it is the same as before.
bool PictureLost(uint8_t event) {
  switch (event) {
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_RESIZED:
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    case SDL_WINDOWEVENT_MAXIMIZED:
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_DISPLAY_CHANGED: return true;
    default: return false;
  }
}

platformEvent TranslateWindowEvent(const SDL_WindowEvent& w) {
  if (PictureLost(w.event)) PlatformGLFrameInvalidate();
  platformEvent e;
  e.windowId = w.windowID;
  switch (w.event) {
    case SDL_WINDOWEVENT_CLOSE: e.type = platformEventType::WindowClose; break;
    case SDL_WINDOWEVENT_FOCUS_GAINED: e.type = platformEventType::FocusGained; break;
    case SDL_WINDOWEVENT_FOCUS_LOST: e.type = platformEventType::FocusLost; break;
    case SDL_WINDOWEVENT_MINIMIZED: e.type = platformEventType::Minimized; break;
    case SDL_WINDOWEVENT_RESTORED: e.type = platformEventType::Restored; break;
    case SDL_WINDOWEVENT_DISPLAY_CHANGED: e.type = platformEventType::DisplayChanged; break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
      // Sized by the game or from outside (a window manager): the picture is
      // scaled to the new size from the next frame on.
      PlatformWindowSizeChanged(w.windowID);
      e.type = platformEventType::Other;
      break;
    default: e.type = platformEventType::Other; break;
  }
  return e;
}

platformEvent TranslateEvent(const SDL_Event& s) {
  platformEvent e;
  if (PlatformJoystickTranslate(s, e)) return e;
  switch (s.type) {
    case SDL_QUIT: e.type = platformEventType::Quit; break;
    case SDL_WINDOWEVENT: return TranslateWindowEvent(s.window);
    case SDL_DISPLAYEVENT: e.type = platformEventType::DisplayChanged; break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      e.type = platformEventType::Key;
      e.windowId = s.key.windowID;
      e.code = s.key.keysym.scancode;
      e.down = s.type == SDL_KEYDOWN;
      e.repeat = s.key.repeat != 0;
      e.alt = (s.key.keysym.mod & KMOD_ALT) != 0;
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      e.type = platformEventType::MouseButton;
      e.windowId = s.button.windowID;
      e.code = s.button.button;
      e.down = s.type == SDL_MOUSEBUTTONDOWN;
      e.x = s.button.x;
      e.y = s.button.y;
      PlatformMapPointer(e.windowId, e.x, e.y);
      break;
    case SDL_MOUSEMOTION:
      e.type = platformEventType::MouseMotion;
      e.windowId = s.motion.windowID;
      e.x = s.motion.x;
      e.y = s.motion.y;
      e.dx = s.motion.xrel;
      e.dy = s.motion.yrel;
      PlatformMapPointer(e.windowId, e.x, e.y);
      break;
    case SDL_MOUSEWHEEL:
      e.type = platformEventType::MouseWheel;
      e.windowId = s.wheel.windowID;
      e.dy = s.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -s.wheel.y : s.wheel.y;
      e.dx = s.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -s.wheel.x : s.wheel.x;
      break;
    default: e.type = platformEventType::Other; break;
  }
  return e;
}

// Whether an environment variable holds a value (empty counts as unset).
bool Given(const char* name) {
  const char* value = std::getenv(name);
  return value && value[0];
}

// How a variable looked: "DISPLAY is empty", "DISPLAY is \":5\"".
std::string Described(const char* name) {
  const char* value = std::getenv(name);
  if (!value) return std::string(name) + " is not set";
  if (!value[0]) return std::string(name) + " is empty";
  return std::string(name) + " is \"" + value + "\"";
}

// The video drivers that show a window to a person.
bool ShowsWindows(const std::string& driver) {
  for (const char* shown : {"x11", "wayland", "kmsdrm"})
    if (strcasecmp(driver.c_str(), shown) == 0) return true;
  return false;
}

bool NoDisplay() {
  g.videoProblem = "No display could be opened (" + Described("DISPLAY") + ", " + Described("WAYLAND_DISPLAY") + ", " +
                   Described("SDL_VIDEODRIVER") +
                   "): start the game from a desktop session, or set DISPLAY or WAYLAND_DISPLAY to the display to use.";
  SDL_SetError("%s", g.videoProblem.c_str());
  return false;
}

}  // namespace

bool PlatformStart() {
  if (g.started) return true;
  g.started = SDL_Init(0) == 0;
  return g.started;
}

void PlatformStop() {
  if (!g.started) return;
  PlatformVideoReset();
  PlatformJoysticksReset();
  SDL_Quit();
  g = platformState{};
}

bool PlatformVideoStart() {
  if (g.videoStarted) return true;
  if (!PlatformStart()) return false;
  g.videoProblem.clear();
  const bool chosen = Given("SDL_VIDEODRIVER");
  // Without any display to reach, asking SDL only prints the window
  // systems' complaints; a chosen SDL driver is always tried.
  if (!Given("DISPLAY") && !Given("WAYLAND_DISPLAY") && !chosen) return NoDisplay();
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    if (!chosen) return NoDisplay();
    return false;
  }
  // SDL falls back on drivers that draw where nobody sees (off-screen,
  // dummy): a game there would run unseen until killed. Those are used only
  // when the player names them.
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!chosen && !ShowsWindows(driver ? driver : "")) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return NoDisplay();
  }
  g.videoStarted = true;
  return true;
}

std::string PlatformVideoProblem() { return g.videoProblem; }

bool PlatformVideoStarted() { return g.videoStarted; }

void PlatformReleaseFreeMemory() { malloc_trim(0); }

uint32_t PlatformTicks() { return SDL_GetTicks(); }

void PlatformSleep(uint32_t milliseconds) { SDL_Delay(milliseconds); }

std::string PlatformProgramPath() {
  std::error_code ec;
  fs::path p = fs::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : p.string();
}

std::string PlatformLocalDataFolder() {
  std::string base;
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg && xdg[0] == '/') {
    base = xdg;
  } else {
    const char* home = std::getenv("HOME");
    if (!home || !home[0]) return {};
    base = std::string(home) + "/.local/share";
  }
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  return CreateFolders(base) ? base : std::string();
}

bool PlatformLibraryPresent(const std::string& soname) {
  void* handle = dlopen(soname.c_str(), RTLD_LAZY | RTLD_LOCAL);
  if (!handle) return false;
  dlclose(handle);
  return true;
}

std::string PlatformLocalDate() { return FormatLocalTime("%x"); }
std::string PlatformLocalTime() { return FormatLocalTime("%X"); }

std::string PlatformLastErrorText() {
  const char* sdl = SDL_GetError();
  if (sdl && sdl[0]) return sdl;
  if (errno != 0) return std::strerror(errno);
  return "Unrecognized system error code: 0";
}

namespace {

// Shows the box while a termination signal may end its process: the button
// pressed (-1 when the window was closed), nothing when the box could not be
// shown or did not run to its end.
std::optional<int> ShowMessageBoxWatched(const SDL_MessageBoxData& box) {
  PlatformBoxChildWatch(true);
  int pressed = -1;
  const int shown = SDL_ShowMessageBox(&box, &pressed);
  PlatformBoxChildWatch(false);
  if (shown != 0) return std::nullopt;
  return pressed;
}

}  // namespace

bool PlatformMessageBox(const std::string& title, const std::string& text, platformMessageBoxKind kind) {
  if (PlatformStopSignal()) return false;
  if (!g.videoStarted) return true;
  if (kind == platformMessageBoxKind::Information) {
    const SDL_MessageBoxButtonData ok{SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT,
                                      1, "OK"};
    SDL_MessageBoxData box{};
    box.flags = SDL_MESSAGEBOX_INFORMATION;
    box.title = title.c_str();
    box.message = text.c_str();
    box.numbuttons = 1;
    box.buttons = &ok;
    ShowMessageBoxWatched(box);
    return !PlatformStopSignal();
  }
  const SDL_MessageBoxButtonData buttons[] = {
      {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0, "No"},
      {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, 1, "Yes"},
  };
  SDL_MessageBoxData box{};
  box.flags = SDL_MESSAGEBOX_INFORMATION;
  box.title = title.c_str();
  box.message = text.c_str();
  box.numbuttons = 2;
  box.buttons = buttons;
  const std::optional<int> pressed = ShowMessageBoxWatched(box);
  if (PlatformStopSignal()) return false;
  // A box that could not be shown at all asks nothing: the run goes on.
  return !pressed || *pressed == 1;
}

bool PlatformPollEvent(platformEvent& event) {
  if (!g.started) return false;
  SDL_Event s;
  if (!SDL_PollEvent(&s)) return false;
  event = TranslateEvent(s);
  return true;
}
