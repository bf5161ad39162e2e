/*
 * Draws one script's objects onto one display through fixed-function OpenGL, and advances their
 * timed animation in a separate pass that draws nothing. ScriptRender sets up the viewport and
 * projection, walks the draw order and hands objects to DrawObject, which chooses by type. A
 * camera goes to DrawCamera, which sets a projection of its own and calls DrawObject again for its
 * members. Drawing and animating can run app or script code, so the loops test the script's
 * released flag between objects and stop once it is set.
 */
#include "script/rynScriptRender.h"

#include <GL/gl.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "graphics/rynFont.h"
#include "graphics/rynGraphics.h"
#include "graphics/rynModel.h"
#include "platform/Platform.h"
#include "script/rynScriptCode.h"
#include "script/rynScriptRoutines.h"
#include "state/rynState.h"

namespace {

// Rounds to the nearest integer, halves to even (the default rounding mode).
int32_t RoundEven(double v) { return int32_t(std::nearbyint(v)); }

// The mask drops the top byte of the colour before the alpha takes its place: colour -1 with alpha
// 110 gives 0x6EFFFFFF.
uint32_t FontColour(int32_t color, uint8_t alpha) { return uint32_t(alpha) << 24 | (uint32_t(color) & 0xFFFFFF); }

// Frame numbers count from 1, so number 1 is frames[0]. Zero, negative and too large numbers give
// null, which callers treat as nothing to draw.
const frame* FrameAt(const frameSet& f, int32_t number) {
  if (number < 1 || size_t(number) > f.frames.size()) return nullptr;
  return &f.frames[size_t(number) - 1];
}

void DrawFrame(const frameSet& f, int32_t number) {
  if (const frame* fr = FrameAt(f, number))
    for (modelId m : fr->models) ModelDraw(m);
}

// The cells of a List share one set of models, so the offset is taken back after drawing;
// otherwise the next cell would start from the shifted place.
void DrawFrameAt(const frame& fr, float ox, float oy) {
  for (modelId m : fr.models) {
    ModelMove(m, ox, oy, 0);
    ModelDraw(m);
    ModelMove(m, -ox, -oy, 0);
  }
}

// A disabled button is drawn dimmed, so that a player sees at once that it
// takes no clicks: its frame darkened to this share of its colour (opaque,
// so that nothing behind shows through it), its text at this alpha.
constexpr uint32_t kDisabledShade = 110;
constexpr uint8_t kDisabledAlpha = 110;

// Draws a frame's models darkened, putting their own colour back after.
void DrawFrameDimmed(const frameSet& f, int32_t number) {
  const frame* fr = FrameAt(f, number);
  if (!fr) return;
  // The product is formed in 32 bits, so it cannot overflow before the division: 200 becomes 200 *
  // 110 / 255 = 86, and 255 becomes 110.
  auto dim = [](uint8_t c) { return uint8_t(c * kDisabledShade / 255); };
  for (modelId m : fr->models) {
    const std::array<uint8_t, 4> own = ModelGetColour(m);
    ModelSetColour(m, dim(own[0]), dim(own[1]), dim(own[2]), own[3]);
    ModelDraw(m);
    ModelSetColour(m, own[0], own[1], own[2], own[3]);
  }
}

// A hidden button draws nothing: neither its frame nor its text (a text
// left floating where no button can be clicked would mislead the player).
void DrawButton(const objButton& b) {
  if (!b.visible) return;
  const uint8_t alpha = b.enabled ? 255 : kDisabledAlpha;
  if (b.enabled)
    DrawFrame(b.frames, b.frame);
  else
    DrawFrameDimmed(b.frames, b.frame);
  if (b.fontFileName.empty()) return;
  FontSetColour(b.fontId, FontColour(b.color, alpha));
  // A wrapped button draws the ready-made b.lines, not b.text, so whoever changes the text must
  // also rebuild the lines.
  const bool wrapped = b.wrapWidth != 0;
  std::vector<std::string> single;
  if (!wrapped) single.push_back(b.text);
  const std::vector<std::string>& lines = wrapped ? b.lines : single;
  const int32_t area = wrapped ? b.wrapWidth : b.frames.width;
  const int32_t pad = wrapped ? (b.frames.width - b.wrapWidth) / 2 : 0;
  const int32_t lh = FontGetHeight(b.fontId);
  // Centres the block of lines: two lines of 20 in a frame 60 high start 10 below its top. The
  // cast keeps the sum signed, so a block taller than the frame starts above it instead of
  // wrapping to a huge number.
  int32_t y = b.frames.top + (b.frames.height - int32_t(lines.size()) * lh) / 2;
  for (const std::string& line : lines) {
    int32_t x = b.frames.left + pad + (area - FontTextWidth(b.fontId, line)) / 2;
    FontDrawText(b.fontId, float(x), float(y), line);
    y += lh;
  }
}

void DrawLabel(const objLabel& l) {
  if (!l.visible) return;
  FontSetColour(l.fontId, FontColour(l.color, l.alpha));
  if (l.wrapWidth != 0)
    FontDrawLines(l.fontId, float(l.left), float(l.top), l.lines, l.firstLine, std::max(l.wrapHeight, 0));
  else
    FontDrawText(l.fontId, float(l.left), float(l.top), l.text);
}

void DrawList(const objList& l) {
  if (!l.visible) return;
  const bool horizontal = l.kind == "HORIZONTAL";
  const int32_t cw = l.cells.width, ch = l.cells.height;
  const int32_t lh = FontGetHeight(l.fontId);
  // Here c counts cells on the screen and i counts items; they differ by firstItem as long as
  // every cell has had a frame to draw.
  int64_t i = l.firstItem;
  for (int32_t c = 0; c < l.cellCount; ++c) {
    // Selection wins over the pointer, and a frameMouseOver below 1 means the item under the
    // pointer keeps the normal frame.
    int32_t number = i == l.selectedIndex                          ? l.frameSelected
                     : (i == l.overIndex && l.frameMouseOver >= 1) ? l.frameMouseOver
                                                                   : l.frame;
    const float ox = horizontal ? float(int64_t(c) * cw) : 0, oy = horizontal ? 0 : float(int64_t(c) * ch);
    const frame* cell = FrameAt(l.cells, number);
    // Since the frame number depends only on i, the cells after this one find no frame either, and
    // the List ends here.
    if (!cell) continue;  // the item index stays where it is
    DrawFrameAt(*cell, ox, oy);
    if (i < int64_t(l.itemIcons.size())) {
      int32_t n = ParameterToInteger(l.itemIcons[size_t(i)]);
      // Icon numbers count from 0, unlike the frame numbers above, so FrameAt is not used; a
      // number out of range draws no icon.
      if (n >= 0 && size_t(n) < l.icons.frames.size()) DrawFrameAt(l.icons.frames[size_t(n)], ox, oy);
    }
    if (i < int64_t(l.itemTexts.size())) {
      FontSetColour(l.fontId, FontColour(i == l.selectedIndex ? l.colorSelected : l.color, 255));
      std::string t = ParameterToText(l.itemTexts[size_t(i)]);
      const float left = float(l.cells.left + l.textOffsetX) + ox;
      const float middle = float(l.cells.top + l.textOffsetY + (ch - lh) / 2) + oy;
      switch (l.textMode) {
        case 0:
        case 2: FontDrawText(l.fontId, left, middle, t, std::max(l.textWidth, 0)); break;
        case 1: {
          // Without a text width, the text is centred in what the cell has left after the offset:
          // a cell 120 wide with offset 10 leaves 110, so a text 50 wide moves 30 to the right.
          int32_t a = l.textWidth > 0 ? l.textWidth : cw - l.textOffsetX;
          FontDrawText(l.fontId, left + float((a - FontTextWidth(l.fontId, t)) / 2), middle, t);
          break;
        }
        case 3:
          // Wrapped text starts at the top of the cell plus the offset, not at the middle, which
          // is worked out for a single line.
          FontDrawLines(l.fontId, left, float(l.cells.top + l.textOffsetY) + oy, FontWrap(l.fontId, l.textWidth, t), 1);
          break;
        default: break;
      }
    }
    ++i;
  }
}

void DrawSlider(const objSlider& s) {
  if (!s.visible) return;
  DrawFrame(s.range, s.frameRange);
  // With equal limits the knob has nowhere to go, so only the range is drawn.
  if (s.minValue != s.maxValue) DrawFrame(s.knob, s.frameSlider);
}

// Declared ahead because DrawObject and DrawCamera call each other.
void DrawCamera(script& s, const objEntry& o, const objDisplay& d, int32_t display);

// Draws one object by its type (Pointers are placed by the caller).
void DrawObject(script& s, objEntry& o, const objDisplay& d, int32_t display) {
  switch (o.type) {
    case kObjButton: DrawButton(o.button); break;
    case kObjColor:
      if (o.color.visible) ModelDraw(o.color.modelId);
      break;
    case kObjImage:
      if (o.image.visible) DrawFrame(o.image.frames, o.image.frame);
      break;
    case kObjLabel: DrawLabel(o.label); break;
    case kObjList: DrawList(o.list); break;
    case kObjSlider: DrawSlider(o.slider); break;
    // A Render object has no visibility test here; its routine runs whenever the draw order or a
    // camera reaches it.
    case kObjRender: ScriptAppRoutineRenderRun(s.id, o.render.appRoutineName, display, o.name); break;
    case kObjAtex:
      if (o.atex.visible) ModelDraw(o.atex.modelId);
      break;
    case kObjAppObj:
      if (o.appObj.visible && o.appObj.render) o.appObj.render(o.name);
      break;
    case kObjCamera: DrawCamera(s, o, d, display); break;
    case kObjPointer:
      if (o.pointer.visible) DrawFrame(o.pointer.frames, o.pointer.frame);
      break;
    default: break;
  }
}

void DrawCamera(script& s, const objEntry& o, const objDisplay& d, int32_t display) {
  const objCamera& c = o.camera;
  if (!c.enabled) return;
  GLint saved[4];
  // Kept for two uses: its height turns the view's top into OpenGL's bottom-based y, and the whole
  // viewport is put back at the end.
  glGetIntegerv(GL_VIEWPORT, saved);
  int64_t left = c.viewLeft, top = c.viewTop, width = c.viewWidth, height = c.viewHeight;
  int32_t x0 = 0, y0 = 0;
  scriptLetterbox lb;
  if (d.viewMode == 1 &&
      ScriptLetterboxGet(GraphicsDisplayGetWidth(display), GraphicsDisplayGetHeight(display), d.width, d.height, lb)) {
    left = RoundEven(double(left) * lb.scale);
    top = RoundEven(double(top) * lb.scale);
    width = RoundEven(double(width) * lb.scale);
    height = RoundEven(double(height) * lb.scale);
    x0 = lb.x0;
    y0 = lb.y0;
    glViewport(lb.x0, lb.y0, lb.w, lb.h);
  }
  if (width > 0 && height > 0 && c.viewWidth > 0 && c.viewHeight > 0) {
    // OpenGL measures y from the bottom: in a viewport 600 high, a view with top 100 and height
    // 200 starts at 600 - 300 = 300, plus y0.
    glViewport(GLint(x0 + left), GLint(y0 + saved[3] - (top + height)), GLsizei(width), GLsizei(height));
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    // Uses the unscaled view size, so letterbox scaling comes from the viewport alone. The larger
    // y is passed as the bottom, which makes y grow downwards.
    glOrtho(c.cameraX, double(c.cameraX) + c.viewWidth, double(c.cameraY) + c.viewHeight, c.cameraY, -500, 500);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    for (const objOrder& m : c.members) {
      if (m.object < 0 || size_t(m.object) >= s.objects.size()) continue;
      objEntry& member = s.objects[size_t(m.object)];
      // Leaving out cameras also keeps a camera that lists itself, or two that list each other,
      // from recursing without end.
      if (member.type == kObjPointer || member.type == kObjDisplay || member.type == kObjMat ||
          member.type == kObjCamera)
        continue;
      DrawObject(s, member, d, display);
      // Leaves the loop instead of returning, so that both matrix stacks are popped and the
      // viewport is restored below.
      if (s.released) break;
    }
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
  }
  glViewport(saved[0], saved[1], saved[2], saved[3]);
}

}  // namespace

// Fits the virtual screen into the window at one scale and centres it. A 1000 x 600 window with a
// 400 x 300 screen gives min(2.5, 2) = 2, so 800 x 600 at x0 = 100, y0 = 0. False means there is
// no area to draw in.
bool ScriptLetterboxGet(int32_t winW, int32_t winH, int32_t vw, int32_t vh, scriptLetterbox& out) {
  if (vw <= 0 || vh <= 0) return false;
  out.scale = std::min(double(winW) / vw, double(winH) / vh);
  out.w = RoundEven(vw * out.scale);
  out.h = RoundEven(vh * out.scale);
  out.x0 = (winW - out.w) / 2;
  out.y0 = (winH - out.h) / 2;
  return out.w > 0 && out.h > 0;
}

// The result points into s.objects, so it holds only until that vector reallocates; copy it before
// running code that may add objects.
const objDisplay* ScriptDisplayObject(const script& s, int32_t display) {
  for (const objEntry& o : s.objects)
    if (o.type == kObjDisplay && o.displayId == display) return &o.display;
  return nullptr;
}

void ScriptRender(scriptId id, int32_t display) {
  // The shared pointer keeps the script alive through the loop even if code run while drawing
  // releases it.
  std::shared_ptr<script> s = ScriptFind(id);
  if (!s) return;
  const objDisplay* found = ScriptDisplayObject(*s, display);
  if (!found) return;
  // A copy: drawing runs app code that may write the Display object.
  const objDisplay d = *found;
  const int32_t winW = GraphicsDisplayGetWidth(display), winH = GraphicsDisplayGetHeight(display);
  // A virtual screen without area cannot be projected; nothing is drawn.
  if (d.width <= 0 || d.height <= 0) return;
  const bool bestFit = d.viewMode == 1;
  scriptLetterbox lb;
  if (bestFit) {
    if (!ScriptLetterboxGet(winW, winH, d.width, d.height, lb)) return;
    glViewport(lb.x0, lb.y0, lb.w, lb.h);
  }
  GraphicsProjection2D(d.width, d.height);
  // A copy of the order: code run while drawing may re-sort it.
  const std::vector<objOrder> order = s->drawOrder;
  for (const objOrder& entry : order) {
    if (entry.object < 0 || size_t(entry.object) >= s->objects.size()) continue;
    objEntry& o = s->objects[size_t(entry.object)];
    if (o.displayId != display || o.inCamera) continue;
    // In best fit a Pointer is drawn in window pixels over the whole window, so it is not scaled
    // and can show outside the letterbox; the letterbox is then set again for the next object.
    if (o.type == kObjPointer && bestFit) {
      glViewport(0, 0, winW, winH);
      GraphicsProjection2D(winW, winH);
      DrawObject(*s, o, d, display);
      glViewport(lb.x0, lb.y0, lb.w, lb.h);
      GraphicsProjection2D(d.width, d.height);
    } else {
      DrawObject(*s, o, d, display);
    }
    if (s->released) return;
  }
  if (bestFit) glViewport(0, 0, winW, winH);
}

void ScriptAnimate(scriptId id) {
  if (StateIsPaused()) return;
  std::shared_ptr<script> s = ScriptFind(id);
  // A paused first thread holds back animation for the whole script.
  if (!s || s->threads.empty() || s->threads.front()->paused) return;
  uint32_t now = PlatformTicks();
  if (!(now > s->nextAnimateTime)) return;
  // The size is read anew on each turn because delivered events may change the object list.
  for (size_t i = 0; i < s->objects.size() && !s->released; ++i) {
    objEntry& o = s->objects[i];
    switch (o.type) {
      case kObjButton:
        if (o.button.visible && o.button.enabled) ScriptEventDeliver(*s, -1, o.name);
        break;
      case kObjColor:
        if (o.color.visible) ScriptEventDeliver(*s, -1, o.name);
        break;
      case kObjImage:
        if (o.image.visible) ScriptEventDeliver(*s, -1, o.name);
        break;
      case kObjList:
        if (o.list.visible && o.list.enabled) ScriptEventDeliver(*s, -1, o.name);
        break;
      case kObjAtex:
        if (o.atex.visible) {
          int32_t w = 0, h = 0;
          ModelTextureGetSize(o.atex.textureId, w, h);
          // Skips a texture without size, which would divide by zero. The step is fixed, whatever
          // time has passed: velocity 100 on a texture 64 wide shifts u by -100 * 0.033 / 64,
          // about -0.052.
          if (w > 0 && h > 0)
            ModelOffsetTexCoords(o.atex.modelId, float(-o.atex.uvelocity * 0.033 / w),
                                 float(-o.atex.vvelocity * 0.033 / h));
        }
        break;
      case kObjAppObj:
        if (o.appObj.visible && o.appObj.enabled && o.appObj.animate) o.appObj.animate(o.name);
        break;
      default: break;
    }
  }
  // Counts from the start of this pass, so missed passes are not made up. After a pass at 1000 the
  // limit is 1033, and the strict comparison lets the next one run at 1034.
  s->nextAnimateTime = now + 33;
}
