/*
 * Turns one tick's pointer position and select-button events into listener events for a script.
 * ScriptInputProcess maps the pointer once, puts a move step before the button steps, and for each
 * step asks Under afresh which object is meant. pressedEvent, overEvent and the last pointer
 * position live in the script, so a hold or a drag can span several ticks. A delivery may end with
 * the script released, so that flag is tested before work goes on.
 */
#include "script/rynScriptInput.h"

#include <algorithm>

#include "framework/rynUtilities.h"
#include "graphics/rynGraphics.h"
#include "input/rynInput.h"
#include "script/rynScriptCode.h"
#include "script/rynScriptObjects.h"
#include "script/rynScriptRender.h"
#include "state/rynState.h"

namespace {

enum stepKind { kStepMove, kStepPrimaryDown, kStepPrimaryUp, kStepSecondaryDown, kStepSecondaryUp };

struct inputStep {
  stepKind kind = kStepMove;
  int32_t event = -1;  // index of the action event in the copy
};

bool Valid(const script& s, const eventObject& e) {
  return e.objectIndex >= 0 && size_t(e.objectIndex) < s.objects.size();
}

// Compares the name too, because a Mat reports the region under the pointer: crossing from one
// named region to another counts as leaving and entering.
bool Same(const eventObject& a, const eventObject& b) { return a.objectIndex == b.objectIndex && a.name == b.name; }

// Sends an input event; true when it was sent (whether or not the listener ran).
bool Send(script& s, int32_t code, const eventObject& e) {
  if (!Valid(s, e) || e.name.empty()) return false;
  ScriptEventDeliver(s, code, UtilUpperCase(e.name));
  return true;
}

// While a press is held, whatever else lies under the pointer is answered as nothing, so a release
// elsewhere completes no click.
eventObject Under(script& s, const scriptPointer& p) {
  eventObject e = ScriptObjectEventObject(s, ScriptObjectUnder(s, p.display, p.sx, p.sy));
  if (Valid(s, s.pressedEvent) && !Same(e, s.pressedEvent)) return {};
  return e;
}

objEntry* Pressed(script& s) {
  return Valid(s, s.pressedEvent) ? &s.objects[size_t(s.pressedEvent.objectIndex)] : nullptr;
}

int64_t Div(int64_t a, int64_t b) { return b == 0 ? 0 : a / b; }

// On release over a List: the item and the map region under the pointer.
void ListSelect(objList& l, int32_t sx, int32_t sy) {
  const bool horizontal = l.kind == "HORIZONTAL";
  const int64_t cw = l.cells.width, ch = l.cells.height;
  int64_t x = int64_t(sx) - l.cells.left, y = int64_t(sy) - l.cells.top;
  // With a vertical list at top 100, cells 20 high and firstItem 3, sy 145 gives 45 / 20 = 2, plus
  // 3, so item 5; the remainder 5 is then the row looked up in the map.
  l.selectedIndex = int32_t((horizontal ? Div(x, cw) : Div(y, ch)) + l.firstItem);
  l.selectedRegion.clear();
  if (l.matFileName.empty()) return;
  if (horizontal)
    x = cw ? x % cw : x;
  else
    y = ch ? y % ch : y;
  const matData& m = l.mat;
  if (x < 0 || y < 0 || x >= m.width || y >= m.height) return;
  size_t cell = size_t(y * m.width + x);
  if (cell >= m.cells.size()) return;
  uint8_t entry = m.cells[cell];
  std::string name = entry < m.entries.size() ? m.entries[entry].name : std::string();
  l.selectedRegion = name.empty() ? std::to_string(entry) : UtilUpperCase(name);
}

void Drag(script& s, objEntry& o, const scriptPointer& p) {
  objSlider& sl = o.slider;
  const bool horizontal = sl.sliderType == 0;
  const int32_t last = horizontal ? s.lastPointerX : s.lastPointerY;
  const int32_t now = horizontal ? p.sx : p.sy;
  const int64_t travel =
      horizontal ? int64_t(sl.range.width) - sl.knob.width : int64_t(sl.range.height) - sl.knob.height;
  int64_t a = sl.knobOffset;
  if (now != last) {
    // The pointer's change is added to dragStart, which may run past the ends while the knob may
    // not. With travel 100, dragStart 90 and a move of 30, dragStart becomes 120 and the knob
    // stops at 100; moving back 10 leaves it there.
    sl.dragStart = int32_t(int64_t(sl.dragStart) + (int64_t(now) - last));
    a = sl.dragStart < 0 ? 0 : sl.dragStart > travel ? travel : sl.dragStart;
    // A knob longer than its range makes travel negative; the knob then rests at 0.
    if (a < 0) a = 0;
  }
  if (a == sl.knobOffset) return;
  sl.knobOffset = int32_t(a);
  // With travel 200, limits 10 and 60 and a at 50, this is 50 * 50 / 200 = 12 after truncation,
  // plus 10, so 22.
  int64_t value = Div(a * (int64_t(sl.maxValue) - sl.minValue), travel) + sl.minValue;
  sl.value = int32_t(std::clamp<int64_t>(value, std::min(sl.minValue, sl.maxValue), sl.maxValue));
  ScriptObjectSliderPlaceKnobModels(sl);
  ScriptEventDeliver(s, -2, o.name);
  s.lastPointerX = p.sx;
  s.lastPointerY = p.sy;
}

}  // namespace

scriptPointer ScriptPointerGet(const script& s) {
  inputPointer in = InputPointerGet(s.pointerId);
  return ScriptPointerAt(s, in.display, in.x, in.y);
}

scriptPointer ScriptPointerAt(const script& s, int32_t display, int32_t rx, int32_t ry) {
  scriptPointer p{display, rx, ry, rx, ry};
  const objDisplay* d = ScriptDisplayObject(s, p.display);
  if (!d) return p;
  const int32_t winW = GraphicsDisplayGetWidth(p.display), winH = GraphicsDisplayGetHeight(p.display);
  if (d->viewMode == 0) {
    // A window or virtual screen without area maps nothing.
    if (winW > 0 && winH > 0) {
      p.sx = int32_t(int64_t(d->width) * p.rx / winW);
      p.sy = int32_t(int64_t(d->height) * p.ry / winH);
    }
  } else if (d->viewMode == 1) {
    scriptLetterbox lb;
    if (ScriptLetterboxGet(winW, winH, d->width, d->height, lb)) {
      // With lb.x0 160, lb.w 960 and a width of 640, rx 640 maps to 320. A point left of the box,
      // such as rx 100, comes out negative.
      p.sx = int32_t(int64_t(d->width) * (int64_t(p.rx) - lb.x0) / lb.w);
      p.sy = int32_t(int64_t(d->height) * (int64_t(p.ry) - lb.y0) / lb.h);
    }
  }
  return p;
}

void ScriptInputProcess(scriptId id) {
  if (StateIsPaused()) return;
  // Holding the shared pointer keeps the record alive through the pass even when a listener has
  // the script released.
  std::shared_ptr<script> s = ScriptFind(id);
  if (!s || s->threads.empty() || s->threads.front()->paused) return;
  const scriptPointer p = ScriptPointerGet(*s);

  const int32_t menu = InputControlSetMenu(), active = InputControlSetActive();
  const int32_t primary = InputActionFind(menu, "Select Item");
  const int32_t secondary = InputActionFind(menu, "Select Item Secondary");
  const inputBuffer events = InputActionEventsGet(active, false);
  std::vector<inputStep> steps{{kStepMove, -1}};
  for (size_t i = 0; i < events.size(); ++i) {
    const inputEvent& e = events[i];
    if (e.handled) continue;
    if (primary > 0 && e.id == primary)
      steps.push_back({e.value ? kStepPrimaryDown : kStepPrimaryUp, int32_t(i)});
    else if (secondary > 0 && e.id == secondary)
      steps.push_back({e.value ? kStepSecondaryDown : kStepSecondaryUp, int32_t(i)});
  }

  for (const inputStep& step : steps) {
    eventObject e = Under(*s, p);
    switch (step.kind) {
      case kStepPrimaryDown:
      case kStepSecondaryDown:
        if (Send(*s, step.kind == kStepPrimaryDown ? -3 : -8, e)) InputActionEventHandled(active, step.event);
        if (s->released) return;
        s->pressedEvent = e;
        // Dragging starts from where the knob is, so taking hold of it off-centre does not make it
        // jump.
        if (objEntry* o = Pressed(*s); o && o->type == kObjSlider) o->slider.dragStart = o->slider.knobOffset;
        break;
      case kStepMove:
        if (objEntry* o = Pressed(*s); o && o->type == kObjSlider) {
          Drag(*s, *o, p);
        } else if (Same(e, s->overEvent)) {
          if (p.sx != s->lastPointerX || p.sy != s->lastPointerY) Send(*s, -7, e);
        } else if (Valid(*s, s->pressedEvent)) {
          // During a hold, only crossing the border of the held object is reported.
          if (Same(s->overEvent, s->pressedEvent)) Send(*s, -6, s->overEvent);
          if (!s->released && Same(e, s->pressedEvent)) Send(*s, -5, e);
        } else {
          Send(*s, -6, s->overEvent);
          if (!s->released) Send(*s, -5, e);
        }
        break;
      case kStepPrimaryUp:
      case kStepSecondaryUp: {
        if (Same(s->pressedEvent, e)) {
          if (objEntry* o = Pressed(*s); o && o->type == kObjList) ListSelect(o->list, p.sx, p.sy);
          if (Send(*s, step.kind == kStepPrimaryUp ? -4 : -9, e)) InputActionEventHandled(active, step.event);
          if (s->released) return;
        }
        // A held Slider gets its -10 wherever the pointer is by now, after the -4 or -9 if the
        // release was over the knob.
        if (objEntry* o = Pressed(*s); o && o->type == kObjSlider)
          if (Send(*s, -10, s->pressedEvent)) InputActionEventHandled(active, step.event);
        s->pressedEvent = {};
        break;
      }
    }
    if (s->released) return;
    s->lastPointerX = p.sx;
    s->lastPointerY = p.sy;
    s->overEvent = e;
  }

  for (objEntry& o : s->objects)
    if (o.type == kObjPointer && o.displayId == p.display) ScriptObjectFramesMoveTo(o.pointer.frames, p.rx, p.ry);
}
