/*
 * Draws simple pictures in memory and writes them out as image files. Shapes on a canvas go
 * through Blend, which clips to the picture and mixes by alpha, while shapes on an indexed picture
 * go through its Fill, which clips and replaces the palette index. Polygons of both kinds share
 * one scanline routine that hands over runs of pixels. Each writer builds the complete file as a
 * byte string, header first, and passes it to Save, which throws when the write fails. Icon images
 * are also the frames of animated cursors.
 */
#include "canvas.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <stdexcept>

namespace art {

namespace {

// Little-endian byte output.
struct bytes {
  std::string data;
  void U8(uint32_t v) { data.push_back(char(v & 0xFF)); }
  void U16(uint32_t v) {
    U8(v);
    U8(v >> 8);
  }
  void U32(uint32_t v) {
    U16(v);
    U16(v >> 16);
  }
  void Text(const std::string& s) { data += s; }
};

void Save(const std::string& path, const std::string& data) {
  std::ofstream out(path, std::ios::binary);
  out.write(data.data(), std::streamsize(data.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

// The value is limited before the cast, because a cast alone would wrap: 300 becomes 255 and -4
// becomes 0.
uint8_t Clamp(double v) { return uint8_t(std::lround(std::clamp(v, 0.0, 255.0))); }

// Scanline fill of a polygon: calls span(y, x0, x1) for each covered run.
template <typename Span>
void ScanPolygon(const std::vector<std::pair<double, double>>& pts, int height, Span span) {
  if (pts.size() < 3) return;
  double minY = pts[0].second, maxY = pts[0].second;
  for (const auto& p : pts) {
    minY = std::min(minY, p.second);
    maxY = std::max(maxY, p.second);
  }
  // Only the rows are limited to the picture here; the x values of a run may lie outside it, so
  // the span callback has to clip them.
  for (int y = std::max(0, int(std::floor(minY))); y <= std::min(height - 1, int(std::ceil(maxY))); ++y) {
    double sy = y + 0.5;
    std::vector<double> xs;
    for (size_t i = 0; i < pts.size(); ++i) {
      auto [x0, y0] = pts[i];
      auto [x1, y1] = pts[(i + 1) % pts.size()];
      // An edge includes its upper end but not its lower one, so a corner shared by two edges is
      // not counted twice. Horizontal edges fail both tests, which also keeps the division from
      // meeting zero. The edge from (0,0) to (10,10) gives x = 3.5 in row 3, sampled at 3.5.
      if ((y0 <= sy && y1 > sy) || (y1 <= sy && y0 > sy)) xs.push_back(x0 + (sy - y0) * (x1 - x0) / (y1 - y0));
    }
    std::sort(xs.begin(), xs.end());
    // Sorted crossings are taken in pairs, the even-odd rule, so areas a polygon covers twice stay
    // empty. The end is exclusive: crossings at 2.4 and 5.5 give the run 2 to 6, pixels 2 to 5.
    for (size_t i = 0; i + 1 < xs.size(); i += 2) span(y, int(std::lround(xs[i])), int(std::lround(xs[i + 1])));
  }
}

// The BITMAPINFOHEADER and pixel rows (bottom-up, padded) of a 32-bit
// image followed by its 1-bit mask, as icons and cursors store them.
std::string IconImage(const canvas& c) {
  bytes b;
  b.U32(40);
  b.U32(uint32_t(c.width()));
  // The height field counts the colour rows and the mask rows together, so a 16-pixel image states
  // 32.
  b.U32(uint32_t(c.height() * 2));
  b.U16(1);
  b.U16(32);
  b.U32(0);
  b.U32(0);
  b.U32(0);
  b.U32(0);
  b.U32(0);
  b.U32(0);
  for (int y = c.height() - 1; y >= 0; --y)
    for (int x = 0; x < c.width(); ++x) {
      rgba p = c.At(x, y);
      b.U8(p.b);
      b.U8(p.g);
      b.U8(p.r);
      b.U8(p.a);
    }
  // Mask rows are padded to whole 32-bit words: a width of 16 takes 4 bytes, a width of 33 takes
  // 8.
  int maskRow = ((c.width() + 31) / 32) * 4;
  for (int y = c.height() - 1; y >= 0; --y) {
    std::string row(size_t(maskRow), '\0');
    for (int x = 0; x < c.width(); ++x)
      if (c.At(x, y).a == 0) row[size_t(x / 8)] = char(uint8_t(row[size_t(x / 8)]) | (0x80 >> (x % 8)));
    b.Text(row);
  }
  return b.data;
}

std::string IconFile(const canvas& c, bool cursor, int hotX, int hotY) {
  std::string image = IconImage(c);
  bytes b;
  b.U16(0);
  b.U16(cursor ? 2 : 1);
  b.U16(1);
  // A side of 256 does not fit in a byte and is stored as 0, which the format reads as 256.
  b.U8(uint32_t(c.width() & 0xFF));
  b.U8(uint32_t(c.height() & 0xFF));
  b.U8(0);
  b.U8(0);
  // The same two fields hold the hot spot in a cursor, but the planes and bits per pixel in an
  // icon.
  b.U16(cursor ? uint32_t(hotX) : 1);
  b.U16(cursor ? uint32_t(hotY) : 32);
  b.U32(uint32_t(image.size()));
  // The image starts right after the 6-byte header and the single 16-byte directory entry.
  b.U32(22);
  b.Text(image);
  return b.data;
}

}  // namespace

rgba Rgb(uint32_t rgb, uint8_t alpha) { return {uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb), alpha}; }

// Goes from a at t = 0 to b at t = 1, alpha included; 100 and 200 at 0.25 give 125. The channel
// differences are computed as int, so they may be negative.
rgba Mix(rgba a, rgba b, double t) {
  return {Clamp(a.r + (b.r - a.r) * t), Clamp(a.g + (b.g - a.g) * t), Clamp(a.b + (b.b - a.b) * t),
          Clamp(a.a + (b.a - a.a) * t)};
}

canvas::canvas(int width, int height, rgba fill)
    : width_(width), height_(height), pixels_(size_t(width) * size_t(height), fill) {}

rgba canvas::At(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return {};
  return pixels_[size_t(y) * size_t(width_) + size_t(x)];
}

void canvas::Set(int x, int y, rgba c) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  pixels_[size_t(y) * size_t(width_) + size_t(x)] = c;
}

void canvas::Blend(int x, int y, rgba c) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  rgba& d = pixels_[size_t(y) * size_t(width_) + size_t(x)];
  double t = c.a / 255.0;
  rgba out = Mix(d, c, t);
  // Alpha builds up towards opaque instead of moving towards the alpha of c: 128 over 128 gives
  // 192. It must be computed before d is overwritten, since d refers to the stored pixel.
  out.a = Clamp(d.a + (255 - d.a) * t);
  d = out;
}

// x1 and y1 are exclusive, and the loops are clipped so that a rectangle far larger than the
// picture costs nothing extra.
void canvas::Fill(int x0, int y0, int x1, int y1, rgba c) {
  for (int y = std::max(0, y0); y < std::min(height_, y1); ++y)
    for (int x = std::max(0, x0); x < std::min(width_, x1); ++x) Blend(x, y, c);
}

void canvas::VerticalGradient(int x0, int y0, int x1, int y1, rgba top, rgba bottom) {
  for (int y = std::max(0, y0); y < std::min(height_, y1); ++y) {
    // The position is measured from the unclipped y0, so clipping does not shift the colours.
    // Dividing by the height less one makes the last row exactly bottom: five rows get 0, 0.25,
    // 0.5, 0.75 and 1. A single row takes top and avoids a division by zero.
    rgba c = Mix(top, bottom, y1 - y0 > 1 ? double(y - y0) / (y1 - y0 - 1) : 0.0);
    for (int x = std::max(0, x0); x < std::min(width_, x1); ++x) Blend(x, y, c);
  }
}

void canvas::Disc(double cx, double cy, double radius, rgba c) { Ellipse(cx, cy, radius, radius, c); }

void canvas::Ellipse(double cx, double cy, double rx, double ry, rgba c) {
  for (int y = int(cy - ry - 1); y <= int(cy + ry + 1); ++y)
    for (int x = int(cx - rx - 1); x <= int(cx + rx + 1); ++x) {
      double dx = (x + 0.5 - cx) / rx, dy = (y + 0.5 - cy) / ry;
      double d = std::sqrt(dx * dx + dy * dy);
      // Softens the rim over about one pixel: the distance from it, scaled to pixels by the
      // smaller radius, becomes coverage, with one half on the rim itself. With radius 10, d =
      // 0.98 gives 0.7 and d = 1.05 gives 0. Both radii must be above zero.
      double edge = std::clamp((1.0 - d) * std::min(rx, ry) + 0.5, 0.0, 1.0);
      if (edge > 0) Blend(x, y, {c.r, c.g, c.b, uint8_t(c.a * edge)});
    }
}

void canvas::Glow(double cx, double cy, double radius, rgba c) {
  for (int y = int(cy - radius); y <= int(cy + radius); ++y)
    for (int x = int(cx - radius); x <= int(cx + radius); ++x) {
      double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy) / radius;
      // The falloff is squared, so halfway out a quarter of the alpha is left: 200 becomes 50.
      if (d < 1) Blend(x, y, {c.r, c.g, c.b, uint8_t(c.a * (1 - d) * (1 - d))});
    }
}

void canvas::Line(double x0, double y0, double x1, double y1, double thickness, rgba c) {
  double len = std::hypot(x1 - x0, y1 - y0);
  // A line without length has no direction, and the next step would divide by zero.
  if (len == 0) return;
  // This is the line's normal, scaled to half the thickness. From (0,0) to (10,0) with thickness 4
  // it is (0,2), so the rectangle reaches from y = -2 to 2 and ends flush with both end points.
  double nx = -(y1 - y0) / len * thickness / 2, ny = (x1 - x0) / len * thickness / 2;
  Polygon({{x0 + nx, y0 + ny}, {x1 + nx, y1 + ny}, {x1 - nx, y1 - ny}, {x0 - nx, y0 - ny}}, c);
}

void canvas::Frame(int x0, int y0, int x1, int y1, int t, rgba c) {
  Fill(x0, y0, x1, y0 + t, c);
  Fill(x0, y1 - t, x1, y1, c);
  // The side strips leave out the rows of the top and bottom strips, so a translucent colour is
  // not blended twice in the corners.
  Fill(x0, y0 + t, x0 + t, y1 - t, c);
  Fill(x1 - t, y0 + t, x1, y1 - t, c);
}

void canvas::Polygon(const std::vector<std::pair<double, double>>& points, rgba c) {
  ScanPolygon(points, height_, [&](int y, int x0, int x1) {
    for (int x = x0; x < x1; ++x) Blend(x, y, c);
  });
}

void canvas::Noise(int x0, int y0, int x1, int y1, int amount, uint32_t seed) {
  // The same seed and clipped area give the same grain. The added 1 keeps seed 0 from starting at
  // state 0, which the shifts below could never leave.
  uint32_t s = seed * 2654435761u + 1;
  for (int y = std::max(0, y0); y < std::min(height_, y1); ++y)
    for (int x = std::max(0, x0); x < std::min(width_, x1); ++x) {
      s ^= s << 13;
      s ^= s >> 17;
      s ^= s << 5;
      // An amount of 3 gives -3 to 3. One offset serves all three channels, so the brightness
      // changes rather than the tint.
      int d = int(s % uint32_t(2 * amount + 1)) - amount;
      rgba& p = pixels_[size_t(y) * size_t(width_) + size_t(x)];
      p = {Clamp(p.r + d), Clamp(p.g + d), Clamp(p.b + d), p.a};
    }
}

void canvas::Paste(const canvas& src, int x, int y) {
  for (int j = 0; j < src.height(); ++j)
    for (int i = 0; i < src.width(); ++i) Blend(x + i, y + j, src.At(i, j));
}

void indexed::Fill(int x0, int y0, int x1, int y1, uint8_t index) {
  for (int y = std::max(0, y0); y < std::min(height, y1); ++y)
    for (int x = std::max(0, x0); x < std::min(width, x1); ++x) pixels[size_t(y) * size_t(width) + size_t(x)] = index;
}

void indexed::Polygon(const std::vector<std::pair<double, double>>& points, uint8_t index) {
  // Each run is passed on as a rectangle one row high, so that Fill does the clipping.
  ScanPolygon(points, height, [&](int y, int x0, int x1) { Fill(x0, y, x1, y + 1, index); });
}

void indexed::Ellipse(double cx, double cy, double rx, double ry, uint8_t index) {
  for (int y = int(cy - ry); y <= int(cy + ry); ++y)
    for (int x = int(cx - rx); x <= int(cx + rx); ++x) {
      double dx = (x + 0.5 - cx) / rx, dy = (y + 0.5 - cy) / ry;
      // The edge is hard, because palette indices cannot be mixed as colours can.
      if (dx * dx + dy * dy <= 1) Fill(x, y, x + 1, y + 1, index);
    }
}

void WriteBmp24(const canvas& c, const std::string& path) {
  // BMP rows are padded to a multiple of 4 bytes: 5 pixels take 15 bytes and one of padding.
  int rowBytes = (c.width() * 3 + 3) / 4 * 4;
  bytes b;
  b.Text("BM");
  b.U32(uint32_t(54 + rowBytes * c.height()));
  b.U32(0);
  b.U32(54);
  b.U32(40);
  b.U32(uint32_t(c.width()));
  b.U32(uint32_t(c.height()));
  b.U16(1);
  b.U16(24);
  for (int i = 0; i < 6; ++i) b.U32(0);
  // A positive height in the header means the bottom row is stored first.
  for (int y = c.height() - 1; y >= 0; --y) {
    for (int x = 0; x < c.width(); ++x) {
      rgba p = c.At(x, y);
      b.U8(p.b);
      b.U8(p.g);
      b.U8(p.r);
    }
    for (int i = c.width() * 3; i < rowBytes; ++i) b.U8(0);
  }
  Save(path, b.data);
}

void WriteBmp8(const indexed& p, const std::string& path) {
  int rowBytes = (p.width + 3) / 4 * 4;
  uint32_t offset = 54 + 256 * 4;
  bytes b;
  b.Text("BM");
  b.U32(offset + uint32_t(rowBytes * p.height));
  b.U32(0);
  b.U32(offset);
  b.U32(40);
  b.U32(uint32_t(p.width));
  b.U32(uint32_t(p.height));
  b.U16(1);
  b.U16(8);
  b.U32(0);
  b.U32(0);
  b.U32(0);
  b.U32(0);
  b.U32(256);
  b.U32(0);
  // An entry holding red in bits 16 to 23 comes out as blue, green, red, zero, the order BMP
  // expects. Missing entries become black, since the header promises 256.
  for (size_t i = 0; i < 256; ++i) b.U32(i < p.palette.size() ? p.palette[i] : 0);
  for (int y = p.height - 1; y >= 0; --y) {
    for (int x = 0; x < p.width; ++x) b.U8(p.pixels[size_t(y) * size_t(p.width) + size_t(x)]);
    for (int i = p.width; i < rowBytes; ++i) b.U8(0);
  }
  Save(path, b.data);
}

void WriteTga32(const canvas& c, const std::string& path) {
  bytes b;
  b.U8(0);
  b.U8(0);
  b.U8(2);
  for (int i = 0; i < 5; ++i) b.U8(0);
  b.U16(0);
  b.U16(0);
  b.U16(uint32_t(c.width()));
  b.U16(uint32_t(c.height()));
  b.U8(32);
  b.U8(0x28);  // top-left origin, 8 alpha bits
  for (const rgba& p : c.pixels()) {
    b.U8(p.b);
    b.U8(p.g);
    b.U8(p.r);
    b.U8(p.a);
  }
  Save(path, b.data);
}

void WritePcx8(const indexed& p, const std::string& path) {
  int lineBytes = (p.width + 1) / 2 * 2;
  bytes b;
  b.U8(10);
  b.U8(5);
  b.U8(1);
  b.U8(8);
  b.U16(0);
  b.U16(0);
  // The header holds the last column and row, not the width and height.
  b.U16(uint32_t(p.width - 1));
  b.U16(uint32_t(p.height - 1));
  b.U16(72);
  b.U16(72);
  for (int i = 0; i < 48; ++i) b.U8(0);
  b.U8(0);
  b.U8(1);
  b.U16(uint32_t(lineBytes));
  b.U16(1);
  for (int i = 0; i < 58; ++i) b.U8(0);
  for (int y = 0; y < p.height; ++y) {
    int x = 0;
    while (x < lineBytes) {
      uint8_t v = x < p.width ? p.pixels[size_t(y) * size_t(p.width) + size_t(x)] : 0;
      int run = 1;
      // A run may continue into the padding but not into the next line, and stops at 63, the most
      // its six count bits can hold.
      while (x + run < lineBytes && run < 63 &&
             (x + run < p.width ? p.pixels[size_t(y) * size_t(p.width) + size_t(x + run)] : 0) == v)
        ++run;
      // A byte of 192 or more would be read as a count, so even a single one needs a count before
      // it: 200 becomes 0xC1 0xC8, while a lone 7 is written as it is.
      if (run > 1 || v >= 192) b.U8(0xC0 | uint32_t(run));
      b.U8(v);
      x += run;
    }
  }
  // This marker announces the 256-colour palette that closes the file.
  b.U8(12);
  for (size_t i = 0; i < 256; ++i) {
    uint32_t c = i < p.palette.size() ? p.palette[i] : 0;
    b.U8(c >> 16);
    b.U8(c >> 8);
    b.U8(c);
  }
  Save(path, b.data);
}

void WritePpm(const canvas& c, const std::string& path) {
  std::string data = "P6\n" + std::to_string(c.width()) + " " + std::to_string(c.height()) + "\n255\n";
  for (const rgba& p : c.pixels()) {
    data.push_back(char(p.r));
    data.push_back(char(p.g));
    data.push_back(char(p.b));
  }
  Save(path, data);
}

void WritePam(const canvas& c, const std::string& path) {
  std::string data = "P7\nWIDTH " + std::to_string(c.width()) + "\nHEIGHT " + std::to_string(c.height()) +
                     "\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
  for (const rgba& p : c.pixels()) {
    data.push_back(char(p.r));
    data.push_back(char(p.g));
    data.push_back(char(p.b));
    data.push_back(char(p.a));
  }
  Save(path, data);
}

// GIF with a global palette of the picture's own colours and index 0 as
// the transparent colour: pixels less than half opaque become transparent.
// The image data is LZW-coded with 9-bit codes only: a clear code before
// the code table would grow past 9 bits, so every pixel is a literal.
// Simple and fast; our photographs come from ImageMagick's coder instead.
void WriteGif(const canvas& c, const std::string& path) {
  std::vector<uint32_t> palette = {0};
  std::vector<uint8_t> indices;
  indices.reserve(c.pixels().size());
  for (const rgba& p : c.pixels()) {
    if (p.a < 128) {
      indices.push_back(0);
      continue;
    }
    const uint32_t rgb = uint32_t(p.r) << 16 | uint32_t(p.g) << 8 | p.b;
    // The search skips entry 0, so opaque black gets an index of its own instead of turning
    // transparent.
    auto found = std::find(palette.begin() + 1, palette.end(), rgb);
    if (found == palette.end()) {
      if (palette.size() == 256) throw std::runtime_error(path + ": more than 255 colours for a GIF");
      palette.push_back(rgb);
      // Adding to the palette may move its storage, so the iterator has to be taken again.
      found = palette.end() - 1;
    }
    indices.push_back(uint8_t(found - palette.begin()));
  }
  bytes b;
  b.Text("GIF89a");
  b.U16(uint32_t(c.width()));
  b.U16(uint32_t(c.height()));
  b.U8(0xF7);  // a global palette of 256 entries
  b.U8(0);
  b.U8(0);
  for (size_t i = 0; i < 256; ++i) {
    const uint32_t rgb = i < palette.size() ? palette[i] : 0;
    b.U8(rgb >> 16);
    b.U8(rgb >> 8);
    b.U8(rgb);
  }
  b.Text("\x21\xF9\x04");  // graphic control: index 0 is transparent
  b.U8(1);
  b.U16(0);
  b.U8(0);
  b.U8(0);
  b.U8(0x2C);
  b.U16(0);
  b.U16(0);
  b.U16(uint32_t(c.width()));
  b.U16(uint32_t(c.height()));
  b.U8(0);
  b.U8(8);  // minimum code size
  std::string codes;
  uint32_t bits = 0;
  int count = 0;
  auto put = [&](uint32_t code) {
    // Codes are packed from the lowest bit up. At most 7 bits are left over from before, so 16 are
    // held at once.
    bits |= code << count;
    count += 9;
    while (count >= 8) {
      codes.push_back(char(bits & 0xFF));
      bits >>= 8;
      count -= 8;
    }
  };
  constexpr uint32_t kClear = 256, kEnd = 257;
  for (size_t i = 0; i < indices.size(); ++i) {
    // After a clear, the decoder adds one entry per code from 258 on, except for the first code.
    // 250 pixels bring it to 507 entries, still below the 512 at which codes would widen to 10
    // bits.
    if (i % 250 == 0) put(kClear);
    put(indices[i]);
  }
  put(kEnd);
  if (count > 0) codes.push_back(char(bits & 0xFF));
  // GIF data comes in blocks of at most 255 bytes, each led by its length; the zero after the loop
  // ends them.
  for (size_t at = 0; at < codes.size(); at += 255) {
    const size_t n = std::min<size_t>(255, codes.size() - at);
    b.U8(uint32_t(n));
    b.Text(codes.substr(at, n));
  }
  b.U8(0);
  b.U8(0x3B);
  Save(path, b.data);
}

void WriteIco(const canvas& c, const std::string& path, bool cursor, int hotX, int hotY) {
  Save(path, IconFile(c, cursor, hotX, hotY));
}

// Chunk sizes come before their contents, so the file is built from the inside out: the frame
// list, the body, then the RIFF wrapper.
void WriteAni(const std::vector<canvas>& frames, const std::string& path, int jiffies, int hotX, int hotY) {
  bytes list;
  list.Text("fram");
  for (const canvas& f : frames) {
    std::string icon = IconFile(f, true, hotX, hotY);
    list.Text("icon");
    list.U32(uint32_t(icon.size()));
    list.Text(icon);
    // RIFF chunks start at even offsets; the padding byte is not counted in the chunk's size.
    if (icon.size() % 2) list.U8(0);
  }
  bytes body;
  body.Text("ACON");
  body.Text("anih");
  // The first 36 is the chunk's size, the second the header structure's own size field.
  body.U32(36);
  body.U32(36);
  body.U32(uint32_t(frames.size()));
  // The number of steps equals the number of frames, as each is shown once per cycle in stored
  // order.
  body.U32(uint32_t(frames.size()));
  body.U32(0);
  body.U32(0);
  body.U32(0);
  body.U32(0);
  // The time per frame is in sixtieths of a second, so 6 shows each for 100 ms.
  body.U32(uint32_t(jiffies));
  body.U32(1);  // frames are icons
  body.Text("LIST");
  body.U32(uint32_t(list.data.size()));
  body.Text(list.data);
  bytes b;
  b.Text("RIFF");
  b.U32(uint32_t(body.data.size()));
  b.Text(body.data);
  Save(path, b.data);
}

}  // namespace art
