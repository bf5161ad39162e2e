// Graphics: the displays of the program and the frame cycle.
//
// A display is one window with an OpenGL device and rendering context, bound
// to one monitor and one display mode. Displays are kept in creation order and
// named by ids from a counter that starts at 1 and is never reused; an unknown
// id makes an operation do nothing and return its neutral value. The windows
// belong to the render windows of the shell; this module only receives their
// handles, and is handed a new one whenever a window changes.
//
// Each monitor keeps two mode lists built once at start: the full list, every
// mode of at least 640 x 480 and 16 bits the platform enumerates, placed by
// three successive scans (width, then height, then bits per pixel) and after
// reports equal in all three; and the mode list, the full list with runs of
// equal modes collapsed into their first (the first report). Mode indices
// always refer to the mode list.
//
// Full screen switches each display's monitor to the display's mode; leaving
// it restores the desktop. A frame is GraphicsRenderBegin (make current,
// clear), the caller's drawing, GraphicsRenderEnd (optional flush/finish from
// "-flush" and "-finish", then the buffer swap). The displays-lost flag asks
// the main loop to rebuild the displays; while the display-changing flag is
// set (during such a rebuild) no loss is recorded.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Platform.h"

using displayId = int32_t;

struct graphicsMode {
  int32_t width = 0;
  int32_t height = 0;
  int32_t bitsPerPixel = 0;
  int32_t modeNumber = 0;  // the platform's number for the mode
  bool operator==(const graphicsMode&) const = default;
};

void GraphicsStart();
void GraphicsStop();

// --- display table ---
displayId GraphicsDisplayOpen(platformWindow window, const std::string& name, int32_t monitor);
void GraphicsDisplayClose(displayId id);
bool GraphicsDisplayValid(displayId id);
displayId GraphicsDisplayCurrent();
bool GraphicsDisplayMakeCurrent(displayId id);
platformWindow GraphicsDisplayGetWindow(displayId id);
void GraphicsDisplaySetWindow(displayId id, platformWindow window);
void GraphicsDisplaySetMode(displayId id, const graphicsMode& mode);
int32_t GraphicsDisplayGetModeIndex(displayId id);
graphicsMode GraphicsDisplayGetMode(displayId id, int32_t modeIndex);
int32_t GraphicsDisplayGetWidth(displayId id);
int32_t GraphicsDisplayGetHeight(displayId id);
// The monitor of the display; -1 for an unknown id.
int32_t GraphicsDisplayGetMonitor(displayId id);
int32_t GraphicsDisplayCount();

// --- rendering contexts ---
bool GraphicsDisplayCreateRC(displayId id);
bool GraphicsDisplayFreeRC(int32_t index);
void GraphicsDisplaysFreeRC();
void GraphicsDisplaysCreateRC();
bool GraphicsHardwareAccelerated(platformWindow window);

// --- frame ---
void GraphicsRenderBegin(displayId id);
void GraphicsRenderEnd(displayId id);
// The current display's viewport as drawn so far, once the drawing is done:
// RGBA bytes with the bottom row first, as OpenGL reads them. Empty (and 0 x
// 0) when the viewport is.
struct graphicsPixels {
  std::vector<uint8_t> rgba;
  int32_t width = 0;
  int32_t height = 0;
};
graphicsPixels GraphicsReadPixels();
void GraphicsProjection2D(int32_t width, int32_t height);
std::string GraphicsErrorText(uint32_t glError);

// --- monitors and modes ---
void GraphicsMonitorsEnumerate();
int32_t GraphicsMonitorCount();
// Number of entries of the monitor's mode list; 0 for an unknown monitor.
int32_t GraphicsMonitorModeCount(int32_t monitor);
// Number of entries of the full mode list; 0 for an unknown monitor.
int32_t GraphicsMonitorFullModeCount(int32_t monitor);
graphicsMode GraphicsMonitorGetFullMode(int32_t monitor, int32_t index);
graphicsMode GraphicsMonitorFindMode(int32_t monitor, int32_t width, int32_t height, int32_t bitsPerPixel);
int32_t GraphicsMonitorFindModeIndex(int32_t monitor, int32_t width, int32_t height, int32_t bitsPerPixel);
graphicsMode GraphicsMonitorGetMode(int32_t monitor, int32_t modeIndex);
std::string GraphicsMonitorGetModeText(int32_t monitor, int32_t modeIndex);
bool GraphicsMonitorSetResolution(int32_t monitor, int32_t modeNumber);
bool GraphicsMonitorsRestoreDesktop();
void GraphicsSetFullscreen(bool fullscreen);
bool GraphicsIsFullscreen();

// --- lost displays ---
void GraphicsSetDisplayChanging(bool changing);
void GraphicsMarkDisplaysLost();
bool GraphicsTakeDisplaysLost();
