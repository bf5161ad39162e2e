// The game's cover picture, drawn by code: the launcher window shows it and
// the desktop icons are made from it.
//
// The picture is 360 x 405 pixels with an arch-shaped top: a night harbour
// with a moonlit sea, a gas lamp and a magnifying glass, framed in brass.
// Its outline is a polygon of window coordinates (filled with the non-zero
// winding rule) that runs down the left side, along the bottom, up the right
// side and over the arch in one-pixel steps; the launcher cuts its window to
// that outline. Pixels outside the outline are transparent (alpha 0).
#pragma once

#include <cstdint>
#include <vector>

inline constexpr int32_t kCoverWidth = 360;
inline constexpr int32_t kCoverHeight = 405;

struct coverPoint {
  int32_t x = 0, y = 0;
  bool operator==(const coverPoint&) const = default;
};

// The outline's vertices in order, starting at (80, 13).
const std::vector<coverPoint>& CoverArtOutline();
// Whether the pixel at (x, y) lies inside the outline (its centre is tested).
bool CoverArtInside(int32_t x, int32_t y);
// The picture as 0xAARRGGBB pixels, top row first.
std::vector<uint32_t> CoverArtPicture();
// A square icon of size x size pixels: the picture scaled to the icon's
// height, centred, transparent at the sides.
std::vector<uint32_t> CoverArtIcon(int32_t size);
