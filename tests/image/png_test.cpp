// The PNG writer: what it writes is read back by ImageMagick, pixel by
// pixel, with and without alpha; a picture without pixels writes nothing.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "image/rynImagePNG.h"
#include "support/TestSupport.h"

namespace {

// One pixel as ImageMagick's "txt:" form writes it, e.g. "#12345678" (RGBA)
// or "#123456"; its pixel line reads "0,0: (...)  #123456  srgb(...)".
std::string PixelAt(const std::string& file, int x, int y) {
  test::runResult r =
      test::Run({"/usr/bin/convert", file, "-crop", "1x1+" + std::to_string(x) + "+" + std::to_string(y), "txt:-"});
  const size_t hash = r.out.find("  #");
  if (hash == std::string::npos) return r.out + r.err;
  return r.out.substr(hash + 2, r.out.find(' ', hash + 2) - hash - 2);
}

TEST(PngWrite, ReadsBackPixelForPixel) {
  // 3 x 2: distinct colours and alphas in every pixel.
  const std::vector<uint32_t> argb = {0xFF102030, 0x80405060, 0x00708090, 0xFFA0B0C0, 0x40D0E0F0, 0xFF010203};
  struct {
    bool alpha;
    int x, y;
    const char* expected;
  } cases[] = {
      {false, 0, 0, "#102030"},  {false, 1, 0, "#405060"},  {false, 2, 1, "#010203"},  {true, 0, 0, "#102030FF"},
      {true, 1, 0, "#40506080"}, {true, 2, 0, "#70809000"}, {true, 1, 1, "#D0E0F040"},
  };
  test::TempDir dir;
  for (const auto& c : cases) {
    std::string problem;
    const std::optional<std::string> png = ImagePngEncode(argb, 3, 2, c.alpha, problem);
    ASSERT_TRUE(png) << problem;
    EXPECT_EQ(png->substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    const std::string file = (dir.path() / (c.alpha ? "rgba.png" : "rgb.png")).string();
    test::WriteFile(file, *png);
    EXPECT_EQ(PixelAt(file, c.x, c.y), c.expected) << "alpha " << c.alpha << " at " << c.x << "," << c.y;
  }
}

TEST(PngWrite, APictureWithoutItsPixelsWritesNothing) {
  const std::vector<uint32_t> four(4, 0xFFFFFFFF);
  struct {
    int width, height;
  } cases[] = {{0, 2}, {2, 0}, {-1, 4}, {3, 2}};
  for (const auto& c : cases) {
    std::string problem;
    EXPECT_FALSE(ImagePngEncode(four, c.width, c.height, false, problem)) << c.width << "x" << c.height;
    EXPECT_FALSE(problem.empty());
  }
}

}  // namespace
