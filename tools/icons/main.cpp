// hl-icons: writes the desktop icons, drawn from the cover picture, as PNG
// files in the hicolor layout: OUT/<size>x<size>/apps/<name>.png.
// Used by the build only.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "image/rynImagePNG.h"
#include "shell/CoverArt.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "Usage: hl-icons OUT NAME\n");
    return 2;
  }
  namespace fs = std::filesystem;
  for (int32_t size : {16, 24, 32, 48, 64, 128, 256}) {
    std::string sized = std::to_string(size) + "x" + std::to_string(size);
    fs::path folder = fs::path(argv[1]) / sized / "apps";
    std::error_code ec;
    fs::create_directories(folder, ec);
    std::string problem;
    const std::optional<std::string> png = ImagePngEncode(CoverArtIcon(size), size, size, true, problem);
    if (!png) {
      std::fprintf(stderr, "hl-icons: %s\n", problem.c_str());
      return 1;
    }
    std::ofstream out(folder / (std::string(argv[2]) + ".png"), std::ios::binary);
    out.write(png->data(), std::streamsize(png->size()));
    if (!out) {
      std::fprintf(stderr, "hl-icons: cannot write %s\n", (folder / argv[2]).c_str());
      return 1;
    }
  }
  return 0;
}
