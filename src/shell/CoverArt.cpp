#include "shell/CoverArt.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

constexpr int32_t kArchHeight = 48;    // the sides start at y = 48
constexpr int32_t kArchLeftTop = 147;  // the arch's flat top runs from x = 147 ...
constexpr double kArchPower = 1.65;    // ... and falls as t^1.65 towards the sides

// x of the left half of the arch at height y (0 at the top, 48 at the side).
int32_t ArchLeftX(int32_t y) {
  double t = std::pow(double(y) / kArchHeight, 1.0 / kArchPower);
  return int32_t(std::lround(kArchLeftTop * (1.0 - t)));
}
int32_t ArchRightX(int32_t y) { return kCoverWidth - ArchLeftX(y); }

bool Collinear(coverPoint a, coverPoint b, coverPoint c) {
  return int64_t(b.x - a.x) * (c.y - a.y) == int64_t(b.y - a.y) * (c.x - a.x);
}

std::vector<coverPoint> BuildOutline() {
  std::vector<coverPoint> raw;
  // Over the arch from the right to the left, one pixel row per step.
  for (int32_t y = kArchHeight; y >= 1; --y) {
    raw.push_back({ArchRightX(y), y - 1});
    raw.push_back({ArchRightX(y - 1), y - 1});
  }
  raw.push_back({ArchRightX(0), -1});  // the one vertex above the top row
  raw.push_back({ArchRightX(0) - 1, 0});
  for (int32_t y = 0; y < kArchHeight; ++y) {
    raw.push_back({ArchLeftX(y + 1), y});
    raw.push_back({ArchLeftX(y + 1), y + 1});
  }
  // Down the left side, along the bottom, up the right side.
  raw.push_back({0, kCoverHeight - 1});
  raw.push_back({1, kCoverHeight});
  raw.push_back({kCoverWidth - 1, kCoverHeight});
  raw.push_back({kCoverWidth, kCoverHeight - 2});
  raw.push_back({kCoverWidth, kArchHeight});

  std::vector<coverPoint> points;
  for (coverPoint p : raw)
    if (points.empty() || !(points.back() == p)) points.push_back(p);
  // Drop the vertices in the middle of straight runs, around the loop.
  bool changed = true;
  while (changed && points.size() > 3) {
    changed = false;
    for (size_t i = 0; i < points.size(); ++i) {
      const coverPoint& a = points[(i + points.size() - 1) % points.size()];
      const coverPoint& c = points[(i + 1) % points.size()];
      if (points[i] == a || Collinear(a, points[i], c)) {
        points.erase(points.begin() + std::ptrdiff_t(i));
        changed = true;
        break;
      }
    }
  }
  auto first = std::find(points.begin(), points.end(), coverPoint{80, 13});
  if (first != points.end()) std::rotate(points.begin(), first, points.end());
  return points;
}

// Non-zero winding test of a point against the outline.
bool InsidePolygon(const std::vector<coverPoint>& poly, double px, double py) {
  int winding = 0;
  for (size_t i = 0; i < poly.size(); ++i) {
    coverPoint a = poly[i], b = poly[(i + 1) % poly.size()];
    if ((a.y <= py) == (b.y <= py)) continue;
    double x = a.x + (py - a.y) * (b.x - a.x) / double(b.y - a.y);
    if (x > px) winding += b.y > a.y ? 1 : -1;
  }
  return winding != 0;
}

struct colour {
  double r = 0, g = 0, b = 0;
};

colour Mix(colour a, colour b, double t) {
  t = std::clamp(t, 0.0, 1.0);
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

uint32_t Pack(colour c, uint8_t alpha = 255) {
  auto byte = [](double v) { return uint32_t(std::clamp(std::lround(v), 0L, 255L)); };
  return uint32_t(alpha) << 24 | byte(c.r) << 16 | byte(c.g) << 8 | byte(c.b);
}

double Distance(double x0, double y0, double x1, double y1) { return std::hypot(x1 - x0, y1 - y0); }

// Distance from a point to the segment (x0, y0)-(x1, y1).
double SegmentDistance(double px, double py, double x0, double y0, double x1, double y1) {
  double dx = x1 - x0, dy = y1 - y0;
  double t = std::clamp(((px - x0) * dx + (py - y0) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
  return Distance(px, py, x0 + t * dx, y0 + t * dy);
}

// The scene at one pixel, before the frame.
colour Scene(int32_t x, int32_t y) {
  const colour skyTop{10, 18, 44}, skyLow{34, 66, 96}, moon{246, 238, 200}, sea{14, 36, 62}, stone{74, 60, 50},
      lamp{255, 214, 120}, iron{22, 22, 26};
  const double cx = x + 0.5, cy = y + 0.5;
  colour c;
  if (y < 250) {
    c = Mix(skyTop, skyLow, cy / 250.0);
    if ((x * 7919 + y * 104729) % 997 == 0) c = Mix(c, moon, 0.8);  // a few stars
    double m = Distance(cx, cy, 268, 92);
    if (m < 30)
      c = moon;
    else if (m < 60)
      c = Mix(c, moon, (60 - m) / 150.0);
    // The harbour's far shore: a low row of roofs.
    int32_t roof = 236 - int32_t(8 * std::abs(std::sin(x * 0.09))) - (x / 40 % 2) * 6;
    if (y > roof) c = {16, 20, 30};
  } else if (y < 330) {
    c = Mix(sea, colour{8, 20, 40}, (cy - 250) / 80.0);
    // The moon's reflection: broken bright strokes below it.
    double across = std::abs(cx - 268) / (12 + (cy - 250) * 0.4);
    if (across < 1 && (y / 3 + x / 9) % 3 == 0) c = Mix(c, moon, 0.7 * (1 - across));
  } else {
    c = Mix(stone, colour{40, 32, 28}, (cy - 330) / 75.0);
    if ((y - 330) % 14 == 0 || (x + (y - 330) / 14 * 9) % 26 == 0) c = Mix(c, colour{0, 0, 0}, 0.45);
  }
  // The gas lamp: a post, its lantern and a warm glow.
  double glow = Distance(cx, cy, 86, 176);
  if (glow < 110) c = Mix(c, lamp, 0.35 * (1 - glow / 110) * (1 - glow / 110));
  if (std::abs(cx - 86) < 4 && cy > 186 && cy < 360) c = iron;
  if (std::abs(cx - 86) < 10 && cy > 164 && cy < 188) c = std::abs(cx - 86) < 7 && cy > 167 && cy < 186 ? lamp : iron;
  // A magnifying glass on the lane.
  double ring = Distance(cx, cy, 250, 318);
  if (ring < 26) c = Mix(c, colour{200, 230, 255}, 0.18);
  if (ring >= 26 && ring < 33) c = colour{188, 146, 70};
  if (SegmentDistance(cx, cy, 273, 341, 310, 380) < 5) c = colour{60, 34, 20};
  return c;
}

// Whether a pixel inside the outline lies within the frame's width of its edge.
bool OnFrame(int32_t x, int32_t y) {
  constexpr int32_t kFrame = 6;
  return !CoverArtInside(x - kFrame, y) || !CoverArtInside(x + kFrame, y) || !CoverArtInside(x, y - kFrame) ||
         !CoverArtInside(x, y + kFrame);
}

// The lettering: 5 x 7 pixel glyphs, one row per byte (bit 4 the left
// column), drawn at twice their size. It holds the letters the launcher
// writes; any other character is drawn as a blank.
struct glyph {
  char letter;
  uint8_t rows[7];
};
constexpr glyph kGlyphs[] = {
    {'E', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}}, {'P', {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10}},
    {'a', {0x00, 0x00, 0x0E, 0x01, 0x0F, 0x11, 0x0F}}, {'c', {0x00, 0x00, 0x0E, 0x10, 0x10, 0x11, 0x0E}},
    {'e', {0x00, 0x00, 0x0E, 0x11, 0x1F, 0x10, 0x0E}}, {'l', {0x0C, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'o', {0x00, 0x00, 0x0E, 0x11, 0x11, 0x11, 0x0E}}, {'p', {0x00, 0x00, 0x1E, 0x11, 0x1E, 0x10, 0x10}},
    {'r', {0x00, 0x00, 0x16, 0x19, 0x10, 0x10, 0x10}}, {'s', {0x00, 0x00, 0x0F, 0x10, 0x0E, 0x01, 0x1E}},
    {'t', {0x08, 0x08, 0x1C, 0x08, 0x08, 0x09, 0x06}},
};
constexpr int32_t kGlyphScale = 2;
constexpr int32_t kGlyphAdvance = 6 * kGlyphScale;  // five columns and a gap
constexpr int32_t kGlyphHeight = 7 * kGlyphScale;
const char* const kLauncherHint = "Press Escape to close";

const glyph* FindGlyph(char letter) {
  for (const glyph& g : kGlyphs)
    if (g.letter == letter) return &g;
  return nullptr;
}

void DrawGlyph(std::vector<uint32_t>& pixels, const glyph& g, int32_t left, int32_t top, uint32_t ink) {
  for (int32_t row = 0; row < kGlyphHeight; ++row)
    for (int32_t column = 0; column < 5 * kGlyphScale; ++column)
      if (g.rows[row / kGlyphScale] & (0x10 >> (column / kGlyphScale)))
        pixels[size_t(top + row) * kCoverWidth + size_t(left + column)] = ink;
}

// Darkens the band's rows inside the frame, then writes the text centred on it.
void DrawHint(std::vector<uint32_t>& pixels, const std::string& text) {
  constexpr int32_t kFrame = 6;  // as the picture's frame
  for (int32_t y = kCoverHintTop; y < kCoverHintBottom; ++y) {
    for (int32_t x = kFrame; x < kCoverWidth - kFrame; ++x) {
      uint32_t& p = pixels[size_t(y) * kCoverWidth + size_t(x)];
      p = (p & 0xFF000000u) | ((p >> 2) & 0x003F3F3Fu);  // a quarter of the light
    }
  }
  const int32_t width = int32_t(text.size()) * kGlyphAdvance - kGlyphScale;
  int32_t left = (kCoverWidth - width) / 2;
  const int32_t top = (kCoverHintTop + kCoverHintBottom - kGlyphHeight) / 2;
  for (char letter : text) {
    if (const glyph* g = FindGlyph(letter)) DrawGlyph(pixels, *g, left, top, 0xFFF0E6C8u);
    left += kGlyphAdvance;
  }
}

}  // namespace

const std::vector<coverPoint>& CoverArtOutline() {
  static const std::vector<coverPoint> outline = BuildOutline();
  return outline;
}

bool CoverArtInside(int32_t x, int32_t y) {
  if (x < 0 || y < 0 || x >= kCoverWidth || y >= kCoverHeight) return false;
  return InsidePolygon(CoverArtOutline(), x + 0.5, y + 0.5);
}

std::vector<uint32_t> CoverArtPicture() {
  std::vector<uint32_t> pixels(size_t(kCoverWidth) * kCoverHeight, 0);
  for (int32_t y = 0; y < kCoverHeight; ++y) {
    for (int32_t x = 0; x < kCoverWidth; ++x) {
      if (!CoverArtInside(x, y)) continue;
      pixels[size_t(y) * kCoverWidth + size_t(x)] = Pack(OnFrame(x, y) ? colour{176, 132, 62} : Scene(x, y));
    }
  }
  return pixels;
}

std::vector<uint32_t> CoverArtLauncherPicture() {
  std::vector<uint32_t> pixels = CoverArtPicture();
  DrawHint(pixels, kLauncherHint);
  return pixels;
}

std::vector<uint32_t> CoverArtIcon(int32_t size) {
  std::vector<uint32_t> icon(size_t(std::max(size, 0)) * size_t(std::max(size, 0)), 0);
  if (size <= 0) return icon;
  std::vector<uint32_t> picture = CoverArtPicture();
  double scale = double(kCoverHeight) / size;  // source pixels per icon pixel
  double width = kCoverWidth / scale;
  double left = (size - width) / 2;
  for (int32_t y = 0; y < size; ++y) {
    for (int32_t x = 0; x < size; ++x) {
      // Average the source pixels the icon pixel covers, weighting colours by alpha.
      double x0 = (x - left) * scale, x1 = (x + 1 - left) * scale, y0 = y * scale, y1 = (y + 1) * scale;
      double a = 0, r = 0, g = 0, b = 0, n = 0;
      for (int32_t sy = int32_t(std::floor(y0)); sy < int32_t(std::ceil(y1)); ++sy) {
        for (int32_t sx = int32_t(std::floor(x0)); sx < int32_t(std::ceil(x1)); ++sx) {
          n += 1;
          if (sx < 0 || sy < 0 || sx >= kCoverWidth || sy >= kCoverHeight) continue;
          uint32_t p = picture[size_t(sy) * kCoverWidth + size_t(sx)];
          double pa = (p >> 24) / 255.0;
          a += pa;
          r += pa * ((p >> 16) & 0xFF);
          g += pa * ((p >> 8) & 0xFF);
          b += pa * (p & 0xFF);
        }
      }
      if (n == 0 || a == 0) continue;
      icon[size_t(y) * size_t(size) + size_t(x)] = Pack({r / a, g / a, b / a}, uint8_t(std::lround(255 * a / n)));
    }
  }
  return icon;
}
