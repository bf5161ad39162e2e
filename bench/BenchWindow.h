// The window that drawing benchmarks draw into: the engine started on a
// temporary game folder holding a 100 x 80 picture ("picture.bmp") and a
// small bitmap font ("bench.fot"), and a 1280 x 800 display.
// Needs an X display (run under xvfb-run).
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "framework/rynUtilities.h"
#include "graphics/rynFontFile.h"
#include "graphics/rynGraphics.h"
#include "platform/Platform.h"
#include "shell/Bootstrap.h"
#include "shell/UntMain.h"
#include "support/BmpFile.h"

namespace bench {

inline void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

// Characters 32..126, 9 pixels wide, 14 high, half-transparent white cells.
inline std::string BenchFont() {
  fontFile f;
  f.name = "Bench";
  f.first = 32;
  f.last = 126;
  f.height = 14;
  for (int code = 32; code <= 126; code += 16) {
    fontImage image;
    image.pixels.fill(0x80FFFFFFu);
    image.first = uint8_t(code);
    image.last = uint8_t(std::min(126, code + 15));
    image.widths.assign(size_t(image.last - image.first + 1), 9);
    f.images.push_back(image);
  }
  std::vector<uint8_t> bytes = FontFileEncode(f);
  return std::string(bytes.begin(), bytes.end());
}

class benchWindow {
 public:
  explicit benchWindow(const std::string& name) : folder_(std::filesystem::temp_directory_path() / name) {
    std::filesystem::create_directories(folder_);
    WriteFile(folder_ / "picture.bmp",
              test::Bmp24(100, 80, [](int x, int y) { return uint32_t(x * 0x030507 + y * 0x070301) & 0xFFFFFFu; }));
    WriteFile(folder_ / "bench.fot", BenchFont());
    std::string game = folder_.string();
    const char* argv[] = {"bench", "-game", game.c_str(), "-userdatainapp"};
    UtilSetCommandLine(4, argv);
    PlatformStart();
    ModulesStart();
    display_ = MainThreadDisplayAdd(0, "Primary", true);
    MainThreadDisplayResize(display_, 1280, 800);
    GraphicsDisplaySetMode(display_, GraphicsMonitorFindMode(0, 1280, 800, 32));
  }
  ~benchWindow() {
    MainCloseDisplays();
    ModulesStop();
    PlatformStop();
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }
  benchWindow(const benchWindow&) = delete;
  benchWindow& operator=(const benchWindow&) = delete;

  const std::filesystem::path& folder() const { return folder_; }
  displayId display() const { return display_; }

 private:
  std::filesystem::path folder_;
  displayId display_ = -1;
};

}  // namespace bench
