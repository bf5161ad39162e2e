// The reasons the decoders give for pictures that will not show as drawn,
// tested where they are hardest to get right: a file cut at any length either
// decodes to exactly the whole file's frames or carries a reason. The files
// are written by ImageMagick and cjpeg; the animated cursor wraps two of
// ImageMagick's icons.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/rynBytes.h"
#include "image/ImageTestSupport.h"
#include "image/rynImage.h"

namespace {

// Runs a program that writes `name` (after `prefix`, ImageMagick's choice of
// format) in the folder; the file's bytes.
std::string Tool(const std::string& folder, const std::string& name, std::vector<std::string> argv,
                 const std::string& prefix = "") {
  std::string path = folder + name;
  argv.push_back(prefix + path);
  test::runResult r = test::Run(argv, 120);
  EXPECT_EQ(r.status, 0) << argv[0] << " making " << name << ": " << r.err;
  return test::ReadFile(path);
}

// An animated cursor of the icons, one "icon" chunk each.
std::string AnimatedCursor(const std::vector<std::string>& icons) {
  byteWriter list;
  list.Text("fram");
  for (const std::string& icon : icons) {
    list.Text("icon");
    list.U32(uint32_t(icon.size()));
    list.Text(icon);
    if (icon.size() % 2) list.U8(0);
  }
  byteWriter body;
  body.Text("ACON");
  body.Text("LIST");
  body.U32(uint32_t(list.Size()));
  body.Bytes(list.Data());
  byteWriter w;
  w.Text("RIFF");
  w.U32(uint32_t(body.Size()));
  w.Bytes(body.Data());
  return w.AsString();
}

imageLink Decode(const std::string& name, const std::string& bytes, size_t length) {
  imageLink image;
  ImageDecode(name, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), length), image);
  return image;
}

bool SameFrames(const imageData* a, const imageData* b) {
  for (; a && b; a = a->next.get(), b = b->next.get())
    if (a->failed != b->failed || a->width != b->width || a->height != b->height || a->pixels != b->pixels ||
        a->palette != b->palette)
      return false;
  return !a && !b;
}

TEST(ImageRefusals, AFileCutAtAnyLengthShowsAsTheWholeFileOrTellsWhy) {
  test::TempDir dir;
  const std::string folder = dir.folder();
  const std::string convert = "/usr/bin/convert", cjpeg = "/usr/bin/cjpeg";
  // Odd sizes, so that rows are padded and MCUs reach past the edges.
  const std::vector<std::string> rose = {convert, "rose:", "-resize", "23x15!"};
  auto with = [](std::vector<std::string> base, std::vector<std::string> more) {
    base.insert(base.end(), more.begin(), more.end());
    return base;
  };
  Tool(folder, "rose.ppm", rose);
  const std::string small = Tool(folder, "small.ico", with(rose, {"-resize", "9x7!", "-colors", "8"}));
  const std::string large = Tool(folder, "large.ico", rose);
  test::runResult jpeg =
      test::Run({cjpeg, "-sample", "2x2", "-restart", "1", "-outfile", folder + "restart.jpg", folder + "rose.ppm"});
  EXPECT_EQ(jpeg.status, 0) << jpeg.err;
  struct cutCase {
    std::string name, bytes;
  } cases[] = {
      {"rgb.bmp", Tool(folder, "rgb.bmp", with(rose, {"-type", "truecolor"}), "bmp3:")},
      {"pal.bmp", Tool(folder, "pal.bmp", with(rose, {"-colors", "16", "-type", "palette"}), "bmp3:")},
      {"rle.tga", Tool(folder, "rle.tga", with(rose, {"-orient", "TopLeft", "-compress", "rle"}))},
      {"pal.pcx", Tool(folder, "pal.pcx", with(rose, {"-colors", "100", "-type", "palette"}))},
      {"rgb.pcx", Tool(folder, "rgb.pcx", rose)},
      {"plain.gif", Tool(folder, "plain.gif", rose)},
      {"interlaced.gif", Tool(folder, "interlaced.gif", with(rose, {"-interlace", "GIF"}))},
      {"two.ico", Tool(folder, "two.ico", with(rose, {"(", "+clone", "-resize", "9x7!", "-colors", "8", ")"}))},
      {"anim.ani", AnimatedCursor({small, large})},
      {"restart.jpg", test::ReadFile(folder + "restart.jpg")},
  };
  for (const cutCase& c : cases) {
    ASSERT_FALSE(c.bytes.empty()) << c.name;
    imageLink whole = Decode(c.name, c.bytes, c.bytes.size());
    ASSERT_EQ(ImageRefusedFrame(whole.get()), nullptr) << c.name << ": " << ImageRefusalText(whole->refusal);
    ASSERT_GT(whole->width, 0) << c.name;
    for (size_t length = 0; length < c.bytes.size(); ++length) {
      imageLink cut = Decode(c.name, c.bytes, length);
      if (ImageRefusedFrame(cut.get())) continue;
      ASSERT_TRUE(SameFrames(cut.get(), whole.get())) << c.name << " cut to " << length << " bytes has no reason";
    }
  }
}

}  // namespace
