#include "image/rynImage.h"

#include <algorithm>

#include "framework/rynBytes.h"
#include "framework/rynDataFile.h"
#include "framework/rynLog.h"
#include "framework/rynUtilities.h"
#include "image/rynImageGIF.h"
#include "image/rynImageJPG.h"

namespace {

struct imageState {
  bool started = false;
};
imageState g;

constexpr int kPlaceholderSize = 16;

// ---------------------------------------------------------------------------
// Bitmap rows, shared by bitmaps, icons and animated cursors.

// One colour channel of a 16-bit pixel described by a bit mask.
struct channelMask {
  uint32_t shift = 0;
  uint32_t mask = 0;  // the mask shifted down to bit 0
  uint32_t max = 0;   // 2^n - 1 for the n consecutive set bits from the lowest

  static channelMask From(uint32_t bits) {
    channelMask c;
    if (bits == 0) return c;
    while (!(bits & 1u)) {
      bits >>= 1;
      ++c.shift;
    }
    c.mask = bits;
    uint32_t n = 0;
    while (n < 32 && (bits >> n) & 1u) ++n;
    c.max = n >= 32 ? 0xFFFFFFFFu : (1u << n) - 1;
    return c;
  }
  // A mask without set bits yields 0 rather than dividing by zero.
  uint32_t Channel(uint32_t v) const {
    if (max == 0) return 0;
    return uint32_t(uint64_t((v >> shift) & mask) * 255 / max);
  }
};

struct rowLayout {
  int32_t bits = 0;
  channelMask red = channelMask::From(0x7C00);
  channelMask green = channelMask::From(0x03E0);
  channelMask blue = channelMask::From(0x001F);
};

bool IsDecodedDepth(int32_t bits) {
  return bits == 1 || bits == 2 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

// True when count blocks of size bytes (both positive) fit in limit bytes;
// the product itself may not fit 64 bits.
bool Fits(int64_t count, int64_t size, int64_t limit) { return size <= limit / count; }

// Bytes of one stored row: (bits * width + 7) div 8, rounded up to 4.
int64_t RowStride(int64_t bits, int64_t width) {
  int64_t bytes = (bits * width + 7) / 8;
  return (bytes + 3) / 4 * 4;
}

// Reads a colour table of `entries` 4-byte entries (blue, green, red,
// reserved); entries beyond the 256 the palette holds are read past.
bool ReadColourTable(byteReader& r, imageData& frame, uint32_t entries) {
  if (uint64_t(entries) * 4 > r.Left()) return false;
  for (uint32_t i = 0; i < entries; ++i) {
    uint32_t bgr = r.U32();
    if (i < frame.palette.size()) frame.palette[i] = bgr & 0x00FFFFFF;
  }
  return r.ok();
}

// Decodes stored rows into the frame's pixels, which must already be sized.
// The caller has checked that the rows are all there.
void ReadRows(byteReader& r, imageData& frame, const rowLayout& layout, bool bottomUp) {
  const int64_t width = frame.width;
  const int64_t stride = RowStride(std::max(layout.bits, 1), width);
  for (int64_t row = 0; row < frame.height; ++row) {
    std::span<const uint8_t> bytes = r.Bytes(size_t(stride));
    if (bytes.size() != size_t(stride)) return;
    int64_t y = bottomUp ? frame.height - 1 - row : row;
    uint32_t* out = frame.pixels.data() + y * width;
    switch (layout.bits) {
      case 1:
      case 2:
      case 4:
      case 8: {
        const int bits = layout.bits;
        const uint32_t indexMask = (1u << bits) - 1;
        for (int64_t x = 0; x < width; ++x) {
          int64_t bit = x * bits;
          uint32_t index = (bytes[size_t(bit / 8)] >> (8 - bits - bit % 8)) & indexMask;
          out[x] = frame.palette[index];
        }
        break;
      }
      case 16:
        for (int64_t x = 0; x < width; ++x) {
          uint32_t v = uint32_t(bytes[size_t(2 * x)]) | uint32_t(bytes[size_t(2 * x + 1)]) << 8;
          out[x] = layout.red.Channel(v) << 16 | layout.green.Channel(v) << 8 | layout.blue.Channel(v);
        }
        break;
      case 24:
        for (int64_t x = 0; x < width; ++x) {
          const uint8_t* p = &bytes[size_t(3 * x)];
          out[x] = uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
        }
        break;
      case 32:
        for (int64_t x = 0; x < width; ++x) {
          const uint8_t* p = &bytes[size_t(4 * x)];
          out[x] = uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
        }
        break;
      default: break;  // other depths leave the pixels 0
    }
  }
}

// ---------------------------------------------------------------------------
// Windows bitmap.

void DecodeBitmap(byteReader r, imageData& frame) {
  using enum imageRefusal;
  uint16_t magic = r.U16();
  r.Skip(8);
  uint32_t dataOffset = r.U32();
  size_t infoStart = r.Position();
  uint32_t infoSize = r.U32();
  int32_t width = r.I32();
  int32_t height = r.I32();
  r.U16();  // planes
  uint16_t bits = r.U16();
  uint32_t compression = r.U32();
  r.Skip(12);  // image size, resolution
  uint32_t coloursUsed = r.U32();
  r.U32();  // important colours
  if (r.Size() >= 2 && magic != 0x4D42) return ImageSetFailed(&frame, notThisFormat);
  if (!r.ok()) return ImageSetFailed(&frame, cut);
  // Only the 40-byte header and its longer successors share this layout.
  if (infoSize < 40) return ImageSetFailed(&frame, bitmapHeader);
  if (compression == 1 || compression == 2) return ImageSetFailed(&frame, bitmapRle);
  if (compression != 0 && compression != 3) return ImageSetFailed(&frame, bitmapCompression);

  rowLayout layout;
  layout.bits = bits;
  bool usualMasks = true;  // 32-bit pixels are read as blue, green, red, alpha whatever the masks
  if (compression == 3) {
    // The masks follow a 40-byte header; longer headers hold them at the
    // same place.
    uint32_t red = r.U32(), green = r.U32(), blue = r.U32();
    if (!r.ok()) return ImageSetFailed(&frame, cut);
    layout.red = channelMask::From(red);
    layout.green = channelMask::From(green);
    layout.blue = channelMask::From(blue);
    usualMasks = red == 0x00FF0000 && green == 0x0000FF00 && blue == 0x000000FF;
  }
  if (infoSize > 40) {
    size_t tableStart = infoStart + infoSize;
    if (tableStart > r.Position() && !r.Seek(tableStart)) return ImageSetFailed(&frame, cut);
  }
  if (bits <= 8 && IsDecodedDepth(bits)) {
    uint32_t entries = coloursUsed > 0 ? coloursUsed : 1u << bits;
    if (!ReadColourTable(r, frame, entries)) return ImageSetFailed(&frame, cut);
  }
  if (dataOffset > r.Position() && !r.Seek(dataOffset)) return ImageSetFailed(&frame, cut);

  // A negative height stores the rows top-down.
  int64_t rows = height < 0 ? -int64_t(height) : int64_t(height);
  if (width <= 0 || rows == 0) return ImageSetFailed(&frame, zeroSize);
  int64_t stride = RowStride(std::max<int64_t>(bits, 1), width);
  if (!Fits(rows, stride, int64_t(r.Left()))) return ImageSetFailed(&frame, cut);
  if (!ImageAllocate(frame, width, rows, kImageMaxPixels)) return ImageSetFailed(&frame);
  frame.bitsPerPixel = uint8_t(bits);
  ReadRows(r, frame, layout, height > 0);
  if (!IsDecodedDepth(bits)) return ImageSetRefusal(&frame, depth);  // the pixels stay 0
  if (bits == 32 && !usualMasks) ImageSetRefusal(&frame, bitmapMasks);
}

// ---------------------------------------------------------------------------
// Icons and cursors.

enum class iconResult { decoded, placeholder, failed };

// Decodes one picture of an icon at the reader's position: the 40-byte
// header, colour table, colour rows and the 1-bit mask. `failed` means a read
// failed and the caller stops; `placeholder` that only this picture failed.
iconResult DecodeIconImage(byteReader& r, imageData& frame) {
  using enum imageRefusal;
  auto fail = [&frame](iconResult result, imageRefusal reason) {
    ImageSetFailed(&frame, reason);
    return result;
  };
  std::span<const uint8_t> header = r.Bytes(40);
  if (header.size() != 40) return fail(iconResult::failed, cut);
  if (header[0] == 0x89 && header[1] == 'P' && header[2] == 'N' && header[3] == 'G')
    return fail(iconResult::placeholder, iconPng);
  byteReader h(header);
  h.Skip(4);
  int32_t width = h.I32();
  int32_t height = h.I32() / 2;  // colour rows and mask rows together
  h.U16();
  uint16_t bits = h.U16();
  h.Skip(16);
  uint32_t coloursUsed = h.U32();
  if (!IsDecodedDepth(bits)) return fail(iconResult::placeholder, depth);
  if (width <= 0 || height <= 0) return fail(iconResult::placeholder, zeroSize);
  if (bits <= 8 && !ReadColourTable(r, frame, coloursUsed > 0 ? coloursUsed : 1u << bits))
    return fail(iconResult::failed, cut);
  int64_t rowBytes = RowStride(bits, width) + RowStride(1, width);
  if (!Fits(height, rowBytes, int64_t(r.Left()))) return fail(iconResult::failed, cut);
  if (!ImageAllocate(frame, width, height, kImageMaxPixels)) {
    ImageSetFailed(&frame);  // with the reason ImageAllocate gave
    return iconResult::failed;
  }
  frame.bitsPerPixel = uint8_t(bits);
  rowLayout layout;  // 16-bit icons are always 5-5-5
  layout.bits = bits;
  ReadRows(r, frame, layout, true);

  // The mask marks transparent pixels. A 32-bit picture normally carries its
  // own alpha; one whose alpha bytes are all 0 was made for the mask, so the
  // mask gives its alpha. Pictures of fewer bits have no alpha.
  std::span<const uint8_t> mask = r.Bytes(size_t(RowStride(1, width) * height));
  if (bits == 32 && std::all_of(frame.pixels.begin(), frame.pixels.end(), [](uint32_t p) { return (p >> 24) == 0; })) {
    const int64_t stride = RowStride(1, width);
    for (int64_t row = 0; row < height; ++row) {
      uint32_t* out = frame.pixels.data() + (height - 1 - row) * int64_t(width);
      for (int64_t x = 0; x < width; ++x) {
        bool transparent = (mask[size_t(row * stride + x / 8)] >> (7 - x % 8)) & 1;
        if (!transparent) out[x] |= 0xFF000000u;
      }
    }
  }
  return iconResult::decoded;
}

// The frame for the next picture of a file: the image's first frame for the
// first picture, then frames appended to the chain.
imageData* PictureFrame(imageLink& image, imageData* first, int32_t& placed) {
  return placed++ == 0 ? first : ImageNew(image);
}

void DecodeIcon(byteReader r, imageLink& image, imageData& first) {
  uint16_t reserved = r.U16();
  uint16_t type = r.U16();  // 1 for icons, 2 for cursors
  uint16_t count = r.U16();
  // The loader does not insist on the header's values, but a file without
  // them is something else under an icon's name.
  if (r.ok() && (reserved != 0 || (type != 1 && type != 2))) ImageSetRefusal(&first, imageRefusal::notThisFormat);
  if (!r.ok() || uint64_t(count) * 16 > r.Left()) return ImageSetFailed(&first, imageRefusal::cut);
  if (count == 0) return ImageSetRefusal(&first, imageRefusal::noPicture);
  std::vector<uint32_t> offsets(count);
  for (uint16_t i = 0; i < count; ++i) {
    r.Skip(12);
    offsets[i] = r.U32();
  }
  int32_t placed = 0;
  for (uint16_t i = 0; i < count; ++i) {
    imageData* frame = PictureFrame(image, &first, placed);
    frame->frameNumber = i + 1;
    if (!r.Seek(offsets[i])) return ImageSetFailed(frame, imageRefusal::cut);
    if (DecodeIconImage(r, *frame) == iconResult::failed) return;
  }
}

// ---------------------------------------------------------------------------
// Animated cursors: a RIFF file whose "ICON" chunks hold icons stored one
// after the other.

std::string UpperFourCC(byteReader& r) {
  std::string id = r.Text(4);
  return id.size() == 4 ? UtilUpperCase(id) : std::string();
}

// Decodes the chunks after the RIFF header into frames, counting them in
// `placed`; false when the file ends inside a chunk.
bool DecodeCursorChunks(byteReader& r, imageLink& image, imageData& first, int32_t& placed) {
  int32_t chunks = 0;
  while (r.ok()) {
    std::string id = UpperFourCC(r);
    if (id.empty()) return r.AtEnd();
    if (id == "ACON" || id == "FRAM" || id == "INFO") continue;
    uint64_t size = r.U32();
    if (!r.ok()) return false;
    size += size & 1;
    if (id == "LIST") continue;
    if (id != "ICON") {
      if (size > r.Left()) return false;
      r.Skip(size_t(size));
      continue;
    }
    // The icon is read within its chunk (what it leaves unread is passed
    // over); its directory offsets are not used.
    byteReader icon(r.Bytes(size_t(std::min<uint64_t>(size, r.Left()))));
    ++chunks;
    icon.Skip(4);
    uint16_t count = icon.U16();
    if (!icon.ok() || !icon.Skip(size_t(count) * 16)) {
      imageData* frame = PictureFrame(image, &first, placed);
      frame->frameNumber = chunks;
      ImageSetFailed(frame, imageRefusal::cut);
      return true;
    }
    for (uint16_t i = 0; i < count; ++i) {
      // Every picture of a chunk is the same step of the animation.
      imageData* frame = PictureFrame(image, &first, placed);
      frame->frameNumber = chunks;
      iconResult result = DecodeIconImage(icon, *frame);
      if (result == iconResult::failed) return true;
      if (result == iconResult::placeholder) break;  // the rest of the chunk cannot be found
    }
  }
  return true;
}

void DecodeAnimatedCursor(byteReader r, imageLink& image, imageData& first) {
  std::string riff = UpperFourCC(r);
  if (riff != "RIFF") return ImageSetFailed(&first, riff.empty() ? imageRefusal::cut : imageRefusal::notThisFormat);
  // The RIFF size is not needed to decode, but a file shorter than it says
  // lost the pictures after its end, even when it ends between two chunks.
  uint64_t riffSize = r.U32();
  int32_t placed = 0;
  bool whole = DecodeCursorChunks(r, image, first, placed);
  if (!whole || riffSize + 8 > r.Size()) return ImageSetRefusal(&first, imageRefusal::cut);
  if (placed == 0) ImageSetRefusal(&first, imageRefusal::noPicture);
}

// ---------------------------------------------------------------------------
// PCX: run-length coded scan lines of one or three planes.

void DecodePcx(byteReader r, imageData& frame) {
  using enum imageRefusal;
  std::span<const uint8_t> header = r.Bytes(128);
  if (header.size() != 128) return ImageSetFailed(&frame, cut);
  byteReader h(header);
  h.U8();
  uint8_t version = h.U8();
  h.U8();
  uint8_t bitsPerPlane = h.U8();
  int64_t xmin = h.U16(), ymin = h.U16(), xmax = h.U16(), ymax = h.U16();
  h.Seek(65);
  uint8_t planes = h.U8();
  int64_t bytesPerLine = h.U16();
  int64_t width = xmax - xmin + 1;
  int64_t height = ymax - ymin + 1;

  bool mono = planes == 1 && bitsPerPlane == 1;
  bool indexed = planes == 1 && bitsPerPlane == 8;
  bool rgb = planes == 3 && bitsPerPlane == 8;
  if (!mono && !indexed && !rgb) return ImageSetFailed(&frame, depth);
  if (width <= 0 || height <= 0) return ImageSetFailed(&frame, zeroSize);
  // A scan line must hold the pixels of a row.
  if (bytesPerLine < (mono ? (width + 7) / 8 : width)) return ImageSetFailed(&frame, damaged);

  // Without the marker before the colour table, grey levels stand in for it.
  // A marker found where the picture's data still runs is no colour table
  // either: the file lost its end.
  bool grey = false;
  bool table = false;
  if (indexed && version == 5) {
    if (r.Size() < 769 || !r.Seek(r.Size() - 769)) return ImageSetFailed(&frame, cut);
    table = r.U8() == 12;
    if (table) {
      for (uint32_t& entry : frame.palette) {
        uint32_t red = r.U8(), green = r.U8(), blue = r.U8();
        entry = red << 16 | green << 8 | blue;
      }
    } else {
      for (uint32_t i = 0; i < 256; ++i) frame.palette[i] = i * 0x010101u;
      grey = true;
    }
    if (!r.ok() || !r.Seek(128)) return ImageSetFailed(&frame, cut);
  }

  // A run yields at most 63 bytes from two bytes of data.
  const int64_t lineBytes = int64_t(planes) * bytesPerLine;
  if (lineBytes * height > int64_t(r.Left()) * 32) return ImageSetFailed(&frame, cut);
  if (!ImageAllocate(frame, width, height, kImageMaxPixels)) return ImageSetFailed(&frame);
  frame.bitsPerPixel = uint8_t(planes * bitsPerPlane);

  std::vector<uint8_t> line(static_cast<size_t>(lineBytes));
  // A run that passes the end of a scan line goes on in the next one.
  uint32_t runLeft = 0;
  uint8_t runValue = 0;
  for (int64_t y = 0; y < height; ++y) {
    std::fill(line.begin(), line.end(), 0);
    for (int64_t i = 0; i < lineBytes; ++i) {
      if (runLeft == 0) {
        uint8_t b = r.U8();
        if (b >= 192) {
          runLeft = b & 63u;
          runValue = r.U8();
        } else {
          runLeft = 1;
          runValue = b;
        }
        if (!r.ok()) {
          if (y < height - 1) return ImageSetFailed(&frame, cut);
          ImageSetRefusal(&frame, cut);
          break;  // the last row keeps what it got
        }
        if (runLeft == 0) {
          --i;  // an empty run stores nothing
          continue;
        }
      }
      line[size_t(i)] = runValue;
      --runLeft;
    }
    uint32_t* out = frame.pixels.data() + y * width;
    for (int64_t x = 0; x < width; ++x) {
      if (mono) {
        out[x] = (line[size_t(x / 8)] >> (7 - x % 8)) & 1 ? 0x00FFFFFFu : 0;
      } else if (indexed) {
        out[x] = frame.palette[line[size_t(x)]];
      } else {
        out[x] = uint32_t(line[size_t(x)]) << 16 | uint32_t(line[size_t(x + bytesPerLine)]) << 8 |
                 line[size_t(x + 2 * bytesPerLine)];
      }
    }
    if (!r.ok()) break;
  }
  if (table && r.Position() > r.Size() - 769) ImageSetRefusal(&frame, cut);
  if (grey) ImageSetRefusal(&frame, pcxPalette);
}

// ---------------------------------------------------------------------------
// Targa: true-colour pixels, plain or run-length packets, in file order.

// What the Targa decoder reads differently from the way the header says the
// file is laid out: pixel data after an image ID or colour map, pixels of
// other than 24 or 32 bits (read as bytes, not colours), or rows not stored
// from the top-left corner. None when the file matches its reading.
imageRefusal TargaMisreading(std::span<const uint8_t> header) {
  const uint32_t colourMapEntries = header[5] | uint32_t(header[6]) << 8;
  if (header[0] != 0 || (header[1] != 0 && colourMapEntries != 0 && header[7] != 0)) return imageRefusal::targaFields;
  if (header[16] != 24 && header[16] != 32) return imageRefusal::depth;
  if ((header[17] & 0x30) != 0x20) return imageRefusal::targaOrigin;
  return imageRefusal::none;
}

void DecodeTarga(byteReader r, imageData& frame) {
  using enum imageRefusal;
  std::span<const uint8_t> header = r.Bytes(18);
  if (header.size() != 18) return ImageSetFailed(&frame, cut);
  uint8_t type = header[2];
  int64_t width = header[12] | header[13] << 8;
  int64_t height = header[14] | header[15] << 8;
  uint8_t bits = header[16];
  size_t bytesPerPixel = bits / 8;
  if (type != 2 && type != 10) return ImageSetFailed(&frame, targaKind);
  // A pixel value must fit the 32 bits of a pixel and consist of bytes.
  if (bytesPerPixel < 1 || bytesPerPixel > 4) return ImageSetFailed(&frame, depth);
  int64_t count = width * height;
  int64_t fillable =
      type == 2 ? int64_t(r.Left() / bytesPerPixel) : int64_t((r.Left() + bytesPerPixel) / (bytesPerPixel + 1)) * 128;
  if (!ImageAllocate(frame, width, height, fillable)) return ImageSetFailed(&frame);
  frame.bitsPerPixel = bits;

  auto pixel = [&](std::span<const uint8_t> b) {
    uint32_t v = 0;
    for (size_t i = 0; i < bytesPerPixel; ++i) v |= uint32_t(b[i]) << (8 * i);
    return v;
  };
  uint32_t* out = frame.pixels.data();
  if (type == 2) {
    std::span<const uint8_t> data = r.Bytes(size_t(count) * bytesPerPixel);
    for (int64_t i = 0; i < count; ++i) out[i] = pixel(data.subspan(size_t(i) * bytesPerPixel));
    return ImageSetRefusal(&frame, TargaMisreading(header));
  }
  // Packets stop being read once the picture is full.
  int64_t at = 0;
  while (at < count) {
    uint8_t packet = r.U8();
    if (!r.ok()) return ImageSetFailed(&frame, cut);
    int64_t n = (packet & 127) + 1;
    if (packet & 128) {
      std::span<const uint8_t> value = r.Bytes(bytesPerPixel);
      if (value.empty()) return ImageSetFailed(&frame, cut);
      uint32_t v = pixel(value);
      for (int64_t i = 0; i < n && at < count; ++i) out[at++] = v;
    } else {
      for (int64_t i = 0; i < n && at < count; ++i) {
        std::span<const uint8_t> value = r.Bytes(bytesPerPixel);
        if (value.empty()) return ImageSetFailed(&frame, cut);
        out[at++] = pixel(value);
      }
    }
  }
  ImageSetRefusal(&frame, TargaMisreading(header));
}

int64_t ChainPixelsExcept(const imageData& frame) {
  int64_t total = 0;
  for (const imageData* f = frame.previous; f; f = f->previous) total += int64_t(f->pixels.size());
  for (const imageData* f = frame.next.get(); f; f = f->next.get()) total += int64_t(f->pixels.size());
  return total;
}

}  // namespace

imageData::~imageData() {
  std::unique_ptr<imageData> rest = std::move(next);
  while (rest) rest = std::move(rest->next);
}

void ImageStart() {
  LogVersion("rynImage - Version Alpha.0");
  g = imageState{};
  g.started = true;
}

void ImageStop() { g = imageState{}; }

imageData* ImageNew(imageLink& image) {
  if (!image) {
    image = std::make_unique<imageData>();
    return image.get();
  }
  imageData* last = image.get();
  while (last->next) last = last->next.get();
  last->next = std::make_unique<imageData>();
  last->next->previous = last;
  return last->next.get();
}

void ImageFree(imageLink& image) { image.reset(); }

std::string ImageExtension(const std::string& fileName) {
  size_t slash = fileName.find_last_of("\\/");
  size_t dot = fileName.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  return UtilUpperCase(fileName.substr(dot));
}

bool ImageIsSupported(const std::string& fileName) {
  static const char* const kSupported[] = {".ANI", ".AVI", ".BMP", ".CUR", ".GIF", ".ICO", ".JPG", ".PCX", ".TGA"};
  std::string ext = ImageExtension(fileName);
  return std::any_of(std::begin(kSupported), std::end(kSupported), [&](const char* s) { return ext == s; });
}

void ImageCopy(imageData* destination, const imageData* source) {
  if (!destination || !source || destination == source) return;
  destination->name = source->name;
  destination->failed = source->failed;
  destination->refusal = source->refusal;
  destination->width = source->width;
  destination->height = source->height;
  destination->bitsPerPixel = source->bitsPerPixel;
  destination->pixels = source->pixels;
  destination->palette = source->palette;
}

void ImageSetFailed(imageData* frame, imageRefusal reason) {
  ImageSetRefusal(frame, reason);
  ImageSetFailed(frame);
}

void ImageSetRefusal(imageData* frame, imageRefusal reason) {
  if (frame && frame->refusal == imageRefusal::none) frame->refusal = reason;
}

const char* ImageRefusalText(imageRefusal reason) {
  static_assert(kImageMaxPixels == 67108864, "the text of tooLarge names the limit");
  switch (reason) {
    case imageRefusal::none: return "";
    case imageRefusal::notOpened: return "file cannot be opened";
    case imageRefusal::noDecoder: return "no decoder for this kind of file";
    case imageRefusal::notThisFormat: return "not the format its extension names";
    case imageRefusal::cut: return "file cut short";
    case imageRefusal::damaged: return "damaged data";
    case imageRefusal::noPicture: return "no picture in the file";
    case imageRefusal::zeroSize: return "width or height of 0";
    case imageRefusal::tooLarge: return "more than 67108864 pixels";
    case imageRefusal::depth: return "colour depth the game does not read";
    case imageRefusal::bitmapHeader: return "OS/2 bitmap header";
    case imageRefusal::bitmapRle: return "RLE-compressed bitmap";
    case imageRefusal::bitmapCompression: return "bitmap compression other than none or bit fields";
    case imageRefusal::bitmapMasks: return "32-bit bitmap with colour masks other than 8-8-8 red, green, blue";
    case imageRefusal::iconPng: return "PNG picture inside an icon";
    case imageRefusal::pcxPalette: return "8-bit PCX without its colour table (shown in grey)";
    case imageRefusal::targaKind: return "colour-mapped or grey Targa";
    case imageRefusal::targaFields: return "Targa with an image ID or colour map before its pixels";
    case imageRefusal::targaOrigin: return "Targa not stored from the top-left corner (shown flipped)";
    case imageRefusal::gifPlacement: return "GIF image not covering its screen from the top-left corner";
    case imageRefusal::jpegProgressive: return "progressive JPEG";
    case imageRefusal::jpegArithmetic: return "arithmetic-coded JPEG";
    case imageRefusal::jpegLossless: return "lossless JPEG";
    case imageRefusal::jpegHierarchical: return "hierarchical JPEG";
    case imageRefusal::jpegExtended: return "extended sequential JPEG";
    case imageRefusal::jpegPrecision: return "12-bit JPEG samples";
    case imageRefusal::jpegCmyk: return "CMYK or YCCK JPEG";
    case imageRefusal::jpegSampling: return "JPEG chroma subsampling beyond 2 x 2";
    case imageRefusal::jpegScans: return "JPEG components in separate scans";
  }
  return "";
}

const imageData* ImageRefusedFrame(const imageData* first) {
  for (const imageData* f = first; f; f = f->next.get())
    if (f->refusal != imageRefusal::none) return f;
  return nullptr;
}

void ImageSetFailed(imageData* frame) {
  if (!frame) return;
  frame->failed = true;
  frame->width = kPlaceholderSize;
  frame->height = kPlaceholderSize;
  frame->pixels.assign(kPlaceholderSize * kPlaceholderSize, 0x00FFFFFFu);
  for (int y = 0; y < kPlaceholderSize; ++y) {
    for (int x = 0; x < kPlaceholderSize; ++x) {
      bool edge = x == 0 || y == 0 || x == kPlaceholderSize - 1 || y == kPlaceholderSize - 1;
      bool diagonal = x == y || x == kPlaceholderSize - 1 - y;
      if (edge || diagonal) frame->pixels[size_t(y * kPlaceholderSize + x)] = 0x00FF0000u;
    }
  }
}

imageRefusal ImageSizeRefusal(int64_t width, int64_t height, int64_t fillable) {
  if (width <= 0 || height <= 0) return imageRefusal::zeroSize;
  if (width > kImageMaxPixels || height > kImageMaxPixels) return imageRefusal::tooLarge;
  int64_t count = width * height;
  if (count > kImageMaxPixels) return imageRefusal::tooLarge;
  if (count > fillable) return imageRefusal::cut;
  return imageRefusal::none;
}

bool ImageSizeFits(int64_t width, int64_t height, int64_t fillable) {
  return ImageSizeRefusal(width, height, fillable) == imageRefusal::none;
}

bool ImageAllocate(imageData& frame, int64_t width, int64_t height, int64_t fillable) {
  imageRefusal refusal = ImageSizeRefusal(width, height, fillable);
  if (refusal != imageRefusal::none) {
    ImageSetRefusal(&frame, refusal);
    return false;
  }
  int64_t count = width * height;
  if (count > kImageMaxPixels - ChainPixelsExcept(frame)) {
    ImageSetRefusal(&frame, imageRefusal::tooLarge);
    return false;
  }
  frame.width = int32_t(width);
  frame.height = int32_t(height);
  frame.pixels.assign(size_t(count), 0);
  return true;
}

std::optional<std::vector<uint8_t>> ImageReadFile(const std::string& fileName) { return DataFileReadAll(fileName); }

void ImageDecode(const std::string& fileName, std::span<const uint8_t> bytes, imageLink& image) {
  if (!image) ImageNew(image);
  imageData& first = *image;
  first.refusal = imageRefusal::none;
  std::string ext = ImageExtension(fileName);
  byteReader r(bytes);
  if (ext == ".BMP") {
    DecodeBitmap(r, first);
  } else if (ext == ".ICO" || ext == ".CUR") {
    DecodeIcon(r, image, first);
  } else if (ext == ".ANI") {
    DecodeAnimatedCursor(r, image, first);
  } else if (ext == ".PCX") {
    DecodePcx(r, first);
  } else if (ext == ".TGA") {
    DecodeTarga(r, first);
  } else if (ext == ".JPG") {
    ImageDecodeJPEG(bytes, first);
  } else if (ext == ".GIF") {
    ImageDecodeGIF(bytes, first);
  } else {
    first.refusal = imageRefusal::noDecoder;  // ".AVI" and unknown kinds: the image stays as it was
  }
}

// Without a decoder (".AVI" and unknown extensions) the image is left as it
// was, and so is it when the file cannot be opened; only the refusal tells.
void ImageLoad(const std::string& fileName, imageLink& image) {
  if (!image) ImageNew(image);
  std::string ext = ImageExtension(fileName);
  static const char* const kDecoded[] = {".ANI", ".BMP", ".CUR", ".GIF", ".ICO", ".JPG", ".PCX", ".TGA"};
  if (std::none_of(std::begin(kDecoded), std::end(kDecoded), [&](const char* s) { return ext == s; })) {
    image->refusal = imageRefusal::noDecoder;
    return;
  }
  std::optional<std::vector<uint8_t>> bytes = ImageReadFile(fileName);
  if (!bytes) {
    image->refusal = imageRefusal::notOpened;
    return;
  }
  ImageDecode(fileName, *bytes, image);
}
