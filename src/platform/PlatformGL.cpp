#include "platform/PlatformGL.h"

#include <GL/gl.h>

#include "platform/PlatformLibrary.h"

namespace {

platformLibrary glLibrary{kPlatformGLLibrary};

}  // namespace

bool PlatformGLLibraryLoaded() { return PlatformLibraryLoaded(glLibrary); }

void* PlatformGLSymbol(const char* name) { return PlatformLibrarySymbol(glLibrary, name); }

// Without the library every call does nothing and returns zero.
#define HL_GL_VOID(name, params, args) HL_LIBRARY_VOID(glLibrary, name, params, args)
#define HL_GL_VALUE(type, name, params, args) HL_LIBRARY_VALUE(glLibrary, {}, type, name, params, args)

HL_GL_VOID(glAlphaFunc, (GLenum func, GLclampf ref), (func, ref))
HL_GL_VOID(glBegin, (GLenum mode), (mode))
HL_GL_VOID(glBindTexture, (GLenum t, GLuint texture), (t, texture))
HL_GL_VOID(glBlendFunc, (GLenum s, GLenum d), (s, d))
HL_GL_VOID(glCallList, (GLuint list), (list))
HL_GL_VOID(glClear, (GLbitfield mask), (mask))
HL_GL_VOID(glClearColor, (GLclampf r, GLclampf g, GLclampf b, GLclampf a), (r, g, b, a))
HL_GL_VOID(glClearDepth, (GLclampd depth), (depth))
HL_GL_VOID(glColor3f, (GLfloat r, GLfloat g, GLfloat b), (r, g, b))
HL_GL_VOID(glColor3ub, (GLubyte r, GLubyte g, GLubyte b), (r, g, b))
HL_GL_VOID(glColor4f, (GLfloat r, GLfloat g, GLfloat b, GLfloat a), (r, g, b, a))
HL_GL_VOID(glColor4ub, (GLubyte r, GLubyte g, GLubyte b, GLubyte a), (r, g, b, a))
HL_GL_VOID(glColorMask, (GLboolean r, GLboolean g, GLboolean b, GLboolean a), (r, g, b, a))
HL_GL_VOID(glCopyTexImage2D,
           (GLenum t, GLint level, GLenum format, GLint x, GLint y, GLsizei w, GLsizei h, GLint border),
           (t, level, format, x, y, w, h, border))
HL_GL_VOID(glCullFace, (GLenum mode), (mode))
HL_GL_VOID(glDeleteLists, (GLuint list, GLsizei range), (list, range))
HL_GL_VOID(glDeleteTextures, (GLsizei n, const GLuint* textures), (n, textures))
HL_GL_VOID(glDepthFunc, (GLenum func), (func))
HL_GL_VOID(glDepthMask, (GLboolean flag), (flag))
HL_GL_VOID(glDisable, (GLenum cap), (cap))
HL_GL_VOID(glEnable, (GLenum cap), (cap))
HL_GL_VOID(glEnd, (void), ())
HL_GL_VOID(glEndList, (void), ())
HL_GL_VOID(glFinish, (void), ())
HL_GL_VOID(glFlush, (void), ())
HL_GL_VALUE(GLuint, glGenLists, (GLsizei range), (range))
HL_GL_VOID(glGenTextures, (GLsizei n, GLuint* textures), (n, textures))
HL_GL_VALUE(GLenum, glGetError, (void), ())
HL_GL_VOID(glGetFloatv, (GLenum name, GLfloat* values), (name, values))
HL_GL_VOID(glGetIntegerv, (GLenum name, GLint* values), (name, values))
HL_GL_VALUE(const GLubyte*, glGetString, (GLenum name), (name))
HL_GL_VOID(glHint, (GLenum t, GLenum mode), (t, mode))
HL_GL_VALUE(GLboolean, glIsEnabled, (GLenum cap), (cap))
HL_GL_VALUE(GLboolean, glIsList, (GLuint list), (list))
HL_GL_VALUE(GLboolean, glIsTexture, (GLuint texture), (texture))
HL_GL_VOID(glLineWidth, (GLfloat width), (width))
HL_GL_VOID(glLoadIdentity, (void), ())
HL_GL_VOID(glMatrixMode, (GLenum mode), (mode))
HL_GL_VOID(glNewList, (GLuint list, GLenum mode), (list, mode))
HL_GL_VOID(glOrtho, (GLdouble l, GLdouble r, GLdouble b, GLdouble t, GLdouble n, GLdouble f), (l, r, b, t, n, f))
HL_GL_VOID(glPixelStorei, (GLenum name, GLint value), (name, value))
HL_GL_VOID(glPointSize, (GLfloat size), (size))
HL_GL_VOID(glPopAttrib, (void), ())
HL_GL_VOID(glPopMatrix, (void), ())
HL_GL_VOID(glPushAttrib, (GLbitfield mask), (mask))
HL_GL_VOID(glPushMatrix, (void), ())
HL_GL_VOID(glReadBuffer, (GLenum mode), (mode))
HL_GL_VOID(glReadPixels, (GLint x, GLint y, GLsizei w, GLsizei h, GLenum format, GLenum type, GLvoid* pixels),
           (x, y, w, h, format, type, pixels))
HL_GL_VOID(glRotatef, (GLfloat angle, GLfloat x, GLfloat y, GLfloat z), (angle, x, y, z))
HL_GL_VOID(glScalef, (GLfloat x, GLfloat y, GLfloat z), (x, y, z))
HL_GL_VOID(glScissor, (GLint x, GLint y, GLsizei w, GLsizei h), (x, y, w, h))
HL_GL_VOID(glShadeModel, (GLenum mode), (mode))
HL_GL_VOID(glTexCoord2f, (GLfloat s, GLfloat t), (s, t))
HL_GL_VOID(glTexCoord2i, (GLint s, GLint t), (s, t))
HL_GL_VOID(glTexEnvi, (GLenum t, GLenum name, GLint value), (t, name, value))
HL_GL_VOID(glTexImage2D,
           (GLenum t, GLint level, GLint internal, GLsizei w, GLsizei h, GLint border, GLenum format, GLenum type,
            const GLvoid* pixels),
           (t, level, internal, w, h, border, format, type, pixels))
HL_GL_VOID(glTexParameterf, (GLenum t, GLenum name, GLfloat value), (t, name, value))
HL_GL_VOID(glTexParameteri, (GLenum t, GLenum name, GLint value), (t, name, value))
HL_GL_VOID(glTexSubImage2D,
           (GLenum t, GLint level, GLint x, GLint y, GLsizei w, GLsizei h, GLenum format, GLenum type,
            const GLvoid* pixels),
           (t, level, x, y, w, h, format, type, pixels))
HL_GL_VOID(glTranslatef, (GLfloat x, GLfloat y, GLfloat z), (x, y, z))
HL_GL_VOID(glVertex2f, (GLfloat x, GLfloat y), (x, y))
HL_GL_VOID(glVertex2i, (GLint x, GLint y), (x, y))
HL_GL_VOID(glVertex3f, (GLfloat x, GLfloat y, GLfloat z), (x, y, z))
HL_GL_VOID(glVertex3i, (GLint x, GLint y, GLint z), (x, y, z))
HL_GL_VOID(glViewport, (GLint x, GLint y, GLsizei w, GLsizei h), (x, y, w, h))
