#include "image/rynImageGIF.h"

#include <algorithm>
#include <array>
#include <vector>

#include "framework/rynBytes.h"
#include "framework/rynLog.h"
#include "image/rynImage.h"

namespace {

struct gifState {
  bool started = false;
};
gifState g;

constexpr int32_t kMaxCodes = 4096;
// The most pixels one byte of LZW data can produce: a code of at least 9 bits
// stands for a string of at most kMaxCodes indices.
constexpr int64_t kPixelsPerByte = kMaxCodes;

// Reads a colour table of `entries` red, green, blue triples.
bool ReadColourTable(byteReader& r, std::array<uint32_t, 256>& table, int32_t entries) {
  std::span<const uint8_t> bytes = r.Bytes(size_t(entries) * 3);
  if (bytes.empty()) return false;
  table.fill(0);
  for (int32_t i = 0; i < entries; ++i)
    table[size_t(i)] =
        uint32_t(bytes[size_t(3 * i)]) << 16 | uint32_t(bytes[size_t(3 * i + 1)]) << 8 | bytes[size_t(3 * i + 2)];
  return true;
}

// Passes over data sub-blocks up to and including the empty one.
void SkipSubBlocks(byteReader& r) {
  for (;;) {
    uint8_t size = r.U8();
    if (!r.ok() || size == 0 || !r.Skip(size)) return;
  }
}

// The image's LZW data: its sub-blocks joined; a missing terminator or a
// short last block just ends the data.
std::vector<uint8_t> ReadSubBlocks(byteReader& r) {
  std::vector<uint8_t> data;
  for (;;) {
    uint8_t size = r.U8();
    if (!r.ok() || size == 0) break;
    std::span<const uint8_t> block = r.Bytes(std::min<size_t>(size, r.Left()));
    data.insert(data.end(), block.begin(), block.end());
    if (block.size() < size) break;
  }
  return data;
}

// How the LZW data ended before the picture was full: the data ran out, or
// an end code or a code out of range came early.
enum class lzwEnd { full, dataEnded, early };

// Variable-length LZW as GIF uses it: codes of codeSize + 1 up to 12 bits,
// least significant bit first; the clear code resets the table, the end code
// ends the data. Decodes into out (indices in stream order) and returns how
// many it produced; a code out of range ends decoding there. `ended` tells
// why the picture was not filled.
size_t DecodeLzw(std::span<const uint8_t> data, int32_t minCodeSize, std::vector<uint8_t>& out, lzwEnd& ended) {
  const int32_t clear = 1 << minCodeSize;
  const int32_t end = clear + 1;
  std::vector<uint16_t> prefix(kMaxCodes);
  std::vector<uint8_t> suffix(kMaxCodes), first(kMaxCodes);
  std::vector<uint16_t> length(kMaxCodes);
  for (int32_t i = 0; i < clear; ++i) {
    suffix[size_t(i)] = first[size_t(i)] = uint8_t(i);
    length[size_t(i)] = 1;
  }
  int32_t size = minCodeSize + 1;
  int32_t next = clear + 2;
  int32_t previous = -1;
  uint64_t acc = 0;
  int32_t bits = 0;
  size_t at = 0;
  size_t produced = 0;
  const size_t total = out.size();
  ended = lzwEnd::early;

  // Writes the string of a code, dropping what lies past the picture.
  auto emit = [&](int32_t code) {
    size_t n = length[size_t(code)];
    for (size_t i = n; i-- > 0;) {
      if (produced + i < total) out[produced + i] = suffix[size_t(code)];
      code = prefix[size_t(code)];
    }
    produced += n;
  };

  while (produced < total) {
    while (bits < size) {
      if (at >= data.size()) {
        ended = lzwEnd::dataEnded;
        return std::min(produced, total);
      }
      acc |= uint64_t(data[at++]) << bits;
      bits += 8;
    }
    int32_t code = int32_t(acc & ((1u << size) - 1));
    acc >>= size;
    bits -= size;

    if (code == clear) {
      size = minCodeSize + 1;
      next = clear + 2;
      previous = -1;
      continue;
    }
    if (code == end) break;
    if (previous < 0) {
      if (code >= clear) break;
      emit(code);
      previous = code;
      continue;
    }
    if (code < next && code != clear && code != end) {
      if (next < kMaxCodes) {
        prefix[size_t(next)] = uint16_t(previous);
        suffix[size_t(next)] = first[size_t(code)];
        first[size_t(next)] = first[size_t(previous)];
        length[size_t(next)] = uint16_t(length[size_t(previous)] + 1);
        ++next;
      }
      emit(code);
    } else if (code == next && next < kMaxCodes) {
      // The string of the previous code plus its own first index.
      prefix[size_t(next)] = uint16_t(previous);
      suffix[size_t(next)] = first[size_t(previous)];
      first[size_t(next)] = first[size_t(previous)];
      length[size_t(next)] = uint16_t(length[size_t(previous)] + 1);
      ++next;
      emit(code);
    } else {
      break;  // a code the table does not hold yet
    }
    if (next == (1 << size) && size < 12) ++size;
    previous = code;
  }
  if (produced >= total) ended = lzwEnd::full;
  return std::min(produced, total);
}

void DecodeImage(byteReader& r, imageData& frame, const std::array<uint32_t, 256>& global, int32_t globalEntries,
                 bool transparent, uint8_t transparentIndex) {
  // Position and size are not used: the image is taken to cover the screen
  // from its corner, so one placed otherwise is shown out of place.
  uint16_t left = r.U16(), top = r.U16(), width = r.U16(), height = r.U16();
  uint8_t packed = r.U8();
  if (!r.ok()) return ImageSetFailed(&frame, imageRefusal::cut);
  bool placed = left == 0 && top == 0 && width == frame.width && height == frame.height;
  bool interlaced = packed & 0x40;
  std::array<uint32_t, 256> table = global;
  int32_t entries = globalEntries;
  if (packed & 0x80) {
    entries = 2 << (packed & 7);
    if (!ReadColourTable(r, table, entries)) return ImageSetFailed(&frame, imageRefusal::cut);
  }
  frame.palette = table;
  int32_t depth = 8;
  if (entries > 0) {
    depth = 0;
    while ((1 << depth) < entries) ++depth;
  }
  frame.bitsPerPixel = uint8_t(transparent ? 32 : depth);

  if (!placed) ImageSetRefusal(&frame, imageRefusal::gifPlacement);
  uint8_t minCodeSize = r.U8();
  if (!r.ok()) return ImageSetRefusal(&frame, imageRefusal::cut);
  if (minCodeSize < 1 || minCodeSize > 8) return ImageSetRefusal(&frame, imageRefusal::damaged);
  std::vector<uint8_t> data = ReadSubBlocks(r);
  const size_t screenWidth = size_t(frame.width), screenHeight = size_t(frame.height);
  std::vector<uint8_t> indices(screenWidth * screenHeight);
  lzwEnd ended = lzwEnd::full;
  size_t decoded = DecodeLzw(data, minCodeSize, indices, ended);
  if (ended != lzwEnd::full)
    ImageSetRefusal(&frame, ended == lzwEnd::dataEnded ? imageRefusal::cut : imageRefusal::damaged);

  // Interlaced rows come in four passes: every 8th row from 0, every 8th
  // from 4, every 4th from 2, every 2nd from 1.
  std::vector<size_t> rowOf(screenHeight);
  if (interlaced) {
    size_t n = 0;
    static constexpr size_t kStart[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass)
      for (size_t y = kStart[pass]; y < screenHeight; y += kStep[pass]) rowOf[n++] = y;
  } else {
    for (size_t y = 0; y < screenHeight; ++y) rowOf[y] = y;
  }
  for (size_t i = 0; i < decoded; ++i) {
    uint8_t index = indices[i];
    uint32_t pixel = table[index];
    if (transparent && index != transparentIndex) pixel |= 0xFF000000u;
    frame.pixels[rowOf[i / screenWidth] * screenWidth + i % screenWidth] = pixel;
  }
}

}  // namespace

void ImageGIFStart() {
  LogVersion("rynImageGIF - Version Alpha.0");
  g = gifState{};
  g.started = true;
}

void ImageGIFStop() { g = gifState{}; }

void ImageDecodeGIF(std::span<const uint8_t> bytes, imageData& frame) {
  using enum imageRefusal;
  frame.refusal = none;
  byteReader r(bytes);
  std::string signature = r.Text(6);
  if (signature != "GIF87a" && signature != "GIF89a")
    return ImageSetFailed(&frame, bytes.size() < 6 ? cut : notThisFormat);
  uint16_t width = r.U16();
  uint16_t height = r.U16();
  uint8_t packed = r.U8();
  r.Skip(2);  // background colour, aspect ratio
  if (!r.ok()) return ImageSetFailed(&frame, cut);
  std::array<uint32_t, 256> global{};
  int32_t globalEntries = 0;
  if (packed & 0x80) {
    globalEntries = 2 << (packed & 7);
    if (!ReadColourTable(r, global, globalEntries)) return ImageSetFailed(&frame, cut);
  }
  // ImageAllocate tells why it refuses.
  if (!ImageAllocate(frame, width, height, (int64_t(r.Left()) + 1) * kPixelsPerByte)) return ImageSetFailed(&frame);

  bool transparent = false;
  uint8_t transparentIndex = 0;
  for (;;) {
    uint8_t block = r.U8();
    if (!r.ok()) return ImageSetRefusal(&frame, cut);  // the file ends before its image
    if (block == 0x21) {
      uint8_t label = r.U8();
      uint8_t size = r.U8();
      if (!r.ok()) return ImageSetRefusal(&frame, cut);
      if (label == 0xF9 && size > 3) {
        uint8_t flags = r.U8();
        r.U16();  // delay
        transparentIndex = r.U8();
        transparent = flags & 1;
        r.Skip(size_t(size - 4));
      } else {
        r.Skip(size);
      }
      SkipSubBlocks(r);
    } else if (block == 0x2C) {
      return DecodeImage(r, frame, global, globalEntries, transparent, transparentIndex);
    } else if (block == 0x3B) {
      return ImageSetRefusal(&frame, noPicture);  // a trailer before any image
    } else {
      return ImageSetFailed(&frame, damaged);
    }
  }
}

void ImageLoadGIF(const std::string& fileName, imageData* frame) {
  if (!frame) return;
  std::optional<std::vector<uint8_t>> bytes = ImageReadFile(fileName);
  if (!bytes) return;
  ImageDecodeGIF(*bytes, *frame);
}
