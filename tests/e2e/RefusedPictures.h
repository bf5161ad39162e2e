// Pictures the game will not show as drawn, one for each reason the image
// decoders give (but "file cannot be opened", which a readable test folder
// cannot make), with the reason's text as the toolkit prints it. The files
// are made in the test: by cjpeg and ImageMagick as authors would make them,
// by patching their output, or byte by byte.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "framework/rynBytes.h"
#include "support/IconFile.h"
#include "support/TestSupport.h"

namespace test {

struct refusedPicture {
  std::string file;    // made in the folder; its extension chooses the decoder
  std::string reason;  // the decoder's reason
};

namespace refused {

// Stands in a program's arguments for the file it writes (after a format
// prefix such as "bmp2:"); the file goes at the end when it is not among them.
inline constexpr char kOut[] = "<out>";

// Runs a program that writes `name` in the folder; the file's bytes.
inline std::string Made(const std::filesystem::path& folder, const std::string& name, std::vector<std::string> argv) {
  std::string path = (folder / name).string();
  auto out = std::find_if(argv.begin(), argv.end(), [](const std::string& a) { return a.ends_with(kOut); });
  if (out == argv.end())
    argv.push_back(path);
  else
    out->replace(out->size() - std::string(kOut).size(), std::string::npos, path);
  runResult r = Run(argv, 120);
  EXPECT_EQ(r.status, 0) << argv[0] << " making " << name << ": " << r.err;
  return ReadFile(path);
}

// A baseline JPEG of ImageMagick's rose with its frame header changed to
// `marker` and `precision`.
inline std::string Reframed(const std::string& baseline, char marker, char precision) {
  std::string bytes = baseline;
  size_t sof = bytes.find("\xFF\xC0");
  EXPECT_NE(sof, std::string::npos);
  if (sof == std::string::npos) return bytes;
  bytes[sof + 1] = marker;
  bytes[sof + 4] = precision;
  return bytes;
}

// A Windows bitmap header for `rows` bytes of pixels after `extra` bytes.
inline void BitmapHeader(byteWriter& w, int32_t width, int32_t height, uint16_t bits, uint32_t compression,
                         const std::vector<uint32_t>& extra, size_t rows) {
  w.Text("BM");
  w.U32(uint32_t(54 + extra.size() * 4 + rows));
  w.U32(0);
  w.U32(uint32_t(54 + extra.size() * 4));
  w.U32(40);
  w.I32(width);
  w.I32(height);
  w.U16(1);
  w.U16(bits);
  w.U32(compression);
  for (int i = 0; i < 5; ++i) w.U32(0);
  for (uint32_t v : extra) w.U32(v);
}

inline std::string Bitmap(int32_t width, uint16_t bits, uint32_t compression, const std::vector<uint32_t>& extra) {
  byteWriter w;
  BitmapHeader(w, width, 1, bits, compression, extra, 8);
  for (int i = 0; i < 8; ++i) w.U8(0x40);
  return w.AsString();
}

// A 1 x 1 Targa of type 2: `id` bytes of image ID, then pixels of `bits`.
inline std::string Targa(uint8_t bits, const std::string& id) {
  byteWriter w;
  w.U8(uint8_t(id.size()));
  w.U8(0);
  w.U8(2);
  for (int i = 0; i < 9; ++i) w.U8(0);
  w.U16(1);
  w.U16(1);
  w.U8(bits);
  w.U8(0x20);  // top-left origin
  w.Text(id);
  for (int i = 0; i < bits / 8; ++i) w.U8(0x55);
  return w.AsString();
}

// A 32 x 32 PCX of one 8-bit plane, version 5, without the colour table
// that belongs at its end.
inline std::string PcxWithoutTable() {
  byteWriter w;
  w.Bytes(std::vector<uint8_t>{10, 5, 1, 8});
  for (uint16_t v : {0, 0, 31, 31}) w.U16(v);
  while (w.Size() < 65) w.U8(0);
  w.U8(1);
  w.U16(32);
  while (w.Size() < 128) w.U8(0);
  for (int i = 0; i < 32 * 32; ++i) w.U8(7);
  return w.AsString();
}

// A GIF that declares a 9000 x 9000 screen over enough data to fill it.
inline std::string HugeGif() {
  byteWriter w;
  w.Text("GIF89a");
  w.U16(9000);
  w.U16(9000);
  w.U8(0);
  w.U16(0);
  w.Text(std::string(20000, '\0'));
  return w.AsString();
}

}  // namespace refused

// Writes one picture of each refusal into `folder` (which also takes the
// intermediate files) and lists them.
inline std::vector<refusedPicture> MakeRefusedPictures(const std::filesystem::path& folder) {
  using namespace refused;
  const std::string convert = "/usr/bin/convert", cjpeg = "/usr/bin/cjpeg";
  const std::string ppm = (folder / "rose.ppm").string();
  Made(folder, "rose.ppm", {convert, "rose:"});
  const std::string baseline = Made(folder, "rose.jpg", {cjpeg, "-outfile", kOut, ppm});
  const std::string rosePng = Made(folder, "rose.png", {convert, "rose:", "-resize", "256x256!"});
  const std::string scans = (folder / "scans.txt").string();
  WriteFile(scans, "0: 0 63 0 0;\n1: 0 63 0 0;\n2: 0 63 0 0;\n");  // one full scan per component

  std::string twiceHuffman = baseline;
  size_t dht = twiceHuffman.find("\xFF\xC4");
  EXPECT_NE(dht, std::string::npos);
  if (dht != std::string::npos) {
    size_t length = size_t(uint8_t(twiceHuffman[dht + 2])) << 8 | uint8_t(twiceHuffman[dht + 3]);
    twiceHuffman.insert(dht, twiceHuffman.substr(dht, length + 2));
  }

  struct made {
    std::string file, reason, bytes;
    std::vector<std::string> argv;  // a program writing the file (named last), when no bytes
  };
  const std::vector<made> cases = {
      {"progressive.jpg", "progressive JPEG", {}, {cjpeg, "-progressive", "-outfile", kOut, ppm}},
      {"arithmetic.jpg", "arithmetic-coded JPEG", {}, {cjpeg, "-arithmetic", "-outfile", kOut, ppm}},
      {"cmyk.jpg", "CMYK or YCCK JPEG", {}, {convert, "rose:", "-colorspace", "CMYK"}},
      // Quality 3 needs 16-bit quantisers, which baseline files cannot hold.
      {"extended.jpg", "extended sequential JPEG", {}, {cjpeg, "-quality", "3", "-outfile", kOut, ppm}},
      {"subsampled.jpg", "JPEG chroma subsampling beyond 2 x 2", {}, {cjpeg, "-sample", "4x1", "-outfile", kOut, ppm}},
      {"scans.jpg", "JPEG components in separate scans", {}, {cjpeg, "-scans", scans, "-outfile", kOut, ppm}},
      {"twelve.jpg", "12-bit JPEG samples", Reframed(baseline, char(0xC1), 12), {}},
      {"lossless.jpg", "lossless JPEG", Reframed(baseline, char(0xC3), 8), {}},
      {"hierarchical.jpg", "hierarchical JPEG", Reframed(baseline, char(0xC5), 8), {}},
      {"cut.jpg", "file cut short", baseline.substr(0, baseline.size() / 2), {}},
      {"damaged.jpg", "damaged data", twiceHuffman, {}},
      {"png.jpg", "not the format its extension names", {}, {convert, "rose:", std::string("png:") + kOut}},
      {"rle.bmp",
       "RLE-compressed bitmap",
       {},
       {convert, "rose:", "-colors", "16", "-compress", "RLE", std::string("bmp3:") + kOut}},
      {"os2.bmp", "OS/2 bitmap header", {}, {convert, "rose:", std::string("bmp2:") + kOut}},
      {"jpeg.bmp", "bitmap compression other than none or bit fields", Bitmap(2, 24, 4, {}), {}},
      {"masks.bmp",
       "32-bit bitmap with colour masks other than 8-8-8 red, green, blue",
       Bitmap(2, 32, 3, {0xFF, 0xFF00, 0xFF0000}),
       {}},
      {"zero.bmp", "width or height of 0", Bitmap(0, 24, 0, {}), {}},
      {"bottomup.tga", "Targa not stored from the top-left corner (shown flipped)", {}, {convert, "rose:"}},
      {"palette.tga", "colour-mapped or grey Targa", {}, {convert, "rose:", "-type", "palette"}},
      {"id.tga", "Targa with an image ID or colour map before its pixels", Targa(24, "id"), {}},
      {"deep.tga", "colour depth the game does not read", Targa(16, ""), {}},
      {"offset.gif",
       "GIF image not covering its screen from the top-left corner",
       {},
       {convert, "rose:", "-repage", "100x60+10+5"}},
      {"huge.gif", "more than 67108864 pixels", HugeGif(), {}},
      {"grey.pcx", "8-bit PCX without its colour table (shown in grey)", PcxWithoutTable(), {}},
      // Laid out here around ImageMagick's PNG: whether its own icon writer
      // stores a 256 x 256 picture as PNG differs between its versions.
      {"png.ico", "PNG picture inside an icon", IconFile({rosePng}), {}},
      {"empty.ico", "no picture in the file", IconFile({}), {}},
      {"movie.avi", "no decoder for this kind of file", "RIFF", {}},
  };
  std::vector<refusedPicture> out;
  for (const made& m : cases) {
    if (m.argv.empty())
      WriteFile(folder / m.file, m.bytes);
    else
      Made(folder, m.file, m.argv);
    out.push_back({m.file, m.reason});
  }
  return out;
}

}  // namespace test
