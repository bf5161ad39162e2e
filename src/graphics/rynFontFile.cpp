/*
 * Converts fonts between file bytes and fontFile values, and computes where characters sit in an
 * image. FontFileRead loads the bytes, passes them to FontFileParse and logs the message of a
 * failure, so the parser itself works without file access or logging. FontFileEncode writes the
 * layout the parser reads, and a change to one must be matched in the other. FontLayout works from
 * widths and height alone.
 */
#include "graphics/rynFontFile.h"

#include "framework/rynBytes.h"
#include "framework/rynDataFile.h"
#include "framework/rynLog.h"

namespace {

constexpr int kImageBytes = 64 * 64 * 4;

// Skips up to count bytes in pieces of at most 1024; false when the file ends.
bool SkipPieces(byteReader& in, int count) {
  while (count > 0) {
    int piece = count < 1024 ? count : 1024;
    if (!in.Skip(size_t(piece))) return false;
    count -= piece;
  }
  return true;
}

}  // namespace

// Returns one place per width, in the same order, so callers can index both lists together. Widths
// 30, 30 and 10 with height 12 give (0,0), (30,0) and (0,12), because 60 + 10 passes 63.
std::vector<fontGlyphPlace> FontLayout(const std::vector<uint8_t>& widths, int height) {
  std::vector<fontGlyphPlace> places;
  int x = 0, y = 0;
  for (size_t i = 0; i < widths.size(); ++i) {
    places.push_back({x, y});
    x += widths[i];
    // The look-ahead needs a following character. The first one stays at (0,0) however wide it is.
    if (i + 1 < widths.size() && x + widths[i + 1] > 63) {
      y += height;
      x = 0;
    }
  }
  return places;
}

// Reads the fields in file order and tests the reader after each, so the message names the field
// where the data ran out. failure is written only when nothing is returned.
std::optional<fontFile> FontFileParse(const std::vector<uint8_t>& bytes, const std::string& fileName,
                                      std::string& failure) {
  byteReader in(bytes);
  const std::string end = "FontOpen - Unexpected end of font \"" + fileName + "\"";
  auto fail = [&](const std::string& message) -> std::optional<fontFile> {
    failure = message;
    return std::nullopt;
  };
  fontFile font;
  font.major = in.U8();
  if (!in.ok()) return fail("FontOpen - Unrecognized major version for font \"" + fileName + "\".");
  font.minor = in.U8();
  if (!in.ok()) return fail("FontOpen - Unrecognized minor version for font \"" + fileName + "\".");
  std::string id = in.Text(3);
  if (!in.ok()) return fail(end + " when reading chunk ID.");
  if (id != "FNT") return fail("FontOpen - Unreocgnized chunk ID \"" + id + "\" in font \"" + fileName + "\".");
  int left = in.U16();
  if (!in.ok()) return fail(end + " when reading header chunk length.");
  // left counts the unread bytes of the chunk, less the 5 for id and length. For the name "Ab" the
  // length is 11, leaving 6: three for the name with its zero byte and three for the codes and
  // height.
  left -= 5;
  // The flag only selects the message for the first byte. A zero there means an empty name.
  for (bool firstByte = true;; firstByte = false) {
    uint8_t c = in.U8();
    if (!in.ok()) return fail(end + (firstByte ? " when reading font name length." : " when reading font name."));
    --left;
    if (c == 0) break;
    font.name += char(c);
  }
  font.first = in.U8();
  if (!in.ok()) return fail(end + " when reading first character in set.");
  font.last = in.U8();
  if (!in.ok()) return fail(end + " when reading last character in set.");
  font.height = in.U8();
  if (!in.ok()) return fail(end + " when reading font height.");
  left -= 3;
  // Header bytes beyond the known fields are passed over, so a longer header still parses.
  if (!SkipPieces(in, left)) return fail(end + " when skipping extra header bytes.");
  // Equal first and last codes describe one character and are valid; only a reversed range is
  // refused.
  if (int(font.last) - int(font.first) + 1 <= 0)
    return fail("FontOpen - No character widths defined in font \"" + fileName + "\"");

  // A file that ends after the header is valid and gives a font without images.
  while (!in.AtEnd()) {
    fontImage image;
    id = in.Text(3);
    if (!in.ok()) return fail(end + " when reading image chunk ID.");
    if (id != "IMG") return fail("FontOpen - Unrecognized image chunk \"" + id + " in font \"" + fileName + "\".");
    left = in.U16();
    if (!in.ok()) return fail(end + " when reading image chunk length.");
    left -= 5;
    auto pixels = in.Bytes(kImageBytes);
    if (!in.ok()) return fail(end + " when reading image data.");
    for (size_t p = 0; p < image.pixels.size(); ++p) {
      const uint8_t* px = &pixels[p * 4];
      // The file stores R, G, B, A; memory holds 0xAARRGGBB.
      image.pixels[p] = uint32_t(px[3]) << 24 | uint32_t(px[0]) << 16 | uint32_t(px[1]) << 8 | px[2];
    }
    left -= kImageBytes;
    image.first = in.U8();
    if (!in.ok()) return fail(end + " when reading first character in image.");
    image.last = in.U8();
    if (!in.ok()) return fail(end + " when reading last character in image.");
    left -= 2;
    // The codes are inclusive, so 32 to 127 means 96 widths follow.
    int m = int(image.last) - int(image.first) + 1;
    if (m <= 0) return fail("FontOpen - No characters widths defined for image in font \"" + fileName + "\".");
    auto widths = in.Bytes(size_t(m));
    if (!in.ok()) return fail(end + " when reading number of character widths in image.");
    image.widths.assign(widths.begin(), widths.end());
    left -= m;
    if (!SkipPieces(in, left)) return fail(end + " when skipping extra image chunk bytes.");
    font.images.push_back(std::move(image));
  }
  return font;
}

std::optional<fontFile> FontFileRead(const std::string& fileName) {
  std::optional<std::vector<uint8_t>> bytes = DataFileReadAll(fileName);
  if (!bytes) {
    LogError("FontOpen - Unable to load font \"" + fileName + "\".");
    return std::nullopt;
  }
  std::string failure;
  std::optional<fontFile> font = FontFileParse(*bytes, fileName, failure);
  // An unreadable file was logged above with its own message; this one comes from the parser.
  if (!font) LogError(failure);
  return font;
}

// Each image needs exactly last - first + 1 widths, since the parser derives their number from the
// codes. A zero byte inside the name would end it early on reading.
std::vector<uint8_t> FontFileEncode(const fontFile& font) {
  byteWriter w;
  w.U8(font.major);
  w.U8(font.minor);
  w.Text("FNT");
  // The parts are id and length (5), the name, its zero byte, and three bytes for the codes and
  // height.
  w.U16(uint16_t(5 + font.name.size() + 1 + 3));
  w.Text(font.name);
  w.U8(0);
  w.U8(font.first);
  w.U8(font.last);
  w.U8(font.height);
  for (const fontImage& image : font.images) {
    w.Text("IMG");
    w.U16(uint16_t(5 + kImageBytes + 2 + image.widths.size()));
    // Undoes the parser's packing: 0xFF102030 is written as 10 20 30 FF.
    for (uint32_t p : image.pixels) {
      w.U8(uint8_t(p >> 16));
      w.U8(uint8_t(p >> 8));
      w.U8(uint8_t(p));
      w.U8(uint8_t(p >> 24));
    }
    w.U8(image.first);
    w.U8(image.last);
    w.Bytes(image.widths);
  }
  return w.Take();
}
