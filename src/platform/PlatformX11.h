// X11 entry points without a link-time dependency on libX11 and libXext.
//
// The few Xlib and shape-extension functions the platform layer calls on
// SDL's X11 windows (the launcher's outline, the pointer over the desktop,
// waiting for the X server to answer a frame's copies),
// defined under their usual names and forwarding to "libX11.so.6" and
// "libXext.so.6" (see PlatformLibrary.h). They are only called for windows
// SDL made on X11, by which time SDL has loaded both libraries; without them
// every call does nothing and returns zero.
#pragma once

#include <functional>

struct _XDisplay;

inline constexpr const char* kPlatformX11Library = "libX11.so.6";
inline constexpr const char* kPlatformXextLibrary = "libXext.so.6";

// Runs `work`, which sends requests to the X server on `display`, and waits
// until the server has answered them all: false when one of them failed.
// Such an error is not fatal, as it would be under Xlib's own handler.
bool PlatformX11Checked(_XDisplay* display, const std::function<void()>& work);
