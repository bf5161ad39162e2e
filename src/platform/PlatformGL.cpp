/*
 * Provides the OpenGL functions the program calls and passes them to the library behind glLibrary,
 * at once or through the frame recorder. Drawing and state calls are offered to PlatformGLRecorder
 * and run at once when it does not take them; calls that make or delete textures and lists, and
 * queries, flush the recorded ones before they run. Viewport, clear and read-back also translate
 * between game pixels and window pixels while the current target is scaled, with ToWindow as the
 * shared mapping. The last part gives the frame code the window geometry and starting matrices,
 * and replays a recorded call list cut to scissor boxes.
 */
#include "platform/PlatformGL.h"
#include "platform/PlatformGLFrame.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/PlatformInternal.h"
#include "platform/PlatformLibrary.h"

namespace {

platformLibrary glLibrary{kPlatformGLLibrary};

// The Raw functions go straight to the library, with no recording, flushing or mapping. Calling
// plain glViewport from ViewportNow instead would enter this file's own glViewport and come back
// here.
void RawViewport(GLint x, GLint y, GLsizei w, GLsizei h) {
  HL_LIBRARY_TARGET(glLibrary, glViewport);
  if (target) target(x, y, w, h);
}

void RawClear(GLbitfield mask) {
  HL_LIBRARY_TARGET(glLibrary, glClear);
  if (target) target(mask);
}

void RawScissor(GLint x, GLint y, GLsizei w, GLsizei h) {
  HL_LIBRARY_TARGET(glLibrary, glScissor);
  if (target) target(x, y, w, h);
}

// Without the library the values stay as the caller set them, so callers here initialise them
// first.
void RawGetIntegerv(GLenum name, GLint* values) {
  HL_LIBRARY_TARGET(glLibrary, glGetIntegerv);
  if (target) target(name, values);
}

void RawReadPixels(GLint x, GLint y, GLsizei w, GLsizei h, GLenum format, GLenum type, GLvoid* pixels) {
  HL_LIBRARY_TARGET(glLibrary, glReadPixels);
  if (target) target(x, y, w, h, format, type, pixels);
}

// A rectangle in OpenGL's window coordinates (from the bottom-left corner).
struct glRect {
  // 64 bits wide, so that sums such as x + width of two GLint values cannot overflow.
  int64_t x = 0, y = 0, width = 0, height = 0;
};

// A rectangle of the picture's pixels placed where the scaled picture shows
// them in the window. Edges are rounded one by one, so that neighbouring
// rectangles stay neighbours and the whole picture fills its letterbox.
glRect ToWindow(const platformGLTarget& t, glRect r) {
  // For a 640x480 picture in a 1440x1080 letterbox at left 240 the scale is 2.25. Column 1 then
  // runs from 240 + 2 = 242 to 240 + 5 = 245, and column 2 from 245 to 247: one is 3 pixels wide,
  // the other 2, with no gap or overlap. Rounding the widths on their own would lose that. Without
  // a letterbox the rectangle comes back unchanged.
  platformLetterbox box;
  if (!PlatformLetterboxGet(t.gameWidth, t.gameHeight, t.drawableWidth, t.drawableHeight, box)) return r;
  const double sx = double(box.width) / t.gameWidth, sy = double(box.height) / t.gameHeight;
  // The clamp comes before the rounding because llround gives no defined result for a value
  // outside its range.
  const auto at = [](double v) { return int64_t(std::llround(std::clamp(v, -1e9, 1e9))); };
  const int64_t left = box.left + at(double(r.x) * sx), right = box.left + at(double(r.x + r.width) * sx);
  // OpenGL counts rows from the bottom, the letterbox from the top.
  const int64_t bottomGap = t.drawableHeight - box.top - box.height;
  const int64_t bottom = bottomGap + at(double(r.y) * sy), top = bottomGap + at(double(r.y + r.height) * sy);
  return {left, bottom, right - left, top - bottom};
}

// Keeps a coordinate within 2^30 either way, so that narrowing it to a 32-bit GLint cannot wrap
// round to the other side of the window.
GLint ClampInt(int64_t v) { return GLint(std::clamp<int64_t>(v, -(int64_t(1) << 30), int64_t(1) << 30)); }

// Bytes per pixel of the read-back formats that are resampled; 0 for others.
int BytesPerPixel(GLenum format, GLenum type) {
  // The 0 sends glReadPixels down its unscaled path, so a format added here must also be one that
  // ReadScaled can copy as whole bytes.
  if (type != GL_UNSIGNED_BYTE) return 0;
  if (format == GL_RGBA) return 4;
  if (format == GL_RGB) return 3;
  return 0;
}

// Reads the window's pixels that show a rectangle of the picture and brings
// them to the rectangle's size (nearest pixel), so that the caller gets the
// picture as the game drew it.
void ReadScaled(const platformGLTarget& t, glRect asked, GLenum format, int bytes, GLvoid* pixels) {
  glRect shown = ToWindow(t, asked);
  // A picture shrunk below one window pixel per picture pixel still reads
  // the window pixel it fell on.
  shown.width = std::max<int64_t>(shown.width, 1);
  // A size of 0 would make the last index below -1 and read in front of the buffer.
  shown.height = std::max<int64_t>(shown.height, 1);
  std::vector<uint8_t> read(size_t(shown.width) * size_t(shown.height) * size_t(bytes));
  // 4 is OpenGL's initial pack alignment; it stands if the query writes nothing.
  GLint alignment = 4;
  RawGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
  // The temporary buffer has no padding between rows. With an alignment of 4, a row of 5 RGB
  // pixels would take 16 bytes instead of 15, shifting the rows and running past the buffer's end.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  RawReadPixels(ClampInt(shown.x), ClampInt(shown.y), GLsizei(shown.width), GLsizei(shown.height), format,
                GL_UNSIGNED_BYTE, read.data());
  glPixelStorei(GL_PACK_ALIGNMENT, alignment);
  const size_t rowBytes = size_t(asked.width) * size_t(bytes);
  // The caller's memory is laid out for the alignment the game set, not for the temporary 1: 5 RGB
  // pixels are 15 bytes, and with alignment 4 the next row starts at byte 16.
  const size_t stride =
      alignment > 1 ? (rowBytes + size_t(alignment) - 1) / size_t(alignment) * size_t(alignment) : rowBytes;
  auto* out = static_cast<uint8_t*>(pixels);
  for (int64_t row = 0; row < asked.height; ++row) {
    // Takes the window row under the middle of the picture row. With 4 rows asked and 9 shown, the
    // rows read are 1, 3, 5 and 7. Multiplying before dividing keeps the fraction until the end.
    const int64_t from = std::min(shown.height - 1, (2 * row + 1) * shown.height / (2 * asked.height));
    for (int64_t column = 0; column < asked.width; ++column) {
      const int64_t source = std::min(shown.width - 1, (2 * column + 1) * shown.width / (2 * asked.width));
      // Copies pixel by pixel, so the padding bytes at the end of the caller's rows are left
      // untouched.
      std::memcpy(out + size_t(row) * stride + size_t(column) * size_t(bytes),
                  read.data() + (size_t(from) * size_t(shown.width) + size_t(source)) * size_t(bytes), size_t(bytes));
    }
  }
}

}  // namespace

// The entry points that work in window pixels see the picture's pixels: for
// a window whose picture is scaled (PlatformVideo.cpp) the viewport is
// placed where the picture shows, its query answers what the game set,
// clearing clears the picture's area, and reading pixels back gives the
// picture at the size the game drew it.

namespace {

// Carries out a viewport call, either directly or when a recorded one is run. The game's own
// numbers are kept in the target's viewport before any mapping, because glGetIntegerv must answer
// with them and the library knows just the mapped ones.
void ViewportNow(GLint x, GLint y, GLsizei w, GLsizei h) {
  platformGLTarget t;
  if (!PlatformGLCurrentTarget(t)) {
    RawViewport(x, y, w, h);
    return;
  }
  *t.viewport = {x, y, w, h};
  if (!t.Scaled()) {
    RawViewport(x, y, w, h);
    return;
  }
  const glRect r = ToWindow(t, {x, y, w, h});
  // A negative size becomes 0 here, while the unscaled path hands it to the library as it is.
  RawViewport(ClampInt(r.x), ClampInt(r.y), GLsizei(std::max<int64_t>(r.width, 0)),
              GLsizei(std::max<int64_t>(r.height, 0)));
}

// Clearing clears the picture: the window's bars stay black.
void ClearNow(GLbitfield mask) {
  platformGLTarget t;
  // When the game has its scissor test on, its own box limits the clear, so neither the bars nor
  // the scissor state are touched.
  if (!PlatformGLCurrentTarget(t) || !t.Scaled() || glIsEnabled(GL_SCISSOR_TEST)) {
    RawClear(mask);
    return;
  }
  // The scissor test is off at this point and clearing ignores the viewport, so this first clear
  // paints the whole window black, bars included. The game's clear colour is put back before the
  // second clear, which fills the picture's area with it.
  if (mask & GL_COLOR_BUFFER_BIT) {
    GLfloat colour[4] = {};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, colour);
    glClearColor(0, 0, 0, 1);
    RawClear(GL_COLOR_BUFFER_BIT);
    glClearColor(colour[0], colour[1], colour[2], colour[3]);
  }
  // The game's scissor box is saved because the clear borrows it. The test itself needs no saving:
  // the check above has found it off, so disabling it afterwards restores it.
  GLint box[4] = {};
  RawGetIntegerv(GL_SCISSOR_BOX, box);
  const glRect picture = ToWindow(t, {0, 0, t.gameWidth, t.gameHeight});
  RawScissor(ClampInt(picture.x), ClampInt(picture.y), GLsizei(picture.width), GLsizei(picture.height));
  glEnable(GL_SCISSOR_TEST);
  // Depth and stencil bits in the mask are cleared here alone, within the picture's area.
  RawClear(mask);
  glDisable(GL_SCISSOR_TEST);
  RawScissor(box[0], box[1], box[2], box[3]);
}

}  // namespace

// Hands ViewportNow to the recorder rather than the library's function, so the mapping to the
// window is worked out when the call is run, with the target current at that time. A true result
// means the recorder took the call; running it here as well would do it twice.
extern "C" void glViewport(GLint x, GLint y, GLsizei w, GLsizei h) {
  if (!PlatformGLRecorder(&ViewportNow, glOp::glViewport)(x, y, w, h)) ViewportNow(x, y, w, h);
}

extern "C" void glClear(GLbitfield mask) {
  if (!PlatformGLRecorder(&ClearNow, glOp::glClear)(mask)) ClearNow(mask);
}

extern "C" void glGetIntegerv(GLenum name, GLint* values) {
  // Must come before the viewport is looked up: a recorded glViewport writes the target's viewport
  // when ViewportNow runs, so the query would otherwise return the previous one.
  PlatformGLFrameFlush();
  platformGLTarget t;
  if (name == GL_VIEWPORT && values && PlatformGLCurrentTarget(t) && t.Scaled()) {
    std::copy(t.viewport->begin(), t.viewport->end(), values);
    return;
  }
  RawGetIntegerv(name, values);
}

extern "C" void glReadPixels(GLint x, GLint y, GLsizei w, GLsizei h, GLenum format, GLenum type, GLvoid* pixels) {
  PlatformGLFrameFlush();
  platformGLTarget t;
  const int bytes = BytesPerPixel(format, type);
  // Whatever cannot be resampled goes to the library with its arguments unchanged, which leaves it
  // to the library to judge bad sizes. This test also keeps zero sizes away from the divisions in
  // ReadScaled.
  if (bytes == 0 || w <= 0 || h <= 0 || !pixels || !PlatformGLCurrentTarget(t) || !t.Scaled()) {
    RawReadPixels(x, y, w, h, format, type, pixels);
    return;
  }
  ReadScaled(t, {x, y, w, h}, format, bytes, pixels);
}

bool PlatformGLLibraryLoaded() { return PlatformLibraryLoaded(glLibrary); }

void* PlatformGLSymbol(const char* name) { return PlatformLibrarySymbol(glLibrary, name); }

// Without the library every call does nothing and returns zero. Calls that
// draw or set drawing state are recorded while a frame is (see
// PlatformGLFrame.h); calls that make or change textures and display lists
// carry out the recorded ones first and make the next frame a new picture;
// queries (and glFlush, glFinish) carry out the recorded calls first, so
// that they see their effect.
#define HL_GL_RECORDED(name, params, args)                              \
  extern "C" void name params {                                         \
    HL_LIBRARY_TARGET(glLibrary, name);                                 \
    if (!target || PlatformGLRecorder(target, glOp::name) args) return; \
    target args;                                                        \
  }
// These cannot wait in the recording: glGenTextures must fill in its names before it returns, and
// the caller may reuse an upload's pixels right after the call. The flush goes first so that
// earlier draws still use the old texture contents.
#define HL_GL_CHANGING(name, params, args) \
  extern "C" void name params {            \
    HL_LIBRARY_TARGET(glLibrary, name);    \
    if (!target) return;                   \
    PlatformGLFrameFlush();                \
    PlatformGLFrameInvalidate();           \
    target args;                           \
  }
// As above for calls that return a value; glGenLists gives 0 without the library, which in OpenGL
// means that no lists were made.
#define HL_GL_CHANGING_VALUE(type, name, params, args) \
  extern "C" type name params {                        \
    HL_LIBRARY_TARGET(glLibrary, name);                \
    if (!target) return {};                            \
    PlatformGLFrameFlush();                            \
    PlatformGLFrameInvalidate();                       \
    return target args;                                \
  }
#define HL_GL_QUERY(name, params, args) \
  extern "C" void name params {         \
    HL_LIBRARY_TARGET(glLibrary, name); \
    if (!target) return;                \
    PlatformGLFrameFlush();             \
    target args;                        \
  }
// Without the library the empty result reads as no error, a null string or false, depending on the
// type. Callers of glGetString must be ready for the null.
#define HL_GL_QUERY_VALUE(type, name, params, args) \
  extern "C" type name params {                     \
    HL_LIBRARY_TARGET(glLibrary, name);             \
    if (!target) return {};                         \
    PlatformGLFrameFlush();                         \
    return target args;                             \
  }

// clang-format off
HL_GL_RECORDED(glAlphaFunc, (GLenum func, GLclampf ref), (func, ref))
HL_GL_RECORDED(glBegin, (GLenum mode), (mode))
HL_GL_RECORDED(glBindTexture, (GLenum t, GLuint texture), (t, texture))
HL_GL_RECORDED(glBlendFunc, (GLenum s, GLenum d), (s, d))
HL_GL_RECORDED(glCallList, (GLuint list), (list))
HL_GL_RECORDED(glClearColor, (GLclampf r, GLclampf g, GLclampf b, GLclampf a), (r, g, b, a))
HL_GL_RECORDED(glClearDepth, (GLclampd depth), (depth))
HL_GL_RECORDED(glColor3f, (GLfloat r, GLfloat g, GLfloat b), (r, g, b))
HL_GL_RECORDED(glColor3ub, (GLubyte r, GLubyte g, GLubyte b), (r, g, b))
HL_GL_RECORDED(glColor4f, (GLfloat r, GLfloat g, GLfloat b, GLfloat a), (r, g, b, a))
HL_GL_RECORDED(glColor4ub, (GLubyte r, GLubyte g, GLubyte b, GLubyte a), (r, g, b, a))
HL_GL_RECORDED(glColorMask, (GLboolean r, GLboolean g, GLboolean b, GLboolean a), (r, g, b, a))
HL_GL_CHANGING(glCopyTexImage2D,
           (GLenum t, GLint level, GLenum format, GLint x, GLint y, GLsizei w, GLsizei h, GLint border),
           (t, level, format, x, y, w, h, border))
HL_GL_RECORDED(glCullFace, (GLenum mode), (mode))
HL_GL_CHANGING(glDeleteTextures, (GLsizei n, const GLuint* textures), (n, textures))
HL_GL_RECORDED(glDepthFunc, (GLenum func), (func))
HL_GL_RECORDED(glDepthMask, (GLboolean flag), (flag))
HL_GL_RECORDED(glDisable, (GLenum cap), (cap))
HL_GL_RECORDED(glEnable, (GLenum cap), (cap))
HL_GL_RECORDED(glEnd, (void), ())
HL_GL_QUERY(glFinish, (void), ())
HL_GL_QUERY(glFlush, (void), ())
HL_GL_CHANGING_VALUE(GLuint, glGenLists, (GLsizei range), (range))
HL_GL_CHANGING(glGenTextures, (GLsizei n, GLuint* textures), (n, textures))
HL_GL_QUERY_VALUE(GLenum, glGetError, (void), ())
HL_GL_QUERY(glGetFloatv, (GLenum name, GLfloat* values), (name, values))
HL_GL_QUERY_VALUE(const GLubyte*, glGetString, (GLenum name), (name))
HL_GL_RECORDED(glHint, (GLenum t, GLenum mode), (t, mode))
HL_GL_QUERY_VALUE(GLboolean, glIsEnabled, (GLenum cap), (cap))
HL_GL_QUERY_VALUE(GLboolean, glIsList, (GLuint list), (list))
HL_GL_QUERY_VALUE(GLboolean, glIsTexture, (GLuint texture), (texture))
HL_GL_RECORDED(glLineWidth, (GLfloat width), (width))
HL_GL_RECORDED(glLoadIdentity, (void), ())
HL_GL_RECORDED(glMatrixMode, (GLenum mode), (mode))
HL_GL_RECORDED(glOrtho, (GLdouble l, GLdouble r, GLdouble b, GLdouble t, GLdouble n, GLdouble f), (l, r, b, t, n, f))
HL_GL_RECORDED(glPixelStorei, (GLenum name, GLint value), (name, value))
HL_GL_RECORDED(glPointSize, (GLfloat size), (size))
HL_GL_RECORDED(glPopAttrib, (void), ())
HL_GL_RECORDED(glPopMatrix, (void), ())
HL_GL_RECORDED(glPushAttrib, (GLbitfield mask), (mask))
HL_GL_RECORDED(glPushMatrix, (void), ())
HL_GL_RECORDED(glReadBuffer, (GLenum mode), (mode))
HL_GL_RECORDED(glRotatef, (GLfloat angle, GLfloat x, GLfloat y, GLfloat z), (angle, x, y, z))
HL_GL_RECORDED(glScalef, (GLfloat x, GLfloat y, GLfloat z), (x, y, z))
HL_GL_RECORDED(glScissor, (GLint x, GLint y, GLsizei w, GLsizei h), (x, y, w, h))
HL_GL_RECORDED(glShadeModel, (GLenum mode), (mode))
HL_GL_RECORDED(glTexCoord2f, (GLfloat s, GLfloat t), (s, t))
HL_GL_RECORDED(glTexCoord2i, (GLint s, GLint t), (s, t))
HL_GL_RECORDED(glTexEnvi, (GLenum t, GLenum name, GLint value), (t, name, value))
HL_GL_CHANGING(glTexImage2D,
           (GLenum t, GLint level, GLint internal, GLsizei w, GLsizei h, GLint border, GLenum format, GLenum type,
            const GLvoid* pixels),
           (t, level, internal, w, h, border, format, type, pixels))
HL_GL_RECORDED(glTexParameterf, (GLenum t, GLenum name, GLfloat value), (t, name, value))
HL_GL_RECORDED(glTexParameteri, (GLenum t, GLenum name, GLint value), (t, name, value))
HL_GL_CHANGING(glTexSubImage2D,
           (GLenum t, GLint level, GLint x, GLint y, GLsizei w, GLsizei h, GLenum format, GLenum type,
            const GLvoid* pixels),
           (t, level, x, y, w, h, format, type, pixels))
HL_GL_RECORDED(glTranslatef, (GLfloat x, GLfloat y, GLfloat z), (x, y, z))
HL_GL_RECORDED(glVertex2f, (GLfloat x, GLfloat y), (x, y))
HL_GL_RECORDED(glVertex2i, (GLint x, GLint y), (x, y))
HL_GL_RECORDED(glVertex3f, (GLfloat x, GLfloat y, GLfloat z), (x, y, z))
HL_GL_RECORDED(glVertex3i, (GLint x, GLint y, GLint z), (x, y, z))
// clang-format on

// Display lists are made and deleted like textures; what goes into a list is
// kept as well (see PlatformGLListBegin).
extern "C" void glNewList(GLuint list, GLenum mode) {
  HL_LIBRARY_TARGET(glLibrary, glNewList);
  if (!target) return;
  // Calls still waiting must run before the list opens, or the library would compile them into it.
  PlatformGLFrameFlush();
  PlatformGLFrameInvalidate();
  target(list, mode);
  PlatformGLListBegin(list);
}

extern "C" void glEndList() {
  HL_LIBRARY_TARGET(glLibrary, glEndList);
  if (!target) return;
  // The kept copy starts after the library has opened the list and ends before the library closes
  // it, so that both cover the same calls.
  PlatformGLListEnd();
  PlatformGLFrameInvalidate();
  target();
}

extern "C" void glDeleteLists(GLuint list, GLsizei range) {
  HL_LIBRARY_TARGET(glLibrary, glDeleteLists);
  if (!target) return;
  // A recorded glCallList may name one of these lists, so it has to run while the list still
  // exists.
  PlatformGLFrameFlush();
  PlatformGLFrameInvalidate();
  target(list, range);
  PlatformGLListsDelete(list, range);
}

// --- drawing a frame only where it changed ---

namespace {

// Turns origin and size into two corners, the second one exclusive: x 10, y 20, width 30, height
// 40 becomes 10, 20, 40, 60.
glBox BoxOf(const glRect& r) { return {r.x, r.y, r.x + r.width, r.y + r.height}; }

void RawEnable(GLenum cap) {
  HL_LIBRARY_TARGET(glLibrary, glEnable);
  if (target) target(cap);
}

void RawDisable(GLenum cap) {
  HL_LIBRARY_TARGET(glLibrary, glDisable);
  if (target) target(cap);
}

void RawPushAttrib(GLbitfield mask) {
  HL_LIBRARY_TARGET(glLibrary, glPushAttrib);
  if (target) target(mask);
}

void RawPopAttrib() {
  HL_LIBRARY_TARGET(glLibrary, glPopAttrib);
  if (target) target();
}

void RawMatrixMode(GLenum mode) {
  HL_LIBRARY_TARGET(glLibrary, glMatrixMode);
  if (target) target(mode);
}

void RawLoadMatrix(const GLdouble* m) {
  HL_LIBRARY_TARGET(glLibrary, glLoadMatrixd);
  if (target) target(m);
}

void RawGetDoubles(GLenum name, GLdouble* values) {
  HL_LIBRARY_TARGET(glLibrary, glGetDoublev);
  if (target) target(name, values);
}

// This table and the next share their order: entry i of one selects the matrix that entry i of the
// other reads. PlatformGLReadState hands out its matrices in this order too.
constexpr GLenum kMatrixModes[3] = {GL_MODELVIEW, GL_PROJECTION, GL_TEXTURE};
constexpr GLenum kMatrixNames[3] = {GL_MODELVIEW_MATRIX, GL_PROJECTION_MATRIX, GL_TEXTURE_MATRIX};

// The matrices and matrix mode a replay starts from.
struct replayStart {
  // Needed besides glPushAttrib, which saves the matrix mode but not the contents of the matrices.
  std::array<std::array<GLdouble, 16>, 3> matrices{};
  GLint mode = GL_MODELVIEW;

  void Read() {
    for (size_t i = 0; i < 3; ++i) RawGetDoubles(kMatrixNames[i], matrices[i].data());
    RawGetIntegerv(GL_MATRIX_MODE, &mode);
  }
  void Restore() const {
    for (size_t i = 0; i < 3; ++i) {
      RawMatrixMode(kMatrixModes[i]);
      RawLoadMatrix(matrices[i].data());
    }
    // Comes last, since loading the matrices has left the mode at GL_TEXTURE.
    RawMatrixMode(GLenum(mode));
  }
};

// Runs the calls with drawing limited to the box, and leaves the scissor test on for the caller to
// turn off. While the test is on, a replayed ClearNow takes its plain path, so the clear stays
// within the box too.
void ReplayCut(std::span<const platformGLCall> calls, const glBox& box) {
  RawScissor(ClampInt(box.x0), ClampInt(box.y0), GLsizei(std::max<int64_t>(box.x1 - box.x0, 0)),
             GLsizei(std::max<int64_t>(box.y1 - box.y0, 0)));
  RawEnable(GL_SCISSOR_TEST);
  for (const platformGLCall& c : calls) c.replay(c);
}

}  // namespace

// On false the three results are left as they were. Boxes are in window pixels counted from the
// bottom-left corner, and the picture is smaller than the window when there are bars.
bool PlatformGLWindowGeometry(glViewportMap& viewport, glBox& window, glBox& picture) {
  platformGLTarget t;
  if (!PlatformGLCurrentTarget(t)) return false;
  window = {0, 0, t.drawableWidth, t.drawableHeight};
  if (!t.Scaled()) {
    viewport = [](int32_t x, int32_t y, int32_t w, int32_t h) { return BoxOf({x, y, w, h}); };
    picture = window;
    return true;
  }
  // The target is captured by copy because the function outlives this call. It goes on using the
  // sizes found now, so a change of window size calls for asking again.
  viewport = [t](int32_t x, int32_t y, int32_t w, int32_t h) { return BoxOf(ToWindow(t, {x, y, w, h})); };
  picture = BoxOf(ToWindow(t, {0, 0, t.gameWidth, t.gameHeight}));
  return true;
}

void PlatformGLReadState(std::array<glMatrix, 3>& matrices, glBox& viewport) {
  for (size_t i = 0; i < 3; ++i) {
    RawGetDoubles(kMatrixNames[i], matrices[i].m.data());
    matrices[i].known = true;
  }
  // Asks the library directly, so this is the viewport in window pixels; glGetIntegerv would
  // answer a scaled window with the game's numbers.
  GLint box[4] = {};
  RawGetIntegerv(GL_VIEWPORT, box);
  viewport = {box[0], box[1], int64_t(box[0]) + box[2], int64_t(box[1]) + box[3]};
}

void PlatformGLReplayClipped(std::span<const platformGLCall> calls, std::span<const glBox> boxes) {
  // With nothing to redraw the calls still run, under an empty scissor box: no pixel changes, but
  // matrices, colours and bindings end up as the frame leaves them.
  if (boxes.empty()) {
    ReplayCut(calls, glBox{});
    RawDisable(GL_SCISSOR_TEST);
    return;
  }
  replayStart start;
  // A single pass has nothing to put back, so the matrices are not read for it.
  if (boxes.size() > 1) start.Read();
  for (size_t i = 0; i < boxes.size(); ++i) {
    const bool last = i + 1 == boxes.size();
    // Every pass but the last puts the state back as the frame found it.
    if (!last) RawPushAttrib(GL_ALL_ATTRIB_BITS);
    // The calls run once per box. With three boxes, passes 0 and 1 are undone so that the next
    // starts from the same state, and pass 2 is left standing, so the state ends as after running
    // the frame once.
    ReplayCut(calls, boxes[i]);
    if (!last) {
      RawPopAttrib();
      start.Restore();
    }
  }
  // Earlier passes had their scissor state undone by the pop; the last one was not pushed, so its
  // test is turned off here, or later drawing would stay cut to its box.
  RawDisable(GL_SCISSOR_TEST);
}
