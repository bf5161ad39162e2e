// Presenting only the part of a frame that changed.
//
// A software renderer (Mesa's llvmpipe, softpipe) shows a frame by copying
// its back buffer into the window, and copying a whole window of pixels
// costs as much as drawing it. Where the driver offers
// GLX_MESA_copy_sub_buffer, a frame is shown by copying only the rectangles
// that changed (PlatformGLFrame.h), and the back buffer is never swapped: it
// keeps the picture on the screen, so the next frame needs to draw only
// where it differs. A frame drawn whole is shown by copying the whole window.
//
// Hardware renderers swap buffers as usual (their back buffer holds nothing
// certain after a swap), and every frame is drawn whole.
//
// The environment variable HL_PRESENT_CHANGES=0 turns this off: buffers are
// then swapped and every frame drawn whole on any renderer.
#include <GL/gl.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "platform/PlatformGL.h"
#include "platform/PlatformInternal.h"
#include "platform/PlatformX11.h"

// Xlib's and GLX's own headers define names (None, Status) that clash with
// the platform's; the few types needed here are declared as Xlib has them.
struct _XDisplay;
using Display = _XDisplay;
using GLXDrawable = unsigned long;
extern "C" int XDefaultScreen(Display* display);  // PlatformX11.cpp

namespace {

using copySubBuffer = void (*)(Display*, GLXDrawable, int, int, int, int);
using procLookup = void* (*)(const GLubyte*);

struct presentState {
  std::map<platformGLContext, bool> copies;  // per context: presents by copying rectangles
  platformGLContext current = 0;
  copySubBuffer copy = nullptr;
};
presentState g;

template <typename F>
F Symbol(const char* name) {
  return reinterpret_cast<F>(PlatformGLSymbol(name));
}

bool SoftwareRenderer() {
  const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  if (!renderer) return false;
  const std::string name = renderer;
  return name.find("llvmpipe") != std::string::npos || name.find("softpipe") != std::string::npos ||
         name.find("swrast") != std::string::npos;
}

// Whether the current context can show a frame by copying rectangles.
bool CopiesRectangles() {
  const char* wanted = std::getenv("HL_PRESENT_CHANGES");
  if (wanted && std::strcmp(wanted, "0") == 0) return false;
  static const auto currentDisplay = Symbol<Display* (*)()>("glXGetCurrentDisplay");
  static const auto extensions = Symbol<const char* (*)(Display*, int)>("glXQueryExtensionsString");
  static const auto lookup = Symbol<procLookup>("glXGetProcAddressARB");
  if (!currentDisplay || !extensions || !lookup || !SoftwareRenderer()) return false;
  Display* display = currentDisplay();
  if (!display) return false;
  const char* list = extensions(display, XDefaultScreen(display));
  if (!list || !std::strstr(list, "GLX_MESA_copy_sub_buffer")) return false;
  if (!g.copy)
    g.copy = reinterpret_cast<copySubBuffer>(lookup(reinterpret_cast<const GLubyte*>("glXCopySubBufferMESA")));
  return g.copy != nullptr;
}

}  // namespace

void PlatformGLPresentUse(platformGLContext context) {
  g.current = context;
  if (context == 0 || g.copies.count(context)) return;
  g.copies[context] = CopiesRectangles();
}

bool PlatformGLPresentKeepsPicture() {
  auto found = g.copies.find(g.current);
  return found != g.copies.end() && found->second;
}

bool PlatformGLPresentRectangles(std::span<const glBox> boxes) {
  if (!PlatformGLPresentKeepsPicture()) return false;
  static const auto currentDisplay = Symbol<Display* (*)()>("glXGetCurrentDisplay");
  static const auto currentDrawable = Symbol<GLXDrawable (*)()>("glXGetCurrentDrawable");
  Display* display = currentDisplay ? currentDisplay() : nullptr;
  const GLXDrawable drawable = currentDrawable ? currentDrawable() : 0;
  if (!display || !drawable) return false;
  // The driver learns the window's size only at a swap, and the window may
  // have taken another size since: a rectangle outside the driver's buffer
  // is refused by the X server.
  return PlatformX11Checked(display, [&] {
    for (const glBox& b : boxes) {
      if (b.Empty()) continue;
      g.copy(display, drawable, int(b.x0), int(b.y0), int(b.x1 - b.x0), int(b.y1 - b.y0));
    }
  });
}

void PlatformGLPresentForget(platformGLContext context) {
  g.copies.erase(context);
  if (g.current == context) g.current = 0;
}

void PlatformGLPresentsForget() {
  g.copies.clear();
  g.current = 0;
}
