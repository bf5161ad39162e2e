// A 24-bit BMP file made in memory, for tests and benchmarks that need a
// picture on disk (rows bottom-up, each padded to 4 bytes).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "framework/rynBytes.h"

namespace test {

// pixel(x, y) gives 0x00RRGGBB for picture pixel (x, y), top row first.
inline std::string Bmp24(int width, int height, const std::function<uint32_t(int, int)>& pixel) {
  int pad = (4 - (width * 3) % 4) % 4;
  byteWriter w;
  w.Text("BM");
  w.U32(uint32_t(54 + (width * 3 + pad) * height));
  w.U32(0);
  w.U32(54);
  w.U32(40);
  w.I32(width);
  w.I32(height);
  w.U16(1);
  w.U16(24);
  for (int i = 0; i < 6; ++i) w.U32(0);
  for (int y = height - 1; y >= 0; --y) {
    for (int x = 0; x < width; ++x) {
      uint32_t p = pixel(x, y);
      w.U8(uint8_t(p));
      w.U8(uint8_t(p >> 8));
      w.U8(uint8_t(p >> 16));
    }
    for (int i = 0; i < pad; ++i) w.U8(0);
  }
  return w.AsString();
}

}  // namespace test
