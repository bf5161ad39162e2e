// An icon or cursor file made in memory around pictures given as bytes (a
// bitmap picture with its mask, or a PNG), for the decoder's tests and the
// toolkit's refused pictures. The directory gives each picture's offset
// only; sizes and depths are read from the pictures themselves.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/rynBytes.h"

namespace test {

// type 1 is an icon, 2 a cursor.
inline std::string IconFile(const std::vector<std::string>& pictures, uint16_t type = 1) {
  byteWriter w;
  w.U16(0);
  w.U16(type);
  w.U16(uint16_t(pictures.size()));
  uint32_t offset = uint32_t(6 + 16 * pictures.size());
  for (const std::string& p : pictures) {
    for (int i = 0; i < 12; ++i) w.U8(0);
    w.U32(offset);
    offset += uint32_t(p.size());
  }
  for (const std::string& p : pictures) w.Text(p);
  return w.AsString();
}

}  // namespace test
