/*
 * Checks the bitmap font format without opening a display: encoding, parsing, glyph layout and the
 * exact text of parse failures. The hand-made cases share one small font, which is encoded to
 * bytes and then parsed whole, cut short or with a field spoiled. Offsets into those bytes are
 * written out by hand, so a change to the sample's name or to the format moves them. The last case
 * takes a real TrueType font through the command-line tool and reads the result back through the
 * engine's file lookup.
 */
#include <gtest/gtest.h>

#include "framework/rynLog.h"
#include "graphics/rynFontFile.h"
#include "support/EngineStart.h"
#include "support/TestSupport.h"

namespace {

// A font of characters 65..70 in two images (4 + 2 characters), height 10.
fontFile SampleFont() {
  fontFile f;
  f.name = "Sample";
  f.first = 65;
  f.last = 70;
  f.height = 10;
  fontImage a, b;
  a.first = 65, a.last = 68, a.widths = {8, 6, 30, 30};
  // The first and last of the 64 x 64 pixels are set, so a block that is shifted or short shows up
  // in the round trip.
  a.pixels[0] = 0x80112233u;
  a.pixels[4095] = 0xFF000000u;
  b.first = 69, b.last = 70, b.widths = {5, 5};
  f.images = {a, b};
  return f;
}

TEST(FontFile, EncodeThenParseGivesTheSameFont) {
  std::vector<uint8_t> bytes = FontFileEncode(SampleFont());
  std::string failure;
  auto font = FontFileParse(bytes, "f.fot", failure);
  ASSERT_TRUE(font) << failure;
  EXPECT_EQ(font->name, "Sample");
  EXPECT_EQ(font->height, 10);
  ASSERT_EQ(font->images.size(), 2u);
  EXPECT_EQ(font->images[0].widths, (std::vector<uint8_t>{8, 6, 30, 30}));
  EXPECT_EQ(font->images[0].pixels[0], 0x80112233u);
  EXPECT_EQ(font->images[0].pixels[4095], 0xFF000000u);
  // Pixels are stored red, green, blue, alpha.
  EXPECT_EQ(bytes[2 + 5 + 7 + 3 + 5], 0x11);
  // Pixel data starts at 22: 2 version bytes, 5 for chunk ID and length, 7 for the name with its
  // terminator, 3 for first, last and height, 5 for the image chunk's ID and length. 0x80112233 is
  // thus stored as 11 22 33 80, with alpha at 25.
  EXPECT_EQ(bytes[2 + 5 + 7 + 3 + 5 + 3], 0x80);
}

TEST(FontFile, LayoutWrapsWhenThePenPassesSixtyThree) {
  auto places = FontLayout({8, 6, 30, 30, 20}, 10);
  ASSERT_EQ(places.size(), 5u);
  EXPECT_EQ(places[1].x, 8);
  EXPECT_EQ(places[2].x, 14);  // 14 + 30 = 44 <= 63
  EXPECT_EQ(places[3].x, 0);   // 44 + 30 = 74 > 63: next row
  EXPECT_EQ(places[3].y, 10);
  EXPECT_EQ(places[4].x, 30);  // 30 + 20 = 50
  EXPECT_EQ(places[4].y, 10);
}

TEST(FontFile, EveryTruncationNamesWhereTheFontEnded) {
  std::vector<uint8_t> bytes = FontFileEncode(SampleFont());
  const std::string end = "FontOpen - Unexpected end of font \"f.fot\" when ";
  // Header: 2 version bytes, "FNT", length, "Sample\0", first, last, height.
  struct {
    size_t keep;
    std::string message;
  } cases[] = {
      {0, "FontOpen - Unrecognized major version for font \"f.fot\"."},
      {1, "FontOpen - Unrecognized minor version for font \"f.fot\"."},
      {4, end + "reading chunk ID."},
      {6, end + "reading header chunk length."},
      {7, end + "reading font name length."},
      {9, end + "reading font name."},
      {14, end + "reading first character in set."},
      {15, end + "reading last character in set."},
      {16, end + "reading font height."},
      {19, end + "reading image chunk ID."},
      {21, end + "reading image chunk length."},
      {22, end + "reading image data."},
      {100, end + "reading image data."},
      {17 + 5 + 16384, end + "reading first character in image."},
      {17 + 5 + 16385, end + "reading last character in image."},
      {17 + 5 + 16386 + 2, end + "reading number of character widths in image."},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + long(c.keep));
    std::string failure;
    EXPECT_FALSE(FontFileParse(cut, "f.fot", failure)) << c.keep;
    EXPECT_EQ(failure, c.message) << c.keep;
  }
}

TEST(FontFile, WrongIdsAndEmptyRanges) {
  std::string failure;
  std::vector<uint8_t> bytes = FontFileEncode(SampleFont());
  auto badHeader = bytes;
  badHeader[2] = 'X';
  EXPECT_FALSE(FontFileParse(badHeader, "f.fot", failure));
  EXPECT_EQ(failure, "FontOpen - Unreocgnized chunk ID \"XNT\" in font \"f.fot\".");
  auto badImage = bytes;
  // Offset 17 is the first letter of the first image chunk's ID, right after the header.
  badImage[17] = 'J';
  EXPECT_FALSE(FontFileParse(badImage, "f.fot", failure));
  EXPECT_EQ(failure, "FontOpen - Unrecognized image chunk \"JMG in font \"f.fot\".");

  fontFile f = SampleFont();
  // With first still 65, a last of 60 leaves no characters in the font.
  f.last = 60;
  EXPECT_FALSE(FontFileParse(FontFileEncode(f), "f.fot", failure));
  EXPECT_EQ(failure, "FontOpen - No character widths defined in font \"f.fot\"");
  f = SampleFont();
  // Here the font's range is valid, but the second image runs from 80 to 70 and is empty.
  f.images[1].first = 80;
  EXPECT_FALSE(FontFileParse(FontFileEncode(f), "f.fot", failure));
  EXPECT_EQ(failure, "FontOpen - No characters widths defined for image in font \"f.fot\".");
}

TEST(FontFile, BuiltFromTrueTypeByTheToolkit) {
  test::TempDir dir;
  std::string out = (dir.path() / "dv.fot").string();
  auto built = test::Run({test::HlcPath(), "font", "build", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "14",
                          out, "--first", "32", "--last", "126"});
  ASSERT_EQ(built.status, 0) << built.err;
  auto info = test::Run({test::HlcPath(), "font", "info", out});
  ASSERT_EQ(info.status, 0) << info.err;
  EXPECT_NE(info.out.find("name: DejaVu Sans\n"), std::string::npos);
  EXPECT_NE(info.out.find("first: 32\nlast: 126\n"), std::string::npos);
  EXPECT_NE(info.out.find("width 126: "), std::string::npos);

  test::StartEngine(dir.path().string());
  auto font = FontFileRead("DV.FOT");
  // The engine is stopped before the assertion, which would otherwise leave the test with it still
  // running.
  test::StopEngine();
  ASSERT_TRUE(font);
  size_t characters = 0;
  for (const fontImage& image : font->images) {
    characters += image.widths.size();
    auto places = FontLayout(image.widths, font->height);
    for (size_t i = 0; i < places.size(); ++i) {
      // A width is the advance, one more than the columns drawn, hence the minus one: a glyph at
      // 14 with width 30 ends at 43.
      EXPECT_LE(places[i].x + image.widths[i] - 1, 64);
      EXPECT_LE(places[i].y + font->height - 1, 64);
    }
  }
  // 126 - 32 + 1 = 95, summed over the images, so no character is lost or repeated where one image
  // gives way to the next.
  EXPECT_EQ(characters, 95u);
  // The glyphs left ink: white pixels with coverage as alpha.
  size_t inked = 0;
  for (uint32_t p : font->images[0].pixels) inked += (p >> 24) != 0 && (p & 0xFFFFFF) == 0xFFFFFF;
  EXPECT_GT(inked, 50u);
}

}  // namespace
