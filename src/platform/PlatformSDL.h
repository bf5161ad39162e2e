// SDL2 entry points without a link-time dependency on libSDL2.
//
// Defines the SDL functions the platform layer calls under their usual
// names, forwarding to "libSDL2-2.0.so.0" (see PlatformLibrary.h). Without
// the library SDL_Init and the message boxes fail, SDL_GetError says that the
// library is missing, and every other call does nothing and returns zero.
#pragma once

// The library the entry points forward to.
inline constexpr const char* kPlatformSDLLibrary = "libSDL2-2.0.so.0";
