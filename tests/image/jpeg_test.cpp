// The JPEG decoder on files written here: every 8 x 8 block holds only a DC
// coefficient, so each component is flat and the expected pixels follow from
// the colour equations alone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "image/ImageTestSupport.h"
#include "image/rynImage.h"
#include "image/rynImageJPG.h"

namespace {

using test::PixelAt;

struct jpegSpec {
  int width = 16;
  int height = 16;
  // Sampling factors and flat sample values (0..255, multiples of 1) per
  // component; the size of the vectors is the component count.
  std::vector<int> h = {1, 1, 1};
  std::vector<int> v = {1, 1, 1};
  std::vector<int> value = {128, 128, 128};
  std::vector<int> ids = {1, 2, 3};
  int restart = 0;    // restart interval in MCUs
  bool wide = false;  // 16-bit quantisation table
  int quant = 8;      // the DC quantiser: sample = 128 + dc * quant / 8
  int frameMarker = 0xC0;
  bool restartMarkers = true;  // false: leave the markers out
};

class bitWriter {
 public:
  void Put(uint32_t bits, int n) {
    for (int i = n - 1; i >= 0; --i) {
      byte_ = uint8_t(byte_ << 1 | ((bits >> i) & 1));
      if (++count_ == 8) Flush();
    }
  }
  // Pads the last byte with 1 bits.
  void Align() {
    while (count_) Put(1, 1);
  }
  std::string data;

 private:
  void Flush() {
    data += char(byte_);
    if (byte_ == 0xFF) data += '\0';
    byte_ = 0;
    count_ = 0;
  }
  uint8_t byte_ = 0;
  int count_ = 0;
};

std::string Segment(int marker, const std::string& body) {
  size_t n = body.size() + 2;
  return std::string{char(0xFF), char(marker), char(n >> 8), char(n & 0xFF)} + body;
}

// DC table: categories 0..11, all with 4-bit codes 0000..1011. AC table: one
// code, "0", for end of block.
std::string HuffmanSegments() {
  std::string dc{char(0x00)};
  std::string counts(16, '\0');
  counts[3] = 12;
  dc += counts;
  for (int i = 0; i < 12; ++i) dc += char(i);
  std::string ac{char(0x10)};
  std::string acCounts(16, '\0');
  acCounts[0] = 1;
  ac += acCounts + std::string(1, '\0');
  return Segment(0xC4, dc) + Segment(0xC4, ac);
}

void PutDc(bitWriter& w, int diff) {
  int magnitude = diff < 0 ? -diff : diff;
  int size = 0;
  while ((1 << size) <= magnitude) ++size;
  w.Put(uint32_t(size), 4);
  if (size) w.Put(uint32_t(diff < 0 ? diff + (1 << size) - 1 : diff), size);
  w.Put(0, 1);  // end of block
}

std::string Jpeg(const jpegSpec& s) {
  const size_t count = s.value.size();
  std::string out{char(0xFF), char(0xD8)};
  std::string dqt{char(s.wide ? 0x10 : 0x00)};
  for (int k = 0; k < 64; ++k) {
    int q = k == 0 ? s.quant : 1;
    if (s.wide) dqt += char(q >> 8);
    dqt += char(q & 0xFF);
  }
  out += Segment(0xDB, dqt);
  std::string sof{char(8),    char(s.height >> 8), char(s.height & 0xFF), char(s.width >> 8), char(s.width & 0xFF),
                  char(count)};
  for (size_t c = 0; c < count; ++c) sof += {char(s.ids[c]), char(s.h[c] << 4 | s.v[c]), char(0)};
  out += Segment(s.frameMarker, sof);
  out += HuffmanSegments();
  if (s.restart) out += Segment(0xDD, {char(s.restart >> 8), char(s.restart & 0xFF)});
  std::string sos{char(count)};
  for (size_t c = 0; c < count; ++c) sos += {char(s.ids[c]), char(0x00)};
  sos += {char(0), char(63), char(0)};
  out += Segment(0xDA, sos);

  int hMax = 1, vMax = 1;
  if (count > 1)
    for (size_t c = 0; c < count; ++c) hMax = std::max(hMax, s.h[c]), vMax = std::max(vMax, s.v[c]);
  int mcus = ((s.width + 8 * hMax - 1) / (8 * hMax)) * ((s.height + 8 * vMax - 1) / (8 * vMax));
  std::vector<int> pred(count, 0);
  bitWriter w;
  for (int m = 0; m < mcus; ++m) {
    if (s.restart && m > 0 && m % s.restart == 0) {
      w.Align();
      if (s.restartMarkers) w.data += {char(0xFF), char(0xD0 + (m / s.restart - 1) % 8)};
      std::fill(pred.begin(), pred.end(), 0);
    }
    for (size_t c = 0; c < count; ++c) {
      int blocks = count > 1 ? s.h[c] * s.v[c] : 1;
      int dc = (s.value[c] - 128) * 8 / s.quant;
      for (int b = 0; b < blocks; ++b) {
        PutDc(w, dc - pred[c]);
        pred[c] = dc;
      }
    }
  }
  w.Align();
  out += w.data;
  out += {char(0xFF), char(0xD9)};
  return out;
}

class JpegTest : public test::ImageFolderTest {
 protected:
  imageLink LoadJpeg(const std::string& bytes) { return Load("p.jpg", bytes); }
};

// Every pixel of the frame has the colour; the count of such pixels otherwise.
int CountColour(const imageData& f, uint32_t colour) {
  int n = 0;
  for (uint32_t p : f.pixels) n += p == colour;
  return n;
}

TEST_F(JpegTest, ColourEquationsRoundHalvesToEvenAndClamp) {
  // B = Y + 1.772 * (3 - 128) = Y - 221.5 exactly: 28.5 and 29.5 round to 28
  // and 30. R and G: Y + 1.402 * (50 - 128) clamps to 0 and so on.
  struct {
    int y, cb, cr;
    uint32_t rgb;
  } cases[] = {
      {250, 3, 128, 0xFAFF1C},  {251, 3, 128, 0xFBFF1E}, {128, 128, 128, 0x808080},
      {100, 200, 50, 0x0083E4}, {0, 0, 255, 0xB20000},   {255, 255, 0, 0x4CFFFF},
  };
  for (auto c : cases) {
    jpegSpec s;
    s.value = {c.y, c.cb, c.cr};
    imageLink image = LoadJpeg(Jpeg(s));
    ASSERT_EQ(image->width, 16);
    EXPECT_EQ(image->bitsPerPixel, 24);
    EXPECT_EQ(CountColour(*image, c.rgb), 256)
        << c.y << " " << c.cb << " " << c.cr << " gave " << std::hex << image->pixels[0];
  }
}

TEST_F(JpegTest, SamplingLayoutsWithRestartIntervalsDecodeCompletelyAtTheirDeclaredSize) {
  struct {
    std::vector<int> h, v;
    int width, height, restart;
  } cases[] = {
      {{1, 1, 1}, {1, 1, 1}, 17, 9, 0},  {{2, 1, 1}, {1, 1, 1}, 33, 8, 1},  {{2, 1, 1}, {2, 1, 1}, 35, 21, 1},
      {{2, 1, 1}, {2, 1, 1}, 48, 40, 4}, {{1, 2, 1}, {1, 1, 2}, 20, 20, 3},
  };
  for (auto& c : cases) {
    jpegSpec s;
    s.h = c.h;
    s.v = c.v;
    s.width = c.width;
    s.height = c.height;
    s.restart = c.restart;
    s.value = {100, 200, 50};
    imageLink image = LoadJpeg(Jpeg(s));
    ASSERT_EQ(image->width, c.width);
    ASSERT_EQ(image->height, c.height);
    EXPECT_EQ(CountColour(*image, 0x0083E4), c.width * c.height) << c.width << "x" << c.height;
    EXPECT_FALSE(image->failed);
  }
}

TEST_F(JpegTest, GreyscaleAndSixteenBitTables) {
  jpegSpec s;
  s.value = {200};
  s.h = s.v = {1};
  s.ids = {1};
  s.width = 10;
  s.height = 3;
  imageLink image = LoadJpeg(Jpeg(s));
  ASSERT_EQ(image->width, 10);
  EXPECT_EQ(CountColour(*image, 0xC8C8C8), 30);
  // A 16-bit quantiser of 400: dc 1 gives 128 + 50.
  s.wide = true;
  s.quant = 400;
  s.value = {128 + 50};
  image = LoadJpeg(Jpeg(s));
  EXPECT_EQ(CountColour(*image, 0xB2B2B2), 30);
}

TEST_F(JpegTest, FilesOutsideTheSubsetGiveNoPixels) {
  jpegSpec progressive;
  progressive.frameMarker = 0xC2;
  jpegSpec four;
  four.value = {1, 2, 3, 4};
  four.h = four.v = {1, 1, 1, 1};
  four.ids = {1, 2, 3, 4};
  jpegSpec huge;
  huge.width = 60000;
  huge.height = 60000;
  std::string arithmetic = Jpeg({});
  arithmetic.insert(2, Segment(0xCC, std::string(2, '\0')));
  struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"progressive", Jpeg(progressive)},
      {"four components", Jpeg(four)},
      {"huge size, little data", Jpeg(huge)},
      {"arithmetic coding conditioning", arithmetic},
      {"no frame header", std::string("\xFF\xD8\xFF\xD9", 4)},
      {"empty file", ""},
  };
  for (auto& c : cases) {
    imageLink image = LoadJpeg(c.bytes);
    EXPECT_EQ(image->width, 0) << c.what;
    EXPECT_TRUE(image->pixels.empty()) << c.what;
    EXPECT_FALSE(image->failed) << c.what;
    EXPECT_EQ(image->bitsPerPixel, 24) << c.what;
  }
}

// Errors in the data stop decoding: whole MCUs decoded before stay, the rest
// stay 0, the frame is not marked failed.
TEST_F(JpegTest, DecodingStopsAtDamageKeepingWhatWasDecoded) {
  jpegSpec s;  // 4:4:4, 64 x 16: 8 MCUs per row, 2 rows
  s.width = 64;
  s.value = {100, 200, 50};
  s.restart = 4;
  const uint32_t colour = 0x0083E4;

  std::string full = Jpeg(s);
  // Without restart markers, decoding stops after the first interval.
  s.restartMarkers = false;
  imageLink image = LoadJpeg(Jpeg(s));
  EXPECT_EQ(CountColour(*image, colour), 32 * 8);
  EXPECT_EQ(PixelAt(*image, 31, 7), colour);
  EXPECT_EQ(PixelAt(*image, 32, 0), 0u);
  EXPECT_FALSE(image->failed);

  // Cut inside the second interval: the first interval survives.
  size_t rst = full.find(std::string{char(0xFF), char(0xD0)});
  ASSERT_NE(rst, std::string::npos);
  image = LoadJpeg(full.substr(0, rst + 4));
  EXPECT_EQ(image->width, 64);
  EXPECT_EQ(CountColour(*image, colour), 32 * 8);
  EXPECT_EQ(PixelAt(*image, 31, 7), colour);
  EXPECT_EQ(PixelAt(*image, 32, 0), 0u);
  EXPECT_EQ(PixelAt(*image, 0, 8), 0u);

  // A marker other than a restart inside the data.
  std::string foreign = full;
  foreign[rst + 1] = char(0xE1);
  image = LoadJpeg(foreign);
  EXPECT_EQ(CountColour(*image, colour), 32 * 8);

  // Huffman counts overflowing the code space (three 1-bit codes), a table
  // defined twice, component ids out of range, sampling factors of 3.
  std::string overflow = full;
  size_t dht = overflow.find(std::string{char(0xFF), char(0xC4)});
  overflow[dht + 5] = 3;  // three codes of length 1 ...
  overflow[dht + 8] = 9;  // ... and nine of length 4 instead of twelve
  std::string twice = full;
  twice.insert(dht, HuffmanSegments());
  jpegSpec badId = s;
  badId.ids = {1, 2, 6};
  jpegSpec badSampling = s;
  badSampling.h = {3, 1, 1};
  for (const std::string& bytes : {overflow, twice, Jpeg(badId), Jpeg(badSampling)}) {
    image = LoadJpeg(bytes);
    EXPECT_EQ(image->width, 64);
    EXPECT_EQ(CountColour(*image, 0), 64 * 16);
  }
}

TEST_F(JpegTest, FillBytesAndUnknownSegmentsAreSkipped) {
  jpegSpec s;
  s.value = {100, 200, 50};
  std::string bytes = Jpeg(s);
  bytes.insert(2, std::string("\xFF\xFF\xFF", 3) + Segment(0xE1, "Exif\0\0junk") + Segment(0xFE, "comment") +
                      Segment(0xC1, std::string(8, '\x7F')));
  imageLink image = LoadJpeg(bytes);
  EXPECT_EQ(CountColour(*image, 0x0083E4), 256);
}

}  // namespace
