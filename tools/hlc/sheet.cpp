// hlc sheet: exposure sheets (the frame lists of agent animations).
//   hlc sheet info SHEET
//
// info reads the sheet as the game does and prints every frame: its image
// file with the image's size (or "missing"), its points and repeat, and the
// feet point (anchor) chained from frame 0. A sheet the game refuses gets
// the game's message and exit status 1; so does a sheet naming an image
// that is not there.
#include <cstdio>
#include <filesystem>

#include "framework/rynDataFile.h"
#include "game/GameSheet.h"
#include "hlcCommand.h"
#include "image/rynImage.h"

namespace {

namespace fs = std::filesystem;

std::string Point(int32_t x, int32_t y) { return std::to_string(x) + "," + std::to_string(y); }

int Info(const std::string& path) {
  if (!fs::is_regular_file(path)) return HlcFail("sheet", "no such file: " + path);
  fs::path absolute = fs::absolute(path);
  HlcEngineStart(absolute.parent_path().string(), {}, kModulesFiles);
  cycle frames;
  const bool ok = AnimationOpen(absolute.filename().string(), frames);
  std::vector<std::string> images;
  for (const agentFrame& f : frames) {
    imageLink image;
    const int32_t handle = DataFileOpen(f.file);
    if (handle <= 0) {
      images.push_back("missing");
      continue;
    }
    DataFileClose(handle);
    ImageLoad(f.file, image);
    images.push_back(image && !image->failed ? std::to_string(image->width) + "x" + std::to_string(image->height)
                                             : "unreadable");
  }
  HlcEngineStop();
  if (!ok) return HlcFail("sheet", "the game cannot read " + path);
  std::printf("sheet: %s\nframes: %zu\n", path.c_str(), frames.size());
  int bad = 0;
  for (size_t i = 0; i < frames.size(); ++i) {
    const agentFrame& f = frames[i];
    std::printf("frame %zu: %s (%s)\n", i, f.file.c_str(), images[i].c_str());
    std::printf("  prev %s next %s", Point(f.prevX, f.prevY).c_str(), Point(f.nextX, f.nextY).c_str());
    if (f.hasHead) std::printf(" head %s", Point(f.headX, f.headY).c_str());
    std::printf(" anchor %s repeat %d\n", Point(f.anchorX, f.anchorY).c_str(), f.repeat);
    if (images[i] != "missing" && images[i] != "unreadable") continue;
    std::fprintf(stderr, "hlc sheet: frame %zu: the image \"%s\" is %s\n", i, f.file.c_str(), images[i].c_str());
    ++bad;
  }
  return bad ? 1 : 0;
}

std::string gSheet;

void DefineSheet(CLI::App& sheet) {
  CLI::App* info = HlcSubcommand(sheet, "info", "describe an exposure sheet",
                                 "Reads the sheet as the game does and prints every frame: its image (with its\n"
                                 "size, or \"missing\"), its prev, next and head points, its repeat and the feet\n"
                                 "point (anchor) chained from frame 0. Exit status 1 when the game would refuse\n"
                                 "the sheet (its message is printed) or an image is missing.");
  HlcArgument(info, "SHEET", gSheet, "the exposure sheet");
  HlcWork(info, [] { return Info(gSheet); });
}

const hlcRegistration kSheet{{"sheet", "inspect exposure sheets (agent animation frame lists)", DefineSheet}};

}  // namespace
