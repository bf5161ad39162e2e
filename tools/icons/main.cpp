// hl-icons: writes the desktop icons, drawn from the cover picture, as PNG
// files in the hicolor layout: OUT/<size>x<size>/apps/<name>.png.
// Used by the build only; the PNG files are stored uncompressed (deflate's
// stored blocks), which every reader accepts.
#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "shell/CoverArt.h"

namespace {

// Takes the checksum from index from to the end, which lets Chunk leave out everything before its
// type. The table is built on the first call and holds the result of eight bit steps for each byte
// value, so the loop needs one lookup per byte.
uint32_t Crc32(const std::vector<uint8_t>& bytes, size_t from) {
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t n = 0; n < 256; ++n) {
      uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  uint32_t c = 0xFFFFFFFFu;
  for (size_t i = from; i < bytes.size(); ++i) c = table[(c ^ bytes[i]) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

void Be32(std::vector<uint8_t>& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(v >> shift));
}

void Chunk(std::vector<uint8_t>& png, const char* type, const std::vector<uint8_t>& data) {
  Be32(png, uint32_t(data.size()));
  // The length field counts the data alone, while the checksum covers type and data. The start is
  // therefore taken after the length has been written.
  size_t start = png.size();
  png.insert(png.end(), type, type + 4);
  png.insert(png.end(), data.begin(), data.end());
  Be32(png, Crc32(png, start));
}

// A zlib stream of stored blocks.
std::vector<uint8_t> Stored(const std::vector<uint8_t>& raw) {
  std::vector<uint8_t> z{0x78, 0x01};
  size_t at = 0;
  // The block length has 16 bits, hence at most 65535 bytes each. The 256-pixel icon has 256 *
  // 1025 = 262400 raw bytes, giving four full blocks and one of 260. Testing at the end makes
  // empty input still produce a final block.
  do {
    size_t n = std::min<size_t>(65535, raw.size() - at);
    z.push_back(at + n == raw.size() ? 1 : 0);
    // Length, then its complement, both low byte first: 260 is written as 04 01 FB FE.
    z.push_back(uint8_t(n));
    z.push_back(uint8_t(n >> 8));
    z.push_back(uint8_t(~n));
    z.push_back(uint8_t(~n >> 8));
    z.insert(z.end(), raw.begin() + std::ptrdiff_t(at), raw.begin() + std::ptrdiff_t(at + n));
    at += n;
  } while (at < raw.size());
  // Adler-32 of the uncompressed bytes, not of the block headers, stored high byte first unlike
  // the lengths above.
  uint32_t a = 1, b = 0;
  for (uint8_t byte : raw) {
    a = (a + byte) % 65521;
    b = (b + a) % 65521;
  }
  Be32(z, b << 16 | a);
  return z;
}

// Expects at least size * size pixels, row by row from the top.
std::vector<uint8_t> Png(const std::vector<uint32_t>& argb, uint32_t size) {
  std::vector<uint8_t> png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> header;
  Be32(header, size);
  Be32(header, size);
  header.insert(header.end(), {8, 6, 0, 0, 0});  // 8-bit RGBA, no interlace
  Chunk(png, "IHDR", header);
  std::vector<uint8_t> raw;
  for (uint32_t y = 0; y < size; ++y) {
    raw.push_back(0);  // no filter
    for (uint32_t x = 0; x < size; ++x) {
      uint32_t p = argb[size_t(y) * size + x];
      // Moves alpha from the top byte to the end: 0x80FF4020 becomes FF 40 20 80.
      raw.insert(raw.end(), {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p), uint8_t(p >> 24)});
    }
  }
  Chunk(png, "IDAT", Stored(raw));
  Chunk(png, "IEND", {});
  return png;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "Usage: hl-icons OUT NAME\n");
    return 2;
  }
  namespace fs = std::filesystem;
  for (int32_t size : {16, 24, 32, 48, 64, 128, 256}) {
    std::string sized = std::to_string(size) + "x" + std::to_string(size);
    fs::path folder = fs::path(argv[1]) / sized / "apps";
    std::error_code ec;
    // The error code is not tested here; without the folder the file cannot be opened, and the
    // check after the write reports that.
    fs::create_directories(folder, ec);
    std::vector<uint8_t> png = Png(CoverArtIcon(size), uint32_t(size));
    std::ofstream out(folder / (std::string(argv[2]) + ".png"), std::ios::binary);
    out.write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
    if (!out) {
      std::fprintf(stderr, "hl-icons: cannot write %s\n", (folder / argv[2]).c_str());
      return 1;
    }
  }
  return 0;
}
