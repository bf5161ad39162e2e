// Cost of a menu script per tick and per frame: a script of 300 objects (100
// buttons with text, 100 labels, 100 images) against a script with only its
// Display object, 1000 iterations each, in one run.
// Needs an X display: xvfb-run -a -s "-screen 0 1920x1080x24" build/bench/script_draw_bench
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

#include "framework/rynBytes.h"
#include "framework/rynUtilities.h"
#include "graphics/rynFontFile.h"
#include "graphics/rynGraphics.h"
#include "input/rynInput.h"
#include "platform/Platform.h"
#include "script/rynScript.h"
#include "script/rynScriptCode.h"
#include "script/rynScriptFile.h"
#include "script/rynScriptRender.h"
#include "shell/Bootstrap.h"
#include "shell/UntMain.h"

namespace {

namespace fs = std::filesystem;

void WriteBytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
}

// A 24-bit 100 x 40 picture.
std::vector<uint8_t> Picture() {
  byteWriter w;
  const int width = 100, height = 40, row = width * 3;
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

void Set(scriptFileObject& o, const char* key, int32_t v) { o.values[size_t(ScriptFileFieldIndex(o.type, key))].number = v; }
void SetText(scriptFileObject& o, const char* key, const std::string& v) {
  o.values[size_t(ScriptFileFieldIndex(o.type, key))].text = v;
}
void SetImage(scriptFileObject& o, const char* key, const std::string& image) {
  o.values[size_t(ScriptFileFieldIndex(o.type, key))].frames.frames.push_back({"", {image}});
}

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
  d.listenerAddress = 0;
  d.code = {0};
  return ScriptFileWrite(d);
}

struct scene {
  fs::path folder;
  displayId display = -1;
  scriptId full = 0, empty = 0;

  scene() {
    folder = fs::temp_directory_path() / "hl-script-draw-bench";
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
    InputControlSetActivate(InputControlSetMenu());
    WriteBytes(folder / "full.vmc", Script(display, 100));
    WriteBytes(folder / "empty.vmc", Script(display, 0));
    full = ScriptOpen("full.vmc");
    empty = ScriptOpen("empty.vmc");
  }
  ~scene() {
    MainCloseDisplays();
    ModulesStop();
    PlatformStop();
    fs::remove_all(folder);
  }
};

scene& Scene() {
  static scene s;
  return s;
}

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
    record->nextAnimateTime = 0;
    ScriptTick(s.full);
  }
}
BENCHMARK(BM_Tick300ObjectsWithAnimationPass)->Iterations(1000)->Unit(benchmark::kMicrosecond);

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
BENCHMARK(BM_Tick300Objects)->Iterations(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TickEmptyScript)->Iterations(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Frame300Objects)->Iterations(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameEmptyScript)->Iterations(1000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
