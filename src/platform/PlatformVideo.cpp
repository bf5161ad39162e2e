// Monitors, display modes, windows and OpenGL contexts over SDL2.
// The engine's headers come first: the X11 headers behind SDL_syswm.h
// define macros (None, Success) that would clash with their names.
#include "platform/Platform.h"
#include "platform/PlatformInternal.h"

#include <GL/gl.h>
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/extensions/shape.h>
#include <dlfcn.h>
#include <link.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>

namespace {

// Sizes offered besides the monitor's own modes, so that the game's usual
// sizes exist on any desktop at least that large.
constexpr platformMode kClassicModes[] = {
    {640, 480, 32},  {800, 600, 32},  {1024, 768, 32}, {1280, 720, 32},  {1280, 800, 32},  {1280, 1024, 32},
    {1366, 768, 32}, {1440, 900, 32}, {1600, 900, 32}, {1680, 1050, 32}, {1920, 1080, 32},
};

// The real monitors as SDL reports them; display 0 is the primary.
class sdlMonitorSource : public platformMonitorSource {
 public:
  int32_t MonitorCount() override {
    if (!PlatformVideoStarted()) return 0;
    int n = SDL_GetNumVideoDisplays();
    return n > 0 ? n : 0;
  }

  platformMonitor Monitor(int32_t index) override {
    platformMonitor m;
    SDL_Rect r{};
    if (index < 0 || index >= MonitorCount() || SDL_GetDisplayBounds(index, &r) != 0) return m;
    m.left = r.x, m.top = r.y, m.width = r.w, m.height = r.h;
    m.primary = index == 0;
    return m;
  }

  std::optional<platformMode> Mode(int32_t monitor, int32_t number) override {
    const std::vector<listedMode>& list = Modes(monitor);
    if (number < 0 || size_t(number) >= list.size()) return std::nullopt;
    return list[size_t(number)].mode;
  }

  // The SDL mode behind a mode number, when it is one of the monitor's own.
  std::optional<SDL_DisplayMode> SdlMode(int32_t monitor, int32_t number) {
    const std::vector<listedMode>& list = Modes(monitor);
    if (number < 0 || size_t(number) >= list.size() || !list[size_t(number)].own) return std::nullopt;
    return list[size_t(number)].sdl;
  }

 private:
  struct listedMode {
    platformMode mode;
    bool own = false;
    SDL_DisplayMode sdl{};
  };

  const std::vector<listedMode>& Modes(int32_t monitor) {
    static const std::vector<listedMode> none;
    if (monitor < 0 || monitor >= MonitorCount()) return none;
    auto found = cache_.find(monitor);
    if (found != cache_.end()) return found->second;
    std::vector<listedMode>& list = cache_[monitor];
    int count = SDL_GetNumDisplayModes(monitor);
    for (int k = 0; k < count; ++k) {
      SDL_DisplayMode d{};
      if (SDL_GetDisplayMode(monitor, k, &d) != 0) continue;
      list.push_back({{d.w, d.h, int32_t(SDL_BYTESPERPIXEL(d.format)) * 8}, true, d});
    }
    SDL_DisplayMode desktop{};
    if (SDL_GetDesktopDisplayMode(monitor, &desktop) == 0) {
      for (const platformMode& c : kClassicModes)
        if (c.width <= desktop.w && c.height <= desktop.h) list.push_back({c, false, {}});
    }
    return list;
  }

  std::map<int32_t, std::vector<listedMode>> cache_;
};

struct windowRecord {
  SDL_Window* sdl = nullptr;
  int32_t gameWidth = 0, gameHeight = 0;  // the client size the game asked for
  bool fullscreen = false;
  bool resized = false;                        // changed size since a context was last made current on it
  std::array<int32_t, 2> swappedSize{-1, -1};  // the drawable's size at the last buffer swap
  std::array<int32_t, 4> viewport{};           // the viewport the game last set, in its own pixels
  std::vector<uint32_t> picture;               // a shaped window's picture (0xAARRGGBB), drawn without OpenGL
};

struct videoState {
  std::unique_ptr<platformMonitorSource> source;
  sdlMonitorSource* real = nullptr;            // source when it is the real one
  std::map<int32_t, int32_t> fullscreenModes;  // monitor -> mode number set on it
  std::map<platformWindow, windowRecord> windows;
  std::map<platformGLContext, SDL_GLContext> contexts;
  platformGLContext nextContext = 1;
  uint64_t framesPresented = 0;
};
videoState v;

platformMonitorSource& Source() {
  if (!v.source) {
    auto real = std::make_unique<sdlMonitorSource>();
    v.real = real.get();
    v.source = std::move(real);
  }
  return *v.source;
}

windowRecord* FindWindow(platformWindow window) {
  auto found = v.windows.find(window);
  return found == v.windows.end() ? nullptr : &found->second;
}

void SetGLAttributes() {
  SDL_GL_ResetAttributes();
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 1);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
}

// Keeps the OpenGL driver's libraries loaded until the process ends. Mesa
// unloads its driver when SDL closes the X display; allocations the driver
// keeps for the process lifetime would then be reported by leak checkers
// without a module to name (and so to suppress).
void PinGLDrivers() {
  static bool pinned = false;
  if (pinned) return;
  pinned = true;
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void*) {
        std::string path = info->dlpi_name ? info->dlpi_name : "";
        if (path.find("/dri/") != std::string::npos || path.find("libgallium") != std::string::npos ||
            path.find("libLLVM") != std::string::npos || path.find("libGLX_mesa") != std::string::npos) {
          if (void* handle = dlopen(path.c_str(), RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE)) dlclose(handle);
        }
        return 0;
      },
      nullptr);
}

// The window's size in pixels as OpenGL draws into it.
void DrawableSize(const windowRecord& w, int32_t& width, int32_t& height) {
  int dw = 0, dh = 0;
  SDL_GL_GetDrawableSize(w.sdl, &dw, &dh);
  width = dw, height = dh;
}

// Whether the window shows the game's picture scaled: an OpenGL window of
// another size than the game gave it, because full screen covers a desktop
// of another size or because the window manager sized it. (A shaped window
// shows its own picture as it is.)
bool Scaled(const windowRecord& w) {
  if (!w.picture.empty()) return false;
  int32_t width = 0, height = 0;
  DrawableSize(w, width, height);
  return width > 0 && height > 0 && (width != w.gameWidth || height != w.gameHeight);
}

}  // namespace

bool PlatformLetterboxGet(int32_t gameWidth, int32_t gameHeight, int32_t windowWidth, int32_t windowHeight,
                          platformLetterbox& out) {
  out = platformLetterbox{1, 0, 0, gameWidth, gameHeight};
  if (gameWidth <= 0 || gameHeight <= 0 || windowWidth <= 0 || windowHeight <= 0) return false;
  out.scale = std::min(double(windowWidth) / gameWidth, double(windowHeight) / gameHeight);
  out.width = std::clamp(int32_t(std::lround(gameWidth * out.scale)), 1, windowWidth);
  out.height = std::clamp(int32_t(std::lround(gameHeight * out.scale)), 1, windowHeight);
  out.left = (windowWidth - out.width) / 2;
  out.top = (windowHeight - out.height) / 2;
  return true;
}

platformModeChange platformMonitorSource::Change(int32_t, int32_t) { return platformModeChange::Successful; }
platformModeChange platformMonitorSource::Restore() { return platformModeChange::Successful; }

void PlatformPostWindowEvent(uint32_t window, platformEventType type) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.windowID = window;
  switch (type) {
    case platformEventType::WindowClose: e.window.event = SDL_WINDOWEVENT_CLOSE; break;
    case platformEventType::FocusGained: e.window.event = SDL_WINDOWEVENT_FOCUS_GAINED; break;
    case platformEventType::FocusLost: e.window.event = SDL_WINDOWEVENT_FOCUS_LOST; break;
    case platformEventType::Minimized: e.window.event = SDL_WINDOWEVENT_MINIMIZED; break;
    case platformEventType::Restored: e.window.event = SDL_WINDOWEVENT_RESTORED; break;
    case platformEventType::DisplayChanged: e.window.event = SDL_WINDOWEVENT_DISPLAY_CHANGED; break;
    default: return;
  }
  SDL_PushEvent(&e);
}

// --- monitors ---

void PlatformSetMonitorSource(std::unique_ptr<platformMonitorSource> source) {
  v.source = std::move(source);
  v.real = nullptr;
  v.fullscreenModes.clear();
}

bool PlatformRealMonitors() {
  Source();
  return v.real != nullptr;
}

int32_t PlatformMonitorCount() { return Source().MonitorCount(); }

platformMonitor PlatformMonitorBounds(int32_t index) {
  if (index < 0 || index >= PlatformMonitorCount()) return {};
  platformMonitor m = Source().Monitor(index);
  auto set = v.fullscreenModes.find(index);
  if (set != v.fullscreenModes.end()) {
    if (std::optional<platformMode> mode = Source().Mode(index, set->second)) {
      m.width = mode->width;
      m.height = mode->height;
    }
  }
  return m;
}

std::optional<platformMode> PlatformMonitorMode(int32_t monitor, int32_t number) {
  if (monitor < 0 || monitor >= PlatformMonitorCount()) return std::nullopt;
  return Source().Mode(monitor, number);
}

platformModeChange PlatformMonitorSetMode(int32_t monitor, int32_t number) {
  if (monitor < 0 || monitor >= PlatformMonitorCount()) {
    SDL_SetError("There is no monitor %d", int(monitor));
    return platformModeChange::BadParam;
  }
  if (!Source().Mode(monitor, number)) {
    SDL_SetError("Monitor %d has no mode %d", int(monitor), int(number));
    return platformModeChange::BadMode;
  }
  platformModeChange result = Source().Change(monitor, number);
  if (result == platformModeChange::Successful) v.fullscreenModes[monitor] = number;
  return result;
}

platformModeChange PlatformMonitorsRestoreDesktop() {
  platformModeChange result = Source().Restore();
  if (result == platformModeChange::Successful) v.fullscreenModes.clear();
  return result;
}

// --- windows ---

platformWindow PlatformWindowCreate(const std::string& title, int32_t clientWidth, int32_t clientHeight) {
  if (!PlatformVideoStarted()) {
    SDL_SetError("No video display is available");
    return 0;
  }
  SetGLAttributes();
  SDL_Window* sdl = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, clientWidth,
                                     clientHeight, SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
  if (!sdl) return 0;
  platformWindow id = SDL_GetWindowID(sdl);
  windowRecord& w = v.windows[id];
  w.sdl = sdl;
  w.gameWidth = clientWidth;
  w.gameHeight = clientHeight;
  return id;
}

namespace {

// Cuts an X11 window to the opaque pixels of its picture: one rectangle per
// run of opaque pixels in a row, in rows from the top (the banded order the
// shape extension works fastest with). False when the window is not an X11
// one or the server lacks the extension; the window then stays rectangular.
bool ShapeWindowToPicture(SDL_Window* sdl, int32_t width, int32_t height, std::span<const uint32_t> picture) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(sdl, &info) || info.subsystem != SDL_SYSWM_X11) {
    SDL_SetError("The window is not an X11 window");
    return false;
  }
  Display* display = info.info.x11.display;
  int eventBase = 0, errorBase = 0;
  if (!XShapeQueryExtension(display, &eventBase, &errorBase)) {
    SDL_SetError("The X server has no shape extension");
    return false;
  }
  std::vector<XRectangle> runs;
  for (int32_t y = 0; y < height; ++y) {
    const uint32_t* row = picture.data() + size_t(y) * size_t(width);
    for (int32_t x = 0; x < width;) {
      if ((row[x] >> 24) == 0) {
        ++x;
        continue;
      }
      int32_t start = x;
      while (x < width && (row[x] >> 24) != 0) ++x;
      runs.push_back({short(start), short(y), static_cast<unsigned short>(x - start), 1});
    }
  }
  XShapeCombineRectangles(display, info.info.x11.window, ShapeBounding, 0, 0, runs.data(), int(runs.size()), ShapeSet,
                          YXBanded);
  XFlush(display);
  return true;
}

}  // namespace

platformWindow PlatformShapedWindowCreate(const std::string& title, int32_t width, int32_t height,
                                          std::span<const uint32_t> picture) {
  if (!PlatformVideoStarted()) {
    SDL_SetError("No video display is available");
    return 0;
  }
  if (width <= 0 || height <= 0 || width > 32767 || height > 32767 ||
      picture.size() != size_t(width) * size_t(height)) {
    SDL_SetError("The picture does not fill the window");
    return 0;
  }
  // The window is shaped before it is first shown, so that it never
  // appears as a rectangle. (SDL's own shaped windows are not used: on X11
  // they park the window off screen until the first shape arrives.)
  SDL_Window* sdl = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                     SDL_WINDOW_BORDERLESS | SDL_WINDOW_HIDDEN);
  if (!sdl) return 0;
  platformWindow id = SDL_GetWindowID(sdl);
  windowRecord& w = v.windows[id];
  w.sdl = sdl;
  w.gameWidth = width;
  w.gameHeight = height;
  w.picture.assign(picture.begin(), picture.end());
  // The window's drawing surface comes first: SDL may rebuild the X window
  // to give it one, and the shape belongs on the window that stays.
  SDL_GetWindowSurface(sdl);
  // Without the shape extension the window keeps its full rectangle.
  ShapeWindowToPicture(sdl, width, height, picture);
  SDL_ShowWindow(sdl);
  SDL_RaiseWindow(sdl);
  PlatformWindowPaint(id);
  return id;
}

void PlatformWindowPaint(platformWindow window) {
  windowRecord* w = FindWindow(window);
  if (!w || w->picture.empty()) return;
  SDL_Surface* target = SDL_GetWindowSurface(w->sdl);
  SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(w->picture.data(), w->gameWidth, w->gameHeight, 32,
                                                           w->gameWidth * 4, SDL_PIXELFORMAT_ARGB8888);
  if (target && source) {
    SDL_SetSurfaceBlendMode(source, SDL_BLENDMODE_NONE);
    SDL_BlitSurface(source, nullptr, target, nullptr);
    SDL_UpdateWindowSurface(w->sdl);
  }
  if (source) SDL_FreeSurface(source);
}

void PlatformPointerGlobal(int32_t& x, int32_t& y) {
  // SDL's global pointer state on X11 follows XInput2 raw motion, which
  // synthetic (XTEST) pointer moves need not produce; the X server itself
  // knows where the pointer is.
  for (auto& [id, w] : v.windows) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(w.sdl, &info) || info.subsystem != SDL_SYSWM_X11) continue;
    Window root = 0, child = 0;
    int rootX = 0, rootY = 0, windowX = 0, windowY = 0;
    unsigned int buttons = 0;
    if (XQueryPointer(info.info.x11.display, info.info.x11.window, &root, &child, &rootX, &rootY, &windowX, &windowY,
                      &buttons)) {
      x = rootX, y = rootY;
      return;
    }
  }
  int gx = 0, gy = 0;
  SDL_GetGlobalMouseState(&gx, &gy);
  x = gx, y = gy;
}

void PlatformWindowDestroy(platformWindow window) {
  windowRecord* w = FindWindow(window);
  if (!w) return;
  SDL_DestroyWindow(w->sdl);
  v.windows.erase(window);
}

bool PlatformWindowExists(platformWindow window) { return FindWindow(window) != nullptr; }

void PlatformWindowSetBordered(platformWindow window, bool bordered) {
  if (windowRecord* w = FindWindow(window)) SDL_SetWindowBordered(w->sdl, bordered ? SDL_TRUE : SDL_FALSE);
}

void PlatformWindowSetPosition(platformWindow window, int32_t left, int32_t top) {
  windowRecord* w = FindWindow(window);
  if (!w || w->fullscreen) return;
  SDL_SetWindowPosition(w->sdl, left, top);
}

bool PlatformWindowGetPosition(platformWindow window, int32_t& left, int32_t& top) {
  left = top = 0;
  windowRecord* w = FindWindow(window);
  if (!w) return false;
  int x = 0, y = 0;
  SDL_GetWindowPosition(w->sdl, &x, &y);
  left = x, top = y;
  return true;
}

void PlatformWindowSetClientSize(platformWindow window, int32_t width, int32_t height) {
  windowRecord* w = FindWindow(window);
  if (!w || width <= 0 || height <= 0) return;
  w->gameWidth = width;
  w->gameHeight = height;
  if (!w->fullscreen) SDL_SetWindowSize(w->sdl, width, height);
  w->resized = true;
}

bool PlatformWindowGetClientSize(platformWindow window, int32_t& width, int32_t& height) {
  width = height = 0;
  windowRecord* w = FindWindow(window);
  if (!w) return false;
  // A scaled window stands for a window of the game's size: the game draws
  // in its own pixels and the pointer is mapped to them.
  if (Scaled(*w)) {
    width = w->gameWidth, height = w->gameHeight;
    return true;
  }
  int cw = 0, ch = 0;
  SDL_GetWindowSize(w->sdl, &cw, &ch);
  width = cw, height = ch;
  return true;
}

void PlatformWindowSetFullscreen(platformWindow window, int32_t monitor, bool fullscreen) {
  windowRecord* w = FindWindow(window);
  if (!w) return;
  w->resized = true;
  if (!fullscreen) {
    SDL_SetWindowFullscreen(w->sdl, 0);
    w->fullscreen = false;
    SDL_SetWindowSize(w->sdl, w->gameWidth, w->gameHeight);
    return;
  }
  // Full screen belongs on the SDL display of the monitor: with the real
  // monitors that is the monitor itself, with made-up ones the window's own.
  int sdlDisplay = SDL_GetWindowDisplayIndex(w->sdl);
  if (PlatformRealMonitors() && monitor >= 0 && monitor < PlatformMonitorCount()) sdlDisplay = monitor;
  if (sdlDisplay < 0) sdlDisplay = 0;
  SDL_Rect bounds{};
  SDL_GetDisplayBounds(sdlDisplay, &bounds);
  SDL_DisplayMode desktop{};
  SDL_GetDesktopDisplayMode(sdlDisplay, &desktop);
  std::optional<SDL_DisplayMode> own;
  auto set = v.fullscreenModes.find(monitor);
  if (v.real && set != v.fullscreenModes.end()) own = v.real->SdlMode(monitor, set->second);
  bool changeMode =
      own && own->w == w->gameWidth && own->h == w->gameHeight && (own->w != desktop.w || own->h != desktop.h);
  // The window covers the screen by itself first: without a window manager
  // nobody else resizes it for full screen.
  int coverWidth = changeMode ? own->w : desktop.w, coverHeight = changeMode ? own->h : desktop.h;
  SDL_SetWindowBordered(w->sdl, SDL_FALSE);
  SDL_SetWindowPosition(w->sdl, bounds.x, bounds.y);
  SDL_SetWindowSize(w->sdl, coverWidth, coverHeight);
  if (changeMode) {
    SDL_SetWindowDisplayMode(w->sdl, &*own);
    if (SDL_SetWindowFullscreen(w->sdl, SDL_WINDOW_FULLSCREEN) == 0) {
      w->fullscreen = true;
      return;
    }
  }
  // The desktop's own mode: a picture of another size is scaled to fit.
  SDL_SetWindowFullscreen(w->sdl, SDL_WINDOW_FULLSCREEN_DESKTOP);
  w->fullscreen = true;
}

bool PlatformWindowIsFullscreen(platformWindow window) {
  windowRecord* w = FindWindow(window);
  return w && w->fullscreen;
}

bool PlatformWindowIsMinimized(platformWindow window) {
  windowRecord* w = FindWindow(window);
  return w && (SDL_GetWindowFlags(w->sdl) & SDL_WINDOW_MINIMIZED);
}

bool PlatformWindowHasFocus(platformWindow window) {
  windowRecord* w = FindWindow(window);
  return w && (SDL_GetWindowFlags(w->sdl) & SDL_WINDOW_INPUT_FOCUS);
}

void PlatformWindowMinimize(platformWindow window) {
  if (windowRecord* w = FindWindow(window)) SDL_MinimizeWindow(w->sdl);
}

void PlatformWindowRaise(platformWindow window) {
  if (windowRecord* w = FindWindow(window)) SDL_RaiseWindow(w->sdl);
}

void PlatformWindowSetGrab(platformWindow window, bool grab) {
  if (windowRecord* w = FindWindow(window)) SDL_SetWindowGrab(w->sdl, grab ? SDL_TRUE : SDL_FALSE);
}

void PlatformShowPointer(bool show) {
  if (PlatformVideoStarted()) SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
}

uint64_t PlatformWindowNativeId(platformWindow window) {
  windowRecord* w = FindWindow(window);
  if (!w) return 0;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(w->sdl, &info) || info.subsystem != SDL_SYSWM_X11) return 0;
  return uint64_t(info.info.x11.window);
}

void PlatformMapPointer(uint32_t window, int& x, int& y) {
  windowRecord* w = FindWindow(window);
  if (!w || !Scaled(*w)) return;
  int32_t windowWidth = 0, windowHeight = 0;
  DrawableSize(*w, windowWidth, windowHeight);
  platformLetterbox box;
  if (!PlatformLetterboxGet(w->gameWidth, w->gameHeight, windowWidth, windowHeight, box)) return;
  // The inverse of the picture's placement; the bars map to its edges.
  const auto map = [](int p, int32_t start, int32_t size, int32_t game) {
    const double at = std::floor((p - start) * double(game) / size);
    return int(std::clamp(at, 0.0, double(game - 1)));
  };
  x = map(x, box.left, box.width, w->gameWidth);
  y = map(y, box.top, box.height, w->gameHeight);
}

void PlatformWindowSizeChanged(uint32_t window) {
  if (windowRecord* w = FindWindow(window)) w->resized = true;
}

bool PlatformGLCurrentTarget(platformGLTarget& out) {
  if (v.windows.empty() || !PlatformVideoStarted()) return false;
  SDL_Window* current = SDL_GL_GetCurrentWindow();
  if (!current || !SDL_GL_GetCurrentContext()) return false;
  for (auto& [id, w] : v.windows) {
    if (w.sdl != current || !w.picture.empty()) continue;
    out.gameWidth = w.gameWidth;
    out.gameHeight = w.gameHeight;
    DrawableSize(w, out.drawableWidth, out.drawableHeight);
    if (out.drawableWidth <= 0 || out.drawableHeight <= 0) {
      out.drawableWidth = w.gameWidth;
      out.drawableHeight = w.gameHeight;
    }
    out.viewport = &w.viewport;
    return true;
  }
  return false;
}

// --- OpenGL ---

uint32_t PlatformGLGetDC(platformWindow window) {
  windowRecord* w = FindWindow(window);
  if (!w) {
    SDL_SetError("Window %u does not exist", unsigned(window));
    return 0;
  }
  return window;
}

int32_t PlatformGLReleaseDC(platformWindow window, uint32_t dc) { return window == dc ? 1 : 0; }

int32_t PlatformGLChoosePixelFormat(uint32_t dc) {
  if (!FindWindow(dc)) return 0;
  SetGLAttributes();
  return 1;
}

bool PlatformGLSetPixelFormat(uint32_t dc, int32_t format) {
  windowRecord* w = FindWindow(dc);
  if (!w || format != 1) return false;
  if (!(SDL_GetWindowFlags(w->sdl) & SDL_WINDOW_OPENGL)) {
    SDL_SetError("The window has no OpenGL surface");
    return false;
  }
  return true;
}

platformGLContext PlatformGLCreateContext(uint32_t dc) {
  windowRecord* w = FindWindow(dc);
  if (!w) return 0;
  SDL_GLContext context = SDL_GL_CreateContext(w->sdl);
  if (!context) return 0;
  PinGLDrivers();
  // A new context's viewport covers the picture; it is placed in the window
  // when the context is first made current.
  w->viewport = {0, 0, w->gameWidth, w->gameHeight};
  w->resized = true;
  platformGLContext id = v.nextContext++;
  v.contexts[id] = context;
  return id;
}

bool PlatformGLMakeCurrent(uint32_t dc, platformGLContext context) {
  windowRecord* w = FindWindow(dc);
  if (context == 0) {
    PlatformGLPresentUse(0);
    return SDL_GL_MakeCurrent(w ? w->sdl : nullptr, nullptr) == 0;
  }
  auto found = v.contexts.find(context);
  if (!w || found == v.contexts.end()) {
    SDL_SetError("Unknown window or context");
    return false;
  }
  if (SDL_GL_MakeCurrent(w->sdl, found->second) != 0) return false;
  if (w->resized) {
    // Mesa's X11 drivers learn a window's new size only at a buffer swap:
    // present one black frame so that the next frame has the window's size.
    w->resized = false;
    GLfloat clear[4] = {};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    SDL_GL_SwapWindow(w->sdl);
    glClearColor(clear[0], clear[1], clear[2], clear[3]);
    // The game's viewport, placed in the window's new size.
    const std::array<int32_t, 4> kept = w->viewport;
    glViewport(kept[0], kept[1], kept[2], kept[3]);
  }
  PlatformGLPresentUse(context);
  return true;
}

bool PlatformGLDeleteContext(platformGLContext context) {
  auto found = v.contexts.find(context);
  if (found == v.contexts.end()) {
    SDL_SetError("Unknown context %u", unsigned(context));
    return false;
  }
  SDL_GL_DeleteContext(found->second);
  PlatformGLPresentForget(context);
  v.contexts.erase(found);
  return true;
}

namespace {

// Shows what the last frame changed by copying it from the back buffer,
// which keeps the picture; false when the window swaps buffers instead.
//
// Mesa's X11 drivers learn a window's size only when they take a new buffer
// after a swap, and SDL learns it from an event: either may still hold the
// old size. So the first frame after SDL saw a new size is swapped, as is a
// frame whose rectangles the X server refused (outside the driver's buffer).
// The frame after a swap was drawn into a buffer of another size, or with
// nothing certain in it: the next one, even the same frame, is drawn whole
// and shown.
bool PresentChanged(windowRecord& w) {
  const std::optional<std::vector<glBox>> changed = PlatformGLFrameChanged();
  if (!PlatformGLPresentKeepsPicture()) return false;
  int32_t width = 0, height = 0;
  DrawableSize(w, width, height);
  const glBox whole{0, 0, width, height};
  const bool copied =
      w.swappedSize == std::array<int32_t, 2>{width, height} &&
      PlatformGLPresentRectangles(changed ? std::span<const glBox>(*changed) : std::span<const glBox>(&whole, 1));
  if (copied) return true;
  w.swappedSize = {width, height};
  PlatformGLFrameBackBufferLost();
  return false;
}

}  // namespace

bool PlatformGLSwapBuffers(uint32_t dc) {
  windowRecord* w = FindWindow(dc);
  if (!w) {
    SDL_SetError("Window %u does not exist", unsigned(dc));
    return false;
  }
  if (!PresentChanged(*w)) SDL_GL_SwapWindow(w->sdl);
  ++v.framesPresented;
  return true;
}

uint64_t PlatformGLFramesPresented() { return v.framesPresented; }

bool PlatformGLHardwareAccelerated(platformWindow window) {
  if (!PlatformVideoStarted()) return false;
  SetGLAttributes();
  SDL_GL_SetAttribute(SDL_GL_ACCELERATED_VISUAL, 1);
  SDL_Window* probe = nullptr;
  SDL_Window* target = nullptr;
  if (windowRecord* w = FindWindow(window)) {
    target = w->sdl;
  } else {
    probe = SDL_CreateWindow("", 0, 0, 16, 16, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    target = probe;
  }
  bool accelerated = false;
  SDL_Window* previousWindow = SDL_GL_GetCurrentWindow();
  SDL_GLContext previous = SDL_GL_GetCurrentContext();
  if (target) {
    if (SDL_GLContext context = SDL_GL_CreateContext(target)) {
      int visual = 0;
      SDL_GL_GetAttribute(SDL_GL_ACCELERATED_VISUAL, &visual);
      const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
      std::string name = renderer ? renderer : "";
      bool software = name.empty() || name.find("llvmpipe") != std::string::npos ||
                      name.find("softpipe") != std::string::npos ||
                      name.find("Software Rasterizer") != std::string::npos;
      accelerated = visual != 0 && !software;
      SDL_GL_MakeCurrent(target, nullptr);
      SDL_GL_DeleteContext(context);
    }
  }
  if (probe) SDL_DestroyWindow(probe);
  if (previous && previousWindow) SDL_GL_MakeCurrent(previousWindow, previous);
  SetGLAttributes();
  return accelerated;
}

void PlatformVideoReset() {
  for (auto& [id, context] : v.contexts) SDL_GL_DeleteContext(context);
  PlatformGLPresentsForget();
  for (auto& [id, w] : v.windows) SDL_DestroyWindow(w.sdl);
  v = videoState{};
}
