// Bitmap fonts on a real display: opening, measuring, wrapping, drawing.
#include "graphics/rynFont.h"

#include "DrawFixture.h"
#include "graphics/rynFontFile.h"
#include "shell/GameMain.h"

namespace {

// Characters 32..126, every one 6 pixels wide (5 drawn), height 8 (7 drawn),
// every cell fully inked, so drawn text shows as solid blocks.
std::string BlockFont() {
  fontFile f;
  f.name = "Blocks";
  f.first = 32;
  f.last = 126;
  f.height = 8;
  int code = 32;
  while (code <= 126) {
    fontImage image;
    image.pixels.fill(0xFFFFFFFFu);
    image.first = uint8_t(code);
    // 10 characters a row (60 pixels), 8 rows.
    int count = std::min(80, 127 - code);
    image.last = uint8_t(code + count - 1);
    image.widths.assign(size_t(count), 6);
    code += count;
    f.images.push_back(image);
  }
  std::vector<uint8_t> bytes = FontFileEncode(f);
  return std::string(bytes.begin(), bytes.end());
}

class FontTest : public test::DrawTest {
 protected:
  fontId Blocks() {
    test::WriteFile(dir.path() / "Fonts" / "blocks.fot", BlockFont());
    return FontOpen(display, "fonts\\BLOCKS.fot");
  }
  // Rows of the frame that hold any ink between the columns.
  static int InkedRows(const std::vector<uint32_t>& frame, int fromX, int toX) {
    int rows = 0;
    for (int y = 0; y < 600; ++y) {
      bool ink = false;
      for (int x = fromX; x < toX && !ink; ++x) ink = frame[size_t(y * 800 + x)] != 0;
      rows += ink;
    }
    return rows;
  }
};

TEST_F(FontTest, OpenOncePerDisplayAndFindByEitherName) {
  fontId a = Blocks();
  ASSERT_GT(a, 0);
  EXPECT_EQ(FontOpen(display, "FONTS\\Blocks.FOT"), a);
  EXPECT_EQ(FontOpen(display, "fonts\\blocks.fot"), a);
  EXPECT_EQ(FontFindByFontName(display, "BLOCKS"), a);
  EXPECT_EQ(FontGetHeight(a), 8);
  displayId other = MainThreadDisplayAdd(0, "Second", true);
  fontId b = FontOpen(other, "fonts\\blocks.fot");
  EXPECT_GT(b, a);
  FontDelete(a);
  EXPECT_EQ(FontFindByName(display, "fonts\\blocks.fot"), 0);
  EXPECT_EQ(FontFindByName(other, "fonts\\blocks.fot"), b);
}

TEST_F(FontTest, MeasuringSkipsCharactersOutsideTheFont) {
  fontId f = Blocks();
  EXPECT_EQ(FontTextWidth(f, "ab"), 10);
  EXPECT_EQ(FontTextWidth(f, ""), 0);
  EXPECT_EQ(FontTextWidth(f, "a\x01\xff" "b"), 10);
  EXPECT_EQ(FontTextWidth(999, "ab"), 0);
}

TEST_F(FontTest, WrappingBreaksAtBlanksAndLineBreaks) {
  fontId f = Blocks();
  using lines = std::vector<std::string>;
  struct {
    std::string text;
    int width;
    lines expected;
  } cases[] = {
      {"ab cd", 25, {"ab", "cd"}},  // exactly as wide as both words: does not fit
      {"ab cd", 26, {"ab cd"}},
      {"a\r\n\r\nb", 100, {"a", "", "b"}},
      {"a\n\nb", 100, {"a", "", "b"}},
      {"abcdefgh xy", 20, {"abcdefgh", "xy"}},
      {"xy abcdefgh", 20, {"xy", "abcdefgh"}},
      {"one two three four", 50, {"one two", "three", "four"}},
      {"one two three four", 51, {"one two", "three four"}},
      {"", 50, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(FontWrap(f, c.width, c.text), c.expected) << c.text << " @" << c.width;
}

TEST_F(FontTest, DrawnLinesStopAtTheHeightLimit) {
  fontId f = Blocks();
  std::vector<std::string> three{"aaa", "bbb", "ccc"};
  BeginFrame();
  FontSetColour(f, 0xFFFFFFFFu);
  FontDrawLines(f, 10, 10, three, 1, 16);
  FontDrawLines(f, 200, 10, three, 1, 0);
  FontDrawLines(f, 400, 10, three, 4, 0);
  std::vector<uint32_t> frame = ReadFrame();
  EXPECT_EQ(InkedRows(frame, 0, 100), 2 * 7);
  EXPECT_EQ(InkedRows(frame, 190, 300), 3 * 7);
  EXPECT_EQ(InkedRows(frame, 390, 500), 0);
}

TEST_F(FontTest, TextFromABuiltTrueTypeFontLandsWhereItIsDrawn) {
  auto built = test::Run({test::HlcPath(), "font", "build", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "18",
                          (dir.path() / "dejavu.fot").string()});
  ASSERT_EQ(built.status, 0) << built.err;
  fontId f = FontOpen(display, "dejavu.fot");
  ASSERT_GT(f, 0);
  FontSetColour(f, 0xFFFFFFFFu);
  const std::string text = "Harbor Lane, 1947";
  int width = FontTextWidth(f, text), height = FontGetHeight(f);
  BeginFrame();
  FontDrawText(f, 100, 200, text);
  std::vector<uint32_t> frame = ReadFrame();
  int minX = 800, maxX = -1, minY = 600, maxY = -1;
  for (int y = 0; y < 600; ++y)
    for (int x = 0; x < 800; ++x)
      if (frame[size_t(y * 800 + x)] != 0) {
        minX = std::min(minX, x), maxX = std::max(maxX, x);
        minY = std::min(minY, y), maxY = std::max(maxY, y);
      }
  ASSERT_GE(maxX, 0) << "no text was drawn";
  EXPECT_GE(minX, 100);
  EXPECT_LE(minX, 103);
  EXPECT_LT(maxX, 100 + width);
  EXPECT_GT(maxX, 100 + width - 8);
  EXPECT_GE(minY, 200);
  EXPECT_LT(maxY, 200 + height);

  // A display switch re-reads the font's tiles: the same pixels again.
  GraphicsRenderEnd(display);
  GameDisplayReset(true);
  GameDisplayReset(false);
  BeginFrame();
  FontDrawText(f, 100, 200, text);
  EXPECT_TRUE(ReadFrame() == frame);
  EXPECT_TRUE(LogErrors().empty()) << LogErrors().front();
}

TEST_F(FontTest, AFontCutShortLeavesNothingBehind) {
  std::string bytes = BlockFont();
  test::WriteFile(dir.path() / "cut.fot", bytes.substr(0, bytes.size() - 10));
  EXPECT_EQ(FontOpen(display, "cut.fot"), 0);
  EXPECT_EQ(FontFindByName(display, "cut.fot"), 0);
  EXPECT_EQ(LogErrors().back(),
            "Error: FontOpen - Unexpected end of font \"cut.fot\" when reading number of character widths in image.");
  EXPECT_EQ(FontOpen(display, "none.fot"), 0);
  EXPECT_EQ(LogErrors().back(), "Error: FontOpen - Unable to load font \"none.fot\".");
  EXPECT_EQ(FontOpen(999, "cut.fot"), 0);
}

}  // namespace
