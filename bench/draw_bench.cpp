// Frame cost of drawing: a frame that only clears and swaps, against a frame
// of 200 image models and 2000 characters of text, in one run; then the same
// textured quads drawn by SDL2's own renderer (SDL_Renderer, SDL_RenderCopy)
// into the same window. The last lines give the ratio of our frame time to
// SDL2's, the median of several rounds that each time both side by side.
// Needs an X display: xvfb-run -a -s "-screen 0 1920x1080x24" build/bench/draw_bench
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "BenchWindow.h"
#include "graphics/rynFont.h"
#include "graphics/rynFontFile.h"
#include "graphics/rynGraphics.h"
#include "graphics/rynModel.h"

namespace {

constexpr int kModels = 200;
constexpr int kRows = 20;
constexpr int kLineLength = 100;

uint32_t PicturePixel(int x, int y) { return 0xFF000000u | (uint32_t(x * 0x030507 + y * 0x070301) & 0xFFFFFFu); }

struct scene {
  bench::benchWindow window{"hl-draw-bench"};
  displayId display = window.display();
  std::vector<modelId> models;
  fontId font = 0;
  std::string line;

  scene() {
    for (int i = 0; i < kModels; ++i) {
      modelId m = ModelOpen(display, "picture.bmp");
      ModelSetPosition(m, float((i % 20) * 60), float((i / 20) * 70), 0);
      models.push_back(m);
    }
    font = FontOpen(display, "bench.fot");
    for (int i = 0; line.size() < kLineLength; ++i) line += char('a' + i % 26);
    // The driver builds its code for each kind of drawing on first use.
    if (display >= 0)
      for (int i = 0; i < 3; ++i) Frame();
  }
  void Begin() {
    GraphicsRenderBegin(display);
    GraphicsProjection2D(1280, 800);
  }
  void DrawModels() {
    for (modelId m : models) ModelDraw(m);
  }
  void DrawText() {
    for (int row = 0; row < kRows; ++row) FontDrawText(font, 10, float(row * 16), line);
  }
  void Frame() {
    Begin();
    DrawModels();
    DrawText();
    GraphicsRenderEnd(display);
  }
};

scene& Scene() {
  static scene s;
  return s;
}

// The same quads through SDL2's renderer: each picture tile and each font
// page is a 64 x 64 texture, as in the engine; every tile of every model and
// every character is one SDL_RenderCopy.
struct sdlScene {
  struct copy {
    SDL_Texture* texture = nullptr;
    SDL_Rect source{}, target{};
  };
  SDL_Renderer* renderer = nullptr;
  std::vector<SDL_Texture*> textures;
  std::vector<copy> copies;

  explicit sdlScene(const scene& ours) {
    GraphicsDisplayMakeCurrent(ours.display);
    SDL_Window* window = SDL_GL_GetCurrentWindow();
    if (!window) return;
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "opengl");
    SDL_SetHint(SDL_HINT_RENDER_BATCHING, "1");
    renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
    if (!renderer) return;
    AddPictureTiles(ours);
    AddText(ours);
    for (int i = 0; i < 3; ++i) Frame();
  }
  ~sdlScene() {
    for (SDL_Texture* t : textures) SDL_DestroyTexture(t);
    if (renderer) SDL_DestroyRenderer(renderer);
  }
  sdlScene(const sdlScene&) = delete;
  sdlScene& operator=(const sdlScene&) = delete;

  SDL_Texture* Texture(const std::vector<uint32_t>& pixels, SDL_ScaleMode scale) {
    SDL_Texture* t = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, 64, 64);
    if (!t) return nullptr;
    SDL_UpdateTexture(t, nullptr, pixels.data(), 64 * 4);
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(t, scale);
    textures.push_back(t);
    return t;
  }

  // 100 x 80 picture: 2 x 2 tiles of at most 62 x 62 inside 64 x 64 textures.
  void AddPictureTiles(const scene& ours) {
    std::vector<SDL_Texture*> tiles;
    std::vector<SDL_Rect> places;
    for (int r = 0; r < 2; ++r)
      for (int c = 0; c < 2; ++c) {
        std::vector<uint32_t> pixels(64 * 64);
        for (int y = 0; y < 64; ++y)
          for (int x = 0; x < 64; ++x)
            pixels[size_t(y * 64 + x)] =
                PicturePixel(std::clamp(62 * c + x - 1, 0, 99), std::clamp(62 * r + y - 1, 0, 79));
        tiles.push_back(Texture(pixels, SDL_ScaleModeNearest));
        places.push_back({62 * c, 62 * r, c == 1 ? 38 : 62, r == 1 ? 18 : 62});
      }
    for (modelId m : ours.models) {
      modelVertex at = ModelGetPosition(m);
      for (size_t k = 0; k < tiles.size(); ++k) {
        SDL_Rect p = places[k];
        copies.push_back({tiles[k], {1, 1, p.w, p.h}, {int(at.x) + p.x, int(at.y) + p.y, p.w, p.h}});
      }
    }
  }

  // The bench font: pages of 16 characters 9 wide, 14 high, from code 32.
  void AddText(const scene& ours) {
    std::vector<uint32_t> ink(64 * 64, 0x80FFFFFFu);
    std::vector<SDL_Texture*> pages;
    for (int code = 32; code <= 126; code += 16) {
      pages.push_back(Texture(ink, SDL_ScaleModeLinear));
      SDL_SetTextureColorMod(pages.back(), 0, 0, 0);
    }
    std::vector<fontGlyphPlace> places = FontLayout(std::vector<uint8_t>(16, 9), 14);
    for (int row = 0; row < kRows; ++row) {
      int pen = 0;
      for (char ch : ours.line) {
        int k = ch - 32;
        fontGlyphPlace at = places[size_t(k % 16)];
        copies.push_back({pages[size_t(k / 16)], {at.x, at.y, 8, 13}, {10 + pen, row * 16, 8, 13}});
        pen += 8;
      }
    }
  }

  void Frame() {
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    for (const copy& c : copies) SDL_RenderCopy(renderer, c.texture, &c.source, &c.target);
    SDL_RenderPresent(renderer);
  }
};

sdlScene& SdlScene() {
  static sdlScene s(Scene());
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
BENCHMARK(BM_ClearAndSwap)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Frame200Models(benchmark::State& state) {
  scene& s = Scene();
  if (s.display < 0) return state.SkipWithError("no display");
  for (auto _ : state) {
    s.Begin();
    s.DrawModels();
    GraphicsRenderEnd(s.display);
  }
}
BENCHMARK(BM_Frame200Models)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Frame2000Characters(benchmark::State& state) {
  scene& s = Scene();
  if (s.display < 0) return state.SkipWithError("no display");
  for (auto _ : state) {
    s.Begin();
    s.DrawText();
    GraphicsRenderEnd(s.display);
  }
}
BENCHMARK(BM_Frame2000Characters)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Frame200ModelsAnd2000Characters(benchmark::State& state) {
  scene& s = Scene();
  if (s.display < 0) return state.SkipWithError("no display");
  for (auto _ : state) s.Frame();
}
BENCHMARK(BM_Frame200ModelsAnd2000Characters)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SdlRendererSameQuads(benchmark::State& state) {
  sdlScene& s = SdlScene();
  if (!s.renderer) return state.SkipWithError(SDL_GetError());
  for (auto _ : state) s.Frame();
}
BENCHMARK(BM_SdlRendererSameQuads)->Unit(benchmark::kMillisecond)->UseRealTime();

// Wall-clock milliseconds per frame over a number of frames.
template <typename F>
double FrameMilliseconds(int frames, F&& frame) {
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < frames; ++i) frame();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / frames;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  scene& ours = Scene();
  sdlScene& theirs = SdlScene();
  if (ours.display < 0 || !theirs.renderer) {
    std::printf("no display or no SDL renderer: %s\n", SDL_GetError());
    return 1;
  }
  constexpr int kRounds = 7, kFrames = 10;
  std::vector<double> oursTimes, theirTimes, ratios;
  for (int round = 0; round < kRounds; ++round) {
    double a = FrameMilliseconds(kFrames, [&] { ours.Frame(); });
    double b = FrameMilliseconds(kFrames, [&] { theirs.Frame(); });
    oursTimes.push_back(a);
    theirTimes.push_back(b);
    ratios.push_back(a / b);
  }
  std::printf("\nFrame of %d image models and %d characters, median of %d rounds of %d frames:\n", kModels,
              kRows * kLineLength, kRounds, kFrames);
  std::printf("  ours %.2f ms, SDL2 renderer %.2f ms\n", Median(oursTimes), Median(theirTimes));
  std::printf("  ours / SDL2: %.2f\n", Median(ratios));
  benchmark::Shutdown();
  return 0;
}
