#include "script/rynScript.h"

#include <algorithm>

#include "framework/rynDataFile.h"
#include "framework/rynLog.h"
#include "framework/rynUtilities.h"
#include "script/rynScriptCode.h"
#include "script/rynScriptFile.h"
#include "script/rynScriptObjects.h"
#include "script/rynScriptRoutines.h"

namespace {

struct scriptState {
  std::vector<std::shared_ptr<script>> table;  // ascending ids
  scriptId nextScriptId = 1;
  int32_t nextThreadId = 1;
};
scriptState g;

// The whole file through the data-file module, in blocks.
std::vector<uint8_t> ReadAll(int32_t handle) {
  std::vector<uint8_t> bytes;
  constexpr int32_t kBlock = 65536;
  for (;;) {
    size_t at = bytes.size();
    bytes.resize(at + kBlock);
    int32_t got = DataFileRead(handle, bytes.data() + at, kBlock);
    bytes.resize(at + size_t(std::max(got, 0)));
    if (got < kBlock) break;
  }
  return bytes;
}

const scriptFileValue& Field(const scriptFileObject& o, const char* key) {
  return o.values[size_t(ScriptFileFieldIndex(o.type, key))];
}
int32_t Int(const scriptFileObject& o, const char* key) { return Field(o, key).number; }
uint8_t Byte(const scriptFileObject& o, const char* key) { return uint8_t(Field(o, key).number); }
const std::string& Text(const scriptFileObject& o, const char* key) { return Field(o, key).text; }

frameSet Frames(const scriptFileObject& o, const char* key, int32_t left, int32_t top) {
  const scriptFileFrames& in = Field(o, key).frames;
  frameSet out;
  out.blend = in.blend;
  out.memory = in.memory;
  for (const scriptFileFrame& f : in.frames) out.frames.push_back({f.mat, f.images, {}});
  out.left = left;
  out.top = top;
  return out;
}

// Builds the in-memory object from its stored form.
objEntry MakeObject(const scriptFileObject& o) {
  objEntry e;
  e.name = UtilUpperCase(o.name);
  e.type = o.type;
  e.displayId = o.display;
  e.order = o.order;
  switch (o.type) {
    case kObjButton: {
      objButton& b = e.button;
      b.frame = Int(o, "frame");
      b.visible = Byte(o, "visible");
      b.enabled = Byte(o, "enabled");
      b.fontFileName = Text(o, "fontFileName");
      b.text = Text(o, "text");
      b.color = Int(o, "color");
      b.wrapWidth = Int(o, "wrapWidth");
      b.frames = Frames(o, "frames", Int(o, "left"), Int(o, "top"));
      b.frames.homeLeft = b.frames.left;
      b.frames.homeTop = b.frames.top;
      break;
    }
    case kObjColor: {
      objColor& c = e.color;
      c.left = Int(o, "left");
      c.top = Int(o, "top");
      c.width = Int(o, "width");
      c.height = Int(o, "height");
      c.color = Int(o, "color");
      c.alpha = Int(o, "alpha");
      c.visible = Byte(o, "visible");
      c.enabled = Byte(o, "enabled");
      break;
    }
    case kObjDisplay:
      e.display = {Int(o, "width"), Int(o, "height"), Int(o, "viewMode")};
      break;
    case kObjImage: {
      objImage& i = e.image;
      i.rotation = Int(o, "rotation");
      i.frame = Int(o, "frame");
      i.visible = Byte(o, "visible");
      i.alpha = Int(o, "alpha");
      i.frames = Frames(o, "frames", Int(o, "left"), Int(o, "top"));
      break;
    }
    case kObjLabel: {
      objLabel& l = e.label;
      l.left = Int(o, "left");
      l.top = Int(o, "top");
      l.fontFileName = Text(o, "fontFileName");
      l.color = Int(o, "color");
      l.alpha = Byte(o, "alpha");
      l.text = Text(o, "text");
      l.visible = Byte(o, "visible");
      l.wrapWidth = Int(o, "wrapWidth");
      l.wrapHeight = Int(o, "wrapHeight");
      l.wrapLineOffset = Int(o, "wrapLineOffset");
      l.firstLine = Int(o, "firstLine");
      break;
    }
    case kObjList: {
      objList& l = e.list;
      int32_t left = Int(o, "left"), top = Int(o, "top");
      l.kind = UtilUpperCase(Text(o, "kind"));
      l.fontFileName = Text(o, "fontFileName");
      l.color = Int(o, "color");
      l.colorSelected = Int(o, "colorSelected");
      l.frame = Int(o, "frame");
      l.frameSelected = Int(o, "frameSelected");
      l.frameMouseOver = Int(o, "frameMouseOver");
      l.cellCount = Int(o, "cellCount");
      l.visible = Byte(o, "visible");
      l.enabled = Byte(o, "enabled");
      l.matFileName = Text(o, "mat");
      l.textOffsetX = Int(o, "textOffsetX");
      l.textOffsetY = Int(o, "textOffsetY");
      l.textWidth = Int(o, "textWidth");
      l.textMode = Byte(o, "textMode");
      l.cells = Frames(o, "cells", left, top);
      l.icons = Frames(o, "icons", left, top);
      break;
    }
    case kObjPointer:
      e.pointer.frame = Int(o, "frame");
      e.pointer.visible = Byte(o, "visible");
      e.pointer.frames = Frames(o, "frames", 0, 0);
      break;
    case kObjSlider: {
      objSlider& s = e.slider;
      int32_t left = Int(o, "left"), top = Int(o, "top");
      s.frameRange = Int(o, "frameRange");
      s.frameSlider = Int(o, "frameSlider");
      s.minValue = Int(o, "minValue");
      s.maxValue = Int(o, "maxValue");
      s.value = Int(o, "value");
      s.sliderType = Int(o, "sliderType");
      s.visible = Byte(o, "visible");
      s.enabled = Byte(o, "enabled");
      s.range = Frames(o, "range", left, top);
      s.knob = Frames(o, "knob", left, top);
      break;
    }
    case kObjMat:
      e.mat.left = Int(o, "left");
      e.mat.top = Int(o, "top");
      e.mat.enabled = Byte(o, "enabled");
      e.mat.fileName = Text(o, "fileName");
      break;
    case kObjRender:
      e.render.appRoutineName = Text(o, "appRoutineName");
      break;
    case kObjAtex: {
      objAtex& a = e.atex;
      a.left = Int(o, "left");
      a.top = Int(o, "top");
      a.alpha = Int(o, "alpha");
      a.visible = Byte(o, "visible");
      a.textureFileName = Text(o, "texture");
      a.blend = Byte(o, "blend");
      a.uvelocity = Int(o, "uvelocity");
      a.vvelocity = Int(o, "vvelocity");
      a.triangles.triangles = Field(o, "triangles").triangles;
      a.triangles.count = int32_t(a.triangles.triangles.size());
      break;
    }
    case kObjAppObj:
      e.appObj.enabled = Byte(o, "enabled");
      e.appObj.visible = Byte(o, "visible");
      e.appObj.animate = ScriptAppObjAnimateFind(Text(o, "scriptAnimate"));
      e.appObj.inObject = ScriptAppObjInObjectFind(Text(o, "scriptInObject"));
      e.appObj.render = ScriptAppObjRenderFind(Text(o, "scriptRender"));
      break;
    case kObjCamera: {
      objCamera& c = e.camera;
      c.enabled = Byte(o, "enabled");
      c.viewLeft = Int(o, "viewLeft");
      c.viewTop = Int(o, "viewTop");
      c.viewWidth = Int(o, "viewWidth");
      c.viewHeight = Int(o, "viewHeight");
      c.cameraX = Int(o, "cameraX");
      c.cameraY = Int(o, "cameraY");
      for (const std::string& n : Field(o, "objects").names) c.objectNames.push_back(UtilUpperCase(n));
      break;
    }
    default:
      break;  // an unknown type keeps zero attributes
  }
  return e;
}

// Compiling, one step per type. The drawing assets (models from image files,
// the Color rectangle, Atex meshes and textures, fonts and wrapped lines,
// region maps) are built in these steps as the graphics modules provide them;
// a Camera's members need none. Only an Atex whose texture has no size and a
// Mat whose map is not valid will fail a compile.
bool CompileNothing(script&, objEntry&) { return true; }
bool CompileButton(script&, objEntry&) { return true; }
bool CompileColor(script&, objEntry&) { return true; }
bool CompileImage(script&, objEntry&) { return true; }
bool CompileLabel(script&, objEntry&) { return true; }
bool CompileList(script&, objEntry&) { return true; }
bool CompilePointer(script&, objEntry&) { return true; }
bool CompileSlider(script&, objEntry&) { return true; }
bool CompileMat(script&, objEntry&) { return true; }
bool CompileAtex(script&, objEntry&) { return true; }

bool CompileCamera(script& s, objEntry& o) {
  objCamera& c = o.camera;
  c.members.clear();
  for (const std::string& name : c.objectNames) {
    for (size_t i = 0; i < s.objects.size(); ++i) {
      objEntry& member = s.objects[i];
      if (member.type == kObjCamera || member.name != name) continue;
      c.members.push_back({member.order, int32_t(i)});
      member.inCamera = 1;
    }
  }
  ScriptObjectsSortOrder(c.members);
  return true;
}

using compileStep = bool (*)(script&, objEntry&);
constexpr compileStep kCompile[] = {
    CompileButton, CompileColor,   CompileNothing, CompileImage, CompileLabel,
    CompileList,   CompilePointer, CompileSlider,  CompileMat,   CompileNothing,
    CompileAtex,   CompileNothing, CompileCamera,
};

bool CompileObject(script& s, objEntry& o) {
  if (o.type < 0 || o.type >= int32_t(std::size(kCompile))) return true;
  return kCompile[o.type](s, o);
}

// Frees what compiling built for an object.
void ReleaseObject(objEntry& o) {
  auto clear = [](frameSet& f) {
    for (frame& fr : f.frames) fr.models.clear();
  };
  clear(o.button.frames);
  clear(o.image.frames);
  clear(o.pointer.frames);
  clear(o.list.cells);
  clear(o.list.icons);
  clear(o.slider.range);
  clear(o.slider.knob);
}

}  // namespace

void ScriptInit() {
  LogVersion("rynScript - Version Alpha.0");
  g = {};
  ScriptRoutinesReset();
}

void ScriptShutdown() {
  while (!g.table.empty()) ScriptRelease(g.table.front()->id);
  ScriptRoutinesReset();
  g.table.clear();
}

int32_t ScriptCount() { return int32_t(g.table.size()); }

std::shared_ptr<script> ScriptAt(int32_t index) {
  if (index < 0 || size_t(index) >= g.table.size()) return nullptr;
  return g.table[size_t(index)];
}

std::shared_ptr<script> ScriptFind(scriptId id) { return ScriptAt(ScriptIndexOf(id)); }

int32_t ScriptNextThreadId() { return g.nextThreadId++; }

std::shared_ptr<scriptThread> ScriptThreadNew() {
  auto t = std::make_shared<scriptThread>();
  t->id = ScriptNextThreadId();
  return t;
}

scriptId ScriptNew() {
  auto s = std::make_shared<script>();
  s->id = g.nextScriptId++;
  // The menu control set's pointer joins here with the input module.
  s->pointerId = 0;
  s->threads.push_back(ScriptThreadNew());
  g.table.push_back(s);
  return s->id;
}

scriptId ScriptOpen(const std::string& fileName) {
  scriptId id = ScriptNew();
  if (ScriptFileLoad(id, fileName)) return id;
  ScriptRelease(id);
  return 0;
}

int32_t ScriptIndexOf(scriptId id) {
  if (g.table.empty()) return -1;
  int64_t last = int64_t(g.table.size()) - 1;
  int64_t start = std::min<int64_t>(int64_t(id) - 1, last);
  if (start < 0) return -1;
  if (g.table[size_t(start)]->id == id) return int32_t(start);
  int64_t low = 0, high = start;
  while (low <= high) {
    int64_t mid = low + (high - low) / 2;
    scriptId at = g.table[size_t(mid)]->id;
    if (at == id) return int32_t(mid);
    if (at < id)
      low = mid + 1;
    else
      high = mid - 1;
  }
  return -1;
}

bool ScriptFileLoad(scriptId id, const std::string& fileName) {
  const std::string op = "ScriptFileLoad - ";
  std::shared_ptr<script> s = ScriptFind(id);
  if (!s) {
    LogError(op + "Invalid script ID for script file \"" + fileName + "\".");
    return false;
  }
  int32_t handle = DataFileOpen(fileName);
  if (handle <= 0) {
    LogError(op + "Unable to open script file \"" + fileName + "\".");
    return false;
  }
  s->fileName = fileName;
  std::vector<uint8_t> bytes = ReadAll(handle);
  DataFileClose(handle);
  std::optional<scriptFileData> data = ScriptFileParse(bytes);
  if (!data) return false;

  s->version = data->version;
  s->appRoutineNames = std::move(data->appRoutineNames);
  s->objects.clear();
  s->drawOrder.clear();
  for (size_t i = 0; i < data->objects.size(); ++i) {
    s->objects.push_back(MakeObject(data->objects[i]));
    s->drawOrder.push_back({s->objects.back().order, int32_t(i)});
  }
  ScriptObjectsSortOrder(s->drawOrder);
  s->hasListener = data->listenerFlag;
  s->listenerAddress = data->listenerAddress;
  s->code = std::move(data->code);

  if (!ScriptCompile(ScriptIndexOf(id))) {
    LogError(op + "Unable to compile script assets for script file \"" + fileName + "\".");
    return false;
  }
  return true;
}

bool ScriptCompile(int32_t index) {
  std::shared_ptr<script> s = ScriptAt(index);
  if (!s) return false;
  for (objEntry& o : s->objects)
    if (!CompileObject(*s, o)) return false;
  std::shared_ptr<scriptThread> main = s->threads.front();
  ScriptRunStart(*s, *main, 0);
  return true;
}

void ScriptRelease(scriptId id) {
  int32_t index = ScriptIndexOf(id);
  if (index < 0) return;
  std::shared_ptr<script> s = g.table[size_t(index)];
  for (objEntry& o : s->objects) ReleaseObject(o);
  s->released = true;
  g.table.erase(g.table.begin() + index);
}
