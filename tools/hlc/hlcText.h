// Text as the game stores it and as people write it. The game's texts and
// fonts are 8-bit Windows-1252; sources written by people and the listings
// printed for them are UTF-8. The compiler and the text form of script files
// transcode between the two: every character Windows-1252 holds has one byte
// (é = E9, € = 80, – = 96), the five bytes the code page leaves undefined
// (81, 8D, 8F, 90, 9D) have no character, and no other character fits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

// The code point of the UTF-8 sequence at text[at]; `at` moves past it.
// Nothing for a malformed, overlong or cut sequence or an encoded surrogate;
// `at` then moves one byte.
std::optional<char32_t> HlcUtf8Next(const std::string& text, size_t& at);
// The UTF-8 bytes of a code point.
std::string HlcUtf8(char32_t c);
// The Windows-1252 byte of a code point; nothing for one it cannot hold.
std::optional<uint8_t> HlcWindows1252FromCodePoint(char32_t c);
// The code point of a Windows-1252 byte; nothing for an undefined byte.
std::optional<char32_t> HlcCodePointFromWindows1252(uint8_t byte);
// "U+65E5".
std::string HlcCodePointName(char32_t c);
