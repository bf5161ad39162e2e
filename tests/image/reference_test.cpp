// Agreement with reference decoders on files that other programs wrote:
// ImageMagick writes BMP, TGA, PCX, ICO and GIF files from its built-in
// pictures and decodes them again as the reference; cjpeg writes JPEG files
// and djpeg decodes them. BMP, TGA, PCX, ICO and GIF pixels must match
// exactly, JPEG pixels within 2 in every channel (djpeg runs with
// -nosmooth, the same repetition of chroma samples as ours).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "image/ImageTestSupport.h"
#include "image/rynImage.h"
#include "image/rynImageJPG.h"

namespace {

// The full path of a program found on PATH, or empty.
std::string Tool(const std::string& name) {
  // An unset PATH falls back to /usr/bin, because building a string stream from a null pointer
  // would be undefined.
  const char* path = std::getenv("PATH");
  std::istringstream dirs(path ? path : "/usr/bin");
  std::string dir;
  // Directories are tried in PATH order and the first executable wins, as in a shell: with
  // "/usr/local/bin:/usr/bin", a convert in /usr/local/bin hides the other one.
  while (std::getline(dirs, dir, ':')) {
    std::string candidate = dir + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return {};
}

// Runs a reference tool; its standard output, or a failed test.
std::string RunTool(std::vector<std::string> argv) {
  // argv is a by-value copy, so replacing its first element with the full path leaves the caller's
  // list alone.
  std::string program = Tool(argv[0]);
  // EXPECT rather than ASSERT, since a fatal assertion cannot be used in a function that returns a
  // value. The test is marked failed, and the caller goes on with an empty string.
  EXPECT_FALSE(program.empty()) << argv[0] << " is missing; ./test installs it (scripts/common.sh)";
  if (program.empty()) return {};
  argv[0] = program;
  test::runResult r = test::Run(argv, 120);
  EXPECT_EQ(r.status, 0) << argv[0] << ": " << r.err;
  return r.out;
}

// Samples lie row by row without padding, channels bytes to a pixel. ParsePnm sets channels to 3
// for P6, 1 for P5 and 0 for another magic, and alpha is not held here.
struct rgbaImage {
  int width = 0, height = 0, channels = 0;
  std::string data;
};

// Parses binary PPM (P6) or PGM (P5) with maxval 255.
rgbaImage ParsePnm(const std::string& s) {
  rgbaImage im;
  std::istringstream in(s);
  std::string magic;
  int maxval = 0;
  in >> magic >> im.width >> im.height >> maxval;
  // Exactly one whitespace byte separates maxval from the samples. Skipping whitespace in general
  // would also swallow leading samples with values such as 10 or 32. After this call tellg() is
  // the offset of the first sample.
  in.get();
  im.channels = magic == "P6" ? 3 : magic == "P5" ? 1 : 0;
  im.data = s.substr(size_t(in.tellg()));
  return im;
}

// The tools and the decoder share the fixture's folder: the tools get full names from Path, while
// the tests pass the bare file name to ImageLoad.
class ReferenceTest : public test::ImageFolderTest {
 protected:
  std::string Path(const std::string& name) { return (dir_.path() / name).string(); }

  // ImageMagick's own decoding of one frame as 8-bit RGBA.
  std::string MagickPixels(const std::string& name, int frame) {
    // The suffix "[n]" picks a picture counted from 0. The output has no header: four bytes per
    // pixel in the order R, G, B, A, which is the layout ExpectSame reads.
    return RunTool({"convert", Path(name) + "[" + std::to_string(frame) + "]", "-depth", "8", "rgba:-"});
  }

  // Compares a decoded frame with RGBA reference bytes: colour everywhere
  // (or only where the reference is opaque), alpha when asked.
  void ExpectSame(const imageData& f, const std::string& ref, bool alpha, bool colourWhereOpaqueOnly, int tolerance,
                  const std::string& what) {
    // The raw reference carries no dimensions, so its length is checked against the pixel count.
    // This also keeps r inside ref in the loop. On a mismatch only this helper returns, and the
    // calling test continues.
    ASSERT_EQ(ref.size(), f.pixels.size() * 4) << what;
    int worst = 0, differing = 0;
    for (size_t i = 0; i < f.pixels.size(); ++i) {
      uint32_t p = f.pixels[i];
      const uint8_t* r = reinterpret_cast<const uint8_t*>(ref.data()) + 4 * i;
      // Pixels are packed as 0xAARRGGBB, so they are unpacked into the reference's byte order:
      // 0x80102030 becomes {16, 32, 48, 128}.
      int ours[4] = {int(p >> 16 & 255), int(p >> 8 & 255), int(p & 255), int(p >> 24)};
      // With colourWhereOpaqueOnly set, a pixel whose reference alpha is below 255 adds nothing to
      // worst. Its alpha is still compared below if asked.
      bool checkColour = !colourWhereOpaqueOnly || r[3] == 255;
      for (int c = 0; c < 3 && checkColour; ++c) worst = std::max(worst, std::abs(ours[c] - r[c]));
      // Alpha has to match exactly; the tolerance applies to colour alone. Counting here and
      // checking after the loop gives one message per picture instead of one per pixel.
      if (alpha && ours[3] != r[3]) ++differing;
    }
    EXPECT_LE(worst, tolerance) << what;
    EXPECT_EQ(differing, 0) << what << ": alpha differs";
  }
};

// The cases are filled by position, so the order of the fields matters. A row that stops after
// bits compares colour exactly and ignores alpha.
struct magickCase {
  const char* file;
  std::vector<std::string> args;  // convert arguments before the output
  int bits;                       // depth our decoder reports
  bool alpha = false;             // compare alpha as well
  int tolerance = 0;
};

TEST_F(ReferenceTest, MagickFilesDecodeExactly) {
  const std::vector<std::string> rose = {"rose:"};
  // The "!" forces the exact size regardless of aspect ratio. The odd width exercises row padding:
  // in a 24-bit BMP, 67 pixels take 201 bytes and are padded to 204; at 4 bits they take 34 and
  // are padded to 36.
  const std::vector<std::string> wizard = {"wizard:", "-resize", "67x83!"};
  // The clone becomes a horizontal ramp, column / width, and copy_opacity uses its brightness as
  // the alpha of the original. Alpha thus runs from 0 at the left edge to nearly 255 at the right,
  // which tests intermediate values too.
  const std::vector<std::string> alphaRose = {"rose:",  "(",   "+clone",   "-fx",          "i/w",       ")",
                                              "-alpha", "off", "-compose", "copy_opacity", "-composite"};
  // base is taken by value, so rose, wizard and alphaRose stay unchanged for the other rows.
  auto with = [](std::vector<std::string> base, std::vector<std::string> more) {
    base.insert(base.end(), more.begin(), more.end());
    return base;
  };
  const magickCase cases[] = {
      {"mono.bmp", with(rose, {"-monochrome", "-type", "bilevel"}), 1},
      {"pal4.bmp", with(wizard, {"-colors", "16", "-compress", "none", "-type", "palette"}), 4},
      {"pal8.bmp", with(wizard, {"-colors", "200", "-compress", "none", "-type", "palette"}), 8},
      // ImageMagick widens 5-bit channels with rounding; ours divides as the
      // format's integer scaling states, so a channel may be 1 lower.
      {"rgb16.bmp", with(wizard, {"-define", "bmp:subtype=RGB555"}), 16, false, 1},
      {"rgb24.bmp", with(wizard, {"-type", "truecolor"}), 24},
      {"rgba32.bmp", alphaRose, 32, true},
      {"plain.tga", with(wizard, {"-orient", "TopLeft", "-compress", "none"}), 24},
      {"rle.tga", with(wizard, {"-orient", "TopLeft", "-compress", "rle"}), 24},
      {"rgba.tga", with(alphaRose, {"-orient", "TopLeft", "-compress", "rle"}), 32, true},
      {"rgb.pcx", wizard, 24},
      {"pal.pcx", with(wizard, {"-colors", "100", "-type", "palette"}), 8},
      {"rgba.ico", alphaRose, 32, true},
      {"pal.ico", with(rose, {"-colors", "16", "-type", "palette"}), 4},
  };
  for (const magickCase& c : cases) {
    std::vector<std::string> argv = {"convert"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    // The "bmp3:" prefix asks for the version 3 BMP header at 1, 4, 8 and 24 bits. The 16- and
    // 32-bit files keep ImageMagick's default BMP form, and other formats are chosen by the file
    // extension.
    std::string prefix = std::string(c.file).ends_with(".bmp") && c.bits != 16 && c.bits != 32 ? "bmp3:" : "";
    argv.push_back(prefix + Path(c.file));
    RunTool(argv);
    imageLink image;
    ImageLoad(c.file, image);
    ASSERT_TRUE(image);
    EXPECT_FALSE(image->failed) << c.file;
    // This also guards the case itself: if ImageMagick picked another depth than the row intends,
    // the test fails instead of quietly exercising a different path.
    EXPECT_EQ(image->bitsPerPixel, c.bits) << c.file;
    ExpectSame(*image, MagickPixels(c.file, 0), c.alpha, false, c.tolerance, c.file);
  }
}

TEST_F(ReferenceTest, MagickIconWithSeveralPictures) {
  // "+clone" copies the latest picture, so the 16 x 16 one is made from the 32 x 21 one. The
  // parentheses confine the reduction to 16 colours to that third picture.
  RunTool({"convert", "rose:", "(", "+clone", "-resize", "32x21!", ")", "(", "+clone", "-resize", "16x16!", "-colors",
           "16", ")", Path("three.ico")});
  imageLink image;
  ImageLoad("three.ico", image);
  ASSERT_EQ(test::ChainLength(image), 3);
  int n = 0;
  // The raw pointer only walks the chain, which image keeps alive. Our frame numbers start at 1
  // and ImageMagick's at 0, so the frame numbered 3 is compared with "three.ico[2]".
  for (const imageData* f = image.get(); f; f = f->next.get(), ++n) {
    EXPECT_EQ(f->frameNumber, n + 1);
    ExpectSame(*f, MagickPixels("three.ico", n), f->bitsPerPixel == 32, false, 0, "frame " + std::to_string(n));
  }
}

TEST_F(ReferenceTest, MagickGifFilesDecodeExactly) {
  struct gifCase {
    const char* file;
    std::vector<std::string> args;
    int bits;
  } cases[] = {
      {"plain.gif", {"rose:"}, 8},
      {"interlaced.gif", {"wizard:", "-resize", "61x77!", "-interlace", "GIF"}, 8},
      // A large two-colour picture fills the LZW table, so the encoder
      // clears it in mid-stream.
      {"mono.gif", {"wizard:", "-monochrome"}, 1},
      {"transparent.gif", {"wizard:", "-resize", "80x100!", "-fuzz", "10%", "-transparent", "white"}, 32},
      {"animated.gif", {"rose:", "(", "rose:", "-negate", ")", "-loop", "0"}, 8},
  };
  for (const gifCase& c : cases) {
    std::vector<std::string> argv = {"convert"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    argv.push_back(Path(c.file));
    RunTool(argv);
    imageLink image;
    ImageLoad(c.file, image);
    ASSERT_TRUE(image);
    EXPECT_FALSE(image->failed) << c.file;
    EXPECT_EQ(image->bitsPerPixel, c.bits) << c.file;
    // This holds for animated.gif too: the file has two pictures, but the chain has one link,
    // which is compared with picture 0.
    EXPECT_EQ(test::ChainLength(image), 1);
    // A depth of 32 marks the case with transparency. There alpha is compared everywhere, but
    // colour only at opaque pixels, as the colour stored behind a transparent one is not visible.
    bool transparent = c.bits == 32;
    ExpectSame(*image, MagickPixels(c.file, 0), transparent, transparent, 0, c.file);
  }
}

struct jpegCase {
  const char* name;
  std::vector<std::string> source;  // convert arguments making the PPM or PGM
  std::vector<std::string> cjpeg;   // cjpeg switches
};

TEST_F(ReferenceTest, CjpegFilesMatchDjpegWithinTwo) {
  const std::vector<std::string> wizard = {"wizard:"};  // 265 x 333: odd on both axes
  // With 2x2 sampling an MCU covers 16 x 16 pixels, so 265 x 333 needs 17 x 21 MCUs and the
  // decoder must drop 7 columns and 3 rows. "-restart 1" means one MCU row, here 17 MCUs, whereas
  // "7B" means 7 MCUs, so those intervals run across row ends. Both give more than 8 restart
  // markers, so their numbers wrap.
  const jpegCase cases[] = {
      {"444", wizard, {"-sample", "1x1"}},
      {"422", wizard, {"-sample", "2x1"}},
      {"420", wizard, {"-sample", "2x2"}},
      {"420-restart-rows", wizard, {"-sample", "2x2", "-restart", "1"}},
      {"420-restart-blocks", wizard, {"-sample", "2x2", "-restart", "7B"}},
      {"444-restart-blocks", {"rose:"}, {"-sample", "1x1", "-restart", "3B", "-quality", "95"}},
      {"422-optimised", {"rose:"}, {"-sample", "2x1", "-optimize", "-quality", "30"}},
      {"odd-tiny", {"rose:", "-crop", "9x5+30+20", "+repage"}, {"-sample", "2x2"}},
      {"one-pixel", {"rose:", "-crop", "1x1+35+23", "+repage"}, {"-sample", "2x2"}},
      {"fine", {"wizard:", "-crop", "131x47+60+90", "+repage"}, {"-sample", "1x1", "-quality", "100"}},
      {"grey", {"wizard:", "-colorspace", "gray"}, {"-grayscale"}},
  };
  for (const jpegCase& c : cases) {
    std::string ppm = Path(std::string(c.name) + ".ppm");
    std::string jpg = std::string(c.name) + ".jpg";
    std::vector<std::string> make = {"convert"};
    make.insert(make.end(), c.source.begin(), c.source.end());
    make.push_back("ppm:" + ppm);
    RunTool(make);
    std::vector<std::string> encode = {"cjpeg"};
    encode.insert(encode.end(), c.cjpeg.begin(), c.cjpeg.end());
    encode.insert(encode.end(), {"-outfile", Path(jpg), ppm});
    RunTool(encode);
    // djpeg writes PGM for a one-component file and PPM for the others, so ref.channels is 1 for
    // the grey case and 3 elsewhere.
    rgbaImage ref = ParsePnm(RunTool({"djpeg", "-nosmooth", Path(jpg)}));

    imageLink image;
    ImageLoad(jpg, image);
    ASSERT_EQ(image->width, ref.width) << c.name;
    ASSERT_EQ(image->height, ref.height) << c.name;
    ASSERT_EQ(ref.data.size(), size_t(ref.width) * size_t(ref.height) * size_t(ref.channels)) << c.name;
    int worst = 0;
    for (size_t i = 0; i < image->pixels.size(); ++i) {
      uint32_t p = image->pixels[i];
      // JPEG has no alpha, and the decoder leaves the top byte 0 rather than setting it to 255.
      EXPECT_EQ(p >> 24, 0u);
      for (int k = 0; k < 3; ++k) {
        int ours = int(p >> (16 - 8 * k) & 255);
        // A grey reference has one sample per pixel, and our three channels are each compared with
        // it. For pixel 5 and k = 1 the index is 16 with three channels and 5 with one.
        int theirs = uint8_t(ref.data[i * size_t(ref.channels) + (ref.channels == 3 ? size_t(k) : 0)]);
        worst = std::max(worst, std::abs(ours - theirs));
      }
    }
    EXPECT_LE(worst, 2) << c.name;
    EXPECT_EQ(image->bitsPerPixel, 24);
  }
}

// Decoding row by row (the toolkit's conversion) gives exactly the frame's
// pixels, also when the data ends early or is damaged, and the toolkit's
// file holds the same pixels.
TEST_F(ReferenceTest, RowByRowDecodingGivesTheFramePixels) {
  struct rowCase {
    const char* name;
    std::vector<std::string> source, cjpeg;
  } cases[] = {
      {"420-odd", {"wizard:", "-crop", "203x77+40+60", "+repage"}, {"-sample", "2x2", "-quality", "90"}},
      {"444-restart", {"rose:"}, {"-sample", "1x1", "-restart", "2B"}},
      {"422", {"rose:"}, {"-sample", "2x1"}},
      {"grey", {"wizard:", "-crop", "50x41+60+90", "+repage", "-colorspace", "gray"}, {"-grayscale"}},
  };
  for (const rowCase& c : cases) {
    std::string ppm = Path(std::string(c.name) + ".ppm");
    std::vector<std::string> make = {"convert"};
    make.insert(make.end(), c.source.begin(), c.source.end());
    make.push_back("ppm:" + ppm);
    RunTool(make);
    std::vector<std::string> encode = {"cjpeg"};
    encode.insert(encode.end(), c.cjpeg.begin(), c.cjpeg.end());
    // Each case overwrites whole.jpg, so after the loop the file holds the last case, the grey
    // picture, which the conversion at the end uses.
    encode.insert(encode.end(), {"-outfile", Path("whole.jpg"), ppm});
    RunTool(encode);
    const std::string whole = test::ReadFile(Path("whole.jpg"));
    std::string damaged = whole;
    damaged[damaged.size() * 2 / 3] = char(0xFF);  // a marker in the middle of the data
    std::string zeroed = whole;
    // The second half is cleared except for the last two bytes, so the end marker stays in place.
    std::fill(zeroed.begin() + std::ptrdiff_t(zeroed.size() / 2), zeroed.end() - 2, char(0));
    const std::pair<const char*, std::string> files[] = {{"whole", whole},
                                                         {"cut", whole.substr(0, whole.size() * 3 / 4)},
                                                         {"damaged", damaged},
                                                         {"zeroed", zeroed},
                                                         {"headers only", whole.substr(0, whole.find("\xFF\xDA"))}};
    for (const auto& [what, bytes] : files) {
      const std::string label = std::string(c.name) + " " + what;
      // The span does not own its bytes; they belong to files, which outlives both decoder calls.
      std::span<const uint8_t> data(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
      imageData frame;
      ImageDecodeJPEG(data, frame);
      // -1 means the first callback was not called, which stays distinguishable from a reported
      // width of 0.
      int32_t width = -1, height = -1;
      std::vector<uint32_t> rows;
      // The first callback receives the size before rows arrive, the second receives pixels;
      // returning true asks for more. One call may bring several rows, so the check is for a
      // multiple of the width. The max avoids a bad divisor while width is still -1.
      ImageDecodeJPEGRows(data, {[&](int32_t w, int32_t h) { return width = w, height = h, true; },
                                 [&](std::span<const uint32_t> r) {
                                   EXPECT_EQ(r.size() % size_t(std::max(width, 1)), 0u) << label;
                                   rows.insert(rows.end(), r.begin(), r.end());
                                   return true;
                                 }});
      // Here width must still be -1, so the comparisons below, which expect it to equal
      // frame.width, are skipped.
      if (frame.width == 0) {
        EXPECT_EQ(width, -1) << label << ": a picture without pixels is not begun";
        continue;
      }
      EXPECT_EQ(width, frame.width) << label;
      EXPECT_EQ(height, frame.height) << label;
      // Vector equality includes the length, so rows left undecoded after damage must be delivered
      // as well. EXPECT_TRUE keeps a failure from printing the pixel vectors.
      EXPECT_TRUE(rows == frame.pixels) << label;
    }
    // A reader that stops is not called again.
    int calls = 0;
    // The row callback counts and then refuses, so a second call would raise calls to 2.
    ImageDecodeJPEGRows(
        std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(whole.data()), whole.size()),
        {[](int32_t, int32_t) { return true; }, [&](std::span<const uint32_t>) { return ++calls, false; }});
    EXPECT_EQ(calls, 1) << c.name;
  }
  // The toolkit writes the frame's pixels.
  imageLink image;
  ImageLoad("whole.jpg", image);
  ASSERT_GT(image->width, 0);
  test::runResult r = test::Run({test::HlcPath(), "image", "convert", Path("whole.jpg"), Path("out.ppm")});
  ASSERT_EQ(r.status, 0) << r.err;
  rgbaImage written = ParsePnm(test::ReadFile(Path("out.ppm")));
  ASSERT_EQ(written.width, image->width);
  // Three bytes per pixel are expected even though this source is grey, so the toolkit has to
  // write colour PPM.
  ASSERT_EQ(written.data.size(), image->pixels.size() * 3);
  for (size_t i = 0; i < image->pixels.size(); ++i)
    for (int k = 0; k < 3; ++k)
      ASSERT_EQ(uint8_t(written.data[3 * i + size_t(k)]), uint8_t(image->pixels[i] >> (16 - 8 * k))) << i;
}

TEST_F(ReferenceTest, SixteenBitQuantisationTablesMatchDjpeg) {
  // At quality 3 the quantisers pass 255, so cjpeg writes 16-bit tables and
  // marks the frame extended (SOF1); as baseline (SOF0) it is the same data.
  RunTool({"convert", "rose:", "ppm:" + Path("q.ppm")});
  RunTool({"cjpeg", "-quality", "3", "-outfile", Path("ext.jpg"), Path("q.ppm")});
  std::string bytes = test::ReadFile(Path("ext.jpg"));
  size_t sof = bytes.find("\xFF\xC1");
  ASSERT_NE(sof, std::string::npos);
  ASSERT_NE(bytes.find("\xFF\xDB"), std::string::npos);
  // A quantisation segment is the marker, two length bytes and then a byte with the precision in
  // its high four bits, hence offset 4. A precision of 1 means 16-bit entries.
  EXPECT_EQ(uint8_t(bytes[bytes.find("\xFF\xDB") + 4]) >> 4, 1) << "expected a 16-bit table";
  imageLink extended;
  ImageLoad("ext.jpg", extended);
  EXPECT_EQ(extended->width, 0);  // extended frames are not decoded
  // Changing this one marker byte leaves the tables and coded data as they were, so our decoder
  // and djpeg both read the same 16-bit tables from base.jpg.
  bytes[sof + 1] = char(0xC0);
  test::WriteFile(Path("base.jpg"), bytes);
  rgbaImage ref = ParsePnm(RunTool({"djpeg", "-nosmooth", Path("base.jpg")}));
  imageLink image;
  ImageLoad("base.jpg", image);
  ASSERT_EQ(image->width, ref.width);
  int worst = 0;
  for (size_t i = 0; i < image->pixels.size(); ++i)
    for (int k = 0; k < 3; ++k)
      worst = std::max(
          worst, std::abs(int(image->pixels[i] >> (16 - 8 * k) & 255) - int(uint8_t(ref.data[3 * i + size_t(k)]))));
  EXPECT_LE(worst, 2);
}

// An unsupported coding mode is distinct from a failed load: the image object exists, but it has
// width 0, no pixels and failed unset. The installed cjpeg must support both switches, otherwise
// RunTool reports its exit status.
TEST_F(ReferenceTest, ProgressiveAndArithmeticCjpegFilesGiveNoPixels) {
  RunTool({"convert", "rose:", "ppm:" + Path("r.ppm")});
  for (const char* mode : {"-progressive", "-arithmetic"}) {
    RunTool({"cjpeg", mode, "-outfile", Path("m.jpg"), Path("r.ppm")});
    imageLink image;
    ImageLoad("m.jpg", image);
    EXPECT_EQ(image->width, 0) << mode;
    EXPECT_TRUE(image->pixels.empty()) << mode;
    EXPECT_FALSE(image->failed) << mode;
  }
}

}  // namespace
