// The GIF decoder on files written here with a small LZW encoder.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "framework/rynBytes.h"
#include "image/ImageTestSupport.h"
#include "image/rynImage.h"

namespace {

using test::IsPlaceholder;
using indices = std::vector<uint8_t>;

// GIF's variable-length LZW, least significant bit first. `clearEvery`
// puts a clear code before every n-th index as well (0: only at the start).
class lzwEncoder {
 public:
  // Output, bit buffer and bit count carry on from whatever the object already holds, so use a new
  // encoder for each stream. With a minimum code size of 2, the data 0 0 0 gives the codes 4
  // (clear), 0, 6 (the pair 0 0) and 5 (end).
  std::string Encode(const indices& data, int minCodeSize, size_t clearEvery = 0) {
    min_ = minCodeSize;
    Reset();
    Put(clear());
    int prefix = -1;
    for (size_t i = 0; i < data.size(); ++i) {
      // The pending prefix has to go out before the clear, because its code means nothing once the
      // table is emptied. Reset() comes after the clear code, which is therefore still written at
      // the old width.
      if (clearEvery && i && i % clearEvery == 0) {
        if (prefix >= 0) Put(prefix);
        prefix = -1;
        Put(clear());
        Reset();
      }
      int k = data[i];
      if (prefix < 0) {
        prefix = k;
        continue;
      }
      auto it = table_.find({prefix, k});
      if (it != table_.end()) {
        prefix = it->second;
        continue;
      }
      Put(prefix);
      // Once 4096 codes are given out the table stays as it is and codes stay 12 bits wide. The
      // width grows when next_ passes the power of two, not when it reaches it, because a decoder
      // learns an entry one code later: with 3-bit codes, entry 8 makes next_ 9 and the next code
      // has 4 bits.
      if (next_ < 4096) {
        table_[{prefix, k}] = next_++;
        if (next_ > (1 << size_) && size_ < 12) ++size_;
      }
      prefix = k;
    }
    if (prefix >= 0) Put(prefix);
    Put(clear() + 1);
    // The last partial byte is filled up with zero bits at its high end.
    if (bits_) out_ += char(acc_ & 0xFF);
    return out_;
  }

 private:
  int clear() const { return 1 << min_; }
  void Reset() {
    table_.clear();
    size_ = min_ + 1;
    next_ = clear() + 2;
  }
  void Put(int code) {
    // Fewer than 8 bits are waiting here, so a 12-bit code brings the total to 19 at most and fits
    // the accumulator.
    acc_ |= uint32_t(code) << bits_;
    bits_ += size_;
    while (bits_ >= 8) {
      out_ += char(acc_ & 0xFF);
      acc_ >>= 8;
      bits_ -= 8;
    }
  }
  int min_ = 2, size_ = 3, next_ = 6;
  std::map<std::pair<int, int>, int> table_;
  uint32_t acc_ = 0;
  int bits_ = 0;
  std::string out_;
};

// Splits the data into length-prefixed blocks and ends with a block of length zero: 300 bytes
// become blocks of 255 and 45. Empty data gives just the terminator.
std::string SubBlocks(const std::string& data) {
  std::string out;
  for (size_t at = 0; at < data.size(); at += 255) {
    std::string block = data.substr(at, 255);
    out += char(block.size());
    out += block;
  }
  return out + '\0';
}

// Red repeats after 16 entries, but green and blue keep all 256 colours distinct. Colour() must
// follow the same formula, including the wrap to 8 bits: entry 3 is 0x3067FC in both.
std::string ColourTable(int entries) {
  std::string t;
  for (int i = 0; i < entries; ++i) t += {char(i * 16), char(100 + i), char(255 - i)};
  return t;
}
uint32_t Colour(int i) { return uint32_t(uint8_t(i * 16)) << 16 | uint32_t(uint8_t(100 + i)) << 8 | uint32_t(255 - i); }

// Indices must be below 1 << minCodeSize, since the next two values are the clear and end codes.
// The default of 2 allows indices 0 to 3.
struct gifImage {
  indices data;
  int minCodeSize = 2;
  int localEntries = 0;  // 0: no local table
  bool interlaced = false;
  size_t clearEvery = 0;
  int left = 0, top = 0;
};

// Width and height go into the descriptor unchecked against the number of indices, so a test can
// make the two disagree.
std::string ImageBlock(const gifImage& im, int width, int height) {
  byteWriter w;
  w.U8(0x2C);
  w.U16(uint16_t(im.left));
  w.U16(uint16_t(im.top));
  w.U16(uint16_t(width));
  w.U16(uint16_t(height));
  uint8_t packed = im.interlaced ? 0x40 : 0;
  if (im.localEntries) {
    // The size field n stands for 2 << n entries: 4 entries give 1, 256 give 7. The entry count
    // has to be a power of two, or the table written is shorter than the one declared.
    int size = 0;
    while ((2 << size) < im.localEntries) ++size;
    packed |= uint8_t(0x80 | size);
  }
  w.U8(packed);
  std::string out = w.AsString();
  if (im.localEntries) {
    std::string t;
    for (int i = 0; i < im.localEntries; ++i) t += {char(1), char(2), char(i)};
    out += t;
  }
  out += char(im.minCodeSize);
  out += SubBlocks(lzwEncoder().Encode(im.data, im.minCodeSize, im.clearEvery));
  return out;
}

// The index is written even when the flag is clear, so a test can show that the index alone has no
// effect.
std::string GraphicControl(bool transparent, uint8_t index) {
  return std::string{char(0x21), char(0xF9), char(4),     char(transparent ? 1 : 0),
                     char(10),   char(0),    char(index), char(0)};
}

// The signature and screen descriptor take 13 bytes, then come the global table, the blocks and
// the trailer. The truncation offsets in DamagedFiles rely on this layout.
std::string Gif(int width, int height, int globalEntries, const std::string& blocks,
                const std::string& signature = "GIF89a") {
  byteWriter w;
  w.Text(signature);
  w.U16(uint16_t(width));
  w.U16(uint16_t(height));
  int size = 0;
  while ((2 << size) < globalEntries) ++size;
  w.U8(globalEntries ? uint8_t(0x80 | size) : 0);
  w.U8(0);
  w.U8(0);
  return w.AsString() + (globalEntries ? ColourTable(globalEntries) : "") + blocks + ";";
}

class GifTest : public test::ImageFolderTest {
 protected:
  imageLink LoadGif(const std::string& bytes) { return Load("p.gif", bytes); }
};

indices Pattern(size_t n, int colours) {
  indices d(n);
  for (size_t i = 0; i < n; ++i) d[i] = uint8_t((i * 7 + i / 5) % size_t(colours));
  return d;
}

// Surplus indices are ignored and missing ones leave 0, and colours come from the global table
// without alpha.
std::vector<uint32_t> Expected(const indices& d, size_t n) {
  std::vector<uint32_t> p(n, 0);
  for (size_t i = 0; i < std::min(n, d.size()); ++i) p[i] = Colour(d[i]);
  return p;
}

TEST_F(GifTest, PlainImageWithGlobalTable) {
  gifImage im;
  im.data = Pattern(20 * 7, 256);
  im.minCodeSize = 8;
  imageLink image = LoadGif(Gif(20, 7, 256, ImageBlock(im, 20, 7)));
  ASSERT_EQ(image->width, 20);
  ASSERT_EQ(image->height, 7);
  EXPECT_EQ(image->bitsPerPixel, 8);
  EXPECT_EQ(image->pixels, Expected(im.data, 140));
  EXPECT_EQ(image->palette[255], Colour(255));
}

TEST_F(GifTest, TransparentIndexMakesThirtyTwoBitsWithAlphaZeroOnlyThere) {
  gifImage im;
  im.data = Pattern(9 * 4, 16);
  im.minCodeSize = 4;
  // Transparency raises the depth from 4 to 32. Index 3 keeps its colour with alpha 0, giving
  // 0x003067FC.
  imageLink image = LoadGif(Gif(9, 4, 16, GraphicControl(true, 3) + ImageBlock(im, 9, 4)));
  EXPECT_EQ(image->bitsPerPixel, 32);
  for (size_t i = 0; i < im.data.size(); ++i)
    EXPECT_EQ(image->pixels[i], Colour(im.data[i]) | (im.data[i] == 3 ? 0 : 0xFF000000u)) << i;
  // The same picture without the extension, and with one whose flag is clear.
  for (const std::string& extension : {std::string(), GraphicControl(false, 3)}) {
    image = LoadGif(Gif(9, 4, 16, extension + ImageBlock(im, 9, 4)));
    EXPECT_EQ(image->bitsPerPixel, 4);
    EXPECT_EQ(image->pixels, Expected(im.data, 36));
  }
}

TEST_F(GifTest, InterlacedRowsComeInFourPasses) {
  const int width = 3, height = 11;
  gifImage im;
  im.interlaced = true;
  // Stream row r holds index r in every pixel.
  for (int r = 0; r < height; ++r)
    for (int x = 0; x < width; ++x) im.data.push_back(uint8_t(r));
  im.minCodeSize = 4;
  imageLink image = LoadGif(Gif(width, height, 16, ImageBlock(im, width, height)));
  // The passes start at rows 0, 4, 2 and 1 with steps of 8, 8, 4 and 2. With 11 rows the second
  // pass holds just row 4, and stream row 5 lands on picture row 10.
  const int rowOfStream[] = {0, 8, 4, 2, 6, 10, 1, 3, 5, 7, 9};
  for (int r = 0; r < height; ++r) EXPECT_EQ(test::PixelAt(*image, 1, rowOfStream[r]), Colour(r)) << r;
}

TEST_F(GifTest, FirstImageOnlyWithItsLocalTableCoveringTheScreen) {
  gifImage first;
  first.data = Pattern(8 * 3, 4);
  first.localEntries = 4;
  first.left = 5;  // position and size of the image are not used
  first.top = 2;
  gifImage second;
  second.data = indices(24, 1);
  imageLink image =
      LoadGif(Gif(8, 3, 16, ImageBlock(first, 4, 1) + GraphicControl(true, 0) + ImageBlock(second, 8, 3)));
  ASSERT_EQ(test::ChainLength(image), 1);
  EXPECT_EQ(image->bitsPerPixel, 2);
  EXPECT_EQ(image->palette[3], 0x010203u);
  // Entry 4 would be set if the 16-entry global table had been loaded beneath the local one.
  EXPECT_EQ(image->palette[4], 0u);
  for (size_t i = 0; i < 24; ++i) EXPECT_EQ(image->pixels[i], 0x010200u | first.data[i]) << i;
}

TEST_F(GifTest, TwoColourImagesUseTheStandardCodesAfterAClear) {
  gifImage im;
  im.data = Pattern(40 * 10, 2);
  // A clear every 37 indices falls inside the 40-pixel rows, so decoding has to carry its position
  // across a table reset.
  im.clearEvery = 37;
  imageLink image = LoadGif(Gif(40, 10, 2, ImageBlock(im, 40, 10)));
  EXPECT_EQ(image->bitsPerPixel, 1);
  EXPECT_EQ(image->pixels, Expected(im.data, 400));
}

TEST_F(GifTest, DataBeyondTheLastRowIsDroppedAndShortDataLeavesZeros) {
  gifImage im;
  im.data = Pattern(6 * 5 + 50, 4);
  imageLink image = LoadGif(Gif(6, 5, 4, ImageBlock(im, 6, 5)));
  EXPECT_EQ(image->pixels, Expected(im.data, 30));
  // 13 indices for 30 pixels: the other 17 stay 0 and the frame does not count as failed.
  im.data.resize(13);
  image = LoadGif(Gif(6, 5, 4, ImageBlock(im, 6, 5)));
  EXPECT_EQ(image->pixels, Expected(im.data, 30));
  EXPECT_FALSE(image->failed);
}

TEST_F(GifTest, CodesOutOfRangeStopDecodingThere) {
  // Min code size 2: after the clear code 4 and the root 1, the table's next
  // free entry is 6, so 7 is not defined yet.
  auto raw = [](std::initializer_list<int> codes) {
    uint32_t acc = 0;
    int bits = 0;
    std::string out;
    for (int c : codes) {
      acc |= uint32_t(c) << bits;
      bits += 3;
      while (bits >= 8) {
        out += char(acc & 0xFF);
        acc >>= 8;
        bits -= 8;
      }
    }
    if (bits) out += char(acc);
    return out;
  };
  std::string image = std::string{char(0x2C), 0, 0, 0, 0, 4, 0, 1, 0, 0, char(2)};
  // The codes 4, 1, 7, 2 pack into the bytes 0xCC 0x05. The 1 is drawn, 7 stops decoding, and the
  // valid 2 behind it is not drawn.
  imageLink decoded = LoadGif(Gif(4, 1, 4, image + SubBlocks(raw({4, 1, 7, 2}))));
  EXPECT_EQ(decoded->pixels, (std::vector<uint32_t>{Colour(1), 0, 0, 0}));
  EXPECT_FALSE(decoded->failed);
  // A first code after a clear that is not a root.
  decoded = LoadGif(Gif(4, 1, 4, image + SubBlocks(raw({4, 6, 1}))));
  EXPECT_EQ(decoded->pixels, (std::vector<uint32_t>(4, 0)));
}

TEST_F(GifTest, DamagedFiles) {
  gifImage im;
  im.data = Pattern(16, 4);
  std::string good = Gif(4, 4, 4, ImageBlock(im, 4, 4));
  std::string unknownBlock = Gif(4, 4, 4, "\x99" + ImageBlock(im, 4, 4));
  // In the good file the global table covers bytes 13 to 24 and the image descriptor starts at 25,
  // so cutting at 9, 20 and 30 ends inside the screen descriptor, the table and the image
  // descriptor.
  struct {
    const char* what;
    std::string bytes;
    bool placeholder;
  } cases[] = {
      {"bad signature", Gif(4, 4, 4, ImageBlock(im, 4, 4), "GIF88a"), true},
      {"unknown block", unknownBlock, true},
      {"screen descriptor cut short", good.substr(0, 9), true},
      {"global table cut short", good.substr(0, 20), true},
      {"image descriptor cut short", good.substr(0, 13 + 12 + 5), true},
      {"huge screen, little data", Gif(65535, 65535, 4, ImageBlock(im, 4, 4)), true},
      {"code size beyond 8", Gif(4, 4, 4, std::string{char(0x2C), 0, 0, 0, 0, 4, 0, 4, 0, 0, char(11), 1, 0, 0}),
       false},
      {"no image at all", Gif(4, 4, 4, ""), false},
      {"no trailer", good.substr(0, good.size() - 1), false},
  };
  for (auto& c : cases) {
    imageLink image = LoadGif(c.bytes);
    EXPECT_EQ(IsPlaceholder(*image), c.placeholder) << c.what;
    // Holds for placeholders as well as decoded frames, so callers can index pixels by width and
    // height after a failure.
    EXPECT_EQ(image->pixels.size(), size_t(image->width) * size_t(image->height)) << c.what;
  }
}

}  // namespace
