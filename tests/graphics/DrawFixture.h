// A real window under Xvfb with a display for drawing tests, and the image
// and font files such tests draw.
#pragma once

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <functional>

#include "graphics/rynGraphics.h"
#include "platform/Platform.h"
#include "shell/UntMain.h"
#include "support/BmpFile.h"
#include "support/EngineStart.h"
#include "support/TestSupport.h"

namespace test {

// The colour of picture pixel (x, y) of a test image: distinct per pixel.
inline uint32_t PatternPixel(int x, int y) {
  return uint32_t((x * 7) & 255) << 16 | uint32_t((y * 5) & 255) << 8 | uint32_t((x + y) & 255);
}

class DrawTest : public ::testing::Test {
 protected:
  void SetUp() override {
    StartEngine(dir.path().string(), switches);
    ASSERT_TRUE(PlatformVideoStarted()) << "needs an X display (run under xvfb-run)";
    display = MainThreadDisplayAdd(0, "Primary", true);
    ASSERT_NE(display, -1);
    MainThreadDisplayResize(display, 800, 600);
    GraphicsDisplaySetMode(display, GraphicsMonitorFindMode(0, 800, 600, 32));
  }
  void TearDown() override {
    MainCloseDisplays();
    StopEngine();
  }
  // Starts a frame cleared to black with the 2D projection over 800 x 600.
  void BeginFrame() {
    GraphicsRenderBegin(display);
    glViewport(0, 0, 800, 600);
    GraphicsProjection2D(800, 600);
  }
  // The frame's pixels as 0x00RRGGBB, top row first, before presenting.
  std::vector<uint32_t> ReadFrame() {
    std::vector<uint8_t> rgba(800 * 600 * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, 800, 600, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    std::vector<uint32_t> frame(800 * 600);
    for (int y = 0; y < 600; ++y)
      for (int x = 0; x < 800; ++x) {
        const uint8_t* p = &rgba[size_t(((599 - y) * 800 + x) * 4)];
        frame[size_t(y * 800 + x)] = uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
      }
    return frame;
  }
  std::vector<std::string> LogErrors() {
    std::vector<std::string> errors;
    for (const std::string& line : ReadLines(dir.path() / "results.log"))
      if (line.rfind("Error: ", 0) == 0) errors.push_back(line);
    return errors;
  }

  TempDir dir;
  std::vector<std::string> switches;
  displayId display = -1;
};

}  // namespace test
