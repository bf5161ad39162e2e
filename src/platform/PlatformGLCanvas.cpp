// Each OpenGL context draws into a canvas: a framebuffer object of its
// window's size (colour, depth and stencil) that keeps its pixels from one
// frame to the next, copied to the window's back buffer just before a swap.
// A window's own back buffer holds nothing certain after a swap; the canvas
// does, so a frame can be drawn only where it differs from the last one
// (PlatformGLFrame.h). Everything else (viewport, clearing, reading back)
// works on the canvas exactly as on the window, since it has the window's
// size and format.
//
// The framebuffer functions are OpenGL 3.0 (or ARB_framebuffer_object),
// looked up at run time; without them a context draws into its window as
// before, and every frame is drawn whole.
#include <GL/gl.h>

#include <cstring>
#include <map>
#include <string>

#include "platform/PlatformGL.h"
#include "platform/PlatformGLFrame.h"
#include "platform/PlatformInternal.h"

namespace {

constexpr GLenum kFramebuffer = 0x8D40;         // GL_FRAMEBUFFER
constexpr GLenum kReadFramebuffer = 0x8CA8;     // GL_READ_FRAMEBUFFER
constexpr GLenum kDrawFramebuffer = 0x8CA9;     // GL_DRAW_FRAMEBUFFER
constexpr GLenum kRenderbuffer = 0x8D41;        // GL_RENDERBUFFER
constexpr GLenum kColourAttachment = 0x8CE0;    // GL_COLOR_ATTACHMENT0
constexpr GLenum kDepthStencilAttachment = 0x821A;  // GL_DEPTH_STENCIL_ATTACHMENT
constexpr GLenum kDepthStencil = 0x88F0;        // GL_DEPTH24_STENCIL8
constexpr GLenum kComplete = 0x8CD5;            // GL_FRAMEBUFFER_COMPLETE

struct framebufferFunctions {
  void (*genFramebuffers)(GLsizei, GLuint*) = nullptr;
  void (*deleteFramebuffers)(GLsizei, const GLuint*) = nullptr;
  void (*bindFramebuffer)(GLenum, GLuint) = nullptr;
  void (*genRenderbuffers)(GLsizei, GLuint*) = nullptr;
  void (*deleteRenderbuffers)(GLsizei, const GLuint*) = nullptr;
  void (*bindRenderbuffer)(GLenum, GLuint) = nullptr;
  void (*renderbufferStorage)(GLenum, GLenum, GLsizei, GLsizei) = nullptr;
  void (*framebufferRenderbuffer)(GLenum, GLenum, GLenum, GLuint) = nullptr;
  GLenum (*checkFramebufferStatus)(GLenum) = nullptr;
  void (*blitFramebuffer)(GLint, GLint, GLint, GLint, GLint, GLint, GLint, GLint, GLbitfield, GLenum) = nullptr;
  bool complete = false;
};

struct canvas {
  GLuint framebuffer = 0;
  GLuint colour = 0, depth = 0;
  int32_t width = 0, height = 0;
  bool unusable = false;  // the functions are missing or the framebuffer could not be made
};

struct canvasState {
  std::map<platformGLContext, canvas> canvases;
  platformGLContext current = 0;
  bool bound = false;  // the current context draws into its canvas
};
canvasState g;

using procLookup = void* (*)(const GLubyte*);

template <typename F>
void Find(F& slot, const char* name) {
  static const auto lookup = reinterpret_cast<procLookup>(PlatformGLSymbol("glXGetProcAddressARB"));
  slot = lookup ? reinterpret_cast<F>(lookup(reinterpret_cast<const GLubyte*>(name))) : nullptr;
}

// The context's framebuffer functions, when its OpenGL has them.
bool Functions(framebufferFunctions& f) {
  const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
  const bool core = version && version[0] >= '3' && version[0] <= '9' && version[1] == '.';
  const bool extension = extensions && std::strstr(extensions, "GL_ARB_framebuffer_object");
  if (!core && !extension) return false;
  Find(f.genFramebuffers, "glGenFramebuffers");
  Find(f.deleteFramebuffers, "glDeleteFramebuffers");
  Find(f.bindFramebuffer, "glBindFramebuffer");
  Find(f.genRenderbuffers, "glGenRenderbuffers");
  Find(f.deleteRenderbuffers, "glDeleteRenderbuffers");
  Find(f.bindRenderbuffer, "glBindRenderbuffer");
  Find(f.renderbufferStorage, "glRenderbufferStorage");
  Find(f.framebufferRenderbuffer, "glFramebufferRenderbuffer");
  Find(f.checkFramebufferStatus, "glCheckFramebufferStatus");
  Find(f.blitFramebuffer, "glBlitFramebuffer");
  return f.genFramebuffers && f.deleteFramebuffers && f.bindFramebuffer && f.genRenderbuffers &&
         f.deleteRenderbuffers && f.bindRenderbuffer && f.renderbufferStorage && f.framebufferRenderbuffer &&
         f.checkFramebufferStatus && f.blitFramebuffer;
}

// The functions are the same for every context of one driver.
const framebufferFunctions* Available() {
  static framebufferFunctions f;
  static bool tried = false;
  if (!tried) {
    tried = true;
    f.complete = Functions(f);
  }
  return f.complete ? &f : nullptr;
}

void Release(const framebufferFunctions& f, canvas& c) {
  if (c.framebuffer) f.deleteFramebuffers(1, &c.framebuffer);
  if (c.colour) f.deleteRenderbuffers(1, &c.colour);
  if (c.depth) f.deleteRenderbuffers(1, &c.depth);
  c.framebuffer = c.colour = c.depth = 0;
  c.width = c.height = 0;
}

bool Make(const framebufferFunctions& f, canvas& c, int32_t width, int32_t height) {
  Release(f, c);
  f.genFramebuffers(1, &c.framebuffer);
  f.genRenderbuffers(1, &c.colour);
  f.genRenderbuffers(1, &c.depth);
  f.bindRenderbuffer(kRenderbuffer, c.colour);
  f.renderbufferStorage(kRenderbuffer, GL_RGBA8, width, height);
  f.bindRenderbuffer(kRenderbuffer, c.depth);
  f.renderbufferStorage(kRenderbuffer, kDepthStencil, width, height);
  f.bindRenderbuffer(kRenderbuffer, 0);
  f.bindFramebuffer(kFramebuffer, c.framebuffer);
  f.framebufferRenderbuffer(kFramebuffer, kColourAttachment, kRenderbuffer, c.colour);
  f.framebufferRenderbuffer(kFramebuffer, kDepthStencilAttachment, kRenderbuffer, c.depth);
  if (f.checkFramebufferStatus(kFramebuffer) != kComplete) {
    f.bindFramebuffer(kFramebuffer, 0);
    Release(f, c);
    return false;
  }
  c.width = width;
  c.height = height;
  return true;
}

}  // namespace

void PlatformGLCanvasUse(platformGLContext context, int32_t width, int32_t height) {
  g.current = context;
  g.bound = false;
  const framebufferFunctions* f = Available();
  canvas& c = g.canvases[context];
  if (!f || c.unusable || width <= 0 || height <= 0) return;
  if (c.width != width || c.height != height) {
    // A new canvas holds no picture yet: the next frame is drawn whole.
    PlatformGLFrameInvalidate();
    if (!Make(*f, c, width, height)) {
      c.unusable = true;
      return;
    }
  }
  f->bindFramebuffer(kFramebuffer, c.framebuffer);
  g.bound = true;
}

void PlatformGLCanvasUnbind() {
  const framebufferFunctions* f = Available();
  if (f && g.bound) f->bindFramebuffer(kFramebuffer, 0);
  g.bound = false;
}

void PlatformGLCanvasPresent() {
  const framebufferFunctions* f = Available();
  if (!f || !g.bound) return;
  auto found = g.canvases.find(g.current);
  if (found == g.canvases.end() || !found->second.framebuffer) return;
  const canvas& c = found->second;
  f->bindFramebuffer(kReadFramebuffer, c.framebuffer);
  f->bindFramebuffer(kDrawFramebuffer, 0);
  f->blitFramebuffer(0, 0, c.width, c.height, 0, 0, c.width, c.height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  f->bindFramebuffer(kFramebuffer, c.framebuffer);
}

bool PlatformGLCanvasActive() { return g.bound; }

void PlatformGLCanvasForget(platformGLContext context) {
  // The context's objects go with the context.
  g.canvases.erase(context);
  if (g.current == context) {
    g.current = 0;
    g.bound = false;
  }
}

void PlatformGLCanvasesForget() {
  g.canvases.clear();
  g.current = 0;
  g.bound = false;
}
