// Bitmap fonts on a real display: opening, measuring, wrapping, drawing.
#include "graphics/rynFont.h"

#include <GL/gl.h>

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
  EXPECT_EQ(FontTextWidth(f,
                          "a\x01\xff"
                          "b"),
            10);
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

// Characters 32..126 of widths 5 to 8, height 12, sixteen to a page (six
// pages), every texel its own colour and alpha, so that a glyph drawn from
// the wrong page or cell, or blended with the wrong colour, shows.
std::string PatternFont() {
  fontFile f;
  f.name = "Pattern";
  f.first = 32;
  f.last = 126;
  f.height = 12;
  for (int code = 32; code <= 126; code += 16) {
    fontImage image;
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x)
        image.pixels[size_t(y * 64 + x)] = uint32_t(0x40 + (x * 3 + y * 5 + code) % 0xC0) << 24 |
                                           uint32_t((x * 9 + code) & 255) << 16 | uint32_t((y * 13) & 255) << 8 |
                                           uint32_t((x + y + code * 7) & 255);
    image.first = uint8_t(code);
    image.last = uint8_t(std::min(126, code + 15));
    for (int c = image.first; c <= image.last; ++c) image.widths.push_back(uint8_t(5 + c % 4));
    f.images.push_back(image);
  }
  std::vector<uint8_t> bytes = FontFileEncode(f);
  return std::string(bytes.begin(), bytes.end());
}

// Draws a text one glyph model at a time, each moved to its pen position and
// drawn on its own: what a batched text must look like.
void DrawGlyphByGlyph(fontId f, float x, float y, const std::string& text) {
  float pen = 0;
  for (char ch : text) {
    modelId glyph = FontGlyphModel(f, uint8_t(ch));
    if (glyph < 0) continue;
    ModelSetPosition(glyph, x + pen, y, -5);
    ModelDraw(glyph);
    pen += float(FontTextWidth(f, std::string(1, ch)));
  }
}

using textDrawer = std::function<void(fontId, float, float, const std::string&)>;

// A frame of texts that batching could get wrong: glyphs of several pages
// in one string, colour and alpha changing between strings, text over and
// under image and plain models, fractional and scaled positions, and glyph
// models that cannot join a batch (rotated; coordinates moved after their
// display list was made; a colour of their own). Drawn once with
// FontDrawText and once glyph by glyph, the two frames must be the same,
// pixel for pixel.
class BatchedTextTest : public test::DrawTest {
 protected:
  void SetUp() override {
    test::DrawTest::SetUp();
    test::WriteFile(dir.path() / "pattern.fot", PatternFont());
    test::WriteFile(dir.path() / "under.bmp", test::Bmp24(150, 90, test::PatternPixel));
    font = FontOpen(display, "pattern.fot");
    picture = ModelOpen(display, "under.bmp");
    ModelSetPosition(picture, 40, 30, 0);
    plain = ModelNew(display, 2);
    for (int i = 0; i < 4; ++i) ModelSetVertex(plain, i, {float(i % 3 == 0 ? 0 : 90), float(i < 2 ? 0 : 25), -5});
    ModelSetPolygon(plain, 0, {{}, {{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}}});
    ModelSetPolygon(plain, 1, {{}, {{{0, 0, 0}, {2, 0, 0}, {3, 0, 0}}}});
    ModelCompile(plain);
    ModelSetColour(plain, 30, 200, 90, 160);
    ModelSetPosition(plain, 300, 100, 0);
  }

  std::vector<uint32_t> Scene(const textDrawer& text) {
    const std::string mixed = " !Az09[]{}~pq @_`|AbCdEfGhIjKlMnOpQrStUvWxYz";
    BeginFrame();
    FontSetColour(font, 0xFFFFFFFFu);
    text(font, 10, 10, mixed);
    ModelDraw(picture);
    FontSetColour(font, 0x80FF4020u);
    text(font, 20, 40, mixed);
    text(font, 25, 52, "Hello, harbor lane!");
    ModelDraw(plain);
    FontSetColour(font, 0xC00030FFu);
    text(font, 290, 95, mixed);
    text(font, 10.5f, 130.25f, mixed);
    glPushMatrix();
    glScalef(1.5f, 1.25f, 1);
    text(font, 13, 150, mixed);
    text(font, 7.75f, 170.5f, "Scaled text, 1947.");
    glPopMatrix();
    ModelDraw(picture);
    text(font, 20, 260, mixed);
    return ReadFrame();
  }

  void ExpectSameAsGlyphByGlyph(const char* what) {
    std::vector<uint32_t> batched =
        Scene([](fontId f, float x, float y, const std::string& t) { FontDrawText(f, x, y, t); });
    std::vector<uint32_t> reference = Scene(DrawGlyphByGlyph);
    size_t ink = 0, differ = 0;
    for (size_t i = 0; i < batched.size(); ++i) {
      ink += batched[i] != 0;
      differ += batched[i] != reference[i];
    }
    EXPECT_GT(ink, 20000u) << what;
    EXPECT_EQ(differ, 0u) << what << ": pixels that differ from drawing glyph by glyph";
  }

  void Check() {
    ASSERT_GT(font, 0);
    ASSERT_GT(picture, 0);
    ExpectSameAsGlyphByGlyph("plain glyphs");
    ModelRotate(FontGlyphModel(font, 'A'), 30);
    ModelOffsetTexCoords(FontGlyphModel(font, 'p'), 3.0f / 64, 0);
    ModelSetColour(FontGlyphModel(font, 'z'), 255, 255, 0, 255);
    ExpectSameAsGlyphByGlyph("a rotated glyph, a glyph with moved coordinates and one of its own colour");
    EXPECT_TRUE(LogErrors().empty()) << LogErrors().front();
  }

  fontId font = 0;
  modelId picture = 0, plain = 0;
};

TEST_F(BatchedTextTest, LooksLikeDrawingGlyphByGlyph) { Check(); }

class UncompiledBatchedTextTest : public BatchedTextTest {
 protected:
  UncompiledBatchedTextTest() { switches = {"-nocompile"}; }
};

TEST_F(UncompiledBatchedTextTest, LooksLikeDrawingGlyphByGlyph) { Check(); }

}  // namespace
