// Shared body of the image decoders' fuzz targets: decode the input as a file
// of the given extension and check that every frame's pixel array matches
// its size, so that a consumer walking width x height pixels stays inside it,
// and that a placeholder or empty frame carries the decoder's reason.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "image/rynImage.h"

inline int FuzzImage(const char* fileName, const uint8_t* data, size_t size) {
  imageLink image;
  ImageDecode(fileName, {data, size}, image);
  for (const imageData* frame = image.get(); frame; frame = frame->next.get()) {
    if (frame->width < 0 || frame->height < 0 || frame->pixels.size() != size_t(frame->width) * size_t(frame->height))
      __builtin_trap();
    if ((frame->failed || frame->pixels.empty()) && frame->refusal == imageRefusal::none) __builtin_trap();
  }
  return 0;
}
