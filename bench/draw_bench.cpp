// Frame cost of drawing: a frame that only clears and swaps, against a frame
// of 200 image models and 2000 characters of text, in one run.
// Needs an X display: xvfb-run -a -s "-screen 0 1920x1080x24" build/bench/draw_bench
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

#include "framework/rynBytes.h"
#include "framework/rynUtilities.h"
#include "graphics/rynFont.h"
#include "graphics/rynFontFile.h"
#include "graphics/rynGraphics.h"
#include "graphics/rynModel.h"
#include "platform/Platform.h"
#include "shell/Bootstrap.h"
#include "shell/UntMain.h"

namespace {

namespace fs = std::filesystem;

void WriteBytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
}

// A 24-bit 100 x 80 picture (two tiles by two).
std::vector<uint8_t> Picture() {
  byteWriter w;
  const int width = 100, height = 80, row = width * 3;
  w.Text("BM");
  w.U32(uint32_t(54 + row * height));
  w.U32(0);
  w.U32(54);
  w.U32(40);
  w.I32(width);
  w.I32(height);
  w.U16(1);
  w.U16(24);
  for (int i = 0; i < 6; ++i) w.U32(0);
  for (int i = 0; i < row * height; ++i) w.U8(uint8_t(i * 31));
  return w.Take();
}

std::vector<uint8_t> Font() {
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
  return FontFileEncode(f);
}

struct scene {
  fs::path folder;
  displayId display = -1;
  std::vector<modelId> models;
  fontId font = 0;
  std::string line;

  scene() {
    folder = fs::temp_directory_path() / "hl-draw-bench";
    fs::create_directories(folder);
    WriteBytes(folder / "picture.bmp", Picture());
    WriteBytes(folder / "bench.fot", Font());
    std::string game = folder.string();
    const char* argv[] = {"bench", "-game", game.c_str(), "-userdatainapp"};
    UtilSetCommandLine(4, argv);
    PlatformStart();
    ModulesStart();
    display = MainThreadDisplayAdd(0, "Primary", true);
    MainThreadDisplayResize(display, 1280, 800);
    GraphicsDisplaySetMode(display, GraphicsMonitorFindMode(0, 1280, 800, 32));
    for (int i = 0; i < 200; ++i) {
      modelId m = ModelOpen(display, "picture.bmp");
      ModelSetPosition(m, float((i % 20) * 60), float((i / 20) * 70), 0);
      models.push_back(m);
    }
    font = FontOpen(display, "bench.fot");
    for (int i = 0; line.size() < 100; ++i) line += char('a' + i % 26);
  }
  ~scene() {
    MainCloseDisplays();
    ModulesStop();
    PlatformStop();
    fs::remove_all(folder);
  }
  void Begin() {
    GraphicsRenderBegin(display);
    GraphicsProjection2D(1280, 800);
  }
};

scene& Scene() {
  static scene s;
  return s;
}

void BM_ClearAndSwap(benchmark::State& state) {
  scene& s = Scene();
  if (s.display < 0) return state.SkipWithError("no display");
  for (auto _ : state) {
    s.Begin();
    GraphicsRenderEnd(s.display);
  }
}
BENCHMARK(BM_ClearAndSwap)->Unit(benchmark::kMillisecond);

void BM_Frame200ModelsAnd2000Characters(benchmark::State& state) {
  scene& s = Scene();
  if (s.display < 0) return state.SkipWithError("no display");
  for (auto _ : state) {
    s.Begin();
    for (modelId m : s.models) ModelDraw(m);
    for (int row = 0; row < 20; ++row) FontDrawText(s.font, 10, float(row * 16), s.line);
    GraphicsRenderEnd(s.display);
  }
}
BENCHMARK(BM_Frame200ModelsAnd2000Characters)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
