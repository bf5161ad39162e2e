// Bitmap font files: parse arbitrary bytes and lay out what was read.
#include <cstddef>
#include <cstdint>

#include "graphics/rynFontFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> bytes(data, data + size);
  std::string failure;
  auto font = FontFileParse(bytes, "f.fot", failure);
  if (font)
    for (const fontImage& image : font->images) FontLayout(image.widths, font->height);
  return 0;
}
