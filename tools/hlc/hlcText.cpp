/*
 * Converts single characters between UTF-8, code points and Windows-1252 bytes. Code points are
 * the middle form: a caller decodes UTF-8 to one and then asks for its byte, or goes the other
 * way. One table serves both Windows-1252 directions, and an empty optional reports input without
 * a counterpart.
 */
#include "hlcText.h"

#include <array>
#include <cstdio>

namespace {

// Bytes 80 to 9F; 0 where the code page defines no character.
constexpr std::array<char32_t, 32> kHigh = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                            0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                            0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                            0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

bool Continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

}  // namespace

// `at` must be below text.size() on entry. It has already moved one byte when a check fails, so a
// caller's loop always advances.
std::optional<char32_t> HlcUtf8Next(const std::string& text, size_t& at) {
  const size_t start = at;
  const unsigned char lead = static_cast<unsigned char>(text[at++]);
  if (lead < 0x80) return lead;
  int extra = 0;
  char32_t c = 0;
  // The smallest code point that needs this sequence length; C0 80 decodes to 0, below 0x80, and
  // is rejected as overlong.
  char32_t least = 0;
  if ((lead & 0xE0) == 0xC0) {
    extra = 1, c = lead & 0x1F, least = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2, c = lead & 0x0F, least = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3, c = lead & 0x07, least = 0x10000;
  } else {
    // A continuation byte without a lead, or a byte from F8 up.
    return std::nullopt;
  }
  size_t end = start + 1 + size_t(extra);
  if (end > text.size()) return std::nullopt;
  for (size_t i = start + 1; i < end; ++i) {
    if (!Continuation(static_cast<unsigned char>(text[i]))) return std::nullopt;
    // Each continuation byte adds six bits: E2 82 AC gives 2, then 0x82, then 0x20AC.
    c = (c << 6) | (static_cast<unsigned char>(text[i]) & 0x3F);
  }
  if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return std::nullopt;
  at = end;
  return c;
}

// The value is not checked, so surrogates would be encoded too; pass only valid code points.
std::string HlcUtf8(char32_t c) {
  std::string out;
  if (c < 0x80) {
    out += char(c);
  } else if (c < 0x800) {
    out += char(0xC0 | (c >> 6));
    out += char(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += char(0xE0 | (c >> 12));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  } else {
    out += char(0xF0 | (c >> 18));
    out += char(0x80 | ((c >> 12) & 0x3F));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  }
  return out;
}

std::optional<uint8_t> HlcWindows1252FromCodePoint(char32_t c) {
  // Outside 80 to 9F byte and code point are equal. U+0080 to U+009F go on to the table, where
  // they match nothing.
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return uint8_t(c);
  for (size_t i = 0; i < kHigh.size(); ++i)
    if (kHigh[i] != 0 && kHigh[i] == c) return uint8_t(0x80 + i);
  return std::nullopt;
}

std::optional<char32_t> HlcCodePointFromWindows1252(uint8_t byte) {
  if (byte < 0x80 || byte >= 0xA0) return byte;
  const char32_t c = kHigh[byte - 0x80];
  if (c == 0) return std::nullopt;
  return c;
}

std::string HlcCodePointName(char32_t c) {
  char text[16];
  // At least four digits, more when needed: U+0041, U+1F600. Even eight digits fit the buffer.
  std::snprintf(text, sizeof text, "U+%04X", unsigned(c));
  return text;
}
