// Render windows: one window per display, created and owned through the
// launcher (UntMain), which keeps the pairs (display, window).
//
// A render window belongs to a monitor and has two placements: windowed, a
// fixed-border window of its windowed client size centred on its monitor, and
// full screen, borderless and covering the monitor, whose size is then the
// game's resolution. The pointer is hidden over it. Asking it to close while
// its display exists does not close it: the launcher turns the request into
// the game's quit handling. The windows themselves are kept here so that a
// window-system message can be traced back to its render window; the module's
// stop step frees any window still open.
#pragma once

#include <cstdint>
#include <string>

#include "platform/Platform.h"

using displayId = int32_t;

struct TrenderForm {
  platformWindow window = 0;
  int32_t monitor = 0;
  displayId display = -1;  // set once
  int32_t windowedWidth = 0;
  int32_t windowedHeight = 0;
};

constexpr int32_t kRenderFormInitialWidth = 512;
constexpr int32_t kRenderFormInitialHeight = 408;

void RenderStart();
void RenderStop();

// Creates and shows a render window (its creation handler): pointer hidden,
// the given caption, the primary monitor, no display, windowed size = client
// size. nullptr when the window system refuses the window.
TrenderForm* RenderFormCreate(const std::string& caption, int32_t primaryMonitor);
// Closes the window; the record is freed.
void RenderFormClose(TrenderForm* form);
TrenderForm* RenderFormFind(platformWindow window);

void RenderFormSetDisplayId(TrenderForm& form, displayId id);
// An index past the monitors logs and takes the primary monitor.
void RenderFormSetMonitor(TrenderForm& form, int32_t monitor, int32_t primaryMonitor);
void RenderFormSetResolution(TrenderForm& form, bool fullscreen, int32_t width, int32_t height);
void RenderFormSetFullscreen(TrenderForm& form);
void RenderFormSetWindowed(TrenderForm& form);
// The window is asked to close: true when it may close (its display is gone).
bool RenderFormCloseQuery(const TrenderForm& form);
