/*
 * Turns font files into glyph models grouped by display, and measures, wraps and draws text with
 * them. FontOpen needs a display registered through FontDisplayAdd; it puts the file's images on
 * one texture and records a model and a width per character. Later calls look the font up by id in
 * the shared state g, and drawing gathers glyph placements there before handing them to the model
 * module. When that module wants a font texture filled again, Rebuild runs FontRebuildStart, then
 * FontRebuildTexel tile after tile, then FontRebuildEnd.
 */
#include "graphics/rynFont.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "framework/rynDataFile.h"
#include "framework/rynLog.h"
#include "framework/rynUtilities.h"
#include "graphics/rynFontFile.h"

namespace {

// Entry k of widths and glyphs belongs to character code first + k, and just the first glyphCount
// entries hold data. The count comes from the images and may differ from last - first + 1, so
// lookups check both the code range and the count.
struct fontData {
  fontId id = 0;
  std::string fileName;
  std::string fontName;
  uint8_t first = 0;
  uint8_t last = 0;
  int32_t height = 0;
  // Packed as 0xAARRGGBB, so the default is opaque black.
  uint32_t colour = 0xFF000000u;
  int32_t glyphCount = 0;
  std::array<uint8_t, 256> widths{};
  std::array<modelId, 256> glyphs{};
  // Stays -1 for a font file that has no image chunk.
  textureId texture = -1;
};

struct fontDisplay {
  displayId id = 0;
  // Ascending by id: FontOpen appends fonts with rising ids, and the binary search in Find depends
  // on that order.
  std::vector<fontData> fonts;
};

struct fontState {
  std::vector<fontDisplay> displays;
  // Starts at 1 because 0 is returned for "no font".
  fontId nextFont = 1;
  std::vector<modelPlacement> placements;  // the glyphs of the text being drawn
};
fontState g;

fontDisplay* FindDisplay(displayId id) {
  for (fontDisplay& d : g.displays)
    if (d.id == id) return &d;
  return nullptr;
}

// Ids are unique across displays, so the id alone is enough. The pointer goes stale as soon as
// that font list grows or shrinks.
fontData* Find(fontId id) {
  for (fontDisplay& d : g.displays) {
    auto it =
        std::lower_bound(d.fonts.begin(), d.fonts.end(), id, [](const fontData& f, fontId v) { return f.id < v; });
    if (it != d.fonts.end() && it->id == id) return &*it;
  }
  return nullptr;
}

// Width of the character as drawn (0 for codes without a glyph).
int32_t Advance(const fontData& f, uint8_t code) {
  if (code < f.first || code > f.last) return 0;
  int k = code - f.first;
  if (k >= f.glyphCount) return 0;
  // A stored width of 9 moves the pen by 8, which is also the width of the quad MakeGlyph builds.
  // A stored width of 0 yields -1, a step back that FontDrawText allows for.
  return int32_t(f.widths[size_t(k)]) - 1;
}

void ApplyColour(const fontData& f) {
  uint8_t a = uint8_t(f.colour >> 24), r = uint8_t(f.colour >> 16), gr = uint8_t(f.colour >> 8), b = uint8_t(f.colour);
  for (int k = 0; k < f.glyphCount; ++k) ModelSetColour(f.glyphs[size_t(k)], r, gr, b, a);
}

// Builds one character as a quad of two triangles, with its top left corner at the model's origin
// so that a placement can put it at the pen. Returns -1 instead of ModelNew's 0, matching the
// filler value of the glyph table.
modelId MakeGlyph(displayId display, const fontData& f, textureId tex, int32_t tile, fontGlyphPlace at, int w) {
  modelId m = ModelNew(display, 2);
  if (m == 0) return -1;
  ModelSetName(m, f.fontName);
  ModelSetColour(m, uint8_t(f.colour >> 16), uint8_t(f.colour >> 8), uint8_t(f.colour), uint8_t(f.colour >> 24));
  float h = float(f.height - 1), ww = float(w - 1), x = float(at.x), y = float(at.y);
  ModelSetVertex(m, 0, {0, 0, -5});
  ModelSetVertex(m, 1, {0, h, -5});
  ModelSetVertex(m, 2, {ww, h, -5});
  ModelSetVertex(m, 3, {ww, 0, -5});
  // Dividing by the tile size of 64 gives texture coordinates: a cell at x = 10 with width 9 spans
  // 10/64 to 18/64.
  ModelSetTexCoord(m, 0, {x / 64, y / 64});
  ModelSetTexCoord(m, 1, {x / 64, (y + h) / 64});
  ModelSetTexCoord(m, 2, {(x + ww) / 64, (y + h) / 64});
  ModelSetTexCoord(m, 3, {(x + ww) / 64, y / 64});
  for (int p = 0; p < 2; ++p) {
    modelPolygon poly;
    poly.textures.push_back({tex, tile});
    // The triangles share the diagonal from corner 0 to corner 2. Vertex i and texture coordinate
    // i were set as a pair, so one index serves for both.
    std::array<int32_t, 3> c = p == 0 ? std::array<int32_t, 3>{0, 1, 2} : std::array<int32_t, 3>{0, 2, 3};
    for (int i = 0; i < 3; ++i) poly.corners[size_t(i)] = {c[size_t(i)], 0, c[size_t(i)]};
    ModelSetPolygon(m, p, poly);
  }
  ModelCompile(m);
  return m;
}

// Callback registered in FontStart. It finds the font by its texture and re-reads the tiles from
// the file; false means that no font uses the texture or that the file could not be started.
bool Rebuild(displayId display, textureId tex) {
  std::string name;
  for (fontDisplay& d : g.displays)
    if (d.id == display)
      for (fontData& f : d.fonts)
        if (f.texture == tex) name = f.fileName;
  if (name.empty()) return false;
  int32_t handle = 0;
  fontId font = FontRebuildStart(display, name, handle);
  if (handle <= 0) return false;
  int32_t tiles = ModelTextureTileCount(tex);
  // FontOpen added one tile per image in file order, so reading the file straight through supplies
  // the tiles in this same order.
  for (int32_t t = 0; t < tiles; ++t) {
    ModelTextureRenewTile(tex, t);
    if (!FontRebuildTexel(font, handle, tex, t)) return true;  // the font is gone; its file is closed
  }
  FontRebuildEnd(handle);
  return true;
}

bool ReadExact(int32_t handle, void* into, int32_t count) { return DataFileReadBlock(handle, into, count); }

// Skips count bytes in pieces of at most 1024; 1 = a full piece failed,
// 2 = the last (short) piece failed, 0 = done.
int SkipPieces(int32_t handle, int32_t count) {
  std::array<uint8_t, 1024> scratch;
  while (count > 0) {
    int32_t piece = std::min<int32_t>(count, 1024);
    // With count = 2500 the pieces are 1024, 1024 and 452, so a failure gives 1, 1 or 2. A zero or
    // negative count reads nothing and ends in 0.
    if (!ReadExact(handle, scratch.data(), piece)) return piece == 1024 ? 1 : 2;
    count -= piece;
  }
  return 0;
}

}  // namespace

void FontStart() {
  LogVersion("rynFont - Version 1.0");
  g = fontState{};
  ModelSetFontRebuilder(Rebuild);
}

void FontStop() {
  // Only the table is dropped here; glyph models are deleted by FontDelete, which
  // FontDisplayRemove calls for each font of a display.
  g = fontState{};
  ModelSetFontRebuilder(nullptr);
}

void FontDisplayAdd(displayId id) {
  // Adding a known display again keeps its fonts.
  if (FindDisplay(id)) return;
  fontDisplay d;
  d.id = id;
  g.displays.push_back(std::move(d));
}

void FontDisplayRemove(displayId id) {
  fontDisplay* d = FindDisplay(id);
  if (!d) return;
  while (!d->fonts.empty()) {
    // FontDelete takes the id by value and erases the front entry, so the id outlives that entry
    // and the list shrinks until the loop ends.
    FontDelete(d->fonts.front().id);
    d = FindDisplay(id);
  }
  std::erase_if(g.displays, [&](const fontDisplay& x) { return x.id == id; });
}

// Opening a file that is already open on this display returns the existing id, ignoring upper and
// lower case. An unknown display gives 0 before the file is touched.
fontId FontOpen(displayId display, const std::string& fileName) {
  fontDisplay* d = FindDisplay(display);
  if (!d) return 0;
  if (fontId existing = FontFindByName(display, fileName)) return existing;
  std::optional<fontFile> file = FontFileRead(fileName);
  if (!file) return 0;
  fontData f;
  // The id is taken after the file was read, so a failed open uses none up.
  f.id = g.nextFont++;
  f.fileName = fileName;
  f.fontName = file->name;
  f.first = file->first;
  f.last = file->last;
  f.height = file->height;
  f.glyphs.fill(-1);
  for (size_t i = 0; i < file->images.size(); ++i) {
    const fontImage& image = file->images[i];
    // The first image creates the texture and later images add tiles to it.
    if (f.texture < 0) {
      f.texture = ModelTextureNew(display);
      ModelTextureAddRef(f.texture);
      ModelTextureSetName(f.texture, fileName);
      ModelTextureSetBits(f.texture, 32);
      ModelTextureSetFilter(f.texture, true);
      ModelTextureSetWrap(f.texture, true);
      ModelTextureSetTileSize(f.texture, 64, 64);
    }
    int32_t tile = ModelTextureAddTile(f.texture);
    ModelTextureUploadTile(f.texture, tile, std::vector<uint32_t>(image.pixels.begin(), image.pixels.end()));
    std::vector<fontGlyphPlace> places = FontLayout(image.widths, f.height);
    // Glyphs are numbered through all images, and the first and last codes of an image play no
    // part. With first = 32 and 96 characters in the first image, the second image starts at glyph
    // 96, code 128. Characters beyond 256 are dropped because the arrays end there.
    for (size_t c = 0; c < image.widths.size() && f.glyphCount < 256; ++c) {
      size_t k = size_t(f.glyphCount);
      f.widths[k] = image.widths[c];
      f.glyphs[k] = MakeGlyph(display, f, f.texture, tile, places[c], image.widths[c]);
      ++f.glyphCount;
    }
  }
  d = FindDisplay(display);
  // Appending keeps the list ordered by id for Find.
  d->fonts.push_back(std::move(f));
  return d->fonts.back().id;
}

void FontDelete(fontId id) {
  fontData* f = Find(id);
  if (!f) return;
  // The model ids are copied out first; the font entry itself is erased last, after its models are
  // gone.
  std::vector<modelId> glyphs(f->glyphs.begin(), f->glyphs.begin() + f->glyphCount);
  textureId tex = f->texture;
  bool anyGlyph = false;
  for (modelId m : glyphs)
    if (m > 0) {
      ModelDelete(m);
      anyGlyph = true;
    }
  // A font without glyphs still owns its texture's reference.
  if (!anyGlyph && tex > 0) ModelTextureRelease(tex);
  for (fontDisplay& d : g.displays) std::erase_if(d.fonts, [&](const fontData& x) { return x.id == id; });
}

int32_t FontGetHeight(fontId id) {
  fontData* f = Find(id);
  return f ? f->height : 0;
}

fontId FontFindByName(displayId display, const std::string& fileName) {
  fontDisplay* d = FindDisplay(display);
  if (!d) return 0;
  std::string upper = UtilUpperCase(fileName);
  for (const fontData& f : d->fonts)
    if (UtilUpperCase(f.fileName) == upper) return f.id;
  return 0;
}

fontId FontFindByFontName(displayId display, const std::string& fontName) {
  fontDisplay* d = FindDisplay(display);
  if (!d) return 0;
  std::string upper = UtilUpperCase(fontName);
  // Several files may carry the same font name; the one opened first wins.
  for (const fontData& f : d->fonts)
    if (UtilUpperCase(f.fontName) == upper) return f.id;
  return 0;
}

int32_t FontTextWidth(fontId id, const std::string& text) {
  fontData* f = Find(id);
  if (!f) return 0;
  int32_t width = 0;
  // The cast matters where char is signed: codes from 128 up would otherwise be negative. Codes
  // without a glyph add 0, just as drawing skips them.
  for (char c : text) width += Advance(*f, uint8_t(c));
  return width;
}

void FontSetColour(fontId id, uint32_t colour) {
  fontData* f = Find(id);
  // An unchanged colour returns early, since a change has to be written into every glyph model of
  // the font.
  if (!f || f->colour == colour) return;
  f->colour = colour;
  ApplyColour(*f);
}

// Breaks text greedily at spaces and line ends. All line ends are first reduced to '\r'; then
// words are taken off the front, with pending holding the unfinished line and d its width in
// pixels. An unknown font gives no lines.
std::vector<std::string> FontWrap(fontId id, int32_t width, const std::string& source) {
  std::vector<std::string> lines;
  if (!Find(id)) return lines;
  std::string text;
  for (size_t i = 0; i < source.size(); ++i) {
    if (source[i] == '\r' && i + 1 < source.size() && source[i + 1] == '\n') {
      text += '\r';
      ++i;
    } else {
      text += source[i] == '\n' ? '\r' : source[i];
    }
  }
  std::string pending;
  int32_t d = 0;
  const int32_t s = FontTextWidth(id, " ");
  while (!text.empty()) {
    // A line end at the front closes the current line, even an empty one: "a\r\rb" becomes "a", ""
    // and "b".
    if (text[0] == '\r') {
      lines.push_back(pending);
      pending.clear();
      d = 0;
      text.erase(0, 1);
      continue;
    }
    size_t e = text.find('\r'), f = text.find(' ');
    // npos is the largest size_t, so min picks whichever separator exists; with neither, the rest
    // of the text is the word.
    size_t cut = std::min(e, f);
    bool lineBreak = cut != std::string::npos && text[cut] == '\r';
    std::string word = text.substr(0, cut);
    text.erase(0, cut == std::string::npos ? std::string::npos : cut + 1);
    int32_t gw = FontTextWidth(id, word);
    // The comparison is strict. With width 100, d = 60 and a space of 4, a word of 35 makes 99 and
    // fits, while one of 36 makes 100 and moves to the next line.
    if (d + gw + (d > 0 ? s : 0) < width) {
      if (lineBreak) {
        lines.push_back(pending + (d > 0 ? " " : "") + word);
        pending.clear();
        d = 0;
      } else {
        // A double space yields an empty word, which still adds its space to a started line but
        // nothing at the start of one.
        if (d > 0) {
          pending += ' ';
          d += s;
        }
        pending += word;
        d += gw;
      }
    } else if (d > 0) {
      lines.push_back(pending);
      if (lineBreak) {
        lines.push_back(word);
        pending.clear();
        d = 0;
      } else {
        pending = word;
        d = gw;
      }
    } else {
      // A word too wide for an empty line is not split; it becomes a line of its own.
      lines.push_back(word);
    }
  }
  // Text ending in a line end therefore gets no extra empty line.
  if (!pending.empty()) lines.push_back(pending);
  return lines;
}

void FontDrawText(fontId id, float x, float y, const std::string& text, int32_t maximumWidth) {
  fontData* f = Find(id);
  if (!f) return;
  int32_t pen = 0;
  std::vector<modelPlacement>& placements = g.placements;
  // Clearing keeps the vector's capacity, so repeated drawing can reuse the memory.
  placements.clear();
  // Glyphs at least 1 wide advance by exactly their drawn width, so they only
  // touch; from a whole-pixel start the shared edges are exact sums, and no
  // pixel is covered twice: the glyphs may then be grouped by font page.
  bool disjoint = x == std::floor(x) && std::fabs(x) < 1e6f;
  for (char ch : text) {
    uint8_t code = uint8_t(ch);
    if (code < f->first || code > f->last || code - f->first >= f->glyphCount) continue;
    int32_t advance = Advance(*f, code);
    // Whole glyphs only: with advances of 8 and a limit of 20, glyphs land at 0 and 8, and the
    // third would reach 24, so drawing stops. A limit of 0 or less means none.
    if (maximumWidth > 0 && pen + advance > maximumWidth) break;
    placements.push_back({f->glyphs[size_t(code - f->first)], {x + float(pen), y, -5}});
    // A negative advance makes the next glyph overlap this one.
    disjoint = disjoint && advance >= 0;
    pen += advance;
  }
  ModelDrawPlaced(placements, disjoint);
}

void FontDrawLines(fontId id, float x, float y, const std::vector<std::string>& lines, int32_t firstLine,
                   int32_t maximumHeight) {
  fontData* f = Find(id);
  // firstLine counts from 1; 0 or a number past the end draws nothing.
  if (!f || firstLine < 1 || size_t(firstLine) > lines.size()) return;
  int32_t h = f->height, used = h;
  for (size_t i = size_t(firstLine - 1); i < lines.size(); ++i) {
    FontDrawText(id, x, y, lines[i]);
    // used already includes the line to come. With height 16 and a limit of 40 it is 32 after one
    // line and 48 after two, so two lines appear. The first line is drawn before the limit is
    // checked.
    used += h;
    if (maximumHeight > 0 && used > maximumHeight) break;
    y += float(h);
  }
}

void FontDrawWrapped(fontId id, float x, float y, const std::string& text, int32_t width) {
  FontDrawLines(id, x, y, FontWrap(id, width, text), 1);
}

fontId FontRebuildStart(displayId display, const std::string& fileName, int32_t& handle) {
  handle = DataFileOpen(fileName);
  if (handle == 0) {
    LogError("FontRebuildStart - Unable to load font \"" + fileName + "\".");
    return 0;
  }
  uint8_t header[7];
  uint16_t length = 0;
  bool ok = ReadExact(handle, header, 7) && std::string(reinterpret_cast<char*>(header + 2), 3) == "FNT";
  if (ok) length = uint16_t(header[5] | header[6] << 8);
  // The length counts the 5 bytes of chunk id and length already read. A four-letter name gives a
  // length of 13, so 8 bytes are skipped and the file stands at the first image chunk.
  if (!ok || SkipPieces(handle, int32_t(length) - 5) != 0) {
    DataFileClose(handle);
    handle = 0;
    return 0;
  }
  return FontFindByName(display, fileName);
}

bool FontRebuildTexel(fontId id, int32_t handle, textureId texture, int32_t tile) {
  fontData* f = Find(id);
  if (!f) return false;
  std::string file = f->fileName;
  // Closes the file and deletes the font, so after a read failure the caller must use neither
  // again.
  auto fail = [&](const std::string& what) {
    LogError("FontRebuildTexel -" + what + " when rebuilding font \"" + file + "\".  Font deleted.");
    DataFileClose(handle);
    FontDelete(id);
    return false;
  };
  char chunk[3];
  if (!ReadExact(handle, chunk, 3)) return fail("Could not read chunk ID");
  if (std::string(chunk, 3) != "IMG") return fail("Invalid chunk ID encountered");
  uint8_t size[2];
  if (!ReadExact(handle, size, 2)) return fail("Could not read chunk size");
  std::vector<uint8_t> bytes(64 * 64 * 4);
  if (!ReadExact(handle, bytes.data(), int32_t(bytes.size()))) return fail("Could not read pixel data");
  // What remains are the code range and the widths, which the existing glyph models already
  // reflect. An image of 96 characters has length 16487, leaving 98 bytes to skip before the next
  // chunk.
  int skipped = SkipPieces(handle, int32_t(size[0] | size[1] << 8) - 5 - int32_t(bytes.size()));
  if (skipped == 1) return fail("Could not read to end of image data");
  if (skipped == 2) return fail("Could not read to end of chunk");
  std::vector<uint32_t> pixels(64 * 64);
  // RGBA bytes 10 20 30 FF (hex) become 0xFF102030, the same packing FontFileParse produces.
  for (size_t p = 0; p < pixels.size(); ++p)
    pixels[p] = uint32_t(bytes[p * 4 + 3]) << 24 | uint32_t(bytes[p * 4]) << 16 | uint32_t(bytes[p * 4 + 1]) << 8 |
                bytes[p * 4 + 2];
  ModelTextureUploadTile(texture, tile, pixels);
  return true;
}

void FontRebuildEnd(int32_t handle) { DataFileClose(handle); }

modelId FontGlyphModel(fontId id, uint8_t code) {
  fontData* f = Find(id);
  if (!f || code < f->first || code > f->last || code - f->first >= f->glyphCount) return -1;
  return f->glyphs[size_t(code - f->first)];
}
