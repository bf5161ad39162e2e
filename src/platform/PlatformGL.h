// OpenGL entry points without a link-time dependency on libGL.
//
// The program does not link the system's libGL: a machine without it must
// still start far enough to tell the player that OpenGL is missing, and the
// dynamic linker would refuse to start a program that needs it. Instead this
// module defines the OpenGL 1.1 functions the engine and its tools call
// (glBegin, glTexImage2D, ...) under their usual names, forwarding to
// "libGL.so.1" (see PlatformLibrary.h). Without the library every call does
// nothing and returns zero.
//
// Code keeps including <GL/gl.h> and calling gl* as usual. A gl* function not
// defined here fails at link time; add it to the table in PlatformGL.cpp.
//
// The calls that work in window pixels (glViewport, glGetIntegerv of
// GL_VIEWPORT, glClear, glReadPixels) work in the game's picture pixels
// instead when the current window shows that picture scaled to another size:
// drawing code never learns the window's real size.
#pragma once

#include <string>

// The library the entry points forward to.
inline constexpr const char* kPlatformGLLibrary = "libGL.so.1";

// True when the library could be loaded (tried once, then remembered).
bool PlatformGLLibraryLoaded();
// The address of an entry point of the library; nullptr when it is missing.
void* PlatformGLSymbol(const char* name);
