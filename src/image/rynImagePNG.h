// PNG files written through libpng: 8-bit RGB, or RGBA, from 0xAARRGGBB
// pixels, top row first. libpng ("libpng16.so.16") is loaded on first use,
// not linked (see platform/PlatformLibrary.h), so only the programs that
// write a PNG load it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

// The file's bytes; nothing, with the reason in problem, when libpng is
// missing, the size is not positive or the pixels are fewer than it says.
std::optional<std::string> ImagePngEncode(std::span<const uint32_t> argb, int32_t width, int32_t height, bool alpha,
                                          std::string& problem);
