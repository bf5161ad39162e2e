// Fuzz target: JPEG files through the image loader, and the same bytes
// decoded row by row, which must give exactly the frame's size, pixels and
// reason for not showing as drawn.
#include <span>
#include <vector>

#include "ImageFuzz.h"
#include "image/rynImageJPG.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzImage("fuzz.jpg", data, size);
  const std::span<const uint8_t> bytes(data, size);
  imageData frame;
  ImageDecodeJPEG(bytes, frame);
  bool begun = false;
  std::vector<uint32_t> rows;
  const jpegRowOutput output{[&](int32_t width, int32_t height) {
                               begun = true;
                               if (width != frame.width || height != frame.height) __builtin_trap();
                               return true;
                             },
                             [&](std::span<const uint32_t> pixels) {
                               rows.insert(rows.end(), pixels.begin(), pixels.end());
                               return true;
                             }};
  const imageRefusal refusal = ImageDecodeJPEGRows(bytes, output);
  if (begun != (frame.width > 0) || (begun && rows != frame.pixels) || refusal != frame.refusal) __builtin_trap();
  return 0;
}
