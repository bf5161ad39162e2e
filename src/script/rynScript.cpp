/*
 * Keeps the table of loaded scripts and turns a stored script file into a running script.
 * ScriptOpen makes an empty script with its first thread, then ScriptFileLoad reads and parses the
 * file, builds one entry per stored object and sorts the draw order. ScriptCompile then opens the
 * fonts, maps, images and models those entries name and starts the first thread. ScriptRelease
 * undoes this by deleting the models and taking the script out of the table. The table and the id
 * counters sit in one shared state, and other code reaches a script by its id or its position in
 * the table.
 */
#include "script/rynScript.h"

#include <algorithm>
#include <cmath>

#include "framework/rynDataFile.h"
#include "framework/rynLog.h"
#include "framework/rynUtilities.h"
#include "graphics/rynFont.h"
#include "graphics/rynModel.h"
#include "input/rynInput.h"
#include "script/rynScriptCode.h"
#include "script/rynScriptFile.h"
#include "script/rynScriptObjects.h"
#include "script/rynScriptRoutines.h"

namespace {

// Ids are handed out in rising order and not reused until ScriptInit, so appending keeps the table
// sorted, which the binary search in ScriptIndexOf needs. Since ids start at 1, a script with id n
// sits at index n - 1 or lower.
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
    // Grows the buffer by a block, reads into the new part and trims it to what arrived. A file of
    // 70000 bytes takes two rounds, 65536 and then 4464, and the short read ends the loop. A file
    // of exactly one block needs a second read that returns 0. A negative result counts as 0
    // bytes, so an error looks like the end of the file.
    size_t at = bytes.size();
    bytes.resize(at + kBlock);
    int32_t got = DataFileRead(handle, bytes.data() + at, kBlock);
    bytes.resize(at + size_t(std::max(got, 0)));
    if (got < kBlock) break;
  }
  return bytes;
}

// The index is used unchecked, so the key must be a field that the stored type has. The reference
// points into the object and lives only as long as it does.
const scriptFileValue& Field(const scriptFileObject& o, const char* key) {
  return o.values[size_t(ScriptFileFieldIndex(o.type, key))];
}
int32_t Int(const scriptFileObject& o, const char* key) { return Field(o, key).number; }
// Keeps only the low 8 bits of the stored number, so 256 would become 0.
uint8_t Byte(const scriptFileObject& o, const char* key) { return uint8_t(Field(o, key).number); }
const std::string& Text(const scriptFileObject& o, const char* key) { return Field(o, key).text; }

// Copies the file names and flags of a frame set. The last two members of each frame stay empty
// until CompileFrames fills in the map and the models. The position belongs to the whole set, not
// to a single frame.
frameSet Frames(const scriptFileObject& o, const char* key, int32_t left, int32_t top) {
  const scriptFileFrames& in = Field(o, key).frames;
  frameSet out;
  out.blend = in.blend;
  out.memory = in.memory;
  for (const scriptFileFrame& f : in.frames) out.frames.push_back({f.mat, f.images, {}, {}});
  out.left = left;
  out.top = top;
  return out;
}

// Builds the in-memory object from its stored form.
objEntry MakeObject(const scriptFileObject& o) {
  objEntry e;
  // Names are stored in upper case here, and so are a camera's object names below, so that
  // CompileCamera can match them with a plain comparison.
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
      // Buttons also remember the position they were loaded with, apart from the current left and
      // top.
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
    case kObjDisplay: e.display = {Int(o, "width"), Int(o, "height"), Int(o, "viewMode")}; break;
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
      // One position serves both frame sets of the list, so cells and icons start from the same
      // corner.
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
      // No position is read for a pointer, so its models start at the origin.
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
    case kObjRender: e.render.appRoutineName = Text(o, "appRoutineName"); break;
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
      // The three routine names are resolved while the file loads, and only the results are kept
      // in the object, not the names.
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
    default: break;  // an unknown type keeps zero attributes
  }
  return e;
}

// Compiling, one step per type, on the object's display. Only an Atex whose
// texture has no size and a Mat whose map is not valid fail a compile; a
// font, map or image that does not open leaves its handle invalid.

void CompileFrames(int32_t display, frameSet& f) {
  for (frame& fr : f.frames) {
    if (!fr.matFileName.empty()) fr.mat = MatOpen(fr.matFileName);
    fr.models.clear();
    for (const std::string& image : fr.imageFileNames) {
      // For a set flagged as memory, the file is cached just before the model opens and dropped
      // again right after, so the pair must stay around the open.
      if (f.memory) DataFileCache(image);
      modelId m = ModelOpen(display, image, f.blend != 0);
      if (f.memory) DataFileUncache(image);
      fr.models.push_back(m);
      f.width = int32_t(std::lround(ModelGetWidth(m)));
      f.height = int32_t(std::lround(ModelGetHeight(m)));
      ModelMove(m, float(f.left), float(f.top), 0);
    }
  }
}

fontId OpenFont(int32_t display, const std::string& file) { return FontOpen(display, file); }

// Stands in the step table for types that have nothing to build, so that the type number can index
// the table directly.
bool CompileNothing(script&, objEntry&) { return true; }

bool CompileButton(script&, objEntry& o) {
  objButton& b = o.button;
  CompileFrames(o.displayId, b.frames);
  // A button may have no font, and then its text is not wrapped either. A wrap width of 0 or less
  // also leaves the lines as they are.
  if (!b.fontFileName.empty()) {
    b.fontId = OpenFont(o.displayId, b.fontFileName);
    if (b.wrapWidth > 0) b.lines = FontWrap(b.fontId, b.wrapWidth, b.text);
  }
  return true;
}

// Builds a flat rectangle from four corners and two triangles that share the diagonal from corner
// 0 to corner 2. With width 100 and height 50 the corners are (0,0), (0,50), (100,50) and (100,0).
// The corners are relative to the object, and ModelMove puts the model at its left and top.
bool CompileColor(script&, objEntry& o) {
  objColor& c = o.color;
  modelId m = ModelNew(o.displayId, 2);
  c.modelId = m;
  ModelSetName(m, "Script Color Object");
  const float w = float(c.width), h = float(c.height);
  ModelSetVertex(m, 0, {0, 0, -5});
  ModelSetVertex(m, 1, {0, h, -5});
  ModelSetVertex(m, 2, {w, h, -5});
  ModelSetVertex(m, 3, {w, 0, -5});
  modelPolygon p;
  p.corners = {modelCorner{0, 0, 0}, modelCorner{1, 0, 0}, modelCorner{2, 0, 0}};
  ModelSetPolygon(m, 0, p);
  p.corners = {modelCorner{0, 0, 0}, modelCorner{2, 0, 0}, modelCorner{3, 0, 0}};
  ModelSetPolygon(m, 1, p);
  ModelCompile(m);
  ModelMove(m, float(c.left), float(c.top), 0);
  // Splits the packed colour into bytes from the highest down: 0xFF8040 gives 255, 128 and 64.
  // Alpha is a separate field, cut to 8 bits.
  ModelSetColour(m, uint8_t(c.color >> 16), uint8_t(c.color >> 8), uint8_t(c.color), uint8_t(c.alpha));
  return true;
}

// Alpha and rotation belong to the object, so every model of every frame gets the same values,
// whichever frame is shown.
bool CompileImage(script&, objEntry& o) {
  objImage& i = o.image;
  CompileFrames(o.displayId, i.frames);
  for (frame& fr : i.frames.frames)
    for (modelId m : fr.models) {
      ModelSetColour(m, 255, 255, 255, uint8_t(i.alpha));
      ModelRotate(m, float(i.rotation));
    }
  return true;
}

bool CompileLabel(script&, objEntry& o) {
  objLabel& l = o.label;
  l.fontId = OpenFont(o.displayId, l.fontFileName);
  if (l.wrapWidth > 0) l.lines = FontWrap(l.fontId, l.wrapWidth, l.text);
  return true;
}

bool CompileList(script&, objEntry& o) {
  objList& l = o.list;
  l.fontId = OpenFont(o.displayId, l.fontFileName);
  if (!l.matFileName.empty()) l.mat = MatOpen(l.matFileName);
  CompileFrames(o.displayId, l.cells);
  CompileFrames(o.displayId, l.icons);
  return true;
}

bool CompilePointer(script&, objEntry& o) {
  CompileFrames(o.displayId, o.pointer.frames);
  return true;
}

bool CompileSlider(script&, objEntry& o) {
  CompileFrames(o.displayId, o.slider.range);
  CompileFrames(o.displayId, o.slider.knob);
  return true;
}

// An invalid map makes this false, which stops ScriptCompile and so fails the whole load.
bool CompileMat(script&, objEntry& o) {
  o.mat.mat = MatOpen(o.mat.fileName);
  return MatValid(o.mat.mat);
}

bool CompileAtex(script&, objEntry& o) { return ScriptCompileObjectAtex(o.displayId, o.atex); }

// Resolves the camera's object names to positions in the script's object list. Every object with a
// matching name joins, so duplicates all become members, while other cameras are skipped and a
// name without a match adds nothing. Members hold indexes, so the object list must not be
// reordered afterwards. They are sorted at the end because they were collected in the order of the
// names.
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
// Indexed by the object's type number, so the order must follow the kObj constants. A new type
// needs its entry at the matching position.
constexpr compileStep kCompile[] = {
    CompileButton, CompileColor, CompileNothing, CompileImage, CompileLabel,   CompileList,   CompilePointer,
    CompileSlider, CompileMat,   CompileNothing, CompileAtex,  CompileNothing, CompileCamera,
};

bool CompileObject(script& s, objEntry& o) {
  // Types outside the table count as compiled, so an object of unknown type does not fail its
  // script.
  if (o.type < 0 || o.type >= int32_t(std::size(kCompile))) return true;
  return kCompile[o.type](s, o);
}

// Frees the models and textures that compiling built for an object; fonts
// and region maps belong to their own modules.
void ReleaseObject(objEntry& o) {
  // Emptying each list after the deletes means a second release of the same object finds no models
  // to delete.
  auto clear = [](frameSet& f) {
    for (frame& fr : f.frames) {
      for (modelId m : fr.models) ModelDelete(m);
      fr.models.clear();
    }
  };
  switch (o.type) {
    case kObjButton: clear(o.button.frames); break;
    case kObjImage: clear(o.image.frames); break;
    case kObjPointer: clear(o.pointer.frames); break;
    case kObjList:
      clear(o.list.cells);
      clear(o.list.icons);
      break;
    case kObjSlider:
      clear(o.slider.range);
      clear(o.slider.knob);
      break;
    case kObjAtex:
      if (o.atex.modelId > 0) ModelDelete(o.atex.modelId);
      if (o.atex.textureId > 0) ModelTextureRelease(o.atex.textureId);
      // Only ids above 0 are deleted, so -1 here, like the 0 for a colour object, marks that there
      // is nothing left to free.
      o.atex.modelId = o.atex.textureId = -1;
      break;
    case kObjColor:
      if (o.color.modelId > 0) ModelDelete(o.color.modelId);
      o.color.modelId = 0;
      break;
    default: break;
  }
}

}  // namespace

// Replacing the state also resets both counters, so script and thread ids begin at 1 again.
void ScriptInit() {
  LogVersion("rynScript - Version Alpha.0");
  g = {};
  ScriptRoutinesReset();
}

// Releases the first script until none is left. Each ScriptRelease removes its entry from the
// table, which is what ends the loop.
void ScriptShutdown() {
  while (!g.table.empty()) ScriptRelease(g.table.front()->id);
  ScriptRoutinesReset();
  g.table.clear();
}

int32_t ScriptCount() { return int32_t(g.table.size()); }

// Gives null for an index out of range. ScriptFind relies on this, as ScriptIndexOf returns -1 for
// an unknown id.
std::shared_ptr<script> ScriptAt(int32_t index) {
  if (index < 0 || size_t(index) >= g.table.size()) return nullptr;
  return g.table[size_t(index)];
}

std::shared_ptr<script> ScriptFind(scriptId id) { return ScriptAt(ScriptIndexOf(id)); }

// One counter serves the threads of all scripts, so a thread id is unique across scripts and not
// just within its own.
int32_t ScriptNextThreadId() { return g.nextThreadId++; }

std::shared_ptr<scriptThread> ScriptThreadNew() {
  auto t = std::make_shared<scriptThread>();
  t->id = ScriptNextThreadId();
  return t;
}

scriptId ScriptNew() {
  auto s = std::make_shared<script>();
  s->id = g.nextScriptId++;
  s->pointerId = InputControlSetMenu();
  // The first thread is the one ScriptCompile starts, so it must exist before a file is loaded and
  // stay at the front.
  s->threads.push_back(ScriptThreadNew());
  g.table.push_back(s);
  return s->id;
}

// Returns 0 on failure, which is never a valid id since ids start at 1. The half-loaded script is
// released here, together with the models built before the failure.
scriptId ScriptOpen(const std::string& fileName) {
  scriptId id = ScriptNew();
  if (ScriptFileLoad(id, fileName)) return id;
  ScriptRelease(id);
  return 0;
}

// Finds the position of an id, or -1. It first tries index id - 1, or the last entry if that is
// lower, which hits at once when no earlier script has been released. Otherwise the id can only
// lie further down, so the binary search runs from 0 to that point. With ids 1, 3, 4 in the table,
// looking for 3 starts at index 2, finds 4 there, and then the search hits index 1.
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

// A file that cannot be opened or parsed leaves the script's earlier objects and code in place. A
// failed compile comes after they were replaced, and the script stays in the table for the caller
// to release.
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
  // Closed before parsing, so the failure returns below need not deal with the handle.
  DataFileClose(handle);
  std::optional<scriptFileData> data = ScriptFileParse(bytes);
  if (!data) return false;

  s->version = data->version;
  s->appRoutineNames = std::move(data->appRoutineNames);
  s->objects.clear();
  s->drawOrder.clear();
  for (size_t i = 0; i < data->objects.size(); ++i) {
    s->objects.push_back(MakeObject(data->objects[i]));
    // Pairs each object's order with its index, so sorting the draw order leaves the object list
    // itself in file order.
    s->drawOrder.push_back({s->objects.back().order, int32_t(i)});
  }
  ScriptObjectsSortOrder(s->drawOrder);
  s->hasListener = data->listenerFlag;
  s->listenerAddress = data->listenerAddress;
  s->code = std::move(data->code);

  // Runs last because it needs the complete object list, which cameras search, and because it
  // starts the script's code on success.
  if (!ScriptCompile(ScriptIndexOf(id))) {
    LogError(op + "Unable to compile script assets for script file \"" + fileName + "\".");
    return false;
  }
  return true;
}

bool ScriptCompileObjectAtex(int32_t display, objAtex& a) {
  a.textureId = ModelTextureOpen(display, a.textureFileName, false, true, a.blend != 0);
  int32_t w = 0, h = 0;
  ModelTextureGetSize(a.textureId, w, h);
  // The size divides the texture coordinates below, so a zero must be refused before any model is
  // made. The texture id is already stored in the object, where ReleaseObject finds it.
  if (w == 0 || h == 0) {
    LogError("ScriptCompileObjectAtex - Animated texture \"" + a.textureFileName +
             "\" has invalid size.  Animated texture not compiled.");
    return false;
  }
  modelId m = ModelNew(display, 1);
  a.modelId = m;
  ModelSetName(m, "Script Atex Object");
  const float fw = float(w), fh = float(h);
  int32_t t = 0;
  // Each triangle is twelve numbers, four per corner: x, y and the texture position in pixels.
  // Dividing by the texture size turns pixels into fractions, so 32 on a texture 64 wide becomes
  // 0.5. Triangles share no vertices: corner k of triangle t is vertex 3 * t + k, so corner 1 of
  // triangle 2 is vertex 7, and its texture coordinate has the same number.
  for (const auto& tr : a.triangles.triangles) {
    modelPolygon p;
    p.textures.push_back({a.textureId, 0});
    for (int32_t k = 0; k < 3; ++k) {
      int32_t v = 3 * t + k;
      ModelSetVertex(m, v, {float(tr[size_t(4 * k)]), float(tr[size_t(4 * k + 1)]), -5});
      ModelSetTexCoord(m, v, {float(tr[size_t(4 * k + 2)]) / fw, float(tr[size_t(4 * k + 3)]) / fh});
      p.corners[size_t(k)] = {v, 0, v};
    }
    ModelSetPolygon(m, t, p);
    ++t;
  }
  ModelCompile(m);
  ModelMove(m, float(a.left), float(a.top), 0);
  ModelSetColour(m, 255, 255, 255, uint8_t(a.alpha));
  return true;
}

// Takes a table index, not an id. The first object that fails ends the compile, leaving later ones
// unbuilt and the thread not started. Code therefore runs only once every object has compiled.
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
  // This copy keeps the script alive after the table entry is erased. Others may hold the same
  // pointer, and the released flag is how they can tell that the script has gone.
  std::shared_ptr<script> s = g.table[size_t(index)];
  for (objEntry& o : s->objects) ReleaseObject(o);
  s->released = true;
  // Erasing in place keeps the remaining ids ascending, but scripts behind it move down by one, so
  // an index kept from before may now name another script.
  g.table.erase(g.table.begin() + index);
}
