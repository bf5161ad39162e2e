// The image loader: frames and chains, the placeholder, extension dispatch,
// and the BMP, ICO/CUR, ANI, PCX and TGA decoders on files written here byte
// by byte.
#include <gtest/gtest.h>
#include <pthread.h>

#include <cstring>
#include <vector>

#include "framework/rynBytes.h"
#include "image/ImageTestSupport.h"
#include "image/rynImage.h"
#include "support/IconFile.h"

namespace {

using test::ChainLength;
using test::IconFile;
using test::IsPlaceholder;
using test::PixelAt;
using bytes = std::vector<uint8_t>;

std::string Str(const byteWriter& w) { return w.AsString(); }

// Stored rows, each padded to a multiple of 4 bytes.
void PaddedRows(byteWriter& w, const std::vector<bytes>& rows) {
  for (const bytes& row : rows) {
    w.Bytes(row);
    // Padding follows the length of the row as given, not the picture width: 9 bytes get three
    // zeros, 4 bytes get none.
    for (size_t i = row.size(); i % 4; ++i) w.U8(0);
  }
}

// The 40-byte bitmap information header.
void InfoHeader(byteWriter& w, int32_t width, int32_t height, uint16_t bits, uint32_t compression = 0,
                uint32_t coloursUsed = 0, uint32_t size = 40) {
  // The size is merely stated. 40 bytes are written whatever it says, so a caller asking for a
  // longer header must append the rest, as Bitmap() does.
  w.U32(size);
  w.I32(width);
  w.I32(height);
  w.U16(1);
  w.U16(bits);
  w.U32(compression);
  w.U32(0);
  w.U32(0);
  w.U32(0);
  w.U32(coloursUsed);
  w.U32(0);
}

// The fields are not checked against each other, which lets a test describe a header that
// contradicts its table or rows. Default values give a 2 x 2 header with no pixel data.
struct bmpSpec {
  uint16_t bits = 24;
  int32_t width = 2;
  int32_t height = 2;
  uint32_t compression = 0;
  uint32_t infoSize = 40;
  uint32_t coloursUsed = 0;
  std::vector<uint32_t> table;  // 0x00RRGGBB
  std::vector<uint32_t> masks;  // with compression 3
  size_t gap = 0;               // bytes between the table and the pixels
  std::vector<bytes> rows;      // in file order, unpadded
};

std::string Bitmap(const bmpSpec& s) {
  byteWriter w;
  // Behind a 40-byte header the masks are extra bytes and move the pixel data. In a longer header
  // they lie inside the stated size and must not be counted twice.
  size_t extra = s.infoSize == 40 ? s.masks.size() * 4 : 0;
  w.U16(0x4D42);
  w.U32(0);
  w.U32(0);
  // Offset of the pixel data from the start of the file. A 40-byte header, two table entries and a
  // gap of 6 give 14 + 40 + 8 + 6 = 68.
  w.U32(uint32_t(14 + s.infoSize + extra + s.table.size() * 4 + s.gap));
  InfoHeader(w, s.width, s.height, s.bits, s.compression, s.coloursUsed, s.infoSize);
  for (uint32_t m : s.masks) w.U32(m);
  // Fills a longer header up to its stated size, starting after the 40 fixed bytes and any masks,
  // so that the table begins where that size says.
  for (size_t i = 40 + s.masks.size() * 4; s.infoSize > 40 && i < s.infoSize; ++i) w.U8(0);
  for (uint32_t c : s.table) w.U32(c);
  // The filler is not zero, so pixels read from too early an offset come out visibly wrong.
  for (size_t i = 0; i < s.gap; ++i) w.U8(0xEE);
  PaddedRows(w, s.rows);
  return Str(w);
}

class ImageTest : public test::ImageFolderTest {};

// ---------------------------------------------------------------------------
// Frames and chains.

TEST(ImageFrames, NewCreatesThenAppendsWithDefaultsAndLinks) {
  imageLink image;
  // ImageNew returns the frame it has just added, not the head of the chain; the link passed in
  // goes on owning the first frame.
  imageData* first = ImageNew(image);
  ASSERT_EQ(first, image.get());
  EXPECT_EQ(first->width, 0);
  EXPECT_EQ(first->bitsPerPixel, 32);
  EXPECT_EQ(first->frameNumber, 1);
  EXPECT_FALSE(first->failed);
  EXPECT_TRUE(first->pixels.empty());
  // Set before more frames are appended, to show below that a new frame starts with a zero palette
  // instead of a copy.
  first->palette[3] = 7;
  imageData* second = ImageNew(image);
  imageData* third = ImageNew(image);
  EXPECT_EQ(first->next.get(), second);
  EXPECT_EQ(second->next.get(), third);
  EXPECT_EQ(third->previous, second);
  EXPECT_EQ(second->previous, first);
  EXPECT_EQ(first->previous, nullptr);
  EXPECT_EQ(third->palette[3], 0u);
  EXPECT_EQ(third->frameNumber, 1);
  ImageFree(image);
  EXPECT_EQ(image, nullptr);
}

TEST(ImageFrames, FreeingALongChainDoesNotRecurse) {
  imageLink image = std::make_unique<imageData>();
  imageData* last = image.get();
  for (int i = 1; i < 20000; ++i) {
    last->next = std::make_unique<imageData>();
    // The back link has to be set before last moves on, while it still names the preceding frame.
    last->next->previous = last;
    last = last->next.get();
  }
  EXPECT_EQ(ChainLength(image), 20000);
  // Freed on a thread with a small stack, which a release frame by frame
  // down the links would overflow.
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  // 256 KiB shared by 20000 frames is about 13 bytes for each, less than a nested call needs, so
  // the release has to be a loop.
  pthread_attr_setstacksize(&attr, 256 * 1024);
  pthread_t thread;
  auto release = [](void* link) -> void* {
    ImageFree(*static_cast<imageLink*>(link));
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&thread, &attr, release, &image), 0);
  // The thread resets the link through a pointer to the local variable, so it must have finished
  // before that variable is read again or goes out of scope.
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
  EXPECT_EQ(image, nullptr);
}

TEST(ImageFrames, PlaceholderIsWhiteWithRedBorderAndDiagonalsAndKeepsOtherFields) {
  imageLink image;
  imageData* f = ImageNew(image);
  f->name = "pic.bmp";
  f->bitsPerPixel = 8;
  f->frameNumber = 4;
  f->palette[0] = 0x123456;
  ImageSetFailed(f);
  EXPECT_TRUE(IsPlaceholder(*f));
  EXPECT_EQ(f->name, "pic.bmp");
  EXPECT_EQ(f->bitsPerPixel, 8);
  EXPECT_EQ(f->frameNumber, 4);
  EXPECT_EQ(f->palette[0], 0x123456u);
  const uint32_t red = 0x00FF0000, white = 0x00FFFFFF;
  // The points cover the corners, the edges, both diagonals (x equal to y, and x + y = 15) and
  // some white pixels beside them.
  struct {
    int x, y;
    uint32_t colour;
  } cases[] = {{0, 0, red},  {15, 0, red},  {7, 15, red},  {0, 9, red},   {5, 5, red},
               {10, 5, red}, {15, 15, red}, {1, 2, white}, {8, 3, white}, {14, 13, white}};
  for (auto c : cases) EXPECT_EQ(PixelAt(*f, c.x, c.y), c.colour) << c.x << "," << c.y;
  int reds = 0;
  for (uint32_t p : f->pixels) reds += p == red;
  // The border has 4 * 16 - 4 = 60 pixels. The two diagonals have 32 and share none, because the
  // side is even; their 4 end points are corners already counted.
  EXPECT_EQ(reds, 60 + 32 - 4);  // border, plus both diagonals inside it
  ImageSetFailed(nullptr);
}

TEST(ImageFrames, CopyTakesContentButNotLinks) {
  imageLink a, b;
  imageData* src = ImageNew(a);
  // Gives the source a successor, so that a copied link would show up as a non-null next in the
  // target.
  ImageNew(a);
  src->name = "x.tga";
  src->width = 2;
  src->height = 1;
  src->bitsPerPixel = 24;
  src->pixels = {1, 2};
  src->palette[255] = 9;
  src->failed = true;
  src->frameNumber = 3;
  imageData* dst = ImageNew(b);
  ImageCopy(dst, src);
  EXPECT_EQ(dst->name, "x.tga");
  EXPECT_EQ(dst->pixels, (std::vector<uint32_t>{1, 2}));
  EXPECT_EQ(dst->palette[255], 9u);
  EXPECT_TRUE(dst->failed);
  EXPECT_EQ(dst->bitsPerPixel, 24);
  EXPECT_EQ(dst->width, 2);
  EXPECT_EQ(dst->next, nullptr);
  // The frame number stays with the target as the links do: the source has 3, the target keeps 1.
  EXPECT_EQ(dst->frameNumber, 1);
  ImageCopy(nullptr, src);
  ImageCopy(dst, nullptr);
}

TEST(ImageFrames, SupportedExtensions) {
  // What counts is the text after the last dot of the last path part, in any letter case. A dot in
  // a folder name does not help, and a bare "bmp" has no extension.
  struct {
    const char* name;
    bool supported;
  } cases[] = {
      {"a.bmp", true},       {"A.BMP", true},           {"x.Ani", true},      {"x.avi", true}, {"x.cur", true},
      {"x.gif", true},       {"x.ico", true},           {"x.jpg", true},      {"x.pcx", true}, {"x.tga", true},
      {"x.jpeg", false},     {"x.png", false},          {"x.lbm", false},     {"bmp", false},  {"dir.bmp\\file", false},
      {"dir.x/file", false}, {"Bin\\a.b\\c.TGA", true}, {"x.bmp.txt", false}, {"", false}};
  for (auto c : cases) EXPECT_EQ(ImageIsSupported(c.name), c.supported) << c.name;
}

// ---------------------------------------------------------------------------
// Dispatch and files.

TEST_F(ImageTest, ExtensionsWithoutDecoderLeaveAnEmptyFrame) {
  for (const char* name : {"clip.avi", "pic.lbm", "pic.iff", "pic.png"}) {
    // The content starts like a real bitmap, so a loader that judged files by content instead of
    // by name would alter the frame.
    imageLink image = Load(name, Bitmap({}));
    ASSERT_TRUE(image) << name;
    EXPECT_EQ(image->width, 0) << name;
    EXPECT_TRUE(image->pixels.empty()) << name;
    EXPECT_FALSE(image->failed) << name;
  }
}

TEST_F(ImageTest, MissingFileLeavesTheImageAsItWas) {
  for (const char* name : {"none.bmp", "none.ico", "none.ani", "none.pcx", "none.tga", "none.jpg", "none.gif"}) {
    imageLink image;
    ImageLoad(name, image);
    ASSERT_TRUE(image) << name;
    EXPECT_EQ(image->width, 0) << name;
    EXPECT_FALSE(image->failed) << name;
    // The second load gets a frame that already holds a picture. It must neither clear that frame
    // nor append another one.
    image->width = 3;
    image->pixels = {1, 2, 3};
    image->height = 1;
    ImageLoad(name, image);
    EXPECT_EQ(image->pixels, (std::vector<uint32_t>{1, 2, 3})) << name;
    EXPECT_EQ(ChainLength(image), 1);
  }
}

TEST_F(ImageTest, NamesAreFoundIgnoringCaseAndLowerCaseExtensionsDecode) {
  bmpSpec s;
  s.width = 1;
  s.height = 1;
  s.rows = {{1, 2, 3}};
  // Stored in mixed case below a subfolder; the names tried differ from it in case and in the kind
  // of slash.
  test::WriteFile(dir_.path() / "Art" / "Pic.Bmp", Bitmap(s));
  for (const char* name : {"Art\\Pic.Bmp", "art\\pic.bmp", "ART/PIC.BMP"}) {
    imageLink image;
    ImageLoad(name, image);
    ASSERT_EQ(image->width, 1) << name;
    EXPECT_EQ(image->pixels[0], 0x030201u) << name;
  }
}

// ---------------------------------------------------------------------------
// Windows bitmaps.

TEST_F(ImageTest, BitmapTrueColourRowsAreBottomUp) {
  bmpSpec s;
  s.width = 3;
  // Bytes are stored blue, green, red, so 1, 2, 3 reads as 0x030201. The first row given is the
  // bottom one and ends up in the last three pixels.
  s.rows = {{1, 2, 3, 4, 5, 6, 7, 8, 9}, {0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x80, 0x90}};
  imageLink image = Load("t.bmp", Bitmap(s));
  ASSERT_EQ(image->width, 3);
  ASSERT_EQ(image->height, 2);
  EXPECT_EQ(image->bitsPerPixel, 24);
  EXPECT_FALSE(image->failed);
  EXPECT_EQ(image->pixels, (std::vector<uint32_t>{0x302010, 0x605040, 0x908070, 0x030201, 0x060504, 0x090807}));

  // The height of 2 carries over from above. At 32 bits the fourth byte is kept as the top byte of
  // the pixel, here 0x80.
  s.bits = 32;
  s.width = 1;
  s.rows = {{1, 2, 3, 0x80}, {4, 5, 6, 0}};
  image = Load("t32.BMP", Bitmap(s));
  EXPECT_EQ(image->bitsPerPixel, 32);
  EXPECT_EQ(image->pixels, (std::vector<uint32_t>{0x00060504, 0x80030201}));
}

TEST_F(ImageTest, BitmapIndexedDepthsUseTheColourTable) {
  struct {
    uint16_t bits;
    uint32_t used;
    bytes row;
    // Table entry i has the colour 0xA + i, and the leftmost pixel sits in the highest bits:
    // 0b11100100 holds the indices 3, 2, 1, 0 and gives 0xD, 0xC, 0xB, 0xA.
    std::vector<uint32_t> expected;
  } cases[] = {
      {1, 0, {0b10110000}, {0xB, 0xA, 0xB, 0xB}},
      {2, 0, {0b11100100}, {0xD, 0xC, 0xB, 0xA}},
      {4, 0, {0x0F, 0x3A}, {0xA, 0x19, 0xD, 0x14}},
      {8, 3, {2, 0, 1, 2}, {0xC, 0xA, 0xB, 0xC}},
  };
  for (auto& c : cases) {
    bmpSpec s;
    s.bits = c.bits;
    s.width = 4;
    s.height = 1;
    s.coloursUsed = c.used;
    // A count of 0 in the header stands for a full table of 1 << bits entries. The 8-bit case
    // states 3, so its pixels start right after three entries.
    uint32_t entries = c.used ? c.used : 1u << c.bits;
    for (uint32_t i = 0; i < entries; ++i) s.table.push_back(0xA + i);
    s.rows = {c.row};
    imageLink image = Load("p.bmp", Bitmap(s));
    EXPECT_EQ(image->bitsPerPixel, c.bits);
    EXPECT_EQ(image->pixels, c.expected) << "bits " << c.bits;
    EXPECT_EQ(image->palette[1], 0xBu);
  }
}

TEST_F(ImageTest, BitmapSixteenBitsScaleChannelsByIntegerDivision) {
  auto row = [](std::initializer_list<uint16_t> values) {
    bytes b;
    for (uint16_t v : values) b.insert(b.end(), {uint8_t(v), uint8_t(v >> 8)});
    return b;
  };
  bmpSpec s;
  s.bits = 16;
  s.width = 3;
  s.height = 1;
  // 5-5-5 by default: 4 of 31 is 4 * 255 div 31 = 32.
  s.rows = {row({0x7FFF, uint16_t(4 << 10 | 1 << 5 | 30), 0x8000})};
  imageLink image = Load("a.bmp", Bitmap(s));
  // The second pixel has channels 4, 1 and 30 of 31. These scale to 32, 8 and 246 with the
  // fraction dropped, which is 0x2008F6.
  EXPECT_EQ(image->pixels, (std::vector<uint32_t>{0xFFFFFF, 0x2008F6, 0}));
  // Bit fields 5-6-5; a mask without bits gives 0 for its channel.
  s.compression = 3;
  s.masks = {0xF800, 0x07E0, 0x001F};
  s.rows = {row({0xFFFF, uint16_t(1 << 11 | 1 << 5 | 1), 0x07E0})};
  image = Load("b.bmp", Bitmap(s));
  // Green has six bits here, so 1 gives 255 / 63 = 4 while red and blue give 255 / 31 = 8.
  EXPECT_EQ(image->pixels, (std::vector<uint32_t>{0xFFFFFF, 0x080408, 0x00FF00}));
  s.masks = {0xF800, 0, 0x001F};
  image = Load("c.bmp", Bitmap(s));
  // Without a green mask the pixel 0x07E0, which has nothing but green bits, turns black.
  EXPECT_EQ(image->pixels, (std::vector<uint32_t>{0xFF00FF, 0x080008, 0}));
}

TEST_F(ImageTest, BitmapLayoutVariants) {
  // A longer information header: the colour table follows it.
  bmpSpec v5;
  v5.bits = 8;
  v5.infoSize = 124;
  v5.width = 2;
  v5.height = 1;
  v5.coloursUsed = 2;
  v5.table = {0x111111, 0x222222};
  v5.rows = {{1, 0}};
  imageLink image = Load("v5.bmp", Bitmap(v5));
  // The pixel offset is 14 + 124 + 8 = 146. Taking the table from byte 54 would read header
  // padding and give black.
  EXPECT_EQ(image->pixels, (std::vector<uint32_t>{0x222222, 0x111111}));
  // Bytes between the table and the pixel data are skipped.
  bmpSpec gap = v5;
  gap.infoSize = 40;
  gap.gap = 6;
  image = Load("gap.bmp", Bitmap(gap));
  EXPECT_EQ(image->pixels, (std::vector<uint32_t>{0x222222, 0x111111}));
  // A negative height stores the rows top-down.
  bmpSpec down;
  down.width = 1;
  down.height = -2;
  down.rows = {{1, 1, 1}, {2, 2, 2}};
  image = Load("down.bmp", Bitmap(down));
  EXPECT_EQ(image->pixels, (std::vector<uint32_t>{0x010101, 0x020202}));
  // A depth the decoder does not know leaves the pixels 0.
  bmpSpec odd;
  odd.bits = 7;
  odd.width = 2;
  odd.height = 1;
  odd.rows = {{0xFF, 0xFF}};
  image = Load("odd.bmp", Bitmap(odd));
  EXPECT_FALSE(image->failed);
  // The frame keeps the size from the header, with one zero for each of its two pixels, and is not
  // replaced by the placeholder.
  EXPECT_EQ(image->pixels, (std::vector<uint32_t>{0, 0}));
}

TEST_F(ImageTest, UndecodableBitmapsBecomeThePlaceholder) {
  bmpSpec good;
  good.width = 2;
  good.height = 2;
  good.rows = {{1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 6}};
  std::string file = Bitmap(good);
  bmpSpec rle = good;
  rle.compression = 1;
  bmpSpec huge = good;
  // The header claims 3.6 billion pixels with 16 bytes of data behind it.
  huge.width = 60000;
  huge.height = 60000;
  bmpSpec overflowing = good;  // rows x stride does not fit 64 bits
  overflowing.bits = 65535;
  overflowing.width = 0x7FFFFFFF;
  // A row is about 1.8e13 bytes and there are about 2.1e9 rows, some 3.8e22 bytes in all, while 64
  // bits end near 1.8e19. A product that wrapped round could look small enough to fit the file.
  overflowing.height = -0x7FFFFFFF;
  bmpSpec tableShort = good;
  tableShort.bits = 8;
  // The count claims 400000 bytes of table, but none are written because the table list is empty.
  tableShort.coloursUsed = 100000;
  std::string badMagic = file;
  badMagic[0] = 'X';
  // A row of the good file is 6 bytes plus 2 of padding, so cutting off 3 bytes removes the
  // padding and one byte of real pixel data.
  struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"run-length compression", Bitmap(rle)},
      {"bad magic", badMagic},
      {"header cut short", file.substr(0, 30)},
      {"pixel rows cut short", file.substr(0, file.size() - 3)},
      {"huge size, little data", Bitmap(huge)},
      {"size overflowing 64 bits", Bitmap(overflowing)},
      {"colour table beyond the file", Bitmap(tableShort)},
      {"empty file", ""},
  };
  for (auto& c : cases) {
    imageLink image = Load("bad.bmp", c.bytes);
    EXPECT_TRUE(IsPlaceholder(*image)) << c.what;
  }
}

// ---------------------------------------------------------------------------
// Icons and cursors.

// One icon picture: header (height doubled), table, colour rows, mask rows.
std::string IconPicture(int32_t width, int32_t height, uint16_t bits, const std::vector<uint32_t>& table,
                        const std::vector<bytes>& rows, const std::vector<bytes>& mask) {
  byteWriter w;
  // The stated height counts the colour rows and the mask rows together. Both sets are bottom-up
  // and padded to 4 bytes, so a 1 x 1 picture of 24 bits takes 40 + 4 + 4 = 48 bytes.
  InfoHeader(w, width, height * 2, bits);
  for (uint32_t c : table) w.U32(c);
  PaddedRows(w, rows);
  PaddedRows(w, mask);
  return Str(w);
}

// Holds no PNG data beyond the signature. At 48 bytes it is longer than a bitmap header.
const std::string kPngPicture = std::string("\x89PNG\r\n\x1a\n", 8) + std::string(40, '\0');

TEST_F(ImageTest, IconWithThreePicturesMakesAChainAndPngPicturesArePlaceholders) {
  // The rows are bottom-up: 0x80 is the top row, white then black, and 0x40 the bottom row, black
  // then white.
  std::string mono = IconPicture(2, 2, 1, {0x000000, 0xFFFFFF}, {{0x40}, {0x80}}, {{0}, {0}});
  std::string rgb = IconPicture(1, 1, 24, {}, {{1, 2, 3}}, {{0}});
  for (const char* name : {"three.ico", "three.cur"}) {
    imageLink image = Load(name, IconFile({mono, kPngPicture, rgb}, 2));
    ASSERT_EQ(ChainLength(image), 3) << name;
    const imageData& a = *image;
    const imageData& b = *a.next;
    const imageData& c = *b.next;
    EXPECT_EQ(a.frameNumber, 1);
    EXPECT_EQ(b.frameNumber, 2);
    EXPECT_EQ(c.frameNumber, 3);
    EXPECT_EQ(a.bitsPerPixel, 1);
    EXPECT_EQ(a.pixels, (std::vector<uint32_t>{0xFFFFFF, 0, 0, 0xFFFFFF}));
    // The PNG picture keeps its place and number in the chain, and the picture after it still
    // decodes.
    EXPECT_TRUE(IsPlaceholder(b));
    EXPECT_FALSE(c.failed);
    EXPECT_EQ(c.pixels, (std::vector<uint32_t>{0x030201}));
  }
}

TEST_F(ImageTest, IconAlphaComesFromThePictureOrElseFromTheMask) {
  // Mask rows bottom-up: the bottom-right pixel is transparent.
  std::vector<bytes> mask = {{0x40}, {0x00}};
  // All fourth bytes are 0, which counts as having no alpha. The mask then decides: a clear bit
  // gives 0xFF, a set bit gives 0.
  std::string noAlpha = IconPicture(2, 2, 32, {}, {{1, 1, 1, 0, 2, 2, 2, 0}, {3, 3, 3, 0, 4, 4, 4, 0}}, mask);
  imageLink image = Load("m.ico", IconFile({noAlpha}));
  EXPECT_EQ(image->pixels, (std::vector<uint32_t>{0xFF030303, 0xFF040404, 0xFF010101, 0x00020202}));
  // The mask bit says transparent, but the picture has a non-zero alpha byte, so its 0x40 stands.
  std::string withAlpha = IconPicture(1, 1, 32, {}, {{1, 1, 1, 0x40}}, {{0x80}});
  image = Load("a.ico", IconFile({withAlpha}));
  EXPECT_EQ(image->pixels, (std::vector<uint32_t>{0x40010101}));
  // Fewer bits: no alpha at all.
  std::string eight = IconPicture(1, 1, 8, std::vector<uint32_t>(256, 0x0000FF), {{0}}, {{0}});
  image = Load("e.ico", IconFile({eight}));
  EXPECT_EQ(image->pixels, (std::vector<uint32_t>{0x0000FF}));
}

TEST_F(ImageTest, DamagedIconsEndWithAPlaceholderFrame) {
  std::string rgb = IconPicture(1, 1, 24, {}, {{1, 2, 3}}, {{0}});
  std::string cut = IconFile({rgb, rgb, rgb});
  // Takes off the whole third picture and 2 of the 4 mask bytes of the second.
  cut.resize(cut.size() - rgb.size() - 2);  // the second picture loses its mask
  imageLink image = Load("cut.ico", cut);
  // Running out of data ends the chain: the placeholder for the second picture is the last frame
  // and the third gets none.
  ASSERT_EQ(ChainLength(image), 2);
  EXPECT_FALSE(image->failed);
  EXPECT_TRUE(IsPlaceholder(*image->next));

  std::string badDepth = IconPicture(1, 1, 3, {}, {{1, 2, 3}}, {{0}});
  image = Load("depth.ico", IconFile({badDepth, rgb}));
  // Unlike missing data, a depth that cannot be decoded spoils just its own frame, and the next
  // picture is still loaded.
  ASSERT_EQ(ChainLength(image), 2);
  EXPECT_TRUE(IsPlaceholder(*image));
  EXPECT_EQ(image->next->pixels, (std::vector<uint32_t>{0x030201}));

  std::string farOffset = IconFile({rgb});
  // The directory header has 6 bytes and the offset stands 12 bytes into its entry, so 18 is the
  // low byte of the offset. It becomes 127 in a file of 6 + 16 + 48 = 70 bytes.
  farOffset[18] = '\x7F';  // the directory points far past the end
  image = Load("far.ico", farOffset);
  EXPECT_TRUE(IsPlaceholder(*image));
  // 0x3FFFFFFF is the largest height that IconPicture can double without overflowing 32 signed
  // bits.
  image = Load("vast.ico", IconFile({IconPicture(0x7FFFFFFF, 0x3FFFFFFF, 32, {}, {}, {})}));
  EXPECT_TRUE(IsPlaceholder(*image));
  // The explicit length matters: the text starts with a zero byte and would otherwise give an
  // empty string. The file ends before the picture count.
  image = Load("short.ico", std::string("\0\0\1\0", 4));
  EXPECT_TRUE(IsPlaceholder(*image));
  // A directory claiming many pictures in a short file.
  image = Load("many.ico", std::string("\0\0\1\0\xFF\xFF", 6) + std::string(40, '\0'));
  EXPECT_TRUE(IsPlaceholder(*image));
  // The count is 65535, whose directory alone would need about a megabyte. One placeholder stands
  // for the failure, not one for each claimed picture.
  EXPECT_EQ(ChainLength(image), 1);
}

// ---------------------------------------------------------------------------
// Animated cursors.

std::string Chunk(const std::string& id, const std::string& data) {
  byteWriter w;
  w.Text(id);
  w.U32(uint32_t(data.size()));
  w.Text(data);
  // An odd chunk is followed by a zero byte that the stated size leaves out, so a reader must skip
  // one byte more than the size says.
  if (data.size() % 2) w.U8(0);
  return Str(w);
}

// An icon as an animated cursor stores it: directory, then the pictures in order.
std::string SequentialIcon(const std::vector<std::string>& pictures) {
  byteWriter w;
  w.U16(0);
  w.U16(2);
  w.U16(uint16_t(pictures.size()));
  for (size_t i = 0; i < pictures.size(); ++i) {
    for (int k = 0; k < 12; ++k) w.U8(0);
    // An offset this large points past any test file, so a decoder that followed it would fail.
    // The pictures have to be read one after another from the end of the directory.
    w.U32(0xFFFFFFF0u);  // offsets are not used
  }
  for (const std::string& p : pictures) w.Text(p);
  return Str(w);
}

std::string Riff(const std::string& body, const std::string& magic = "RIFF") {
  byteWriter w;
  w.Text(magic);
  w.U32(uint32_t(body.size()));
  w.Text(body);
  return Str(w);
}

TEST_F(ImageTest, AnimatedCursorFramesFollowTheIconChunks) {
  std::string red = IconPicture(1, 1, 24, {}, {{0, 0, 0xFF}}, {{0}});
  std::string blue = IconPicture(1, 1, 24, {}, {{0xFF, 0, 0}}, {{0}});
  std::string big = IconPicture(2, 1, 24, {}, {{1, 1, 1, 2, 2, 2}}, {{0}});
  // Every 32-bit field in it reads 0x01010101, which fits neither the number nor the size of the
  // frames, so the results below cannot come from this header.
  std::string anih = Chunk("anih", std::string(36, '\1'));
  std::string body = "ACON" + anih + Chunk("rate", std::string(8, '\0')) + Chunk("seq ", std::string(8, '\0')) +
                     Chunk("LIST", "INFO" + Chunk("INAM", "Spin")) +
                     Chunk("LIST", "fram" + Chunk("icon", SequentialIcon({red})) +
                                       Chunk("Icon", SequentialIcon({blue, big}) + "junk!"));
  // The lower-case "riff" here and the "Icon" chunk above show that chunk names match in any
  // letter case. The "junk!" behind the last picture must be passed over by means of the chunk
  // size.
  imageLink image = Load("spin.ani", Riff(body, "riff"));
  ASSERT_EQ(ChainLength(image), 3);
  EXPECT_EQ(image->pixels, (std::vector<uint32_t>{0xFF0000}));
  EXPECT_EQ(image->frameNumber, 1);
  EXPECT_EQ(image->next->pixels, (std::vector<uint32_t>{0x0000FF}));
  EXPECT_EQ(image->next->frameNumber, 2);
  EXPECT_EQ(image->next->next->pixels, (std::vector<uint32_t>{0x010101, 0x020202}));
  // In an animated cursor the number counts icon chunks, not pictures: both pictures of the second
  // chunk have 2, although this is the third frame.
  EXPECT_EQ(image->next->next->frameNumber, 2);
}

TEST_F(ImageTest, DamagedAnimatedCursors) {
  std::string red = IconPicture(1, 1, 24, {}, {{0, 0, 0xFF}}, {{0}});
  imageLink image = Load("bad.ani", Riff("ACON" + Chunk("icon", SequentialIcon({red})), "RIFX"));
  EXPECT_TRUE(IsPlaceholder(*image));
  // The second icon is cut short inside its picture.
  std::string cutIcon = SequentialIcon({red});
  // Removes the 4 mask bytes and one padding byte of the colour row. Chunk() is applied
  // afterwards, so the chunk size matches the shortened data and the shortage lies inside the
  // icon.
  cutIcon.resize(cutIcon.size() - 5);
  image = Load("cut.ani", Riff("ACON" + Chunk("icon", SequentialIcon({red})) + Chunk("icon", cutIcon)));
  ASSERT_EQ(ChainLength(image), 2);
  EXPECT_FALSE(image->failed);
  EXPECT_TRUE(IsPlaceholder(*image->next));
  // A chunk size past the end just ends the file.
  std::string runaway = Riff("ACON" + Chunk("icon", SequentialIcon({red}))) + "rate\xF0\xFF\xFF\x7F";
  image = Load("runaway.ani", runaway);
  // A chunk that runs past the end adds no placeholder, in contrast to an icon cut short inside
  // its picture.
  ASSERT_EQ(ChainLength(image), 1);
  EXPECT_EQ(image->pixels, (std::vector<uint32_t>{0xFF0000}));
}

// ---------------------------------------------------------------------------
// PCX.

std::string Pcx(uint8_t version, uint8_t bitsPerPlane, uint8_t planes, uint16_t width, uint16_t height,
                uint16_t bytesPerLine, const bytes& data) {
  byteWriter w;
  w.U8(10);
  w.U8(version);
  w.U8(1);
  w.U8(bitsPerPlane);
  w.U16(3);  // xmin and ymin need not be 0
  w.U16(5);
  // The limits are inclusive, so the width is xmax - xmin + 1: a width of 2 is stored as 3 to 4.
  w.U16(uint16_t(3 + width - 1));
  w.U16(uint16_t(5 + height - 1));
  while (w.Size() < 65) w.U8(0);
  // The plane count belongs at offset 65 and the pixel data at 128; the padding before and after
  // this field keeps both in place.
  w.U8(planes);
  w.U16(bytesPerLine);
  while (w.Size() < 128) w.U8(0);
  w.Bytes(data);
  return Str(w);
}

// The marker and 256 entries of red, green and blue make 769 bytes, which must be the last of the
// file. Entry 7 is 7, 248, 3, or 0x07F803.
std::string PaletteTail(uint8_t marker) {
  std::string tail(1, char(marker));
  for (int i = 0; i < 256; ++i) tail += {char(i), char(255 - i), char(i / 2)};
  return tail;
}

TEST_F(ImageTest, PcxLayouts) {
  // 8 bits, version 5: palette after the 12 marker, or a grey ramp without it.
  bytes indexed = {0xC3, 7, 2};  // a run of three 7s, then a literal 2 (next row)
  // A byte with its two top bits set is a run and its low six bits are the length: 0xC2, 1 gives
  // two 1s. Together with the first three bytes that makes the 6 pixels of a 2 x 3 picture.
  indexed.insert(indexed.end(), {0xC2, 1, 1});
  imageLink image = Load("pal.pcx", Pcx(5, 8, 1, 2, 3, 2, indexed) + PaletteTail(12));
  ASSERT_EQ(image->width, 2);
  ASSERT_EQ(image->height, 3);
  EXPECT_EQ(image->bitsPerPixel, 8);
  EXPECT_EQ(image->palette[7], 0x07F803u);
  // A run passing the end of a scan line goes on in the next one.
  EXPECT_EQ(image->pixels, (std::vector<uint32_t>{0x07F803, 0x07F803, 0x07F803, 0x02FD01, 0x01FE00, 0x01FE00}));
  image = Load("grey.pcx", Pcx(5, 8, 1, 2, 3, 2, indexed) + PaletteTail(11));
  // With a marker other than 12 the tail is not used as a palette, and entry i becomes the grey i,
  // i, i: 200 is 0xC8C8C8.
  EXPECT_EQ(image->palette[200], 0xC8C8C8u);
  EXPECT_EQ(image->pixels[0], 0x070707u);
  // An older version keeps the palette zero.
  image = Load("v3.pcx", Pcx(3, 8, 1, 2, 3, 2, indexed) + PaletteTail(12));
  EXPECT_EQ(image->pixels[0], 0u);
  // Three planes: red, green and blue parts of one scan line.
  image = Load("rgb.pcx", Pcx(5, 8, 3, 2, 1, 2, {0x10, 0x11, 0x20, 0x21, 0xC2, 0x30}));
  EXPECT_EQ(image->bitsPerPixel, 24);
  // The planes decode to 10 11, 20 21 and 30 30, the last one from a run of two. Pixel 0 takes the
  // first byte of each plane and pixel 1 the second.
  EXPECT_EQ(image->pixels, (std::vector<uint32_t>{0x102030, 0x112130}));
  // One plane of one bit: set bits white.
  image = Load("mono.pcx", Pcx(5, 1, 1, 10, 1, 2, {0xC1, 0xA5, 0xC1, 0x40}));
  EXPECT_EQ(image->bitsPerPixel, 1);
  // 0xA5 supplies eight pixels, highest bit first, and 0x40 the last two; its other six bits are
  // unused.
  EXPECT_EQ(image->pixels, (std::vector<uint32_t>{0xFFFFFF, 0, 0xFFFFFF, 0, 0, 0xFFFFFF, 0, 0xFFFFFF, 0, 0xFFFFFF}));
}

TEST_F(ImageTest, UndecodablePcxFilesBecomeThePlaceholder) {
  // The first two cases have all the bytes they need, so it is the layout that is refused. The
  // third needs 3 rows of 6 bytes and has one. In the huge one, 50 pairs of 0xFF are runs of 63,
  // or 3150 pixels out of 4.2 billion.
  struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"four planes", Pcx(5, 8, 4, 2, 1, 2, bytes(8, 1))},
      {"three planes of one bit", Pcx(5, 1, 3, 8, 1, 1, bytes(3, 1))},
      {"data ends before the last row", Pcx(5, 8, 3, 2, 3, 2, bytes(6, 1))},
      {"scan line shorter than a row", Pcx(5, 8, 1, 5, 1, 2, bytes(2, 1)) + PaletteTail(12)},
      {"header cut short", Pcx(5, 8, 1, 1, 1, 1, {1}).substr(0, 100)},
      {"no room for the palette", Pcx(5, 8, 1, 1, 1, 1, {1})},
      {"huge size, little data", Pcx(5, 8, 1, 65000, 65000, 65000, bytes(100, 0xFF)) + PaletteTail(12)},
  };
  for (auto& c : cases) {
    imageLink image = Load("bad.pcx", c.bytes);
    EXPECT_TRUE(IsPlaceholder(*image)) << c.what;
  }
}

// ---------------------------------------------------------------------------
// Targa.

std::string Tga(uint8_t type, uint16_t width, uint16_t height, uint8_t bits, const bytes& data,
                uint8_t descriptor = 0) {
  // The header is 18 bytes. The zeros at its start declare no identification text and no colour
  // map, so the pixels follow it directly.
  byteWriter w;
  w.U8(0);
  w.U8(0);
  w.U8(type);
  for (int i = 0; i < 9; ++i) w.U8(0);
  w.U16(width);
  w.U16(height);
  w.U8(bits);
  w.U8(descriptor);
  w.Bytes(data);
  return Str(w);
}

TEST_F(ImageTest, TargaPixelsInFileOrder) {
  // Bottom-left origin flagged or not, the first stored row is the top row.
  for (uint8_t descriptor : {0x00, 0x20}) {
    // 0x20 flags a top-left origin. Both descriptors must give the same order, so the flag has no
    // influence on the result.
    imageLink image = Load("t.tga", Tga(2, 2, 2, 24, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, descriptor));
    EXPECT_EQ(image->bitsPerPixel, 24);
    EXPECT_EQ(image->pixels, (std::vector<uint32_t>{0x030201, 0x060504, 0x090807, 0x0C0B0A}));
  }
  imageLink image = Load("a.tga", Tga(2, 1, 1, 32, {1, 2, 3, 0x80}));
  EXPECT_EQ(image->bitsPerPixel, 32);
  EXPECT_EQ(image->pixels, (std::vector<uint32_t>{0x80030201}));
  // Run-length packets: a run of 2, then 2 literals; a run that would
  // overfill the picture stops at its last pixel.
  image = Load("r.tga", Tga(10, 3, 2, 24, {0x81, 1, 1, 1, 0x01, 2, 2, 2, 3, 3, 3, 0xFF, 4, 4, 4}));
  // The low seven bits of a packet byte hold the count less one, and the top bit marks a run. 0x81
  // is a run of 2, 0x01 two literals, and 0xFF a run of 128 of which just the last 2 pixels have
  // room.
  EXPECT_EQ(image->pixels, (std::vector<uint32_t>{0x010101, 0x010101, 0x020202, 0x030303, 0x040404, 0x040404}));
}

TEST_F(ImageTest, UndecodableTargaFilesBecomeThePlaceholder) {
  // The colour-mapped, grey, 48-bit and 4-bit cases have enough data for their one pixel, so they
  // fail by type or depth. The raw cut has 11 of 12 bytes, and packet 0x05 promises 6 literals of
  // 3 bytes but has one byte.
  struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"colour-mapped type", Tga(1, 1, 1, 8, {0})},
      {"grey type", Tga(3, 1, 1, 8, {0})},
      {"header cut short", Tga(2, 1, 1, 24, {}).substr(0, 10)},
      {"pixels cut short", Tga(2, 2, 2, 24, bytes(11, 1))},
      {"packets cut short", Tga(10, 4, 4, 24, {0x81, 1, 1, 1, 0x05, 2})},
      {"huge size, little data", Tga(10, 65535, 65535, 32, {0xFF, 1, 2, 3, 4})},
      {"pixels wider than 32 bits", Tga(2, 1, 1, 48, bytes(6, 1))},
      {"pixels narrower than a byte", Tga(2, 1, 1, 4, bytes(1, 1))},
  };
  for (auto& c : cases) {
    imageLink image = Load("bad.tga", c.bytes);
    EXPECT_TRUE(IsPlaceholder(*image)) << c.what;
  }
}

}  // namespace
