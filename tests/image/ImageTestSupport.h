// Helpers shared by the image tests: a game folder with the engine started on
// it, and small checks on decoded frames.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "image/rynImage.h"
#include "support/EngineStart.h"
#include "support/TestSupport.h"

namespace test {

class ImageFolderTest : public ::testing::Test {
 protected:
  void SetUp() override { StartEngine(dir_.folder()); }
  void TearDown() override { StopEngine(); }

  // Writes the file into the game folder and loads it into a new image.
  imageLink Load(const std::string& name, const std::string& bytes) {
    WriteFile(dir_.path() / name, bytes);
    imageLink image;
    ImageLoad(name, image);
    return image;
  }
  TempDir dir_;
};

inline int ChainLength(const imageLink& image) {
  int n = 0;
  for (const imageData* f = image.get(); f; f = f->next.get()) ++n;
  return n;
}

inline uint32_t PixelAt(const imageData& f, int x, int y) {
  return f.pixels.at(size_t(y) * size_t(f.width) + size_t(x));
}

// The failure placeholder: 16 x 16, failed set.
inline bool IsPlaceholder(const imageData& f) {
  return f.failed && f.width == 16 && f.height == 16 && f.pixels.size() == 256;
}

}  // namespace test
