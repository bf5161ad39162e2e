// A small RGBA canvas with the drawing operations the demo's pictures need
// (fills, gradients, discs, lines, soft glows, deterministic noise) and
// writers for the picture formats the demo ships: BMP (24-bit, and 8-bit
// indexed for region maps), TGA (32-bit with alpha), PCX (8-bit indexed),
// ICO/CUR and ANI, GIF, and PPM/PAM as input for the external JPEG and GIF
// encoders.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace art {

struct rgba {
  uint8_t r = 0, g = 0, b = 0, a = 255;
};

rgba Rgb(uint32_t rgb, uint8_t alpha = 255);
rgba Mix(rgba a, rgba b, double t);

class canvas {
 public:
  canvas(int width, int height, rgba fill = {});
  int width() const { return width_; }
  int height() const { return height_; }
  rgba At(int x, int y) const;
  void Set(int x, int y, rgba c);
  // Draws c over the pixel with c's alpha.
  void Blend(int x, int y, rgba c);

  void Fill(int x0, int y0, int x1, int y1, rgba c);
  void VerticalGradient(int x0, int y0, int x1, int y1, rgba top, rgba bottom);
  void Disc(double cx, double cy, double radius, rgba c);
  void Ellipse(double cx, double cy, double rx, double ry, rgba c);
  void Glow(double cx, double cy, double radius, rgba c);
  void Line(double x0, double y0, double x1, double y1, double thickness, rgba c);
  void Frame(int x0, int y0, int x1, int y1, int thickness, rgba c);
  void Polygon(const std::vector<std::pair<double, double>>& points, rgba c);
  void Noise(int x0, int y0, int x1, int y1, int amount, uint32_t seed);
  // Copies src with its alpha onto this canvas at (x, y).
  void Paste(const canvas& src, int x, int y);

  const std::vector<rgba>& pixels() const { return pixels_; }

 private:
  int width_, height_;
  std::vector<rgba> pixels_;
};

// An indexed picture for region maps: one palette index per pixel.
struct indexed {
  int width = 0, height = 0;
  std::vector<uint8_t> pixels;
  std::vector<uint32_t> palette;  // 0xRRGGBB
  indexed(int w, int h, std::vector<uint32_t> pal, uint8_t fill = 0)
      : width(w), height(h), pixels(size_t(w) * size_t(h), fill), palette(std::move(pal)) {}
  void Fill(int x0, int y0, int x1, int y1, uint8_t index);
  void Polygon(const std::vector<std::pair<double, double>>& points, uint8_t index);
  void Ellipse(double cx, double cy, double rx, double ry, uint8_t index);
};

void WriteBmp24(const canvas& c, const std::string& path);
void WriteBmp8(const indexed& p, const std::string& path);
void WriteTga32(const canvas& c, const std::string& path);
void WritePcx8(const indexed& p, const std::string& path);
void WritePpm(const canvas& c, const std::string& path);
void WritePam(const canvas& c, const std::string& path);
// GIF with one transparent colour; at most 255 other colours.
void WriteGif(const canvas& c, const std::string& path);
// Icon or cursor (hotspot used for cursors) of one 32-bit image.
void WriteIco(const canvas& c, const std::string& path, bool cursor, int hotX = 0, int hotY = 0);
// Animated cursor: the frames as cursor icons, each shown for `jiffies`
// sixtieths of a second.
void WriteAni(const std::vector<canvas>& frames, const std::string& path, int jiffies, int hotX, int hotY);

}  // namespace art
