// Displays in real windows (under Xvfb with a 1920 x 1080 screen): contexts,
// frames read back pixel by pixel, window placement and full screen.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <string>
#include <vector>

#include "graphics/rynGraphics.h"
#include "platform/Platform.h"
#include "platform/PlatformGLFrame.h"
#include "shell/GameMain.h"
#include "shell/UntMain.h"
#include "support/EngineStart.h"
#include "support/TestSupport.h"

namespace {

using rgb = std::array<int, 3>;

rgb PixelAt(int x, int y) {
  unsigned char p[4] = {};
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
  return {p[0], p[1], p[2]};
}

// A pixel of the X screen as the player sees it, taken with ImageMagick.
rgb ScreenPixel(int x, int y) {
  test::runResult r = test::Run({"/usr/bin/import", "-window", "root", "-crop",
                                 "1x1+" + std::to_string(x) + "+" + std::to_string(y), "-depth", "8", "txt:-"});
  // "# ImageMagick pixel enumeration: ...\n0,0: (0,255,0)  #00FF00  lime"
  size_t hash = r.out.find("  #");
  if (r.status != 0 || hash == std::string::npos || hash + 9 > r.out.size()) return {-1, -1, -1};
  int value = int(std::strtol(r.out.substr(hash + 3, 6).c_str(), nullptr, 16));
  return {value >> 16, (value >> 8) & 255, value & 255};
}

class DisplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::StartEngine(dir.path().string(), {"-flush", "-finish"});
    ASSERT_TRUE(PlatformVideoStarted()) << "needs an X display (run under xvfb-run)";
    ASSERT_EQ(PlatformMonitorBounds(0).width, 1920) << "needs a 1920 x 1080 screen";
  }
  void TearDown() override {
    MainCloseDisplays();
    test::StopEngine();
  }
  // A display with its window and context, in the windowed mode w x h.
  displayId Open(int32_t width, int32_t height) {
    displayId id = MainThreadDisplayAdd(0, "Primary", true);
    MainThreadDisplayResize(id, width, height);
    GraphicsDisplaySetMode(id, GraphicsMonitorFindMode(0, width, height, 32));
    return id;
  }
  std::vector<std::string> Errors() {
    std::vector<std::string> errors;
    for (const std::string& line : test::ReadLines(dir.path() / "results.log"))
      if (line.rfind("Error: ", 0) == 0) errors.push_back(line);
    return errors;
  }
  void Pump() {
    for (int i = 0; i < 10; ++i) {
      MainProcessMessages();
      PlatformSleep(10);
    }
  }
  test::TempDir dir;
};

TEST_F(DisplayTest, AClearedFrameReadsBackInItsColour) {
  displayId id = Open(800, 600);
  ASSERT_NE(id, -1);
  EXPECT_EQ(GraphicsDisplayCurrent(), id);
  const std::array<float, 3> colours[] = {{1, 0, 0}, {0, 1, 0}, {0.2f, 0.4f, 0.6f}};
  for (const auto& c : colours) {
    GraphicsRenderBegin(id);
    glClearColor(c[0], c[1], c[2], 1);
    glClear(GL_COLOR_BUFFER_BIT);
    rgb expected{int(c[0] * 255 + 0.5f), int(c[1] * 255 + 0.5f), int(c[2] * 255 + 0.5f)};
    for (auto [x, y] : {std::pair{0, 0}, {799, 599}, {400, 300}}) {
      rgb got = PixelAt(x, y);
      for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[size_t(k)], expected[size_t(k)], 1) << x << "," << y;
    }
    GraphicsRenderEnd(id);
  }
  // Frame start clears to the context's opaque black.
  glClearColor(0, 0, 0, 1);
  GraphicsRenderBegin(id);
  EXPECT_EQ(PixelAt(10, 10), (rgb{0, 0, 0}));
  GraphicsRenderEnd(id);
  EXPECT_TRUE(Errors().empty()) << Errors().front();
}

TEST_F(DisplayTest, TheTwoDimensionalProjectionHasItsOriginTopLeft) {
  displayId id = Open(800, 600);
  GraphicsRenderBegin(id);
  GraphicsProjection2D(800, 600);
  EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
  glDisable(GL_TEXTURE_2D);
  glColor4f(1, 1, 1, 1);
  glBegin(GL_QUADS);  // the top-left 100 x 50 pixels
  glVertex3i(0, 0, 0), glVertex3i(100, 0, 0), glVertex3i(100, 50, 0), glVertex3i(0, 50, 0);
  glEnd();
  // Read-back rows count from the bottom.
  EXPECT_EQ(PixelAt(50, 599 - 25), (rgb{255, 255, 255}));
  EXPECT_EQ(PixelAt(50, 25), (rgb{0, 0, 0}));
  EXPECT_EQ(PixelAt(150, 599 - 25), (rgb{0, 0, 0}));
  GraphicsRenderEnd(id);
}

TEST_F(DisplayTest, ContextsCanBeFreedAndCreatedAgain) {
  displayId id = Open(640, 480);
  EXPECT_TRUE(GraphicsDisplayFreeRC(0));
  EXPECT_FALSE(GraphicsDisplayMakeCurrent(id));
  EXPECT_TRUE(GraphicsDisplayFreeRC(0)) << "freeing twice is harmless";
  GraphicsDisplaysCreateRC();
  ASSERT_TRUE(GraphicsDisplayMakeCurrent(id));
  GLint viewport[4] = {};
  glGetIntegerv(GL_VIEWPORT, viewport);
  EXPECT_EQ(viewport[2], 640);
  EXPECT_EQ(viewport[3], 480);
  EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
  EXPECT_TRUE(glIsEnabled(GL_BLEND));
  GraphicsRenderBegin(id);
  glClearColor(0, 0, 1, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  EXPECT_EQ(PixelAt(320, 240), (rgb{0, 0, 255}));
  GraphicsRenderEnd(id);
  EXPECT_TRUE(Errors().empty());
}

TEST_F(DisplayTest, WindowedPlacementCentresOnTheMonitor) {
  displayId id = Open(1280, 800);
  Pump();
  platformWindow window = MainDisplayWindow(id);
  int32_t left = 0, top = 0, width = 0, height = 0;
  PlatformWindowGetPosition(window, left, top);
  PlatformWindowGetClientSize(window, width, height);
  EXPECT_EQ(left, 320);
  EXPECT_EQ(top, 140);
  EXPECT_EQ(width, 1280);
  EXPECT_EQ(height, 800);
}

TEST_F(DisplayTest, FullScreenAndBackGivesTheWindowedSizeAgain) {
  displayId id = Open(1280, 800);
  platformWindow window = MainDisplayWindow(id);
  GameDisplayReset(true);
  Pump();
  EXPECT_TRUE(GraphicsIsFullscreen());
  EXPECT_TRUE(PlatformWindowIsFullscreen(window));
  int32_t width = 0, height = 0;
  PlatformWindowGetClientSize(window, width, height);
  EXPECT_EQ(width, 1280) << "the game's size, scaled onto the 1920 x 1080 screen";
  EXPECT_EQ(height, 800);

  // The picture fills the screen's height, centred: 1728 x 1080 with black
  // bars of 96 pixels left and right.
  ASSERT_TRUE(GraphicsDisplayMakeCurrent(id));
  GraphicsRenderBegin(id);
  glClearColor(0, 1, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  GraphicsRenderEnd(id);
  Pump();
  EXPECT_EQ(ScreenPixel(960, 540), (rgb{0, 255, 0}));
  EXPECT_EQ(ScreenPixel(100, 10), (rgb{0, 255, 0}));
  EXPECT_EQ(ScreenPixel(1819, 1070), (rgb{0, 255, 0}));
  EXPECT_EQ(ScreenPixel(90, 540), (rgb{0, 0, 0}));
  EXPECT_EQ(ScreenPixel(1830, 540), (rgb{0, 0, 0}));

  GameDisplayReset(false);
  Pump();
  EXPECT_FALSE(GraphicsIsFullscreen());
  EXPECT_FALSE(PlatformWindowIsFullscreen(window));
  int32_t left = 0, top = 0;
  PlatformWindowGetClientSize(window, width, height);
  PlatformWindowGetPosition(window, left, top);
  EXPECT_EQ(width, 1280);
  EXPECT_EQ(height, 800);
  EXPECT_EQ(left, 320);
  EXPECT_EQ(top, 140);
  EXPECT_EQ(GraphicsDisplayGetWindow(id), window);
  // The new context draws.
  GraphicsRenderBegin(id);
  glClearColor(1, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  EXPECT_EQ(PixelAt(640, 400), (rgb{255, 0, 0}));
  GraphicsRenderEnd(id);
  EXPECT_TRUE(Errors().empty()) << Errors().front();
}

TEST_F(DisplayTest, AWindowSizedFromOutsideShowsItsPictureScaledToFit) {
  // A 640 x 480 picture: blue, its top-left quarter white.
  displayId id = Open(640, 480);
  platformWindow window = MainDisplayWindow(id);
  const std::string native = std::to_string(PlatformWindowNativeId(window));
  struct screenPoint {
    int x, y;
    rgb colour;
  };
  struct outsideSize {
    int width, height;
    std::vector<screenPoint> points;  // window pixels
  };
  const rgb white{255, 255, 255}, blue{0, 0, 255}, black{0, 0, 0};
  const outsideSize sizes[] = {
      // Grown: scaled by 1.5 to 960 x 720, bars of 160 left and right.
      {1280,
       720,
       {{170, 10, white},
        {630, 350, white},
        {650, 370, blue},
        {1110, 710, blue},
        {150, 360, black},
        {1130, 360, black}}},
      // Shrunk: scaled by 0.5 to 320 x 240, bars of 30 above and below.
      {320,
       300,
       {{5, 35, white}, {155, 145, white}, {165, 155, blue}, {315, 265, blue}, {160, 25, black}, {160, 275, black}}},
  };
  for (const outsideSize& s : sizes) {
    SCOPED_TRACE(std::to_string(s.width) + " x " + std::to_string(s.height));
    ASSERT_EQ(
        test::Run({"/usr/bin/xdotool", "windowsize", native, std::to_string(s.width), std::to_string(s.height)}).status,
        0);
    Pump();
    int32_t width = 0, height = 0;
    PlatformWindowGetClientSize(window, width, height);
    EXPECT_EQ(width, 640) << "the game's own size";
    EXPECT_EQ(height, 480);

    GraphicsRenderBegin(id);
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ((std::array<GLint, 4>{viewport[0], viewport[1], viewport[2], viewport[3]}),
              (std::array<GLint, 4>{0, 0, 640, 480}));
    GraphicsProjection2D(640, 480);
    glDisable(GL_TEXTURE_2D);
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glColor4f(1, 1, 1, 1);
    glBegin(GL_QUADS);
    glVertex3i(0, 0, 0), glVertex3i(320, 0, 0), glVertex3i(320, 240, 0), glVertex3i(0, 240, 0);
    glEnd();
    // Read back (as save thumbnails are) in the picture's own pixels.
    EXPECT_EQ(PixelAt(2, 477), white);
    EXPECT_EQ(PixelAt(317, 242), white);
    EXPECT_EQ(PixelAt(323, 237), blue);
    EXPECT_EQ(PixelAt(637, 2), blue);
    GraphicsRenderEnd(id);
    Pump();
    int32_t left = 0, top = 0;
    PlatformWindowGetPosition(window, left, top);
    for (const screenPoint& p : s.points)
      EXPECT_EQ(ScreenPixel(left + p.x, top + p.y), p.colour) << "window pixel " << p.x << "," << p.y;
  }
  EXPECT_TRUE(Errors().empty()) << Errors().front();
}

TEST_F(DisplayTest, FullScreenAtTheMonitorsOwnSizeIsNotScaled) {
  displayId id = Open(1920, 1080);
  platformWindow window = MainDisplayWindow(id);
  GameDisplayReset(true);
  Pump();
  int32_t width = 0, height = 0;
  PlatformWindowGetClientSize(window, width, height);
  EXPECT_EQ(width, 1920);
  EXPECT_EQ(height, 1080);
  GraphicsRenderBegin(id);
  glClearColor(0, 0, 1, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  EXPECT_EQ(PixelAt(1919, 1079), (rgb{0, 0, 255}));
  GraphicsRenderEnd(id);
}

TEST_F(DisplayTest, HardwareAccelerationIsAnsweredWithoutAWindow) {
  // Under Xvfb the renderer is Mesa's software rasteriser.
  EXPECT_FALSE(GraphicsHardwareAccelerated(0));
  displayId id = Open(640, 480);
  EXPECT_FALSE(GraphicsHardwareAccelerated(GraphicsDisplayGetWindow(id)));
  EXPECT_TRUE(GraphicsDisplayMakeCurrent(id)) << "asking leaves the display's context usable";
}

}  // namespace

namespace {

// Frames that draw what the window shows already are not presented again;
// any change (a quad moved, a texture filled anew, a read-back during the
// frame) is, and the window keeps showing the last picture presented.
TEST_F(DisplayTest, AFrameThatDrawsThePictureOnTheScreenIsNotPresentedAgain) {
  const displayId id = Open(640, 480);
  Pump();
  ASSERT_TRUE(GraphicsDisplayMakeCurrent(id));
  GLuint texture = 0;
  glGenTextures(1, &texture);
  auto fill = [&](rgb colour) {
    const uint8_t pixel[4] = {uint8_t(colour[0]), uint8_t(colour[1]), uint8_t(colour[2]), 255};
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
  };
  const rgb red{255, 0, 0}, blue{0, 0, 255};
  fill(red);
  // Draws a 100 x 100 quad of the texture at (left, 50); true when presented.
  auto frame = [&](int left, bool readBack) {
    const uint64_t before = PlatformGLFramesPresented();
    GraphicsRenderBegin(id);
    glViewport(0, 0, 640, 480);
    GraphicsProjection2D(640, 480);
    glBindTexture(GL_TEXTURE_2D, texture);
    glColor4ub(255, 255, 255, 255);
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0), glVertex2i(left, 50), glTexCoord2f(1, 0), glVertex2i(left + 100, 50);
    glTexCoord2f(1, 1), glVertex2i(left + 100, 150), glTexCoord2f(0, 1), glVertex2i(left, 150);
    glEnd();
    if (readBack) {
      EXPECT_EQ(PixelAt(left + 50, 480 - 100), blue);
    }
    GraphicsRenderEnd(id);
    return PlatformGLFramesPresented() > before;
  };
  const struct {
    const char* what;
    bool refill;
    int left;
    bool readBack;
    bool presented;
  } steps[] = {
      {"the first frame", false, 10, false, true},
      {"the same again", false, 10, false, false},
      {"the quad moved", false, 30, false, true},
      {"the same again", false, 30, false, false},
      {"the texture filled anew", true, 30, false, true},
      {"the same again", false, 30, false, false},
      {"read back during the frame", false, 30, true, true},
      {"after a read-back", false, 30, false, true},
      {"the same again", false, 30, false, false},
  };
  // A window's first frame is swapped, and the frame after a swap is shown
  // whatever it draws: the steps begin after both.
  frame(0, false);
  frame(0, false);
  for (const auto& s : steps) {
    SCOPED_TRACE(s.what);
    if (s.refill) fill(blue);
    EXPECT_EQ(frame(s.left, s.readBack), s.presented);
  }
  Pump();
  int32_t left = 0, top = 0;
  PlatformWindowGetPosition(MainDisplayWindow(id), left, top);
  EXPECT_EQ(ScreenPixel(left + 80, top + 100), blue);
  EXPECT_EQ(ScreenPixel(left + 200, top + 100), (rgb{0, 0, 0}));
  glDeleteTextures(1, &texture);
  EXPECT_TRUE(Errors().empty()) << Errors().front();
}

}  // namespace

namespace {

// Draws a 640 x 480 frame on the display: green, with a blue square of side
// `size` whose top-left corner is at (left, top).
void DrawSquareOnGreen(displayId id, int left, int top, int size) {
  GraphicsRenderBegin(id);
  glViewport(0, 0, 640, 480);
  GraphicsProjection2D(640, 480);
  glDisable(GL_TEXTURE_2D);
  glColor4ub(0, 255, 0, 255);
  glBegin(GL_QUADS);
  glVertex2i(0, 0), glVertex2i(640, 0), glVertex2i(640, 480), glVertex2i(0, 480);
  glEnd();
  glColor4ub(0, 0, 255, 255);
  glBegin(GL_QUADS);
  glVertex2i(left, top), glVertex2i(left + size, top);
  glVertex2i(left + size, top + size), glVertex2i(left, top + size);
  glEnd();
  GraphicsRenderEnd(id);
}

// A frame that differs from the last only in a moved quad is drawn only
// where it changed, and the window shows the whole new picture: the quad at
// its new place, the background where it was, the bars of a scaled window
// still black.
TEST_F(DisplayTest, AFrameIsDrawnAgainOnlyWhereItChanged) {
  setenv("HL_PRESENT_CHANGES", "1", 1);
  const displayId id = Open(640, 480);
  const platformWindow window = MainDisplayWindow(id);
  const std::string native = std::to_string(PlatformWindowNativeId(window));
  const rgb green{0, 255, 0}, blue{0, 0, 255}, black{0, 0, 0};
  // The green picture with a 100 x 100 blue square at (left, 50).
  auto frame = [&](int left) { DrawSquareOnGreen(id, left, 50, 100); };
  struct windowSize {
    int width, height;
    double scale;
    int barLeft;
  } sizes[] = {{640, 480, 1, 0}, {1280, 720, 1.5, 160}};
  for (const windowSize& s : sizes) {
    SCOPED_TRACE(std::to_string(s.width) + " x " + std::to_string(s.height));
    ASSERT_EQ(
        test::Run({"/usr/bin/xdotool", "windowsize", native, std::to_string(s.width), std::to_string(s.height)}).status,
        0);
    Pump();
    ASSERT_TRUE(GraphicsDisplayMakeCurrent(id));
    int32_t x = 0, y = 0;
    const auto screen = [&](int px, int py) {
      PlatformWindowGetPosition(window, x, y);
      return ScreenPixel(x + s.barLeft + int(px * s.scale), y + int(py * s.scale));
    };
    // The first frame at a new size is shown before the driver knows the
    // size; the same frame again must still reach the window.
    frame(10);
    const uint64_t presented = PlatformGLFramesPresented();
    frame(10);
    EXPECT_EQ(PlatformGLFramesPresented(), presented + 1) << "the frame after a new size was dropped";
    Pump();
    EXPECT_EQ(screen(60, 100), blue);
    EXPECT_EQ(screen(300, 300), green);
    for (int left : {200, 400}) {
      SCOPED_TRACE(left);
      frame(left);  // first drawn whole after the last read-back (which sets a pixel store mode)
      const int previous = left + 30;
      frame(previous);
      const uint64_t partialBefore = PlatformGLFramesPartial();
      frame(left);
      EXPECT_EQ(PlatformGLFramesPartial(), partialBefore + 1) << "drawn only where it changed";
      Pump();
      EXPECT_EQ(screen(left + 50, 100), blue);
      EXPECT_EQ(screen(previous + 85, 100), green) << "where the quad was";
      EXPECT_EQ(screen(20, 400), green);
      if (s.barLeft > 0) {
        EXPECT_EQ(ScreenPixel(x + s.barLeft / 2, y + 300), black);
      }
      EXPECT_EQ(PixelAt(left + 50, 480 - 100), blue) << "read back from the picture";
      EXPECT_EQ(PixelAt(previous + 85, 480 - 100), green);
    }
  }
  EXPECT_TRUE(Errors().empty()) << Errors().front();
}

// The window takes a new size from outside between the swap that follows
// one size change and the next frame: the driver's new buffer is then
// smaller than the size SDL still reports, and copying the frame whole
// would be refused by the X server (whose error ends the process). The
// frame is swapped instead, and the window shows the picture at its size.
TEST_F(DisplayTest, AWindowResizedWhileADriverBufferIsMadeKeepsShowingItsPicture) {
  setenv("HL_PRESENT_CHANGES", "1", 1);
  const displayId id = Open(640, 480);
  const platformWindow window = MainDisplayWindow(id);
  const std::string native = std::to_string(PlatformWindowNativeId(window));
  const rgb green{0, 255, 0}, blue{0, 0, 255};
  // The green picture with a 200 x 200 blue square at (left, 100).
  auto frame = [&](int left) { DrawSquareOnGreen(id, left, 100, 200); };
  const auto resize = [&](int width, int height) {
    ASSERT_EQ(
        test::Run({"/usr/bin/xdotool", "windowsize", native, std::to_string(width), std::to_string(height)}).status, 0);
  };
  ASSERT_TRUE(GraphicsDisplayMakeCurrent(id));
  frame(10);
  frame(20);
  ASSERT_NO_FATAL_FAILURE(resize(800, 600));
  Pump();
  frame(20);  // swapped: the size SDL reports is new
  ASSERT_NO_FATAL_FAILURE(resize(320, 240));
  frame(20);  // the driver's buffer is now 320 x 240; SDL has not seen it
  frame(40);
  Pump();
  frame(60);
  frame(80);
  Pump();
  int32_t x = 0, y = 0;
  PlatformWindowGetPosition(window, x, y);
  EXPECT_EQ(ScreenPixel(x + 90, y + 100), blue) << "the quad, scaled by a half";
  EXPECT_EQ(ScreenPixel(x + 20, y + 100), green) << "where the quad was";
  EXPECT_EQ(ScreenPixel(x + 300, y + 200), green);
  EXPECT_TRUE(Errors().empty()) << Errors().front();
}

}  // namespace
