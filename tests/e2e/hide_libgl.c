/* Preloaded into the runtime to play a machine without OpenGL: every
   attempt to load a libGL* library fails as if it were not installed.
   HL_HIDE_LIBRARY names another library to hide instead ("libSDL2"). */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stddef.h>
#include <stdlib.h>
#include <string.h>

void* dlopen(const char* file, int flags) {
  static void* (*real)(const char*, int);
  if (!real) {
    /* POSIX guarantees that dlsym's object pointer converts to a function pointer. */
    void* symbol = dlsym(RTLD_NEXT, "dlopen");
    memcpy(&real, &symbol, sizeof real);
  }
  const char* hidden = getenv("HL_HIDE_LIBRARY");
  if (file && strstr(file, hidden && hidden[0] ? hidden : "libGL")) return NULL;
  return real(file, flags);
}
