// Frame cost of drawing: a frame that only clears and swaps, against a frame
// of 200 image models and 2000 characters of text, in one run.
// Needs an X display: xvfb-run -a -s "-screen 0 1920x1080x24" build/bench/draw_bench
#include <benchmark/benchmark.h>

#include "BenchWindow.h"
#include "graphics/rynFont.h"
#include "graphics/rynGraphics.h"
#include "graphics/rynModel.h"

namespace {

struct scene {
  bench::benchWindow window{"hl-draw-bench"};
  displayId display = window.display();
  std::vector<modelId> models;
  fontId font = 0;
  std::string line;

  scene() {
    for (int i = 0; i < 200; ++i) {
      modelId m = ModelOpen(display, "picture.bmp");
      ModelSetPosition(m, float((i % 20) * 60), float((i / 20) * 70), 0);
      models.push_back(m);
    }
    font = FontOpen(display, "bench.fot");
    for (int i = 0; line.size() < 100; ++i) line += char('a' + i % 26);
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
