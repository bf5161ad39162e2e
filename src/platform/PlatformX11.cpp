#include "platform/PlatformX11.h"

#include <X11/Xlib.h>
#include <X11/extensions/shape.h>

#include "platform/PlatformLibrary.h"

namespace {

platformLibrary x11Library{kPlatformX11Library};
platformLibrary xextLibrary{kPlatformXextLibrary};

// Errors seen while PlatformX11Checked waits; one thread sends requests.
int checkedErrors = 0;

int CountError(Display*, XErrorEvent*) {
  ++checkedErrors;
  return 0;
}

}  // namespace

// clang-format off
HL_LIBRARY_VALUE(x11Library, 0, int, XFlush, (Display * display), (display))
HL_LIBRARY_VALUE(x11Library, 0, int, XSync, (Display * display, Bool discard), (display, discard))
HL_LIBRARY_VALUE(x11Library, nullptr, XErrorHandler, XSetErrorHandler, (XErrorHandler handler), (handler))
HL_LIBRARY_VALUE(x11Library, 0, int, XDefaultScreen, (Display * display), (display))
HL_LIBRARY_VALUE(x11Library, False, Bool, XQueryPointer,
                 (Display * display, Window window, Window* root, Window* child, int* rootX, int* rootY, int* x, int* y,
                  unsigned int* mask),
                 (display, window, root, child, rootX, rootY, x, y, mask))
HL_LIBRARY_VALUE(xextLibrary, False, Bool, XShapeQueryExtension, (Display * display, int* eventBase, int* errorBase),
                 (display, eventBase, errorBase))
HL_LIBRARY_VOID(xextLibrary, XShapeCombineRectangles,
                (Display * display, Window window, int kind, int x, int y, XRectangle* rectangles, int count, int op,
                 int ordering),
                (display, window, kind, x, y, rectangles, count, op, ordering))
// clang-format on

bool PlatformX11Checked(_XDisplay* display, const std::function<void()>& work) {
  // Xlib's default handler ends the process on any error; this one only
  // counts them while the work's requests are answered. Errors of earlier
  // requests still go to the handler that was there.
  XSync(display, False);
  checkedErrors = 0;
  const XErrorHandler previous = XSetErrorHandler(CountError);
  work();
  XSync(display, False);
  XSetErrorHandler(previous);
  return checkedErrors == 0;
}
