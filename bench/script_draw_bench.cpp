// Cost of a menu script per tick and per frame: a script of 300 objects (100
// buttons with text, 100 labels, 100 images) against a script with only its
// Display object, 1000 iterations each, in one run.
// Needs an X display: xvfb-run -a -s "-screen 0 1920x1080x24" build/bench/script_draw_bench
#include <benchmark/benchmark.h>

#include "BenchWindow.h"
#include "graphics/rynGraphics.h"
#include "input/rynInput.h"
#include "script/rynScript.h"
#include "script/rynScriptCode.h"
#include "script/rynScriptFile.h"
#include "script/rynScriptRender.h"

namespace {

// The key is looked up among the fields of the object's own type and the result indexes `values`
// directly, so the key must name a field that type has, and the object must come from
// ScriptFileObjectNew first.
void Set(scriptFileObject& o, const char* key, int32_t v) {
  o.values[size_t(ScriptFileFieldIndex(o.type, key))].number = v;
}
void SetText(scriptFileObject& o, const char* key, const std::string& v) {
  o.values[size_t(ScriptFileFieldIndex(o.type, key))].text = v;
}
// Appends a frame holding one picture, so each call adds a frame rather than replacing the last.
void SetImage(scriptFileObject& o, const char* key, const std::string& image) {
  o.values[size_t(ScriptFileFieldIndex(o.type, key))].frames.frames.push_back({"", {image}});
}

std::string AsText(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// A script with a 1280 x 800 Display object and `count` objects of each kind.
std::vector<uint8_t> Script(displayId display, int count) {
  scriptFileData d;
  d.version = 11;
  scriptFileObject screen = ScriptFileObjectNew(kObjDisplay, 11);
  screen.display = uint8_t(display);
  Set(screen, "width", 1280);
  Set(screen, "height", 800);
  d.objects.push_back(screen);
  for (int i = 0; i < count; ++i) {
    // Twelve columns, 105 pixels apart, in rows of 45. With 100 of each kind the last, i = 99,
    // lands at x = 3 * 105 = 315, y = 8 * 45 = 360, and the rightmost column starts at 1155, so
    // every object starts inside the 1280 x 800 display.
    int x = (i % 12) * 105, y = (i / 12) * 45;
    scriptFileObject b = ScriptFileObjectNew(kObjButton, 11);
    b.name = "B" + std::to_string(i);
    b.display = uint8_t(display);
    Set(b, "left", x), Set(b, "top", y), Set(b, "frame", 1), Set(b, "visible", 1), Set(b, "enabled", 1);
    SetText(b, "fontFileName", "bench.fot"), SetText(b, "text", "Button " + std::to_string(i));
    Set(b, "color", 0xFFFFFF);
    SetImage(b, "frames", "picture.bmp");
    d.objects.push_back(b);
    scriptFileObject l = ScriptFileObjectNew(kObjLabel, 11);
    l.name = "L" + std::to_string(i);
    l.display = uint8_t(display);
    Set(l, "left", x), Set(l, "top", y + 20), Set(l, "visible", 1), Set(l, "color", 0xFFFF00);
    SetText(l, "fontFileName", "bench.fot"), SetText(l, "text", "Label text " + std::to_string(i));
    d.objects.push_back(l);
    scriptFileObject m = ScriptFileObjectNew(kObjImage, 11);
    m.name = "I" + std::to_string(i);
    m.display = uint8_t(display);
    Set(m, "left", x + 10), Set(m, "top", y + 5), Set(m, "frame", 1), Set(m, "visible", 1), Set(m, "alpha", 128);
    SetImage(m, "frames", "picture.bmp");
    d.objects.push_back(m);
  }
  // The listener returns at once: the cost measured is the engine's.
  d.listenerFlag = 1;
  // The address is an offset into `code`, so 0 points at its single byte.
  d.listenerAddress = 0;
  d.code = {0};
  return ScriptFileWrite(d);
}

// Member order matters: `display` is initialised from `window`, and the constructor body needs
// both, as the scripts store the display's number and are written to the window's folder before
// they are opened.
struct scene {
  bench::benchWindow window{"hl-script-draw-bench"};
  displayId display = window.display();
  scriptId full = 0, empty = 0;

  scene() {
    InputControlSetActivate(InputControlSetMenu());
    bench::WriteFile(window.folder() / "full.vmc", AsText(Script(display, 100)));
    bench::WriteFile(window.folder() / "empty.vmc", AsText(Script(display, 0)));
    full = ScriptOpen("full.vmc");
    empty = ScriptOpen("empty.vmc");
  }
};

// Built on the first call and then shared, so the setup stays outside the timed loops and each
// benchmark finds the scripts as the previous one left them.
scene& Scene() {
  static scene s;
  return s;
}

// An id of 0 means the script did not open. The 30 Hz pass falls into only some of these ticks, so
// its cost is averaged in.
void Tick(benchmark::State& state, bool full) {
  scene& s = Scene();
  scriptId id = full ? s.full : s.empty;
  if (s.display < 0 || id == 0) return state.SkipWithError("no display or script");
  for (auto _ : state) ScriptTick(id);
}

// Every tick with the 30 Hz pass (which otherwise runs once per 33 ms).
void BM_Tick300ObjectsWithAnimationPass(benchmark::State& state) {
  scene& s = Scene();
  if (s.display < 0 || s.full == 0) return state.SkipWithError("no display or script");
  std::shared_ptr<script> record = ScriptFind(s.full);
  for (auto _ : state) {
    // A next time of 0 is already past, which makes the pass due again on each tick.
    record->nextAnimateTime = 0;
    ScriptTick(s.full);
  }
}
BENCHMARK(BM_Tick300ObjectsWithAnimationPass)->Iterations(1000)->Unit(benchmark::kMicrosecond);

// The time includes beginning and ending the frame, so the empty script's figure is the base to
// subtract from the full one's. No tick runs between frames.
void Frame(benchmark::State& state, bool full) {
  scene& s = Scene();
  scriptId id = full ? s.full : s.empty;
  if (s.display < 0 || id == 0) return state.SkipWithError("no display or script");
  for (auto _ : state) {
    GraphicsRenderBegin(s.display);
    ScriptRender(id, s.display);
    GraphicsRenderEnd(s.display);
  }
}

void BM_Tick300Objects(benchmark::State& state) { Tick(state, true); }
void BM_TickEmptyScript(benchmark::State& state) { Tick(state, false); }
void BM_Frame300Objects(benchmark::State& state) { Frame(state, true); }
void BM_FrameEmptyScript(benchmark::State& state) { Frame(state, false); }
// The fixed count gives the full and the empty script equal work instead of letting the library
// choose a count for each.
BENCHMARK(BM_Tick300Objects)->Iterations(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TickEmptyScript)->Iterations(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Frame300Objects)->Iterations(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameEmptyScript)->Iterations(1000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
