// The inventory: item icons (icons), the highlight frame, the concept art
// and the pointer's animated "busy" form, drawn in the other formats the
// engine reads (GIF through the build script, ANI and ICO here).
#include <cmath>

#include "demo_art.h"

using namespace art;

namespace {

constexpr int kIcon = 64;

canvas LetterHalf(bool left) {
  canvas c(kIcon, kIcon, Rgb(0, 0));
  double x0 = left ? 8 : 30, x1 = left ? 34 : 56;
  c.Polygon({{x0, 12}, {x1, 10}, {x1 - 4, 30}, {x1, 52}, {x0, 54}}, Rgb(0xF0E8D0));
  for (int y = 20; y < 48; y += 7) c.Line(x0 + 4, y, x1 - 6, y, 1.5, Rgb(0x404060));
  return c;
}

canvas Letter() {
  canvas c(kIcon, kIcon, Rgb(0, 0));
  c.Fill(8, 12, 56, 54, Rgb(0xF0E8D0));
  c.Line(32, 12, 30, 54, 1, Rgb(0xA09070));
  for (int y = 20; y < 48; y += 7) c.Line(12, y, 50, y, 1.5, Rgb(0x404060));
  c.Disc(46, 46, 5, Rgb(0xB02020));
  return c;
}

canvas Spectacles() {
  canvas c(kIcon, kIcon, Rgb(0, 0));
  c.Disc(20, 34, 11, Rgb(0x303030));
  c.Disc(20, 34, 8, Rgb(0xC8E0F0, 200));
  c.Disc(44, 34, 11, Rgb(0x303030));
  c.Disc(44, 34, 8, Rgb(0xC8E0F0, 200));
  c.Line(29, 32, 35, 32, 3, Rgb(0x303030));
  return c;
}

canvas Matches() {
  canvas c(kIcon, kIcon, Rgb(0, 0));
  c.Fill(12, 24, 52, 48, Rgb(0xC04020));
  c.Fill(16, 28, 48, 44, Rgb(0xF0D060));
  c.Line(40, 20, 54, 8, 3, Rgb(0xE0C080));
  c.Disc(55, 7, 3, Rgb(0xA02010));
  return c;
}

// The eleven pieces of the speech bubble, drawn at twice the size they are
// shown at: corners, edges, the white centre, and two tails that hang below
// the bottom edge.
constexpr int kPiece = 40;

canvas BubblePiece(int column, int row) {
  canvas c(kPiece, kPiece, Rgb(0, 0));
  rgba white = Rgb(0xFFFFFF), ink = Rgb(0x202020);
  double r = kPiece - 4;
  // Corners are quarter discs centred on the inner corner.
  if (column != 1 && row != 1) {
    double cx = column == 0 ? kPiece : 0, cy = row == 0 ? kPiece : 0;
    c.Disc(cx, cy, r + 3, ink);
    c.Disc(cx, cy, r, white);
    return c;
  }
  c.Fill(0, 0, kPiece, kPiece, white);
  if (row == 0) c.Fill(0, 1, kPiece, 4, ink);
  if (row == 2) c.Fill(0, kPiece - 4, kPiece, kPiece - 1, ink);
  if (column == 0) c.Fill(1, 0, 4, kPiece, ink);
  if (column == 2) c.Fill(kPiece - 4, 0, kPiece - 1, kPiece, ink);
  return c;
}

canvas BubbleTail(bool pointLeft) {
  canvas c(kPiece, kPiece * 2, Rgb(0, 0));
  c.Paste(BubblePiece(1, 2), 0, 0);
  double tip = pointLeft ? 2 : kPiece - 2;
  c.Polygon({{8, kPiece - 6.0}, {kPiece - 8.0, kPiece - 6.0}, {tip, kPiece * 2 - 4.0}}, Rgb(0x202020));
  c.Polygon({{12, kPiece - 6.0}, {kPiece - 12.0, kPiece - 6.0}, {tip + (pointLeft ? 4 : -4), kPiece * 2 - 12.0}},
            Rgb(0xFFFFFF));
  return c;
}

void Bubble(const std::string& prefix) {
  const char* names[3][3] = {
      {"Top Left", "Top", "Top Right"}, {"Left", "Center", "Right"}, {"Bottom Left", "Bottom", "Bottom Right"}};
  for (int row = 0; row < 3; ++row)
    for (int column = 0; column < 3; ++column)
      WriteGif(BubblePiece(column, row), Out(prefix + " " + names[row][column] + ".gif"));
  WriteGif(BubbleTail(true), Out(prefix + " Tail Point Left.gif"));
  WriteGif(BubbleTail(false), Out(prefix + " Tail Point Right.gif"));
}

}  // namespace

void PaintItems() {
  Bubble("Bin/Common/Bubbles/Plain");
  WriteIco(LetterHalf(true), Out("Bin/Items/letterleft.ico"), false);
  WriteIco(LetterHalf(false), Out("Bin/Items/letterright.ico"), false);
  WriteIco(Letter(), Out("Bin/Items/letter.ico"), false);
  WriteTga32(Spectacles(), Out("Bin/Items/spectacles.tga"));
  WritePam(Matches(), Out("Bin/Items/matches.pam"));  // becomes a GIF

  canvas highlight(kIcon, kIcon, Rgb(0, 0));
  highlight.Frame(0, 0, kIcon, kIcon, 4, Rgb(0xE0C080));
  WriteTga32(highlight, Out("Bin/Items/highlight.tga"));

  // A spinning watch for the pointer while the game is busy.
  std::vector<canvas> frames;
  for (int i = 0; i < 8; ++i) {
    canvas f(32, 32, Rgb(0, 0));
    f.Disc(16, 16, 13, Rgb(0xC8A060));
    f.Disc(16, 16, 10, Rgb(0xF0E8D0));
    double a = i * 3.14159265358979 / 4;
    f.Line(16, 16, 16 + 8 * std::sin(a), 16 - 8 * std::cos(a), 2, Rgb(0x202020));
    frames.push_back(f);
  }
  WriteAni(frames, Out("Bin/Common/Images/busy.ani"), 6, 16, 16);
}
