// The two characters: the detective (grey coat, fedora) and the
// lamplighter (green jacket, cap). Each gets a body for every walking and
// standing cycle, a head for each of the eleven mouth shapes in two views,
// one special animation, and the exposure sheets that tie the frames
// together: frame 0's "sprite" point is the feet, "next"/"prev" points give
// the walking step, "head" the neck where the head frame's own "head" point
// is placed.
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "demo_art.h"

using namespace art;

namespace {

constexpr int kBodyW = 2 * kAgentHalfWidth, kBodyH = 200;
constexpr int kNeckY = 58;
constexpr int kHeadW = 56, kHeadH = 64;
constexpr int kHeadNeckX = 28, kHeadNeckY = 60;

struct look {
  std::string name;  // folder name under Bin\Agents
  uint32_t coat, trousers, skin, hat;
  bool fedora;
};

enum class facing { right, left, front, back };

// One body pose: `phase` swings the legs and arms (radians).
canvas Body(const look& l, facing f, double phase, bool armRaised = false) {
  canvas c(kBodyW, kBodyH, Rgb(0, 0));
  double cx = kBodyW / 2.0;
  bool side = f == facing::right || f == facing::left;
  double swing = std::sin(phase) * (side ? 16 : 6);
  rgba trousers = Rgb(l.trousers), shoe = Rgb(0x1A1410), coat = Rgb(l.coat), skin = Rgb(l.skin);
  // Legs and shoes.
  c.Line(cx - 8, 140, cx - 8 + swing, 192, 12, trousers);
  c.Line(cx + 8, 140, cx + 8 - swing, 192, 12, trousers);
  double toe = f == facing::left ? -10 : (side ? 10 : 0);
  c.Ellipse(cx - 8 + swing + toe / 2, 194, 10, 5, shoe);
  c.Ellipse(cx + 8 - swing + toe / 2, 194, 10, 5, shoe);
  // Coat.
  c.Polygon({{cx - 20, kNeckY + 2.0}, {cx + 20, kNeckY + 2.0}, {cx + 26, 152}, {cx - 26, 152}}, coat);
  c.Line(cx, kNeckY + 4.0, cx, 150, 2, Mix(coat, Rgb(0), 0.4));
  // Arms.
  double armSwing = side ? -swing * 0.8 : 0;
  if (armRaised) {
    c.Line(cx + 16, kNeckY + 8.0, cx + 30, kNeckY - 14.0, 10, coat);
    c.Disc(cx + 31, kNeckY - 17.0, 6, skin);
  } else {
    c.Line(cx + 18, kNeckY + 8.0, cx + 22 + armSwing, 128, 10, coat);
    c.Disc(cx + 22 + armSwing, 132, 6, skin);
  }
  c.Line(cx - 18, kNeckY + 8.0, cx - 22 - armSwing, 128, 10, coat);
  c.Disc(cx - 22 - armSwing, 132, 6, skin);
  // Collar.
  c.Polygon({{cx - 12, kNeckY + 0.0}, {cx + 12, kNeckY + 0.0}, {cx, kNeckY + 14.0}}, Mix(coat, Rgb(0xFFFFFF), 0.25));
  if (f == facing::back) c.Fill(int(cx - 20), kNeckY + 2, int(cx + 20), kNeckY + 10, Mix(coat, Rgb(0), 0.2));
  return c;
}

// The head with one mouth shape (0 rest ... 10 space); `side` turns the
// face toward the right.
canvas Head(const look& l, int mouth, bool side) {
  canvas c(kHeadW, kHeadH, Rgb(0, 0));
  double cx = kHeadW / 2.0, cy = 36;
  rgba skin = Rgb(l.skin), dark = Rgb(0x20140C), lips = Rgb(0x8A3A2A);
  c.Fill(int(cx - 5), 50, int(cx + 5), kHeadH, skin);  // neck
  c.Ellipse(cx, cy, 16, 19, skin);
  double eyeShift = side ? 4 : 0;
  c.Disc(cx - 6 + eyeShift, cy - 4, 2, dark);
  c.Disc(cx + 6 + eyeShift, cy - 4, 2, dark);
  double mx = cx + eyeShift, my = cy + 9;
  switch (mouth) {
    case 1: c.Ellipse(mx, my, 5, 4, dark); break;    // A, I
    case 2: c.Ellipse(mx, my, 4, 5, dark); break;    // O
    case 3: c.Ellipse(mx, my, 7, 2.5, dark); break;  // E
    case 4: c.Ellipse(mx, my, 2.5, 3, dark); break;  // U
    case 5: c.Ellipse(mx, my, 4, 2.5, dark); break;  // others
    case 6:
      c.Ellipse(mx, my, 5, 4, dark);
      c.Ellipse(mx, my + 2, 3, 1.5, lips);
      break;                                                 // L
    case 7: c.Disc(mx, my, 2.5, lips); break;                // Q, W
    case 8: c.Line(mx - 5, my, mx + 5, my, 3, lips); break;  // B, M, P
    case 9:
      c.Line(mx - 5, my, mx + 5, my, 2, lips);
      c.Fill(int(mx - 3), int(my - 3), int(mx + 3), int(my), Rgb(0xFFFFFF));
      break;                                                    // F, V
    default: c.Line(mx - 5, my, mx + 5, my, 1.5, lips); break;  // rest, space
  }
  rgba hat = Rgb(l.hat);
  if (l.fedora) {
    c.Ellipse(cx, cy - 14, 24, 5, hat);
    c.Polygon({{cx - 14, cy - 14}, {cx + 14, cy - 14}, {cx + 11, cy - 30}, {cx - 11, cy - 30}}, hat);
    c.Fill(int(cx - 14), int(cy - 18), int(cx + 14), int(cy - 14), Rgb(0x2A2020));
  } else {
    c.Ellipse(cx, cy - 16, 17, 9, hat);
    c.Ellipse(cx + (side ? 12 : 0), cy - 12, 12, 3, hat);
  }
  return c;
}

void Sheet(const std::string& path, const std::vector<std::string>& lines) {
  std::ofstream out(path, std::ios::binary);
  for (const std::string& line : lines) out << line << "\r\n";
}

std::string Point(int x, int y) { return std::to_string(x) + "," + std::to_string(y); }

// Writes a cycle's frames (TGA) and its sheet; `stepX`/`stepY` is the
// distance the agent moves per frame; `repeats` holds per-frame repeats of
// a special animation.
void Cycle(const look& l, const std::string& name, const std::vector<canvas>& frames, int stepX, int stepY,
           const std::vector<int>& repeats = {}) {
  std::string folder = "Bin/Agents/" + l.name + "/";
  std::vector<std::string> sheet = {"1.0", std::to_string(frames.size())};
  for (size_t i = 0; i < frames.size(); ++i) {
    std::string file = name + std::to_string(i) + ".tga";
    WriteTga32(frames[i], Out(folder + file));
    sheet.push_back(file);
    std::vector<std::string> keys;
    if (i == 0) keys.push_back("sprite=" + Point(kBodyW / 2, kBodyH - 6));
    keys.push_back("prev=0,0");
    keys.push_back("next=" + Point(stepX, stepY));
    keys.push_back("head=" + Point(kBodyW / 2, kNeckY));
    if (i < repeats.size()) keys.push_back("repeat=" + std::to_string(repeats[i]));
    sheet.push_back(std::to_string(keys.size()));
    sheet.insert(sheet.end(), keys.begin(), keys.end());
  }
  Sheet(Out(folder + name + ".xsh"), sheet);
}

void Heads(const look& l, const std::string& name, bool side) {
  std::string folder = "Bin/Agents/" + l.name + "/";
  std::vector<std::string> sheet = {"1.0", "11"};
  for (int m = 0; m < 11; ++m) {
    std::string file = name + std::to_string(m) + ".tga";
    WriteTga32(Head(l, m, side), Out(folder + file));
    sheet.push_back(file);
    sheet.push_back("1");
    sheet.push_back("head=" + Point(kHeadNeckX, kHeadNeckY));
  }
  Sheet(Out(folder + name + ".xsh"), sheet);
}

canvas Mirror(const canvas& c) {
  canvas m(c.width(), c.height(), Rgb(0, 0));
  for (int y = 0; y < c.height(); ++y)
    for (int x = 0; x < c.width(); ++x) m.Set(c.width() - 1 - x, y, c.At(x, y));
  return m;
}

void Character(const look& l) {
  constexpr double kPi = 3.14159265358979;
  Cycle(l, "standfront", {Body(l, facing::front, 0)}, 0, 0);
  Cycle(l, "standback", {Body(l, facing::back, 0)}, 0, 0);
  Cycle(l, "standright", {Body(l, facing::right, 0)}, 0, 0);
  Cycle(l, "standleft", {Mirror(Body(l, facing::right, 0))}, 0, 0);
  std::vector<canvas> right, left, up, down;
  for (int i = 0; i < 8; ++i) {
    right.push_back(Body(l, facing::right, i * 2 * kPi / 8));
    left.push_back(Mirror(right.back()));
  }
  for (int i = 0; i < 6; ++i) {
    up.push_back(Body(l, facing::back, i * 2 * kPi / 6));
    down.push_back(Body(l, facing::front, i * 2 * kPi / 6));
  }
  Cycle(l, "walkright", right, 14, 0);
  Cycle(l, "walkleft", left, -14, 0);
  Cycle(l, "walkup", up, 0, -8);
  Cycle(l, "walkdown", down, 0, 8);
  Heads(l, "headfront", false);
  Heads(l, "headside", true);
  // The special animation: a raised hand held for three ticks, then down.
  Cycle(l, "wave", {Body(l, facing::front, 0), Body(l, facing::front, 0, true), Body(l, facing::front, 0)}, 0, 0,
        {1, 3, 1});
}

}  // namespace

void PaintCharacters() {
  Character({"Detective", 0x6A6E78, 0x2A2A34, 0xE8C0A0, 0x3A3A44, true});
  Character({"Lamplighter", 0x3A5A3A, 0x3A3024, 0xD8A880, 0x2A3A2A, false});
}
