/*
 * Routes each symbol lookup through a one-time dlopen: concurrent first callers wait for the same
 * attempt, and a failure is never retried.
 */
#include "platform/PlatformLibrary.h"

#include <dlfcn.h>

bool PlatformLibraryLoaded(platformLibrary& library) {
  std::call_once(library.opening, [&] { library.handle = dlopen(library.file, RTLD_LAZY | RTLD_LOCAL); });
  return library.handle != nullptr;
}

void* PlatformLibrarySymbol(platformLibrary& library, const char* name) {
  return PlatformLibraryLoaded(library) ? dlsym(library.handle, name) : nullptr;
}
