/*
 * Manages the displays of the program: their windows, OpenGL contexts, frames and monitor modes.
 * GraphicsStart must come first, as it resets the shared state g and lists the monitors;
 * GraphicsDisplayOpen then adds a table entry, and GraphicsDisplayCreateRC gives it a context. A
 * frame runs from GraphicsRenderBegin, which makes the context current, to GraphicsRenderEnd,
 * which presents it. Displays are addressed by lasting ids, but GraphicsDisplayFreeRC takes a
 * table position. Mode lookups go through the monitor lists built by GraphicsMonitorsEnumerate.
 */
#include "graphics/rynGraphics.h"

#include <GL/gl.h>

#include <vector>

#include "framework/rynLog.h"
#include "framework/rynUtilities.h"
#include "graphics/rynFont.h"
#include "graphics/rynModel.h"
#include "input/rynInput.h"
#include "platform/PlatformGLFrame.h"

namespace {

// A zero deviceContext or renderingContext means there is none, which lets GraphicsDisplayFreeRC
// handle partly created displays. The entry outlives its context: contexts can be freed and
// created again while window, monitor and mode stay.
struct graphicsDisplay {
  displayId id = 0;
  platformWindow window = 0;
  uint32_t deviceContext = 0;
  platformGLContext renderingContext = 0;
  int32_t monitor = 0;
  std::string name;
  graphicsMode mode;
};

// fullModes keeps every accepted report, while modes leaves out neighbouring repeats of the same
// size. Mode indexes passed around here refer to modes, except in GraphicsMonitorGetFullMode.
struct graphicsMonitor {
  std::vector<graphicsMode> fullModes;
  std::vector<graphicsMode> modes;
};

struct graphicsState {
  std::vector<graphicsDisplay> displays;
  std::vector<graphicsMonitor> monitors;
  displayId nextId = 1;
  // The display last made current with success, or -1 before the first.
  displayId current = -1;
  bool fullscreen = false;
  bool displayChanging = false;
  bool displaysLost = false;
  bool flush = false;
  bool finish = false;
};
graphicsState g;

// The pointer leads into the table and goes stale when a display is opened or closed.
graphicsDisplay* Find(displayId id) {
  for (graphicsDisplay& d : g.displays)
    if (d.id == id) return &d;
  return nullptr;
}

// Positions shift down when an earlier display is closed, so they are for immediate use only.
int32_t IndexOf(displayId id) {
  for (size_t i = 0; i < g.displays.size(); ++i)
    if (g.displays[i].id == id) return int32_t(i);
  return -1;
}

// Gives null for an index out of range, which callers turn into their empty answer.
const graphicsMonitor* Monitor(int32_t index) {
  if (index < 0 || size_t(index) >= g.monitors.size()) return nullptr;
  return &g.monitors[size_t(index)];
}

// Leaves modeNumber out, so separate platform modes of one size and depth count as equal.
bool SameSize(const graphicsMode& a, const graphicsMode& b) {
  return a.width == b.width && a.height == b.height && a.bitsPerPixel == b.bitsPerPixel;
}

void SetViewport(int32_t width, int32_t height) { glViewport(0, 0, width, height); }

// Inserts a mode into the full list: past entries of smaller width, then of
// smaller height, then of fewer bits, then of equal size (so that equal modes
// stay in the order reported, and the first report is the one kept).
void InsertMode(std::vector<graphicsMode>& list, const graphicsMode& mode) {
  size_t i = 0;
  while (i < list.size() && list[i].width < mode.width) ++i;
  while (i < list.size() && list[i].height < mode.height) ++i;
  while (i < list.size() && list[i].bitsPerPixel < mode.bitsPerPixel) ++i;
  while (i < list.size() && SameSize(list[i], mode)) ++i;
  list.insert(list.begin() + std::ptrdiff_t(i), mode);
}

}  // namespace

void GraphicsStart() {
  g = graphicsState{};
  LogVersion("rynGraphics - Version Alpha.0");
  // Video has to be started before the monitors are enumerated below.
  PlatformVideoStart();
  g.flush = ParamPresent("-flush");
  g.finish = ParamPresent("-finish");
  GraphicsMonitorsEnumerate();
}

void GraphicsStop() {
  // The desktop comes back first, while the fullscreen flag is still set; the state is cleared
  // last because closing displays needs the table.
  if (g.fullscreen) GraphicsMonitorsRestoreDesktop();
  while (!g.displays.empty()) GraphicsDisplayClose(g.displays.front().id);
  g = graphicsState{};
}

// --- display table ---

displayId GraphicsDisplayOpen(platformWindow window, const std::string& name, int32_t monitor) {
  graphicsDisplay d;
  d.id = g.nextId++;
  d.window = window;
  d.monitor = monitor;
  d.name = name;
  g.displays.push_back(d);
  ModelDisplayAdd(d.id);
  FontDisplayAdd(d.id);
  InputDisplayAdd(d.id, window);
  return d.id;
}

void GraphicsDisplayClose(displayId id) {
  int32_t index = IndexOf(id);
  if (index < 0) return;
  // Fonts go before models because removing them deletes glyph models on this display. The context
  // is freed after both.
  FontDisplayRemove(id);
  InputDisplayRemove(id);
  ModelDisplayRemove(id);
  if (!GraphicsDisplayFreeRC(index))
    LogError("GraphicsDisplayClose - Rendering context release failed on display index \"" + std::to_string(index) +
             "\".");
  // The entry goes even when freeing the context failed, so the loop in GraphicsStop always ends.
  g.displays.erase(g.displays.begin() + index);
}

bool GraphicsDisplayValid(displayId id) { return Find(id) != nullptr; }

displayId GraphicsDisplayCurrent() { return g.current; }

bool GraphicsDisplayMakeCurrent(displayId id) {
  graphicsDisplay* d = Find(id);
  if (!d) return false;
  if (d->renderingContext == 0) return false;
  if (!PlatformGLMakeCurrent(d->deviceContext, d->renderingContext)) return false;
  g.current = id;
  return true;
}

platformWindow GraphicsDisplayGetWindow(displayId id) {
  graphicsDisplay* d = Find(id);
  return d ? d->window : 0;
}

void GraphicsDisplaySetWindow(displayId id, platformWindow window) {
  if (graphicsDisplay* d = Find(id)) d->window = window;
}

void GraphicsDisplaySetMode(displayId id, const graphicsMode& mode) {
  graphicsDisplay* d = Find(id);
  if (!d || mode.width == 0) return;
  // The mode is stored even if the display has no context yet; GraphicsDisplaysCreateRC applies it
  // to the viewport later.
  d->mode = mode;
  if (GraphicsDisplayMakeCurrent(id)) SetViewport(mode.width, mode.height);
}

// Searches the monitor's list by size and depth, so a mode that the monitor does not offer gives
// -1.
int32_t GraphicsDisplayGetModeIndex(displayId id) {
  graphicsDisplay* d = Find(id);
  if (!d) return -1;
  return GraphicsMonitorFindModeIndex(d->monitor, d->mode.width, d->mode.height, d->mode.bitsPerPixel);
}

graphicsMode GraphicsDisplayGetMode(displayId id, int32_t modeIndex) {
  graphicsDisplay* d = Find(id);
  if (!d) return {0, 0, 0, -1};
  return GraphicsMonitorGetMode(d->monitor, modeIndex);
}

int32_t GraphicsDisplayGetWidth(displayId id) {
  int32_t width = GraphicsDisplayGetMode(id, GraphicsDisplayGetModeIndex(id)).width;
  // Never 0, so dividing by the width stays defined. The value comes from the monitor's list, not
  // straight from the stored mode.
  return width == 0 ? 1 : width;
}

int32_t GraphicsDisplayGetHeight(displayId id) {
  int32_t height = GraphicsDisplayGetMode(id, GraphicsDisplayGetModeIndex(id)).height;
  return height == 0 ? 1 : height;
}

int32_t GraphicsDisplayGetMonitor(displayId id) {
  graphicsDisplay* d = Find(id);
  return d ? d->monitor : -1;
}

int32_t GraphicsDisplayCount() { return int32_t(g.displays.size()); }

// --- rendering contexts ---

bool GraphicsDisplayCreateRC(displayId id) {
  graphicsDisplay* d = Find(id);
  if (!d) {
    LogError("GraphicsDisplayCreateRC - Can't get display " + std::to_string(id) + ".");
    return false;
  }
  const std::string quoted = "\"" + d->name + "\": ";
  uint32_t dc = PlatformGLGetDC(d->window);
  if (dc == 0) {
    LogError("GraphicsDisplayCreateRC - Can't create a GL device context for display " + quoted + LogSystemErrorText());
    return false;
  }
  int32_t format = PlatformGLChoosePixelFormat(dc);
  if (format == 0) {
    LogError("GraphicsDisplayCreateRC - Can't find a suitable pixel format for display " + quoted +
             LogSystemErrorText());
    // The entry does not hold the device context yet, so it is released here.
    PlatformGLReleaseDC(d->window, dc);
    return false;
  }
  // From here on the entry owns the device context; the failures below leave it for
  // GraphicsDisplayFreeRC to release.
  d->deviceContext = dc;
  d->renderingContext = 0;
  if (!PlatformGLSetPixelFormat(dc, format)) {
    LogError("GraphicsDisplayCreateRC - Can't set pixel format on display " + quoted + LogSystemErrorText());
    return false;
  }
  platformGLContext rc = PlatformGLCreateContext(dc);
  if (rc == 0) {
    LogError("GraphicsDisplayCreateRC - Cant't create a GL rendering context for display " + quoted +
             LogSystemErrorText());
    return false;
  }
  d->renderingContext = rc;
  // GL calls act on the current context, so this has to precede the state setup.
  if (!GraphicsDisplayMakeCurrent(id)) {
    LogError("GraphicsDisplayCreateRC - Cant't activate the GL rendering context for display " + quoted +
             LogSystemErrorText());
    return false;
  }
  glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  // These settings belong to the context and are lost with it, so each new context gets them
  // again.
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glEnable(GL_TEXTURE_2D);
  glDisable(GL_CULL_FACE);
  glEnable(GL_DEPTH_TEST);
  // Equal depth passes, so something drawn later at the same depth still appears.
  glDepthFunc(GL_LEQUAL);
  return true;
}

// Tries every step even after a failure and clears both handles regardless, so a second call finds
// nothing to do and returns true. A display that never had a context also returns true.
bool GraphicsDisplayFreeRC(int32_t index) {
  if (index < 0 || size_t(index) >= g.displays.size()) {
    LogError("GraphicsDisplayFreeRC - Invalid display Index \"" + std::to_string(index) + ".");
    return false;
  }
  graphicsDisplay& d = g.displays[size_t(index)];
  bool ok = true;
  if (d.renderingContext != 0) {
    // The context is detached before it is deleted, and the device context is released after both.
    if (!PlatformGLMakeCurrent(d.deviceContext, 0)) {
      LogError("GraphicsDisplayFreeRC - Release of display \"" + d.name +
               "\" DC and RC failed: " + LogSystemErrorText());
      ok = false;
    }
    if (!PlatformGLDeleteContext(d.renderingContext)) {
      LogError("GraphicsDisplayFreeRC - Release of display \"" + d.name +
               "\" Rendering Context failed: " + LogSystemErrorText());
      ok = false;
    }
    d.renderingContext = 0;
  }
  if (d.deviceContext != 0) {
    if (PlatformGLReleaseDC(d.window, d.deviceContext) != 1) {
      LogError("GraphicsDisplayFreeRC - Release of display \"" + d.name +
               "\" Device Context failed: " + LogSystemErrorText());
      ok = false;
    }
    d.deviceContext = 0;
  }
  return ok;
}

// Entries keep their window and mode, so GraphicsDisplaysCreateRC can restore them all afterwards.
// One failure does not stop the others.
void GraphicsDisplaysFreeRC() {
  for (size_t i = 0; i < g.displays.size(); ++i) {
    if (!GraphicsDisplayFreeRC(int32_t(i)))
      LogError("GraphicsDisplaysFreeRC - Rendering context release failed on display index \"" + std::to_string(i) +
               "\".");
  }
}

void GraphicsDisplaysCreateRC() {
  for (size_t i = 0; i < g.displays.size(); ++i) {
    displayId id = g.displays[i].id;
    // A new context does not know the old viewport, so the stored mode sets it again. Creation
    // left this context current, which SetViewport relies on.
    if (GraphicsDisplayCreateRC(id)) SetViewport(g.displays[i].mode.width, g.displays[i].mode.height);
  }
}

bool GraphicsHardwareAccelerated(platformWindow window) { return PlatformGLHardwareAccelerated(window); }

// --- frame ---

void GraphicsRenderBegin(displayId id) {
  graphicsDisplay* d = Find(id);
  if (!d) return;
  if (GraphicsDisplayMakeCurrent(id)) {
    // The frame begins before the clear, so the clear belongs to it.
    PlatformGLFrameBegin(d->deviceContext);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    return;
  }
  // Logged with all three handles; a zero RC here points to a display whose context was never
  // created or has been freed.
  LogError("GraphicsRenderBegin - Unable to make RC current on display \"" + d->name + "\": " + LogSystemErrorText());
  LogWrite("  Handle = " + std::to_string(d->window));
  LogWrite("  DC = " + std::to_string(d->deviceContext));
  LogWrite("  RC = " + std::to_string(d->renderingContext));
}

void GraphicsRenderEnd(displayId id) {
  graphicsDisplay* d = Find(id);
  if (!d) return;
  // A frame that draws the picture already on the screen is neither drawn
  // nor presented.
  if (!PlatformGLFrameEnd()) return;
  // Both options act before the swap: the flush submits pending commands, the finish also waits
  // until they are done.
  if (g.flush) glFlush();
  if (g.finish) glFinish();
  if (!PlatformGLSwapBuffers(d->deviceContext))
    LogError("GraphicsRenderEnd - Unable to SwapBuffers on display \"" + d->name + "\": " + LogSystemErrorText());
}

// Reads the viewport of whichever context is current, so make the wanted display current first.
// OpenGL delivers the bottom row first. A viewport without area gives an empty result.
graphicsPixels GraphicsReadPixels() {
  glFinish();
  GLint viewport[4] = {0, 0, 0, 0};
  glGetIntegerv(GL_VIEWPORT, viewport);
  graphicsPixels out;
  if (viewport[2] <= 0 || viewport[3] <= 0) return out;
  out.width = viewport[2];
  out.height = viewport[3];
  out.rgba.resize(size_t(out.width) * size_t(out.height) * 4);
  // RGBA rows are always a multiple of 4 bytes, so this alignment adds no padding and the buffer
  // size above is exact: 3 pixels take 12 bytes.
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glReadPixels(viewport[0], viewport[1], out.width, out.height, GL_RGBA, GL_UNSIGNED_BYTE, out.rgba.data());
  return out;
}

// Sets pixel coordinates with (0,0) at the top left and y growing downwards. The depth test stays
// off afterwards, so drawing order decides what is on top until it is enabled again.
void GraphicsProjection2D(int32_t width, int32_t height) {
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  // Passing height as the bottom and 0 as the top turns the y axis over.
  glOrtho(0, width, height, 0, -500, 500);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glDisable(GL_DEPTH_TEST);
  glEnable(GL_TEXTURE_2D);
  glEnable(GL_BLEND);
}

std::string GraphicsErrorText(uint32_t glError) {
  const std::string code = std::to_string(glError);
  // The cases are GL_INVALID_ENUM, GL_INVALID_VALUE, GL_INVALID_OPERATION and GL_OUT_OF_MEMORY;
  // the stack errors 1283 and 1284 fall to the default text.
  switch (glError) {
    case 1280: return "Invalid enumerated value passed to OpenGL function.  Error = " + code;
    case 1281: return "Invalid value passed to OpenGL function.  Error = " + code;
    case 1282: return "Invalid operation for current OpenGL state.  Error = " + code;
    case 1285: return "Insufficient memory for OpenGL operation.  Error = " + code;
    default: return "Unrecgoznied OpenGL error " + code + ".";
  }
}

// --- monitors and modes ---

void GraphicsMonitorsEnumerate() {
  // Replaces earlier lists, so it can run again. A negative count is raised to 0, as the cast
  // would make it a huge size.
  g.monitors.assign(size_t(std::max(PlatformMonitorCount(), 0)), graphicsMonitor{});
  for (size_t n = 0; n < g.monitors.size(); ++n) {
    graphicsMonitor& m = g.monitors[n];
    for (int32_t k = 0;; ++k) {
      std::optional<platformMode> mode = PlatformMonitorMode(int32_t(n), k);
      if (!mode) break;
      // Small modes are skipped while k keeps counting, so the number stored below remains the
      // platform's own.
      if (mode->width < 640 || mode->height < 480 || mode->bitsPerPixel < 16) continue;
      InsertMode(m.fullModes, {mode->width, mode->height, mode->bitsPerPixel, k});
    }
    for (const graphicsMode& mode : m.fullModes)
      if (m.modes.empty() || !SameSize(m.modes.back(), mode)) m.modes.push_back(mode);
  }
}

int32_t GraphicsMonitorCount() { return int32_t(g.monitors.size()); }

int32_t GraphicsMonitorModeCount(int32_t monitor) {
  const graphicsMonitor* m = Monitor(monitor);
  return m ? int32_t(m->modes.size()) : 0;
}

int32_t GraphicsMonitorFullModeCount(int32_t monitor) {
  const graphicsMonitor* m = Monitor(monitor);
  return m ? int32_t(m->fullModes.size()) : 0;
}

graphicsMode GraphicsMonitorGetFullMode(int32_t monitor, int32_t index) {
  const graphicsMonitor* m = Monitor(monitor);
  if (!m || index < 0 || size_t(index) >= m->fullModes.size()) return {};
  return m->fullModes[size_t(index)];
}

graphicsMode GraphicsMonitorFindMode(int32_t monitor, int32_t width, int32_t height, int32_t bitsPerPixel) {
  // A size that is not found passes -1 on, which GraphicsMonitorGetMode answers with an empty
  // mode.
  return GraphicsMonitorGetMode(monitor, GraphicsMonitorFindModeIndex(monitor, width, height, bitsPerPixel));
}

int32_t GraphicsMonitorFindModeIndex(int32_t monitor, int32_t width, int32_t height, int32_t bitsPerPixel) {
  const graphicsMonitor* m = Monitor(monitor);
  if (!m) return -1;
  for (size_t i = 0; i < m->modes.size(); ++i)
    if (SameSize(m->modes[i], {width, height, bitsPerPixel, 0})) return int32_t(i);
  return -1;
}

graphicsMode GraphicsMonitorGetMode(int32_t monitor, int32_t modeIndex) {
  const graphicsMonitor* m = Monitor(monitor);
  if (!m || modeIndex < 0 || size_t(modeIndex) >= m->modes.size()) return {};
  return m->modes[size_t(modeIndex)];
}

std::string GraphicsMonitorGetModeText(int32_t monitor, int32_t modeIndex) {
  graphicsMode mode = GraphicsMonitorGetMode(monitor, modeIndex);
  // Width 0 marks an empty mode and gives no text; otherwise the result reads like "800x600 32-bit
  // color".
  if (mode.width == 0) return {};
  return std::to_string(mode.width) + "x" + std::to_string(mode.height) + " " + std::to_string(mode.bitsPerPixel) +
         "-bit color";
}

// modeNumber is the platform's number stored in a graphicsMode, not an index into the mode lists.
// Results without a case of their own return false without a log entry.
bool GraphicsMonitorSetResolution(int32_t monitor, int32_t modeNumber) {
  const std::string m = std::to_string(monitor);
  switch (PlatformMonitorSetMode(monitor, modeNumber)) {
    case platformModeChange::Successful: return true;
    case platformModeChange::Restart:
      LogError("GraphicsMonitorSetResolution - Restart needed to set resolution on monitor " + m + ".");
      return false;
    case platformModeChange::BadParam:
      LogError("GraphicsMonitorSetResolution - Bad parameter encountered setting resolution on monitor " + m + ".");
      return false;
    case platformModeChange::BadFlags:
      LogError("GraphicsMonitorSetResolution - Bad flags encountered setting resolution on monitor " + m + ".");
      return false;
    case platformModeChange::BadMode:
      LogError("GraphicsMonitorSetResolution - Invalid resolution specified for monitor " + m + ".");
      return false;
    case platformModeChange::Failed:
      LogError("GraphicsMonitorSetResolution - Resolution change failed on monitor " + m + ".");
      return false;
    default: return false;
  }
}

bool GraphicsMonitorsRestoreDesktop() {
  switch (PlatformMonitorsRestoreDesktop()) {
    case platformModeChange::Successful: return true;
    case platformModeChange::Restart:
      LogError("GraphicsMonitorsRestoreDesktop - Restart needed to set resolution.");
      return false;
    case platformModeChange::BadFlags:
      LogError("GraphicsMonitorsRestoreDesktop - Bad flags encountered setting resolution.");
      return false;
    case platformModeChange::BadMode:
      LogError("GraphicsMonitorsRestoreDesktop - Invalid resolution specified.");
      return false;
    case platformModeChange::Failed:
      LogError("GraphicsMonitorsRestoreDesktop - Resolution change failed.");
      return false;
    default: return false;
  }
}

void GraphicsSetFullscreen(bool fullscreen) {
  if (fullscreen) {
    // Uses the number stored with each display's mode, so GraphicsDisplaySetMode has to come
    // first.
    for (const graphicsDisplay& d : g.displays) GraphicsMonitorSetResolution(d.monitor, d.mode.modeNumber);
  } else {
    GraphicsMonitorsRestoreDesktop();
  }
  // Records the request, whatever the mode changes returned; GraphicsStop uses it to decide
  // whether to restore the desktop.
  g.fullscreen = fullscreen;
}

bool GraphicsIsFullscreen() { return g.fullscreen; }

// --- lost displays ---

void GraphicsSetDisplayChanging(bool changing) { g.displayChanging = changing; }

void GraphicsMarkDisplaysLost() {
  // Marks are ignored while a change is announced through GraphicsSetDisplayChanging, so set that
  // before a deliberate switch and clear it after.
  if (!g.displayChanging) g.displaysLost = true;
}

// Reading clears the flag, so one loss is reported to one caller; a second call returns false
// until displays are marked again.
bool GraphicsTakeDisplaysLost() {
  bool lost = g.displaysLost;
  g.displaysLost = false;
  return lost;
}
