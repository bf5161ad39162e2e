// Shared libraries opened on first use.
//
// The programs link none of the system's media libraries (OpenGL, SDL2,
// X11, OpenAL, the Ogg Vorbis decoder, FreeType). A binding module defines
// the functions of its library that the engine calls, under their usual
// names; each one looks up the real function on its first call and forwards
// to it. So a toolkit command that only reads and writes files maps none of
// them (loading SDL2 with the fifty libraries it pulls in costs more than
// decoding a large picture), and a machine without one of them still starts
// far enough to say what is missing.
//
// Code keeps including the libraries' own headers and calling their functions
// as usual. A function missing from a binding's table fails at link time.
#pragma once

#include <mutex>

// One library, named by its soname ("libSDL2-2.0.so.0").
struct platformLibrary {
  constexpr explicit platformLibrary(const char* soname) : file(soname) {}
  const char* file;
  std::once_flag opening;
  void* handle = nullptr;
};

// True when the library could be loaded (tried once, then remembered).
bool PlatformLibraryLoaded(platformLibrary& library);
// The address of a function of the library; nullptr when either is missing.
void* PlatformLibrarySymbol(platformLibrary& library, const char* name);

// Each forwarding function resolves its target once; the declaration in the
// library's header gives the exact type.
#define HL_LIBRARY_TARGET(library, name) \
  static const auto target = reinterpret_cast<decltype(&::name)>(PlatformLibrarySymbol(library, #name))

// Defines `type name params` forwarding `args`; `missing` is the result when
// the library or the function cannot be found.
#define HL_LIBRARY_VALUE(library, missing, type, name, params, args) \
  extern "C" type name params {                                      \
    HL_LIBRARY_TARGET(library, name);                                \
    if (!target) return missing;                                     \
    return target args;                                              \
  }

#define HL_LIBRARY_VOID(library, name, params, args) \
  extern "C" void name params {                      \
    HL_LIBRARY_TARGET(library, name);                \
    if (target) target args;                         \
  }
