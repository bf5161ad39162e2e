/*
 * Keeps one record for each render window and moves its platform window between monitors and
 * between windowed and full-screen placement. The list holds records from creation until they are
 * closed singly or all together at stop, and a window handle leads back to its record. Placement
 * reads the monitor stored in the record, so the monitor has to be set before the window is sized
 * or made full screen.
 */
#include "shell/UntRender.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "framework/rynLog.h"
#include "graphics/rynGraphics.h"

namespace {

struct renderState {
  // Each record has its own allocation, so the pointers handed out by RenderFormCreate stay valid
  // while the list grows.
  std::vector<std::unique_ptr<TrenderForm>> forms;
};
renderState g;

}  // namespace

void RenderStart() { g = renderState{}; }

void RenderStop() {
  // A record holds only a window handle and does not close it when freed, so the windows go before
  // the list is cleared.
  for (const auto& form : g.forms) PlatformWindowDestroy(form->window);
  g = renderState{};
}

TrenderForm* RenderFormCreate(const std::string& caption, int32_t primaryMonitor) {
  platformWindow window = PlatformWindowCreate(caption, kRenderFormInitialWidth, kRenderFormInitialHeight);
  if (window == 0) return nullptr;
  PlatformShowPointer(false);
  auto form = std::make_unique<TrenderForm>();
  form->window = window;
  form->monitor = primaryMonitor;
  form->display = -1;
  PlatformWindowGetClientSize(window, form->windowedWidth, form->windowedHeight);
  g.forms.push_back(std::move(form));
  return g.forms.back().get();
}

void RenderFormClose(TrenderForm* form) {
  // Comparing addresses first means a null pointer, or one not in the list, is never dereferenced.
  auto found = std::find_if(g.forms.begin(), g.forms.end(), [form](const auto& f) { return f.get() == form; });
  if (found == g.forms.end()) return;
  PlatformWindowDestroy(form->window);
  g.forms.erase(found);
}

TrenderForm* RenderFormFind(platformWindow window) {
  for (const auto& form : g.forms)
    if (form->window == window) return form.get();
  return nullptr;
}

void RenderFormSetDisplayId(TrenderForm& form, displayId id) {
  // The first id other than -1 sticks; storing -1 after a failed open leaves the field free.
  if (form.display == -1) form.display = id;
}

void RenderFormSetMonitor(TrenderForm& form, int32_t monitor, int32_t primaryMonitor) {
  if (monitor < 0 || monitor >= PlatformMonitorCount()) {
    LogError("renderForm.SetMonitor - Invalid monitor ID \"" + std::to_string(monitor) +
             "\".  Defaulting to primary monitor.");
    monitor = primaryMonitor;
  }
  form.monitor = monitor;
  platformMonitor target = PlatformMonitorBounds(monitor), first = PlatformMonitorBounds(0);
  int32_t left = 0, top = 0;
  PlatformWindowGetPosition(form.window, left, top);
  // The window keeps its offset from monitor 0's corner: at 100,80, with monitor 0 at 0,0 and the
  // target at 1920,0, it moves to 2020,80.
  PlatformWindowSetPosition(form.window, left + target.left - first.left, top + target.top - first.top);
}

void RenderFormSetResolution(TrenderForm& form, bool fullscreen, int32_t width, int32_t height) {
  platformMonitor m = PlatformMonitorBounds(form.monitor);
  if (fullscreen) {
    PlatformWindowSetBordered(form.window, false);
    PlatformWindowSetPosition(form.window, m.left, m.top);
    PlatformWindowSetClientSize(form.window, width, height);
    PlatformWindowSetFullscreen(form.window, form.monitor, true);
  } else {
    PlatformWindowSetFullscreen(form.window, form.monitor, false);
    PlatformWindowSetBordered(form.window, true);
    PlatformWindowSetClientSize(form.window, width, height);
    // An 800 x 600 window on a 1920 x 1080 monitor at 1920,0 lands at 2480,240.
    PlatformWindowSetPosition(form.window, (m.width - width) / 2 + m.left, (m.height - height) / 2 + m.top);
  }
  form.windowedWidth = width;
  form.windowedHeight = height;
}

void RenderFormSetFullscreen(TrenderForm& form) {
  platformMonitor m = PlatformMonitorBounds(form.monitor);
  RenderFormSetResolution(form, true, m.width, m.height);
}

void RenderFormSetWindowed(TrenderForm& form) {
  RenderFormSetResolution(form, false, form.windowedWidth, form.windowedHeight);
}

bool RenderFormCloseQuery(const TrenderForm& form) { return !GraphicsDisplayValid(form.display); }
