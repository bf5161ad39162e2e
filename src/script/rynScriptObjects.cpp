/*
 * Reads and writes the attributes of a script's objects and finds the object under a point.
 * ScriptObjectAttributeGet and ScriptObjectAttributeSet check the object index, serve the draw
 * order themselves and hand other attribute numbers to the accessor for the object's type; false
 * means that there is no such object, attribute or list item. Where an object has compiled models,
 * they are moved by differences, so its stored position has to match where they stand.
 * ScriptObjectUnder walks the draw order from its end and asks ScriptObjectHitTest, which descends
 * into cameras. Hit tests leave state behind as well, such as a Mat's regionIndex, from which
 * ScriptObjectEventObject then names the event.
 */
#include "script/rynScriptObjects.h"

#include <algorithm>

#include "framework/rynLog.h"
#include "framework/rynUtilities.h"
#include "graphics/rynFont.h"
#include "graphics/rynMat.h"
#include "graphics/rynModel.h"
#include "script/rynScriptCode.h"

namespace {

// --- Compiled assets -------------------------------------------------------
// Attribute writes adjust an object's compiled models in place (moves,
// colours, rotations) and rebuild its wrapped lines; hit tests ask which
// display a model lives on.

void ModelsMove(frameSet& f, int32_t dx, int32_t dy) {
  // Moves the models of all frames, not just the one shown, so that a later change of frame needs
  // no move.
  for (frame& fr : f.frames)
    for (modelId m : fr.models) ModelMove(m, float(dx), float(dy), 0);
}
void ModelsColourWhite(frameSet& f, int32_t alpha) {
  for (frame& fr : f.frames)
    for (modelId m : fr.models) ModelSetColour(m, 255, 255, 255, uint8_t(alpha));
}
void ModelsRotate(frameSet& f, int32_t degrees) {
  for (frame& fr : f.frames)
    for (modelId m : fr.models) ModelRotate(m, float(degrees));
}
// Puts the knob's models of the current frame at an absolute position along the slider's axis:
// with knob.left 20 and knobOffset 15, a horizontal knob stands at x 35. frameSlider counts from
// 1, and a number without a frame moves nothing.
void KnobModelsPlace(objSlider& s) {
  if (s.frameSlider < 1 || size_t(s.frameSlider) > s.knob.frames.size()) return;
  bool horizontal = s.sliderType == 0;
  float x = float(s.knob.left + (horizontal ? s.knobOffset : 0));
  float y = float(s.knob.top + (horizontal ? 0 : s.knobOffset));
  for (modelId m : s.knob.frames[size_t(s.frameSlider) - 1].models) ModelSetPosition(m, x, y, -5);
}
int32_t ModelDisplay(int32_t model) { return ModelGetDisplay(model); }
void LinesRebuild(int32_t font, int32_t wrapWidth, const std::string& text, utilArrayString& lines) {
  lines = FontWrap(font, wrapWidth, text);
}
// The colour holds red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7, so 0x336699 is sent
// as 51, 102, 153. Alpha comes from its own field, and the casts keep the low eight bits.
void ColourModel(const objColor& c) {
  ModelSetColour(c.modelId, uint8_t(c.color >> 16), uint8_t(c.color >> 8), uint8_t(c.color), uint8_t(c.alpha));
}
// Moves the corners of a Color's rectangle to its width and height.
void ColorResize(const objColor& c) {
  if (c.modelId <= 0) return;
  modelVertex v;
  // Vertex 0 stays put as the fixed corner. For width 30 and height 20, vertex 1 gets y 20, vertex
  // 2 gets 30 and 20, and vertex 3 gets x 30; each is read first so that its other fields survive.
  // The model is compiled once, after the last corner.
  v = ModelGetVertex(c.modelId, 1), v.y = float(c.height), ModelSetVertex(c.modelId, 1, v);
  v = ModelGetVertex(c.modelId, 2), v.x = float(c.width), v.y = float(c.height), ModelSetVertex(c.modelId, 2, v);
  v = ModelGetVertex(c.modelId, 3), v.x = float(c.width), ModelSetVertex(c.modelId, 3, v);
  ModelCompile(c.modelId);
}

// The entry index of a map at a point, or -1 outside it.
int32_t MapEntryAt(const matData& m, int64_t x, int64_t y) {
  if (x < 0 || y < 0 || x >= m.width || y >= m.height) return -1;
  // Cells run row by row: in a map 32 wide, the point 5, 2 is cell 2 * 32 + 5 = 69. A map holding
  // fewer cells than its size calls for answers -1 for the rest, as if outside.
  size_t cell = size_t(y * m.width + x);
  if (cell >= m.cells.size()) return -1;
  return m.cells[cell];
}

// ---------------------------------------------------------------------------

parameter Int(int32_t v) { return ParameterInteger(v); }
parameter Bool(uint8_t v) { return ParameterBoolean(v != 0); }
uint8_t AsFlag(const parameter& p) { return ParameterToBoolean(p) ? 1 : 0; }

// Stores a frame number, clamped to 1 when outside 1..count.
void SetFrame(int32_t& frame, int32_t value, const frameSet& frames, const char* operation, const char* what) {
  if (value >= 1 && size_t(value) <= frames.frames.size()) {
    frame = value;
    return;
  }
  // A number that is too large also lands on 1, not on the last frame: 7 in a set of five shows
  // frame 1. An empty set stores 1 as well, so readers still have to test the number against the
  // count before they use it.
  frame = 1;
  LogError(std::string(operation) + " - Script attempted to set invalid " + what +
           " number.  Clamping to first frame.");
}

// The shift is worked out from the stored position before that is overwritten: left 10 to 25 moves
// the models by 15. Setting the same position again moves nothing. homeLeft and homeTop keep their
// values.
void MoveFrames(frameSet& frames, int32_t left, int32_t top) {
  ModelsMove(frames, left - frames.left, top - frames.top);
  frames.left = left;
  frames.top = top;
}

// Button and List number their reads and writes separately, while the other types use one number
// for both. Height, homeLeft and homeTop can be read but not written. An unknown number answers
// false and leaves out untouched.
bool GetButton(objButton& b, uint8_t a, parameter& out) {
  switch (a) {
    case kButtonGetLeft: out = Int(b.frames.left); return true;
    case kButtonGetTop: out = Int(b.frames.top); return true;
    case kButtonGetFrame: out = Int(b.frame); return true;
    case kButtonGetVisible: out = Bool(b.visible); return true;
    case kButtonGetEnabled: out = Bool(b.enabled); return true;
    case kButtonGetHeight: out = Int(b.frames.height); return true;
    case kButtonGetHomeLeft: out = Int(b.frames.homeLeft); return true;
    case kButtonGetHomeTop: out = Int(b.frames.homeTop); return true;
    case kButtonGetText: out = ParameterText(b.text); return true;
    case kButtonGetColor: out = Int(b.color); return true;
    case kButtonGetWrapWidth: out = Int(b.wrapWidth); return true;
    default: return false;
  }
}

bool ScriptCodeObjectButtonAttributeSet(objButton& b, uint8_t a, const parameter& v) {
  switch (a) {
    case kButtonSetLeft: MoveFrames(b.frames, ParameterToInteger(v), b.frames.top); return true;
    case kButtonSetTop: MoveFrames(b.frames, b.frames.left, ParameterToInteger(v)); return true;
    case kButtonSetFrame:
      SetFrame(b.frame, ParameterToInteger(v), b.frames, "ScriptCodeObjectButtonAttributeSet", "frame");
      return true;
    case kButtonSetVisible: b.visible = AsFlag(v); return true;
    case kButtonSetEnabled: b.enabled = AsFlag(v); return true;
    case kButtonSetText:
      b.text = ParameterToText(v);
      if (b.wrapWidth > 0) LinesRebuild(b.fontId, b.wrapWidth, b.text, b.lines);
      return true;
    case kButtonSetColor: b.color = ParameterToInteger(v); return true;
    case kButtonSetWrapWidth:
      b.wrapWidth = ParameterToInteger(v);
      if (b.wrapWidth > 0) LinesRebuild(b.fontId, b.wrapWidth, b.text, b.lines);
      return true;
    default: return false;
  }
}

bool GetColor(objColor& c, uint8_t a, parameter& out) {
  switch (a) {
    case kColorLeft: out = Int(c.left); return true;
    case kColorTop: out = Int(c.top); return true;
    case kColorColor: out = Int(c.color); return true;
    case kColorAlpha: out = Int(c.alpha); return true;
    case kColorVisible: out = Bool(c.visible); return true;
    case kColorEnabled: out = Bool(c.enabled); return true;
    case kColorWidth: out = Int(c.width); return true;
    case kColorHeight: out = Int(c.height); return true;
    default: return false;
  }
}

bool ScriptCodeObjectColorAttributeSet(objColor& c, uint8_t a, const parameter& v) {
  int32_t n = ParameterToInteger(v);
  switch (a) {
    case kColorLeft:
      // The difference is taken in 64 bits, as two far-apart positions would overflow 32. It has
      // to be computed before c.left takes the new value.
      ModelMove(c.modelId, float(int64_t(n) - c.left), 0, 0);
      c.left = n;
      return true;
    case kColorTop:
      ModelMove(c.modelId, 0, float(int64_t(n) - c.top), 0);
      c.top = n;
      return true;
    case kColorColor:
      c.color = n;
      ColourModel(c);
      return true;
    case kColorAlpha:
      c.alpha = n;
      ColourModel(c);
      return true;
    case kColorVisible: c.visible = AsFlag(v); return true;
    case kColorEnabled: c.enabled = AsFlag(v); return true;
    case kColorWidth:
      c.width = n;
      ColorResize(c);
      return true;
    case kColorHeight:
      c.height = n;
      ColorResize(c);
      return true;
    default: return false;
  }
}

bool GetDisplay(objDisplay& d, uint8_t a, parameter& out) {
  switch (a) {
    case kDisplayWidth: out = Int(d.width); return true;
    case kDisplayHeight: out = Int(d.height); return true;
    case kDisplayViewMode:
      out = ParameterText(d.viewMode == 0 ? "Fill" : d.viewMode == 1 ? "BestFit" : "undefined");
      return true;
    default: return false;
  }
}

bool ScriptCodeObjectDisplayAttributeSet(objDisplay& d, uint8_t a, const parameter& v) {
  switch (a) {
    case kDisplayWidth: d.width = ParameterToInteger(v); return true;
    case kDisplayHeight: d.height = ParameterToInteger(v); return true;
    case kDisplayViewMode: {
      std::string mode = UtilUpperCase(ParameterToText(v));
      // An unknown word keeps the current mode, yet the write still counts as done.
      if (mode == "FILL") d.viewMode = 0;
      if (mode == "BESTFIT") d.viewMode = 1;
      return true;
    }
    default: return false;
  }
}

bool GetImage(objImage& i, uint8_t a, parameter& out) {
  switch (a) {
    case kImageLeft: out = Int(i.frames.left); return true;
    case kImageTop: out = Int(i.frames.top); return true;
    case kImageRotation: out = Int(i.rotation); return true;
    case kImageFrame: out = Int(i.frame); return true;
    case kImageVisible: out = Bool(i.visible); return true;
    case kImageAlpha: out = Int(i.alpha); return true;
    default: return false;
  }
}

bool ScriptCodeObjectImageAttributeSet(objImage& i, uint8_t a, const parameter& v) {
  switch (a) {
    case kImageLeft: MoveFrames(i.frames, ParameterToInteger(v), i.frames.top); return true;
    case kImageTop: MoveFrames(i.frames, i.frames.left, ParameterToInteger(v)); return true;
    case kImageRotation: {
      int32_t r = ParameterToInteger(v);
      // The models are turned by the difference, so going from 30 to 90 turns them by 60. Unsigned
      // subtraction wraps where a signed one would overflow, which C++ leaves undefined.
      ModelsRotate(i.frames, int32_t(uint32_t(r) - uint32_t(i.rotation)));
      i.rotation = r;
      return true;
    }
    case kImageFrame:
      SetFrame(i.frame, ParameterToInteger(v), i.frames, "ScriptCodeObjectImageAttributeSet", "frame");
      return true;
    case kImageVisible: i.visible = AsFlag(v); return true;
    case kImageAlpha:
      i.alpha = ParameterToInteger(v);
      ModelsColourWhite(i.frames, i.alpha);
      return true;
    default: return false;
  }
}

bool GetLabel(objLabel& l, uint8_t a, parameter& out) {
  switch (a) {
    case kLabelLeft: out = Int(l.left); return true;
    case kLabelTop: out = Int(l.top); return true;
    case kLabelColor: out = Int(l.color); return true;
    case kLabelText: out = ParameterText(l.text); return true;
    case kLabelVisible: out = Bool(l.visible); return true;
    case kLabelWrapWidth: out = Int(l.wrapWidth); return true;
    case kLabelWrapLineOffset: out = Int(l.wrapLineOffset); return true;
    case kLabelAlpha: out = Int(l.alpha); return true;
    case kLabelWrapHeight: out = Int(l.wrapHeight); return true;
    case kLabelFirstLine: out = Int(l.firstLine); return true;
    case kLabelLineCount: out = Int(int32_t(l.lines.size())); return true;
    default: return false;
  }
}

// No model is adjusted for a Label: its position and colour are only stored, and a new text or
// wrap width rebuilds the lines while that width is above 0.
bool ScriptCodeObjectLabelAttributeSet(objLabel& l, uint8_t a, const parameter& v) {
  switch (a) {
    case kLabelLeft: l.left = ParameterToInteger(v); return true;
    case kLabelTop: l.top = ParameterToInteger(v); return true;
    case kLabelColor: l.color = ParameterToInteger(v); return true;
    case kLabelText:
      l.text = ParameterToText(v);
      if (l.wrapWidth > 0) LinesRebuild(l.fontId, l.wrapWidth, l.text, l.lines);
      return true;
    case kLabelVisible: l.visible = AsFlag(v); return true;
    case kLabelWrapWidth:
      l.wrapWidth = ParameterToInteger(v);
      if (l.wrapWidth > 0) LinesRebuild(l.fontId, l.wrapWidth, l.text, l.lines);
      return true;
    case kLabelWrapLineOffset: l.wrapLineOffset = ParameterToInteger(v); return true;
    // Narrowed on storing, unlike an Image's alpha: 300 is kept, and read back, as 44.
    case kLabelAlpha: l.alpha = uint8_t(ParameterToInteger(v)); return true;
    case kLabelWrapHeight: l.wrapHeight = ParameterToInteger(v); return true;
    case kLabelFirstLine: l.firstLine = ParameterToInteger(v); return true;
    default: return false;
  }
}

// An item array of a List by its read or write number.
std::vector<parameter>* ListItems(objList& l, uint8_t a, bool write) {
  if (write ? a == kListSetItemText : a == kListGetItemText) return &l.itemTexts;
  if (write ? a == kListSetItemIcon : a == kListGetItemIcon) return &l.itemIcons;
  if (write ? a == kListSetItemValue : a == kListGetItemValue) return &l.itemValues;
  return nullptr;
}

bool GetList(objList& l, uint8_t a, int32_t index, parameter& out) {
  if (std::vector<parameter>* items = ListItems(l, a, false)) {
    if (index < 0 || size_t(index) >= items->size()) return false;
    out = (*items)[size_t(index)];
    return true;
  }
  switch (a) {
    case kListGetLeft: out = Int(l.cells.left); return true;
    case kListGetTop: out = Int(l.cells.top); return true;
    case kListGetColor: out = Int(l.color); return true;
    case kListGetFrame: out = Int(l.frame); return true;
    case kListGetCellCount: out = Int(l.cellCount); return true;
    case kListGetSelectedIndex: out = Int(l.selectedIndex); return true;
    case kListGetFirstItem: out = Int(l.firstItem); return true;
    case kListGetVisible: out = Bool(l.visible); return true;
    case kListGetEnabled: out = Bool(l.enabled); return true;
    case kListGetFrameSelected: out = Int(l.frameSelected); return true;
    case kListGetFrameMouseOver: out = Int(l.frameMouseOver); return true;
    case kListGetCellHeight: out = Int(l.cells.height); return true;
    case kListGetCellWidth: out = Int(l.cells.width); return true;
    case kListGetColorSelected: out = Int(l.colorSelected); return true;
    case kListGetKind: out = ParameterText(l.kind); return true;
    case kListGetSelectedRegion: out = ParameterText(l.selectedRegion); return true;
    case kListGetTextOffsetX: out = Int(l.textOffsetX); return true;
    case kListGetTextOffsetY: out = Int(l.textOffsetY); return true;
    case kListGetTextWidth: out = Int(l.textWidth); return true;
    case kListGetTextMode: out = Int(l.textMode); return true;
    default: return false;
  }
}

// The most items a List's arrays may grow to. A write far beyond the end
// would otherwise make one instruction allocate gigabytes and end the program;
// such a write fails like a negative index.
constexpr int32_t kListItemLimit = 1 << 20;

bool ScriptCodeObjectListAttributeSet(objList& l, uint8_t a, int32_t index, const parameter& v) {
  if (std::vector<parameter>* items = ListItems(l, a, true)) {
    if (index < 0 || index >= kListItemLimit) return false;
    if (size_t(index) >= items->size()) {
      // Fills the gap that a write past the end leaves. Writing text 5 to an array of three makes
      // six entries, with 3 and 4 empty; icons are filled with -1 and values with 0. Only the
      // array written to grows, so the three may differ in length.
      parameter fill = items == &l.itemTexts   ? ParameterText("")
                       : items == &l.itemIcons ? ParameterInteger(-1)
                                               : ParameterInteger(0);
      items->resize(size_t(index) + 1, fill);
    }
    (*items)[size_t(index)] = v;
    return true;
  }
  int32_t n = ParameterToInteger(v);
  switch (a) {
    case kListSetLeft:
      MoveFrames(l.cells, n, l.cells.top);
      MoveFrames(l.icons, n, l.icons.top);
      return true;
    case kListSetTop:
      MoveFrames(l.cells, l.cells.left, n);
      MoveFrames(l.icons, l.icons.left, n);
      return true;
    case kListSetColor: l.color = n; return true;
    case kListSetFrame: SetFrame(l.frame, n, l.cells, "ScriptCodeObjectListAttributeSet", "frame"); return true;
    case kListSetCellCount: l.cellCount = n; return true;
    case kListSetSelectedIndex: l.selectedIndex = n; return true;
    // Both the hit test and ListSelect add firstItem to the cell number, so it is kept from going
    // below 0.
    case kListSetFirstItem: l.firstItem = std::max(n, 0); return true;
    case kListSetVisible: l.visible = AsFlag(v); return true;
    case kListSetEnabled: l.enabled = AsFlag(v); return true;
    case kListSetColorSelected: l.colorSelected = n; return true;
    case kListSetKind: {
      std::string kind = UtilUpperCase(ParameterToText(v));
      // Kept in capitals because the hit test and ListSelect compare it with HORIZONTAL exactly;
      // any other word leaves the kind as it was.
      if (kind == "HORIZONTAL" || kind == "VERTICAL") l.kind = kind;
      return true;
    }
    case kListSetTextOffsetX: l.textOffsetX = n; return true;
    case kListSetTextOffsetY: l.textOffsetY = n; return true;
    case kListSetTextWidth: l.textWidth = n; return true;
    case kListSetTextMode:
      // Tested before the cast, since 256 would narrow to 0 and pass for a valid mode.
      if (n >= 0 && n <= 3)
        l.textMode = uint8_t(n);
      else
        LogError("ScriptCodeObjectListAttributeSet - Invalid text mode " + std::to_string(n) + " ignored on list.");
      return true;
    default: return false;
  }
}

// Takes the script as well, because the position belongs to it and not to the Pointer object. An
// attribute write cannot change it: the setter has no case for X or Y.
bool GetPointer(script& s, objPointer& p, uint8_t a, parameter& out) {
  switch (a) {
    case kPointerVisible: out = Bool(p.visible); return true;
    case kPointerFrame: out = Int(p.frame); return true;
    // The pointer in script space as of the last input pass.
    case kPointerX: out = Int(s.lastPointerX); return true;
    case kPointerY: out = Int(s.lastPointerY); return true;
    default: return false;
  }
}

bool ScriptCodeObjectPointerAttributeSet(objPointer& p, uint8_t a, const parameter& v) {
  switch (a) {
    case kPointerVisible: p.visible = AsFlag(v); return true;
    case kPointerFrame:
      SetFrame(p.frame, ParameterToInteger(v), p.frames, "ScriptCodeObjectPointerAttributeSet", "frame");
      return true;
    default: return false;
  }
}

bool GetSlider(objSlider& s, uint8_t a, parameter& out) {
  switch (a) {
    case kSliderLeft: out = Int(s.range.left); return true;
    case kSliderTop: out = Int(s.range.top); return true;
    case kSliderFrameRange: out = Int(s.frameRange); return true;
    case kSliderFrameSlider: out = Int(s.frameSlider); return true;
    case kSliderMinValue: out = Int(s.minValue); return true;
    case kSliderMaxValue: out = Int(s.maxValue); return true;
    case kSliderValue: out = Int(s.value); return true;
    case kSliderVisible: out = Bool(s.visible); return true;
    case kSliderEnabled: out = Bool(s.enabled); return true;
    case kSliderHeight: out = Int(s.range.height); return true;
    default: return false;
  }
}

bool ScriptCodeObjectSliderAttributeSet(objSlider& s, uint8_t a, const parameter& v) {
  int32_t n = ParameterToInteger(v);
  switch (a) {
    case kSliderLeft:
      // Range and knob share one origin, and knobOffset comes on top. Since the models move by a
      // difference, the offset survives: a knob at left 20 and offset 15 moved to 50 goes from x
      // 35 to 65.
      MoveFrames(s.range, n, s.range.top);
      MoveFrames(s.knob, n, s.knob.top);
      return true;
    case kSliderTop:
      MoveFrames(s.range, s.range.left, n);
      MoveFrames(s.knob, s.knob.left, n);
      return true;
    case kSliderFrameRange:
      SetFrame(s.frameRange, n, s.range, "ScriptCodeObjectSliderAttributeSet", "frame range");
      return true;
    case kSliderFrameSlider:
      SetFrame(s.frameSlider, n, s.knob, "ScriptCodeObjectSliderAttributeSet", "frame slider");
      return true;
    case kSliderMinValue:
      // The limit is held at maxValue rather than pushing it: with a maximum of 100, writing 120
      // stores 100. The value is then raised if needed, and the knob is placed last, from the
      // final numbers.
      s.minValue = std::min(n, s.maxValue);
      s.value = std::max(s.value, s.minValue);
      ScriptObjectSliderPlaceKnob(s);
      return true;
    case kSliderMaxValue:
      s.maxValue = std::max(n, s.minValue);
      s.value = std::min(s.value, s.maxValue);
      ScriptObjectSliderPlaceKnob(s);
      return true;
    case kSliderValue:
      // std::clamp requires the lower limit not to exceed the upper, and neither limit write above
      // lets them cross.
      s.value = std::clamp(n, s.minValue, s.maxValue);
      ScriptObjectSliderPlaceKnob(s);
      return true;
    case kSliderVisible: s.visible = AsFlag(v); return true;
    case kSliderEnabled: s.enabled = AsFlag(v); return true;
    default: return false;
  }
}

bool GetMat(objMat& m, uint8_t a, parameter& out) {
  switch (a) {
    case kMatLeft: out = Int(m.left); return true;
    case kMatTop: out = Int(m.top); return true;
    case kMatEnabled: out = Bool(m.enabled); return true;
    case kMatFileName: out = ParameterText(m.fileName); return true;
    default: return false;
  }
}

bool ScriptCodeObjectMatAttributeSet(objMat& m, uint8_t a, const parameter& v) {
  switch (a) {
    case kMatLeft: m.left = ParameterToInteger(v); return true;
    case kMatTop: m.top = ParameterToInteger(v); return true;
    case kMatEnabled: m.enabled = AsFlag(v); return true;
    case kMatFileName:
      m.fileName = ParameterToText(v);
      m.mat = MatOpen(m.fileName);
      return true;
    default: return false;
  }
}

bool GetAtex(objAtex& t, uint8_t a, parameter& out) {
  switch (a) {
    case kAtexLeft: out = Int(t.left); return true;
    case kAtexTop: out = Int(t.top); return true;
    case kAtexAlpha: out = Int(t.alpha); return true;
    case kAtexVisible: out = Bool(t.visible); return true;
    case kAtexUVelocity: out = Int(t.uvelocity); return true;
    case kAtexVVelocity: out = Int(t.vvelocity); return true;
    default: return false;
  }
}

bool ScriptCodeObjectAtexAttributeSet(objAtex& t, uint8_t a, const parameter& v) {
  int32_t n = ParameterToInteger(v);
  switch (a) {
    case kAtexLeft:
      ModelMove(t.modelId, float(int64_t(n) - t.left), 0, 0);
      t.left = n;
      return true;
    case kAtexTop:
      ModelMove(t.modelId, 0, float(int64_t(n) - t.top), 0);
      t.top = n;
      return true;
    case kAtexAlpha:
      t.alpha = n;
      ModelSetColour(t.modelId, 255, 255, 255, uint8_t(n));
      return true;
    case kAtexVisible: t.visible = AsFlag(v); return true;
    case kAtexUVelocity: t.uvelocity = n; return true;
    case kAtexVVelocity: t.vvelocity = n; return true;
    default: return false;
  }
}

bool GetAppObj(objAppObj& o, uint8_t a, parameter& out) {
  switch (a) {
    case kAppObjEnabled: out = Bool(o.enabled); return true;
    case kAppObjVisible: out = Bool(o.visible); return true;
    default: return false;
  }
}

bool ScriptCodeObjectAppObjAttributeSet(objAppObj& o, uint8_t a, const parameter& v) {
  switch (a) {
    case kAppObjEnabled: o.enabled = AsFlag(v); return true;
    case kAppObjVisible: o.visible = AsFlag(v); return true;
    default: return false;
  }
}

// One lookup serves reads and writes through the pointer it returns. Null covers numbers that are
// no int32 view field; kCameraEnabled is a flag and is dealt with by the callers beforehand.
int32_t* CameraField(objCamera& c, uint8_t a) {
  switch (a) {
    case kCameraViewLeft: return &c.viewLeft;
    case kCameraViewTop: return &c.viewTop;
    case kCameraViewWidth: return &c.viewWidth;
    case kCameraViewHeight: return &c.viewHeight;
    case kCameraX: return &c.cameraX;
    case kCameraY: return &c.cameraY;
    default: return nullptr;
  }
}

// An order is stored in the object, in the script's draw list and in the member list of each
// camera that holds the object. All copies change together and each list is sorted again, since
// hit tests rely on the sequence of the lists. The caller has already checked the index.
void SetOrder(script& s, int32_t object, int32_t order) {
  s.objects[size_t(object)].order = order;
  for (objOrder& e : s.drawOrder)
    if (e.object == object) e.order = order;
  ScriptObjectsSortOrder(s.drawOrder);
  for (objEntry& o : s.objects) {
    if (o.type != kObjCamera) continue;
    for (objOrder& m : o.camera.members)
      if (m.object == object) m.order = order;
    ScriptObjectsSortOrder(o.camera.members);
  }
}

bool InRect(int32_t x, int32_t y, int32_t left, int32_t top, int64_t width, int64_t height) {
  // Left and top edges belong to the rectangle, right and bottom do not: left 10 with width 5
  // covers 10 to 14. A width or height of 0 or less is never hit, and the sums are in 64 bits.
  return x >= left && int64_t(x) < left + width && y >= top && int64_t(y) < top + height;
}

bool FirstModelOn(const frameSet& f, int32_t display) {
  return !f.frames.empty() && !f.frames[0].models.empty() && ModelDisplay(f.frames[0].models[0]) == display;
}

// The hit test of one object of the kinds that can be hit directly or in a camera.
bool Hit(objEntry& o, int32_t display, int32_t x, int32_t y) {
  // Types without a case are never hit, and that includes a camera listed as a member of another.
  switch (o.type) {
    case kObjButton: {
      objButton& b = o.button;
      // The range test on frame also guards the lookup below, as frame 1 may be stored for an
      // empty set.
      if (!b.visible || !b.enabled || b.frame < 1 || size_t(b.frame) > b.frames.frames.size()) return false;
      // A frame's region map, when it has one, decides instead of the rectangle.
      const frame& fr = b.frames.frames[size_t(b.frame) - 1];
      if (MatValid(fr.mat)) {
        int32_t entry = MapEntryAt(fr.mat, int64_t(x) - b.frames.left, int64_t(y) - b.frames.top);
        // Entry 0 counts as outside the button, like the -1 for a point beyond the map.
        return entry > 0;
      }
      return InRect(x, y, b.frames.left, b.frames.top, b.frames.width, b.frames.height);
    }
    case kObjColor: {
      objColor& c = o.color;
      return c.visible && c.enabled && ModelDisplay(c.modelId) == display &&
             InRect(x, y, c.left, c.top, c.width, c.height);
    }
    case kObjList: {
      objList& l = o.list;
      // Reset first, so a test that fails leaves no cell marked as under the pointer.
      l.overIndex = -1;
      if (!l.visible || !l.enabled || !FirstModelOn(l.cells, display)) return false;
      int64_t cw = l.cells.width, ch = l.cells.height;
      bool horizontal = l.kind == "HORIZONTAL";
      // The list covers cellCount cells along its axis and one across: five cells 20 high make a
      // vertical list 100 high.
      if (!InRect(x, y, l.cells.left, l.cells.top, horizontal ? cw * l.cellCount : cw,
                  horizontal ? ch : ch * l.cellCount))
        return false;
      int64_t cell =
          horizontal ? (cw ? (int64_t(x) - l.cells.left) / cw : 0) : (ch ? (int64_t(y) - l.cells.top) / ch : 0);
      // The cell number counts from the first visible cell, so firstItem turns it into an item
      // index: a point 50 below the top, with cells 20 high and firstItem 4, gives 2 + 4 = 6.
      l.overIndex = int32_t(cell + l.firstItem);
      return true;
    }
    case kObjSlider: {
      objSlider& s = o.slider;
      if (!s.visible || !s.enabled || !FirstModelOn(s.knob, display)) return false;
      // Only the knob is hit, at its shifted place; a point on the range beside it misses.
      if (s.sliderType == 0) return InRect(x, y, s.knob.left + s.knobOffset, s.knob.top, s.knob.width, s.knob.height);
      return InRect(x, y, s.knob.left, s.knob.top + s.knobOffset, s.knob.width, s.knob.height);
    }
    case kObjMat: {
      objMat& m = o.mat;
      if (!m.enabled) return false;
      int32_t entry = MapEntryAt(m.mat, int64_t(x) - m.left, int64_t(y) - m.top);
      if (entry < 0) return false;
      const std::string name = size_t(entry) < m.mat.entries.size() ? m.mat.entries[size_t(entry)].name : "";
      // A region of this name, in any letter case, lets the pointer through to the objects below.
      if (UtilUpperCase(name) == "TRANSPARENT") return false;
      // Changed only on a hit: the region of the last hit moves to previousRegionIndex, and the
      // new one is what ScriptObjectEventObject reads for the event's name.
      m.previousRegionIndex = m.regionIndex;
      m.regionIndex = entry;
      return true;
    }
    case kObjAppObj: {
      objAppObj& a = o.appObj;
      // The shape of an AppObj is decided by its inObject callback, so an object without one
      // cannot be hit.
      return a.visible && a.enabled && a.inObject && a.inObject(o.name, x, y);
    }
    default: return false;
  }
}

}  // namespace

bool ScriptObjectAttributeGet(script& s, int32_t object, uint8_t a, int32_t index, parameter& out) {
  if (object < 0 || size_t(object) >= s.objects.size()) return false;
  objEntry& o = s.objects[size_t(object)];
  if (a == kAttributeOrder) {
    out = Int(o.order);
    return true;
  }
  switch (o.type) {
    case kObjButton: return GetButton(o.button, a, out);
    case kObjColor: return GetColor(o.color, a, out);
    case kObjDisplay: return GetDisplay(o.display, a, out);
    case kObjImage: return GetImage(o.image, a, out);
    case kObjLabel: return GetLabel(o.label, a, out);
    case kObjList: return GetList(o.list, a, index, out);
    case kObjPointer: return GetPointer(s, o.pointer, a, out);
    case kObjSlider: return GetSlider(o.slider, a, out);
    case kObjMat: return GetMat(o.mat, a, out);
    case kObjAtex: return GetAtex(o.atex, a, out);
    case kObjAppObj: return GetAppObj(o.appObj, a, out);
    case kObjCamera:
      if (a == kCameraEnabled) {
        out = Bool(o.camera.enabled);
        return true;
      }
      if (int32_t* f = CameraField(o.camera, a)) {
        out = Int(*f);
        return true;
      }
      return false;
    default: return false;
  }
}

bool ScriptObjectAttributeSet(script& s, int32_t object, uint8_t a, int32_t index, const parameter& v) {
  if (object < 0 || size_t(object) >= s.objects.size()) return false;
  objEntry& o = s.objects[size_t(object)];
  if (a == kAttributeOrder) {
    SetOrder(s, object, ParameterToInteger(v));
    return true;
  }
  switch (o.type) {
    case kObjButton: return ScriptCodeObjectButtonAttributeSet(o.button, a, v);
    case kObjColor: return ScriptCodeObjectColorAttributeSet(o.color, a, v);
    case kObjDisplay: return ScriptCodeObjectDisplayAttributeSet(o.display, a, v);
    case kObjImage: return ScriptCodeObjectImageAttributeSet(o.image, a, v);
    case kObjLabel: return ScriptCodeObjectLabelAttributeSet(o.label, a, v);
    case kObjList: return ScriptCodeObjectListAttributeSet(o.list, a, index, v);
    case kObjPointer: return ScriptCodeObjectPointerAttributeSet(o.pointer, a, v);
    case kObjSlider: return ScriptCodeObjectSliderAttributeSet(o.slider, a, v);
    case kObjMat: return ScriptCodeObjectMatAttributeSet(o.mat, a, v);
    case kObjAtex: return ScriptCodeObjectAtexAttributeSet(o.atex, a, v);
    case kObjAppObj: return ScriptCodeObjectAppObjAttributeSet(o.appObj, a, v);
    case kObjCamera:
      if (a == kCameraEnabled) {
        o.camera.enabled = AsFlag(v);
        return true;
      }
      if (int32_t* f = CameraField(o.camera, a)) {
        *f = ParameterToInteger(v);
        return true;
      }
      return false;
    default: return false;
  }
}

// Ascending, with equal orders kept in their present sequence. Hit tests walk the lists from the
// end, so the highest order wins, and among equals the later entry.
void ScriptObjectsSortOrder(std::vector<objOrder>& list) {
  std::stable_sort(list.begin(), list.end(), [](const objOrder& a, const objOrder& b) { return a.order < b.order; });
}

void ScriptObjectSliderPlaceKnob(objSlider& s) {
  // Equal limits would divide by zero below; the knob then stays where it is.
  if (s.minValue == s.maxValue) return;
  int64_t travel = s.sliderType == 0 ? int64_t(s.range.width) - s.knob.width : int64_t(s.range.height) - s.knob.height;
  // The inverse of the sum in Drag. With a range of 220, a knob of 20, limits 10 and 60 and value
  // 35, this is 200 * 25 / 50 = 100. Multiplying first keeps the fraction from being lost early.
  int64_t offset = travel * (int64_t(s.value) - s.minValue) / (int64_t(s.maxValue) - s.minValue);
  s.knobOffset = int32_t(offset);
  KnobModelsPlace(s);
}

// Answers the index of the object that was hit, or -1. For a camera that is the member under the
// point, never the camera itself.
int32_t ScriptObjectHitTest(script& s, int32_t object, int32_t display, int32_t x, int32_t y) {
  if (object < 0 || size_t(object) >= s.objects.size()) return -1;
  objEntry& o = s.objects[size_t(object)];
  if (o.type != kObjCamera) return Hit(o, display, x, y) ? object : -1;
  objCamera& c = o.camera;
  if (!InRect(x, y, c.viewLeft, c.viewTop, c.viewWidth, c.viewHeight)) return -1;
  // From the script's space into the camera's: x 150 with viewLeft 100 and cameraX 400 is 450. The
  // members are tested at their own positions in that space.
  int64_t cx = int64_t(x) + c.cameraX - c.viewLeft, cy = int64_t(y) + c.cameraY - c.viewTop;
  // From the highest order down; the first member hit ends the search, so members beneath it keep
  // their hit-test state.
  for (size_t i = c.members.size(); i-- > 0;) {
    int32_t member = c.members[i].object;
    if (member < 0 || size_t(member) >= s.objects.size()) continue;
    if (Hit(s.objects[size_t(member)], display, int32_t(cx), int32_t(cy))) return member;
  }
  return -1;
}

eventObject ScriptObjectEventObject(const script& s, int32_t object) {
  if (object < 0 || size_t(object) >= s.objects.size()) return {};
  const objEntry& o = s.objects[size_t(object)];
  eventObject e{object, o.name};
  // For a Mat whose current region has a name, that name replaces the object's, so a listener
  // hears of the region rather than of the Mat. regionIndex comes from the last hit test, so this
  // has to follow one.
  if (o.type == kObjMat && o.mat.regionIndex >= 0 && size_t(o.mat.regionIndex) < o.mat.mat.entries.size() &&
      !o.mat.mat.entries[size_t(o.mat.regionIndex)].name.empty())
    e.name = o.mat.mat.entries[size_t(o.mat.regionIndex)].name;
  return e;
}

int32_t ScriptObjectUnder(script& s, int32_t display, int32_t x, int32_t y) {
  for (size_t i = s.drawOrder.size(); i-- > 0;) {
    int32_t object = s.drawOrder[i].object;
    // Objects inside a camera are reached through it alone, as their positions need its shift.
    if (object < 0 || size_t(object) >= s.objects.size() || s.objects[size_t(object)].inCamera) continue;
    // A negative display stands for each object's own, so a caller can search without naming one.
    int32_t d = display < 0 ? s.objects[size_t(object)].displayId : display;
    int32_t hit = ScriptObjectHitTest(s, object, d, x, y);
    if (hit >= 0) return hit;
  }
  return -1;
}

void ScriptObjectFramesMoveTo(frameSet& frames, int32_t left, int32_t top) { MoveFrames(frames, left, top); }

// Drag uses this rather than ScriptObjectSliderPlaceKnob, which would derive the offset from the
// truncated value. With travel 200 and limits 0 and 10, an offset of 51 gives value 2, which would
// put the knob back at 40.
void ScriptObjectSliderPlaceKnobModels(objSlider& slider) { KnobModelsPlace(slider); }
