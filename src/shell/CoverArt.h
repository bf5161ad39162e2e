// The game's cover picture, drawn by code: the launcher window shows it (with
// a line telling how to close it) and the desktop icons are made from it.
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
// The launcher's picture: the cover with one line on a dark band near the
// bottom, "Press Escape to close", in the cover's own pixel lettering.
std::vector<uint32_t> CoverArtLauncherPicture();
// The rows of the launcher's band: everything that differs from the bare
// cover lies in [top, bottom).
inline constexpr int32_t kCoverHintTop = 376;
inline constexpr int32_t kCoverHintBottom = 398;
// A square icon of size x size pixels: the picture scaled to the icon's
// height, centred, transparent at the sides.
std::vector<uint32_t> CoverArtIcon(int32_t size);
