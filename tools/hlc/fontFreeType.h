// FreeType entry points for `hlc font build`, without a link-time dependency
// on libfreetype: the functions the command calls are defined under their
// usual names and forward to "libfreetype.so.6", loaded on first use (see
// platform/PlatformLibrary.h), so the other commands never load it. Without
// the library FT_Init_FreeType fails and the command says so.
#pragma once

inline constexpr const char* kFreeTypeLibrary = "libfreetype.so.6";
