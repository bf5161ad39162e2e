// FOT font files, as bytes: reading with the exact failure messages of
// FontOpen, writing for the toolkit's font builder, and the layout rule that
// places characters inside a font's 64 x 64 image tiles.
//
// A file is two version bytes, a header chunk "FNT" (font name, first and
// last character code, character height) and image chunks "IMG" (64 x 64
// RGBA pixels, the image's first and last code, one width per character).
// Every chunk starts with its 3-letter id and a 16-bit length that counts the
// whole chunk. Characters are numbered across all images in file order. Inside
// an image, characters sit left to right from (0, 0); when the pen plus the
// next width passes 63, the pen moves to the next row, one height lower.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct fontImage {
  std::array<uint32_t, 64 * 64> pixels{};  // 0xAARRGGBB, top row first
  uint8_t first = 0;
  uint8_t last = 0;
  std::vector<uint8_t> widths;  // one per character of this image
};

struct fontFile {
  uint8_t major = 1;
  uint8_t minor = 0;
  std::string name;
  uint8_t first = 0;
  uint8_t last = 0;
  uint8_t height = 0;
  std::vector<fontImage> images;
};

struct fontGlyphPlace {
  int x = 0;
  int y = 0;
};

// Positions of the characters of one image, by the layout rule.
std::vector<fontGlyphPlace> FontLayout(const std::vector<uint8_t>& widths, int height);

// Reads a font through the data-file layer. On failure logs the FontOpen
// message for it and returns nothing.
std::optional<fontFile> FontFileRead(const std::string& fileName);
// Parses font bytes; on failure sets the message (without "Error: ").
std::optional<fontFile> FontFileParse(const std::vector<uint8_t>& bytes, const std::string& fileName,
                                      std::string& failure);
std::vector<uint8_t> FontFileEncode(const fontFile& font);
