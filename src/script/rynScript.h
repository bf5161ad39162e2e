// Scripts: the table of loaded scripts and the records they are made of.
//
// A script is one compiled script file (".vmc", read by rynScriptFile) turned
// into a `script` record: its objects (thirteen types, each with its own
// record held side by side in an objEntry; only the record of the object's
// type is used), the names of the app routines its code calls, its code, its
// listener, and its code threads (rynScriptCode). The module owns one table
// of scripts sorted by ascending scriptId; ids come from a counter that
// starts at 1 and is never reused during a run, so ScriptIndexOf finds an id
// by bisection. Callers hold only the id; an id that is not in the table
// makes every operation do nothing.
//
// ScriptOpen creates a script, loads its file through the data-file module,
// compiles its objects into drawing assets (models from image files, built
// rectangles and textured meshes, fonts with wrapped text, region maps,
// camera members) and runs its start code. Drawing and input dispatch live in
// rynScriptRender and rynScriptInput.
//
// Scripts and threads are held by shared pointers: an app routine may release
// the script whose code called it, or end one of its threads, and the code
// that is running keeps its own record alive until its run returns.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/rynUtilities.h"
#include "graphics/rynMat.h"
#include "script/rynScriptContract.h"

using scriptId = int32_t;

// One script value.
struct parameter {
  parameterType type = kParamInteger;
  int32_t integer = 0;
  uint8_t boolean = 0;
  std::string text;
};

struct frame {
  std::string matFileName;
  utilArrayString imageFileNames;
  matData mat;                  // loaded from matFileName at compile time
  std::vector<int32_t> models;  // one per image once compiled
};

struct frameSet {
  uint8_t blend = 0;
  uint8_t memory = 0;
  std::vector<frame> frames;
  int32_t left = 0, top = 0;
  int32_t homeLeft = 0, homeTop = 0;
  int32_t width = 0, height = 0;
};

struct trianglesData {
  int32_t count = 0;
  std::vector<std::array<int32_t, 12>> triangles;
};

struct eventObject {
  int32_t objectIndex = -1;
  std::string name;
};

struct objButton {
  int32_t frame = 0;
  uint8_t visible = 0, enabled = 0;
  std::string fontFileName, text;
  int32_t color = 0, wrapWidth = 0;
  frameSet frames;
  int32_t fontId = 0;
  utilArrayString lines;
};

struct objColor {
  int32_t left = 0, top = 0, width = 0, height = 0, color = 0, alpha = 0;
  uint8_t visible = 0, enabled = 0;
  int32_t modelId = 0;
};

struct objDisplay {
  int32_t width = 0, height = 0, viewMode = 0;
};

struct objImage {
  int32_t rotation = 0, frame = 0;
  uint8_t visible = 0;
  int32_t alpha = 0;
  frameSet frames;
};

struct objLabel {
  int32_t left = 0, top = 0;
  std::string fontFileName;
  int32_t color = 0;
  uint8_t alpha = 0;
  std::string text;
  uint8_t visible = 0;
  int32_t wrapWidth = 0, wrapHeight = 0, wrapLineOffset = 0, firstLine = 0;
  int32_t fontId = 0;
  utilArrayString lines;
};

struct objList {
  std::string kind, fontFileName;
  int32_t color = 0, colorSelected = 0;
  int32_t frame = 0, frameSelected = 0, frameMouseOver = 0, cellCount = 0;
  int32_t textOffsetX = 0, textOffsetY = 0, textWidth = 0;
  uint8_t textMode = 0, visible = 0, enabled = 0;
  std::vector<parameter> itemTexts, itemIcons, itemValues;
  int32_t firstItem = 0, selectedIndex = 0, overIndex = -1;
  std::string selectedRegion;
  std::string matFileName;
  matData mat;
  frameSet cells, icons;
  int32_t fontId = 0;
};

struct objMat {
  int32_t left = 0, top = 0;
  uint8_t enabled = 0;
  std::string fileName;
  matData mat;
  int32_t regionIndex = -1, previousRegionIndex = -1;
};

struct objPointer {
  int32_t frame = 0;
  uint8_t visible = 0;
  frameSet frames;
};

struct objRender {
  std::string appRoutineName;
};

struct objSlider {
  int32_t frameRange = 0, frameSlider = 0, minValue = 0, maxValue = 0, value = 0, sliderType = 0;
  uint8_t visible = 0, enabled = 0;
  frameSet range, knob;
  int32_t knobOffset = 0, dragStart = 0;
};

struct objAtex {
  int32_t left = 0, top = 0, alpha = 0;
  uint8_t visible = 0;
  std::string textureFileName;
  uint8_t blend = 0;
  int32_t uvelocity = 0, vvelocity = 0;
  trianglesData triangles;
  int32_t modelId = -1, textureId = -1;
};

// AppObj routines are looked up by name when the file is read (rynScriptRoutines).
using scriptAppObjInObject = bool (*)(const std::string& name, int32_t x, int32_t y);
using scriptAppObjRender = void (*)(const std::string& name);
using scriptAppObjAnimate = void (*)(const std::string& name);

struct objAppObj {
  uint8_t enabled = 0, visible = 0;
  scriptAppObjAnimate animate = nullptr;
  scriptAppObjInObject inObject = nullptr;
  scriptAppObjRender render = nullptr;
};

// An object of a draw-order list: its order key and its index in the script.
struct objOrder {
  int32_t order = 0;
  int32_t object = 0;
};

struct objCamera {
  uint8_t enabled = 0;
  int32_t viewLeft = 0, viewTop = 0, viewWidth = 0, viewHeight = 0, cameraX = 0, cameraY = 0;
  utilArrayString objectNames;
  std::vector<objOrder> members;
};

struct objEntry {
  std::string name;  // upper case
  int32_t type = 0;
  uint8_t displayId = 0;
  int32_t order = 0;
  uint8_t inCamera = 0;
  objAppObj appObj;
  objAtex atex;
  objButton button;
  objCamera camera;
  objColor color;
  objDisplay display;
  objImage image;
  objLabel label;
  objList list;
  objMat mat;
  objPointer pointer;
  objRender render;
  objSlider slider;
};

struct jumpEntry {
  int32_t returnAddress = 0;
  int32_t savedBase = 0;
};
using jumpList = std::vector<jumpEntry>;

// The machine state of one run.
struct runData {
  uint8_t instruction = 0;
  bool operand1IsVariable = false;
  bool operand2IsVariable = false;
  jumpList jumps;
};

struct scriptThread {
  int32_t id = 0;
  uint8_t paused = 0;
  int32_t resumeAddress = 0;
  runData savedRunData;
  std::vector<parameter> stack;
  int32_t codeBase = 0;
  uint8_t running = 0;
};

struct script {
  scriptId id = 0;
  std::string fileName;
  int32_t version = 0;
  utilArrayString appRoutineNames;
  std::vector<uint8_t> code;
  int32_t listenerAddress = 0;
  uint8_t hasListener = 0;
  std::vector<objEntry> objects;
  std::vector<objOrder> drawOrder;
  eventObject pressedEvent, overEvent;
  int32_t pointerId = 0;
  int32_t lastPointerX = 0, lastPointerY = 0;
  uint32_t nextAnimateTime = 0;
  std::vector<std::shared_ptr<scriptThread>> threads;
  bool released = false;  // set when released while its code was running
};

void ScriptInit();
void ScriptShutdown();

scriptId ScriptNew();
scriptId ScriptOpen(const std::string& fileName);
bool ScriptFileLoad(scriptId id, const std::string& fileName);
void ScriptRelease(scriptId id);
int32_t ScriptIndexOf(scriptId id);
// Compiles the objects of the script at a table index and runs its start code.
bool ScriptCompile(int32_t index);
// Builds an Atex's textured mesh; false (logged) when its texture has no size.
bool ScriptCompileObjectAtex(int32_t display, objAtex& atex);

// Access for the script engine's own modules and the toolkit.
int32_t ScriptCount();
std::shared_ptr<script> ScriptAt(int32_t index);  // null outside the table
std::shared_ptr<script> ScriptFind(scriptId id);  // null when not in the table
int32_t ScriptNextThreadId();
// A fresh thread with the next thread id.
std::shared_ptr<scriptThread> ScriptThreadNew();
