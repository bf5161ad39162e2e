// hlc mat: region maps.
//   hlc mat info MAT     size, entries (index, colour, name) and run count
#include <cstdio>
#include <filesystem>

#include "graphics/rynMat.h"
#include "hlcCommand.h"

namespace {

namespace fs = std::filesystem;

int Info(const std::string& path) {
  if (!fs::is_regular_file(path)) return HlcFail("mat", "no such file: " + path);
  fs::path absolute = fs::absolute(path);
  HlcEngineStart(absolute.parent_path().string());
  matRaw raw = MatOpenRaw(absolute.filename().string());
  HlcEngineStop();
  if (raw.entries.empty()) return HlcFail("mat", "not a readable region map: " + path);
  std::printf("size: %dx%d\n", raw.width, raw.height);
  std::printf("entries: %zu\n", raw.entries.size());
  for (size_t i = 0; i < raw.entries.size(); ++i)
    std::printf("  entry %zu: colour 0x%08X name \"%s\"\n", i, raw.entries[i].colour, raw.entries[i].name.c_str());
  std::printf("runs: %zu\n", raw.runs.size());
  return 0;
}

int RunMat(const hlcArgs& args) {
  if (args.size() == 2 && args[0] == "info") return Info(args[1]);
  return HlcFail("mat", "usage: hlc mat info MAT");
}

const hlcRegistration kMat{{"mat", "inspect region maps", RunMat,
                            "Usage: hlc mat info MAT\n"
                            "  info   prints the map's size, its entries (index, colour, name) and its run count\n"}};

}  // namespace
