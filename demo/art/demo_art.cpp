// Paints every picture of the demo game: menu backgrounds and parts, the
// rooms' backgrounds and their region maps (as 8-bit indexed bitmaps that
// "hlc mat build" turns into maps), pointers and item icons. Everything is
// drawn here from shapes and deterministic noise, so the game's pictures
// come from this file alone.
//
//   demo_art OUTDIR
//
// writes the pictures under OUTDIR with the game folder's layout; pictures
// meant to become JPEG files, and the one GIF made by ImageMagick's coder,
// are written as PPM or PAM files next to where the final file goes (the
// demo's build script encodes them). The speech bubble pieces are written
// as GIF here: ImageMagick needs over a second for each small GIF.
#include <cmath>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "demo_art.h"

using namespace art;
namespace fs = std::filesystem;

namespace {

constexpr int kWidth = 1280, kHeight = 800;

std::string g_out;

// A night sky with a moon and a scatter of stars.
void NightSky(canvas& c, int horizon, uint32_t seed) {
  c.VerticalGradient(0, 0, kWidth, horizon, Rgb(0x0B1024), Rgb(0x2A3558));
  uint32_t s = seed;
  for (int i = 0; i < 140; ++i) {
    s = s * 1103515245u + 12345u;
    int x = int((s >> 8) % kWidth);
    s = s * 1103515245u + 12345u;
    int y = int((s >> 8) % uint32_t(horizon * 2 / 3));
    c.Disc(x, y, 1.2, Rgb(0xE8ECFF, uint8_t(120 + (s >> 24) % 120)));
  }
  c.Glow(1040, 120, 140, Rgb(0xC8D0FF, 60));
  c.Disc(1040, 120, 42, Rgb(0xF2F0DC));
  c.Disc(1056, 110, 40, Rgb(0x1A2240, 70));
}

// A row of building silhouettes with lit windows between x0 and x1.
void Skyline(canvas& c, int x0, int x1, int base, uint32_t seed) {
  uint32_t s = seed;
  for (int x = x0; x < x1;) {
    s = s * 1664525u + 1013904223u;
    int w = 70 + int((s >> 10) % 90);
    s = s * 1664525u + 1013904223u;
    int h = 120 + int((s >> 10) % 220);
    rgba wall = Rgb(0x141A2C);
    c.Fill(x, base - h, x + w, base, wall);
    for (int wy = base - h + 16; wy < base - 20; wy += 28)
      for (int wx = x + 10; wx < x + w - 14; wx += 22) {
        s = s * 1664525u + 1013904223u;
        if ((s >> 16) % 3 == 0) c.Fill(wx, wy, wx + 10, wy + 14, Rgb(0xF4C56A, 220));
      }
    x += w + 4;
  }
}

// A cast-iron street lamp with its glow, standing at (x, base).
void Lamp(canvas& c, int x, int base, int height) {
  c.Glow(x, base - height, 220, Rgb(0xFFD890, 110));
  c.Fill(x - 5, base - height, x + 5, base, Rgb(0x1C1C22));
  c.Fill(x - 14, base - 14, x + 14, base, Rgb(0x1C1C22));
  c.Polygon({{x - 22.0, base - height + 4.0},
             {x + 22.0, base - height + 4.0},
             {x + 14.0, base - height - 40.0},
             {x - 14.0, base - height - 40.0}},
            Rgb(0xFFE6A8));
  c.Fill(x - 26, base - height + 2, x + 26, base - height + 8, Rgb(0x1C1C22));
  c.Polygon({{x - 18.0, base - height - 40.0}, {x + 18.0, base - height - 40.0}, {x + 0.0, base - height - 62.0}},
            Rgb(0x1C1C22));
}

void Cobbles(canvas& c, int top, uint32_t seed) {
  c.VerticalGradient(0, top, kWidth, kHeight, Rgb(0x3A3644), Rgb(0x5A5060));
  for (int y = top + 6; y < kHeight; y += 18)
    for (int x = ((y / 18) % 2) * 18; x < kWidth; x += 36) c.Ellipse(x, y, 15, 7, Rgb(0x6A6272, 90));
  c.Noise(0, top, kWidth, kHeight, 6, seed);
}

void MainMenuBackground() {
  canvas c(kWidth, kHeight);
  NightSky(c, 560, 7);
  Skyline(c, 0, kWidth, 560, 11);
  c.VerticalGradient(0, 560, kWidth, kHeight, Rgb(0x101830), Rgb(0x060A18));
  for (int y = 570; y < kHeight; y += 9) c.Fill(980 + (y * 7) % 60, y, 1100 - (y * 5) % 50, y + 2, Rgb(0xF2F0DC, 70));
  Lamp(c, 180, 600, 300);
  c.Fill(0, 560, kWidth, 600, Rgb(0x20202A));
  c.Noise(0, 0, kWidth, kHeight, 3, 5);
  WritePpm(c, Out("Bin/Menus/Main/background.ppm"));
}

// The translucent panel that menus opened over other menus or the game draw
// first.
void Panel() {
  canvas c(640, 560, Rgb(0, 0));
  c.Fill(0, 0, 640, 560, Rgb(0x0E1220, 225));
  c.Frame(0, 0, 640, 560, 4, Rgb(0xC8A060));
  c.Frame(10, 10, 630, 550, 1, Rgb(0xC8A060, 160));
  WriteTga32(c, Out("Bin/Common/Images/panel.tga"));
}

void Button() {
  canvas c(320, 52, Rgb(0x1A2036));
  c.VerticalGradient(0, 0, 320, 52, Rgb(0x2A3350), Rgb(0x141A2C));
  c.Frame(0, 0, 320, 52, 2, Rgb(0xC8A060));
  WriteBmp24(c, Out("Bin/Common/Images/button.bmp"));
  // The patched button of the first patch folder: a brighter frame.
  c.Frame(0, 0, 320, 52, 2, Rgb(0xF0D090));
  WriteBmp24(c, Out("art/patch/button.bmp"));
  canvas small(140, 40);
  small.VerticalGradient(0, 0, 140, 40, Rgb(0x2A3350), Rgb(0x141A2C));
  small.Frame(0, 0, 140, 40, 2, Rgb(0xC8A060));
  WriteBmp24(small, Out("Bin/Common/Images/smallbutton.bmp"));
  // For the options whose words do not fit a small button.
  canvas wide(220, 40);
  wide.VerticalGradient(0, 0, 220, 40, Rgb(0x2A3350), Rgb(0x141A2C));
  wide.Frame(0, 0, 220, 40, 2, Rgb(0xC8A060));
  WriteBmp24(wide, Out("Bin/Common/Images/widebutton.bmp"));
  canvas cell(420, 26, Rgb(0x141A2C));
  WriteBmp24(cell, Out("Bin/Common/Images/listcell.bmp"));
  canvas on(420, 26, Rgb(0x2A3350));
  on.Frame(0, 0, 420, 26, 1, Rgb(0xC8A060));
  WriteBmp24(on, Out("Bin/Common/Images/listcellselected.bmp"));
}

void SliderParts() {
  canvas range(320, 16, Rgb(0x141A2C));
  range.Frame(0, 0, 320, 16, 2, Rgb(0xC8A060));
  WriteBmp24(range, Out("Bin/Common/Images/sliderrange.bmp"));
  canvas knob(20, 32, Rgb(0xC8A060));
  knob.Frame(0, 0, 20, 32, 2, Rgb(0x6A5030));
  WriteBmp24(knob, Out("Bin/Common/Images/sliderknob.bmp"));
}

// Drifting fog for the street: soft white blobs on a transparent strip that
// repeats sideways.
void Fog() {
  canvas c(256, 64, Rgb(0xFFFFFF, 0));
  uint32_t s = 41;
  for (int i = 0; i < 24; ++i) {
    s = s * 1103515245u + 12345u;
    double x = (s >> 8) % 256, y = 20 + (s >> 20) % 24;
    for (int dx : {-256, 0, 256}) c.Glow(x + dx, y, 40, Rgb(0xDDE4F0, 70));
  }
  WriteTga32(c, Out("Bin/Common/Images/fog.tga"));
}

// The journal: an open notebook over the dimmed game.
void Journal() {
  canvas c(1000, 680, Rgb(0, 0));
  c.Fill(0, 0, 1000, 680, Rgb(0x3A2414));
  c.Fill(14, 14, 496, 666, Rgb(0xEDE2C8));
  c.Fill(504, 14, 986, 666, Rgb(0xEDE2C8));
  for (int y = 90; y < 650; y += 28) {
    c.Fill(40, y, 470, y + 1, Rgb(0xB8C4D8));
    c.Fill(530, y, 960, y + 1, Rgb(0xB8C4D8));
  }
  c.Fill(496, 14, 504, 666, Rgb(0x2A1A10));
  WritePpm(c, Out("Bin/Menus/Journal/journal.ppm"));
  canvas tab(150, 40);
  tab.VerticalGradient(0, 0, 150, 40, Rgb(0x7A4A2A), Rgb(0x5A321A));
  tab.Frame(0, 0, 150, 40, 2, Rgb(0x2A1A10));
  WriteBmp24(tab, Out("Bin/Menus/Journal/tab.bmp"));
  // A list cell is one line of the page, its rule at the bottom, so that a
  // list placed on the page's rules continues them exactly.
  canvas cell(430, 28, Rgb(0xEDE2C8));
  cell.Fill(0, 27, 430, 28, Rgb(0xB8C4D8));
  WriteBmp24(cell, Out("Bin/Menus/Journal/cell.bmp"));
  canvas on(430, 28, Rgb(0xD8C8A0));
  on.Fill(0, 27, 430, 28, Rgb(0xB8C4D8));
  WriteBmp24(on, Out("Bin/Menus/Journal/cellselected.bmp"));
  canvas frame(200, 128, Rgb(0, 0));
  frame.Frame(0, 0, 200, 128, 4, Rgb(0x2A1A10));
  WriteTga32(frame, Out("Bin/Menus/Journal/thumbframe.tga"));
}

// The concept art unlocked by solving the case: the street as first
// sketched, in sepia.
void ConceptArt() {
  canvas c(800, 500, Rgb(0xE8D8B0));
  c.Noise(0, 0, 800, 500, 8, 51);
  rgba ink = Rgb(0x5A4028);
  c.Line(40, 380, 760, 380, 3, ink);
  for (int x = 60; x < 420; x += 90) c.Frame(x, 160 + (x % 3) * 30, x + 70, 380, 3, ink);
  c.Frame(470, 90, 760, 380, 4, ink);
  c.Frame(640, 240, 700, 380, 3, ink);
  c.Line(300, 380, 300, 150, 4, ink);
  c.Disc(300, 140, 14, Rgb(0xC89040));
  c.Frame(10, 10, 790, 490, 6, ink);
  WritePpm(c, Out("Bin/Menus/Special/conceptart.ppm"));
}

// A magnifying-glass pointer with its hot spot at the lens centre.
void Pointer() {
  canvas c(32, 32, Rgb(0, 0));
  c.Line(18, 18, 29, 29, 5, Rgb(0x5A3A1C));
  c.Disc(12, 12, 10, Rgb(0xC8A060));
  c.Disc(12, 12, 7, Rgb(0xA8C8E8, 200));
  WriteIco(c, Out("Bin/Common/Images/pointer.cur"), true, 12, 12);
}

// The street outside the detective's office: a facade with the office
// door on the right, a lamp, crates, cobbles.
constexpr int kStreetGround = 520;
constexpr int kUpperCrateTop = 468;  // the crate stacked on the lower one

void StreetBackground() {
  canvas c(kWidth, kHeight);
  NightSky(c, kStreetGround, 21);
  Skyline(c, 0, 700, kStreetGround, 23);
  // The office building.
  c.Fill(700, 120, kWidth, kStreetGround, Rgb(0x4A3030));
  for (int y = 140; y < kStreetGround; y += 24) c.Fill(700, y, kWidth, y + 2, Rgb(0x3A2222));
  c.Fill(1000, 300, 1140, kStreetGround, Rgb(0x2A1A12));  // door
  c.Fill(1010, 312, 1130, kStreetGround, Rgb(0x5A3A22));
  c.Disc(1112, 420, 6, Rgb(0xD8B050));
  c.Fill(980, 270, 1160, 296, Rgb(0x1C1C22));
  c.Fill(760, 200, 900, 330, Rgb(0xF4C56A, 200));  // office window
  c.Frame(760, 200, 900, 330, 6, Rgb(0x1C1C22));
  Cobbles(c, kStreetGround, 25);
  Lamp(c, 560, 600, 360);
  // Two crates in the middle of the street, the smaller one stacked on the
  // larger; a dark seam between them.
  c.Fill(300, 540, 420, 640, Rgb(0x7A5A34));
  c.Frame(300, 540, 420, 640, 5, Rgb(0x4A3418));
  c.Line(300, 540, 420, 640, 5, Rgb(0x4A3418));
  c.Fill(316, kUpperCrateTop, 404, 538, Rgb(0x86643A));
  c.Frame(316, kUpperCrateTop, 404, 538, 5, Rgb(0x4A3418));
  c.Line(404, kUpperCrateTop, 316, 538, 5, Rgb(0x4A3418));
  c.Fill(316, 536, 404, 542, Rgb(0x2A1C0C));
  WritePpm(c, Out("Bin/Rooms/Street/Background/street.ppm"));
}

// A hotspot map: index 0 is "Transparent" (clicks fall through to the room),
// the others are named regions whose name a click reports.
void Hotspots(const std::string& room, const indexed& map, const std::vector<std::string>& names) {
  WriteBmp8(map, Out("art/" + room + "/hotspots.bmp"));
  std::ofstream out(Out("art/" + room + "/hotspots.names"));
  out << "0 Transparent\n";
  for (size_t i = 0; i < names.size(); ++i) out << i + 1 << " " << names[i] << "\n";
}

// The floor keeps a standing or walking character whole inside the
// picture: it ends half a body's width, at the room's largest scale (105 %
// in the office), and a few pixels more short of either side. Its lowest
// row leaves room for the feet's few pixels below the feet point; its top
// row lies far enough down for the head. "hlc game check" checks this.
constexpr int kFloorSide = kAgentHalfWidth * 105 / 100 + 4;

// Region map palettes: index 0 is "Wall" (black), 1 "Floor" (white).
void StreetMaps() {
  indexed walk(kWidth, kHeight, {0x000000, 0xFFFFFF});
  walk.Fill(kFloorSide, kStreetGround + 40, kWidth - kFloorSide, kHeight - 10, 1);
  walk.Fill(300 - 20, 540, 420 + 20, 660, 0);  // around the crates
  walk.Fill(550, 590, 570, 610, 0);            // the lamp's foot
  WriteBmp8(walk, Out("art/Street/walk.bmp"));

  // Depth: farther is a higher depth byte; the crates and lamp are nearer
  // than the street behind them.
  std::vector<uint32_t> depthPalette;
  for (int i = 0; i < 256; ++i) depthPalette.push_back(uint32_t(i));
  indexed agentDepth(kWidth, kHeight, depthPalette, 200);
  for (int y = kStreetGround; y < kHeight; ++y)
    agentDepth.Fill(0, y, kWidth, y + 1, uint8_t(200 - (y - kStreetGround) * 180 / (kHeight - kStreetGround)));
  WriteBmp8(agentDepth, Out("art/Street/depthagent.bmp"));

  indexed layers(kWidth, kHeight, depthPalette, 255);
  layers.Fill(300, 540, 420, 640, uint8_t(200 - (640 - kStreetGround) * 180 / (kHeight - kStreetGround)));
  layers.Fill(316, kUpperCrateTop, 404, 540, uint8_t(200 - (640 - kStreetGround) * 180 / (kHeight - kStreetGround)));
  layers.Fill(550, 240, 570, 600, uint8_t(200 - (600 - kStreetGround) * 180 / (kHeight - kStreetGround)));
  WriteBmp8(layers, Out("art/Street/depthlayers.bmp"));

  indexed light(kWidth, kHeight, {0x8090C0, 0xFFE0B0, 0xFFFFFF});
  light.Ellipse(560, 640, 260, 120, 1);
  WritePcx8(light, Out("art/Street/light.pcx"));

  indexed sound(kWidth, kHeight, {0x000000, 0x00FF00});
  sound.Fill(0, kStreetGround, kWidth, kHeight, 1);
  WriteBmp8(sound, Out("art/Street/sound.bmp"));

  indexed hot(kWidth, kHeight, {0x000000, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00});
  hot.Fill(1000, 300, 1140, kStreetGround, 1);
  hot.Fill(300, 540, 420, 640, 2);
  hot.Fill(316, kUpperCrateTop, 404, 540, 2);
  hot.Fill(535, 180, 585, 600, 3);
  hot.Fill(760, 200, 900, 330, 4);
  Hotspots("Street", hot, {"DOOR", "CRATES", "LAMP", "WINDOW"});
}

// The detective's office: wallpaper, floorboards, the desk under its lamp,
// a window onto the night, the door back to the street on the left.
constexpr int kOfficeFloor = 500;

void OfficeBackground() {
  canvas c(kWidth, kHeight);
  c.VerticalGradient(0, 0, kWidth, kOfficeFloor, Rgb(0x3A2E24), Rgb(0x5A4632));
  for (int x = 0; x < kWidth; x += 40) c.Fill(x, 0, x + 3, kOfficeFloor, Rgb(0x2A2018, 90));
  c.VerticalGradient(0, kOfficeFloor, kWidth, kHeight, Rgb(0x5A3A22), Rgb(0x7A5232));
  for (int y = kOfficeFloor; y < kHeight; y += 26) c.Fill(0, y, kWidth, y + 2, Rgb(0x3A2414));
  c.Noise(0, kOfficeFloor, kWidth, kHeight, 5, 31);
  // Window with the night outside.
  canvas night(300, 220);
  night.VerticalGradient(0, 0, 300, 220, Rgb(0x0B1024), Rgb(0x2A3558));
  night.Disc(220, 60, 26, Rgb(0xF2F0DC));
  c.Paste(night, 760, 110);
  c.Frame(752, 102, 1068, 338, 10, Rgb(0x2A1A10));
  c.Fill(905, 110, 915, 330, Rgb(0x2A1A10));
  // The door to the street.
  c.Fill(90, 230, 250, kOfficeFloor + 10, Rgb(0x2A1A12));
  c.Fill(100, 242, 240, kOfficeFloor + 10, Rgb(0x6A4428));
  c.Disc(226, 380, 6, Rgb(0xD8B050));
  // Filing cabinet and coat rack.
  c.Fill(1120, 300, 1230, kOfficeFloor + 20, Rgb(0x4A5054));
  for (int y = 320; y < kOfficeFloor; y += 60) c.Fill(1160, y, 1190, y + 8, Rgb(0xB0B0B0));
  c.Line(360, 200, 360, kOfficeFloor + 10, 6, Rgb(0x2A1A10));
  c.Line(340, 210, 380, 210, 6, Rgb(0x2A1A10));
  // The desk and its lamp's glow.
  c.Glow(640, 470, 260, Rgb(0xFFD890, 90));
  c.Fill(500, 470, 860, 500, Rgb(0x4A2A16));
  c.Fill(510, 500, 540, 640, Rgb(0x3A2010));
  c.Fill(820, 500, 850, 640, Rgb(0x3A2010));
  c.Fill(700, 500, 820, 600, Rgb(0x4A2A16));
  c.Fill(710, 520, 810, 540, Rgb(0x2A1A10));
  c.Line(560, 470, 560, 420, 4, Rgb(0x2A3A2A));
  c.Polygon({{540, 430}, {580, 430}, {570, 405}, {550, 405}}, Rgb(0x2A6A3A));
  c.Glow(560, 440, 90, Rgb(0xFFE6A8, 120));
  WritePpm(c, Out("Bin/Rooms/Office/Background/office.ppm"));
}

void OfficeMaps() {
  indexed walk(kWidth, kHeight, {0x000000, 0xFFFFFF});
  walk.Fill(kFloorSide, kOfficeFloor + 40, kWidth - 60, kHeight - 10, 1);
  walk.Fill(480, 560, 880, 660, 0);  // the desk
  WriteBmp8(walk, Out("art/Office/walk.bmp"));

  std::vector<uint32_t> depthPalette;
  for (int i = 0; i < 256; ++i) depthPalette.push_back(uint32_t(i));
  auto depthAt = [](int y) { return uint8_t(200 - (y - kOfficeFloor) * 180 / (kHeight - kOfficeFloor)); };
  indexed agentDepth(kWidth, kHeight, depthPalette, 200);
  for (int y = kOfficeFloor; y < kHeight; ++y) agentDepth.Fill(0, y, kWidth, y + 1, depthAt(y));
  WriteBmp8(agentDepth, Out("art/Office/depthagent.bmp"));

  indexed layers(kWidth, kHeight, depthPalette, 255);
  layers.Fill(500, 470, 860, 640, depthAt(640));
  WriteBmp8(layers, Out("art/Office/depthlayers.bmp"));

  indexed light(kWidth, kHeight, {0xA09080, 0xFFE8C0});
  light.Ellipse(640, 600, 320, 140, 1);
  WriteBmp8(light, Out("art/Office/light.bmp"));

  indexed sound(kWidth, kHeight, {0x000000, 0x0000FF});
  sound.Fill(0, kOfficeFloor, kWidth, kHeight, 1);
  WritePcx8(sound, Out("art/Office/sound.pcx"));

  indexed hot(kWidth, kHeight, {0x000000, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00});
  hot.Fill(90, 230, 250, kOfficeFloor + 10, 1);
  hot.Fill(500, 470, 860, 640, 2);
  hot.Fill(1120, 300, 1230, kOfficeFloor + 20, 3);
  hot.Fill(752, 102, 1068, 338, 4);
  Hotspots("Office", hot, {"DOOR", "DESK", "CABINET", "WINDOW"});
}

}  // namespace

std::string Out(const std::string& relative) {
  fs::path p = fs::path(g_out) / relative;
  fs::create_directories(p.parent_path());
  return p.string();
}

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: demo_art OUTDIR\n");
    return 2;
  }
  g_out = argv[1];
  try {
    MainMenuBackground();
    Panel();
    Button();
    SliderParts();
    Pointer();
    Fog();
    Journal();
    ConceptArt();
    StreetBackground();
    StreetMaps();
    OfficeBackground();
    OfficeMaps();
    PaintCharacters();
    PaintItems();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "demo_art: %s\n", e.what());
    return 1;
  }
  return 0;
}
