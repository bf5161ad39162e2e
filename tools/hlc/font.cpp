// hlc font: bitmap fonts.
//   hlc font build TTF PIXELS OUT.fot [--first 32] [--last 255]
//   hlc font info FOT
//
// build renders a TrueType font with FreeType at the given pixel size into FOT
// image chunks. Codes 128 to 255 are taken as Windows-1252. Each glyph is
// white with its coverage as alpha, so the game's font colour tints it. A
// character's stored width is its advance plus one (drawing uses width - 1 and
// leaves a one-pixel gap between cells); the stored height is the line height
// plus one for the same reason.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>

#include "framework/rynUtilities.h"
#include "graphics/rynFontFile.h"
#include "hlcCommand.h"

namespace {

namespace fs = std::filesystem;

// Unicode of Windows-1252 codes 128..159 (0 where the code page has none).
constexpr uint16_t kCp1252High[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Codes 128 to 159 go through the table, so 128 gives 0x20AC; the others equal their Unicode
// value. The result is 0 for 129, 141, 143, 144 and 157, which Render turns into a blank glyph.
uint32_t UnicodeOf(int code) {
  if (code >= 128 && code < 160) return kCp1252High[code - 128];
  return uint32_t(code);
}

// Owns both FreeType handles, so every early return in Build releases them. The face goes first,
// because closing the library also destroys the faces opened from it.
struct ftLibrary {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  ~ftLibrary() {
    if (face) FT_Done_Face(face);
    if (library) FT_Done_FreeType(library);
  }
};

// One character's bitmap, rows packed without padding: the pixel at row r, column c is coverage[r
// * width + c]. The default value is a blank that takes no room.
struct renderedGlyph {
  int advance = 0;
  int left = 0, top = 0;  // bitmap offset from the pen and the baseline
  int width = 0, rows = 0;
  std::vector<uint8_t> coverage;
};

// A code that cannot be rendered yields a blank glyph instead of an error, so Build's list keeps
// one entry per code and an index plus the first code is still the character.
renderedGlyph Render(FT_Face face, int code) {
  renderedGlyph g;
  uint32_t unicode = UnicodeOf(code);
  if (unicode == 0 || code < 32 || code == 127) return g;
  if (FT_Load_Char(face, unicode, FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL) != 0) return g;
  FT_GlyphSlot slot = face->glyph;
  // The advance is in 1/64 pixel, and adding 32 rounds it to the nearest pixel: 600 gives 632 >> 6
  // = 9, 620 gives 652 >> 6 = 10.
  g.advance = int((slot->advance.x + 32) >> 6);
  g.left = slot->bitmap_left;
  g.top = slot->bitmap_top;
  g.width = int(slot->bitmap.width);
  g.rows = int(slot->bitmap.rows);
  // The pixels are copied out because the next FT_Load_Char reuses the slot. Source rows are pitch
  // bytes apart, which may be more than the width.
  for (int r = 0; r < g.rows; ++r)
    for (int c = 0; c < g.width; ++c) g.coverage.push_back(slot->bitmap.buffer[r * slot->bitmap.pitch + c]);
  return g;
}

// Draws a glyph into its cell of the image, clipped to the cell.
void Blit(fontImage& image, const renderedGlyph& g, fontGlyphPlace at, int cellWidth, int cellHeight, int ascender) {
  for (int r = 0; r < g.rows; ++r) {
    // The baseline lies ascender rows below the cell's top and g.top counts upwards from it: with
    // ascender 15 and top 11, the first row lands 4 rows down.
    int y = at.y + ascender - g.top + r;
    if (y < at.y || y >= at.y + cellHeight || y >= 64) continue;
    for (int c = 0; c < g.width; ++c) {
      int x = at.x + g.left + c;
      // Without the limit of 64, a pixel past the right edge would land at the start of the next
      // row.
      if (x < at.x || x >= at.x + cellWidth || x >= 64) continue;
      uint8_t a = g.coverage[size_t(r * g.width + c)];
      if (a) image.pixels[size_t(y * 64 + x)] = uint32_t(a) << 24 | 0x00FFFFFFu;
    }
  }
}

// True when the characters of the image fit inside 64 x 64 by the layout rule.
bool Fits(const std::vector<uint8_t>& widths, int height) {
  // The spare pixel of a stored width or height may hang over the edge: at x 50 a width of 15 fits
  // (50 + 14 = 64), a width of 16 does not.
  auto places = FontLayout(widths, height);
  for (size_t i = 0; i < places.size(); ++i)
    if (places[i].y + height - 1 > 64 || places[i].x + widths[i] - 1 > 64) return false;
  return true;
}

int Build(const std::string& ttf, int pixels, const std::string& out, int first, int last) {
  if (pixels < 4 || pixels > 60) return HlcFail("font", "pixel size must be from 4 to 60");
  // These bounds also keep the later casts of first and last to uint8_t lossless.
  if (first < 0 || last > 255 || first > last) return HlcFail("font", "need 0 <= first <= last <= 255");
  ftLibrary ft;
  if (FT_Init_FreeType(&ft.library) != 0) return HlcFail("font", "FreeType could not start");
  if (FT_New_Face(ft.library, ttf.c_str(), 0, &ft.face) != 0) return HlcFail("font", "cannot read font " + ttf);
  if (FT_Set_Pixel_Sizes(ft.face, 0, FT_UInt(pixels)) != 0) return HlcFail("font", "cannot size font " + ttf);
  int ascender = int(ft.face->size->metrics.ascender >> 6);
  // The descender is negative below the baseline, so subtracting it adds its depth: (960 + 256) >>
  // 6 = 19 rows, stored as height 20.
  int lineHeight = int((ft.face->size->metrics.ascender - ft.face->size->metrics.descender) >> 6);
  int height = std::min(lineHeight + 1, 64);

  fontFile font;
  font.name = std::string(ft.face->family_name ? ft.face->family_name : "font");
  if (ft.face->style_name && std::string(ft.face->style_name) != "Book" &&
      std::string(ft.face->style_name) != "Regular")
    font.name += std::string(" ") + ft.face->style_name;
  font.first = uint8_t(first);
  font.last = uint8_t(last);
  font.height = uint8_t(height);

  std::vector<renderedGlyph> glyphs;
  for (int code = first; code <= last; ++code) glyphs.push_back(Render(ft.face, code));
  size_t next = 0;
  // Each image takes as many consecutive characters as fit; the one that overflows is taken back
  // and starts the next image.
  while (next < glyphs.size()) {
    fontImage image;
    size_t begin = next;
    while (next < glyphs.size()) {
      // A blank glyph is stored as width 1, which draws nothing. An advance above 62 is held to
      // 63, and Blit cuts off what exceeds the cell.
      image.widths.push_back(uint8_t(std::clamp(glyphs[next].advance + 1, 1, 63)));
      if (!Fits(image.widths, height)) {
        image.widths.pop_back();
        break;
      }
      ++next;
    }
    // An image that took no character would leave next unchanged, and the outer loop would never
    // end.
    if (next == begin) return HlcFail("font", "a character does not fit a 64 x 64 image; use a smaller size");
    auto places = FontLayout(image.widths, height);
    for (size_t i = 0; i < places.size(); ++i)
      Blit(image, glyphs[begin + i], places[i], image.widths[i] - 1, height - 1, ascender);
    // begin and next count from the first code: with first 32, begin 0 and next 40, the image
    // covers 32 to 71 and the following one starts at 72.
    image.first = uint8_t(first + int(begin));
    image.last = uint8_t(first + int(next) - 1);
    font.images.push_back(std::move(image));
  }
  std::vector<uint8_t> bytes = FontFileEncode(font);
  std::ofstream file(out, std::ios::binary);
  file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  if (!file) return HlcFail("font", "cannot write " + out);
  std::printf("%s: \"%s\", characters %d to %d, height %d, %zu images\n", out.c_str(), font.name.c_str(), first, last,
              height, font.images.size());
  return 0;
}

int Info(const std::string& path) {
  if (!fs::is_regular_file(path)) return HlcFail("font", "no such file: " + path);
  fs::path absolute = fs::absolute(path);
  HlcEngineStart(absolute.parent_path().string(), {}, kModulesFiles);
  std::optional<fontFile> font = FontFileRead(absolute.filename().string());
  // The engine is stopped before the result is tested, so the failure path leaves it stopped too.
  HlcEngineStop();
  if (!font) return HlcFail("font", "not a readable font: " + path);
  std::printf("name: %s\nfirst: %d\nlast: %d\nheight: %d\nimages: %zu\n", font->name.c_str(), font->first, font->last,
              font->height, font->images.size());
  // The code runs on from image to image, in the order Build stores them.
  int code = font->first;
  for (const fontImage& image : font->images)
    for (uint8_t w : image.widths) std::printf("width %d: %d\n", code++, w);
  return 0;
}

struct fontArgs {
  std::string file;
  int pixels = 0;
  std::string out;
  int first = 32;
  int last = 255;
};
// Parsing fills these fields after DefineFont has returned, so they must outlive it. Both
// subcommands share file: the TrueType font for build, the bitmap font for info.
fontArgs gArgs;

void DefineFont(CLI::App& font) {
  CLI::App* build = HlcSubcommand(font, "build", "render a TrueType font into a bitmap font",
                                  "Renders the TrueType font at PIXELS pixels into a bitmap font; codes 128 to\n"
                                  "255 are Windows-1252 characters.");
  HlcArgument(build, "TTF", gArgs.file, "the TrueType font");
  HlcArgument(build, "PIXELS", gArgs.pixels, "the size in pixels")->check(CLI::Range(1, INT32_MAX).description(""));
  HlcArgument(build, "OUT.fot", gArgs.out, "the bitmap font to write");
  build->add_option("--first", gArgs.first, "the first character code (default 32)")->type_name("N");
  build->add_option("--last", gArgs.last, "the last character code (default 255)")->type_name("N");
  HlcWork(build, [] { return Build(gArgs.file, gArgs.pixels, gArgs.out, gArgs.first, gArgs.last); });
  CLI::App* info = HlcSubcommand(font, "info", "describe a bitmap font",
                                 "Prints the font's name, first and last character, height, number of images\n"
                                 "and the width of each character.");
  HlcArgument(info, "FOT", gArgs.file, "the bitmap font");
  HlcWork(info, [] { return Info(gArgs.file); });
}

const hlcRegistration kFont{{"font", "build bitmap fonts from TrueType, inspect them", DefineFont}};

}  // namespace
