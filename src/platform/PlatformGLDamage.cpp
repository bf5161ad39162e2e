/*
 * Replays the OpenGL calls recorded for a frame and turns them into a list of drawings, each a
 * hash of what decides its look and the window box it can touch. Two such lists are then compared
 * in order, and the boxes of drawings without a partner become the damaged areas, merged into a
 * few. The tracked OpenGL state outlives a frame, so frames must be read in the order they were
 * issued, with a reset where that state is no longer certain. Whatever cannot be placed marks the
 * frame inexact, and the comparison then gives no answer, which means drawing everything.
 */
#include "platform/PlatformGLDamage.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// The frame itself is depth 0, so lists nested up to eight deep are read call by call; a deeper
// one counts as a single drawing that fills the viewport.
constexpr int kMostListDepth = 8;          // display lists calling lists
// This also bounds the comparison table: 2049 * 2049 entries of two bytes are about 8 MB, and a
// length of 2048 fits uint16_t.
constexpr size_t kMostCompared = 2048;     // drawings matched one by one; more and the frame is drawn whole
constexpr size_t kMostBoxes = 64;          // boxes merged pair by pair; more are joined into one
constexpr double kMostDamagedShare = 0.6;  // more of the picture changed and it is drawn whole

// The result depends on the order of the values, so the same calls in another order give another
// hash. Overflow wraps, as unsigned arithmetic does.
uint64_t Mix(uint64_t hash, uint64_t value) {
  // splitmix64 over the running hash
  uint64_t z = hash + value + 0x9E3779B97F4A7C15ull;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// All argument slots are mixed in, including those the call does not use, so equal calls hash
// alike only if their unused slots are equal too.
uint64_t MixCall(uint64_t hash, const platformGLCall& c) {
  hash = Mix(hash, uint64_t(c.op));
  for (uint64_t a : c.args) hash = Mix(hash, a);
  return hash;
}

uint64_t MixMatrix(uint64_t hash, const glMatrix& m) {
  for (double v : m.m) {
    // The bit pattern is hashed, not the number: 0.0 and -0.0 count as different, which costs at
    // most a needless redraw.
    uint64_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    hash = Mix(hash, bits);
  }
  return hash;
}

glMatrix Identity() {
  glMatrix m;
  m.m = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  m.known = true;
  return m;
}

// a * b, both column by column.
glMatrix Multiply(const glMatrix& a, const std::array<double, 16>& b) {
  glMatrix r;
  // The right-hand factor comes from a call's own arguments, so only the left one can be unknown.
  // An unknown matrix stays unknown through further products until it is replaced.
  r.known = a.known;
  for (int column = 0; column < 4; ++column)
    for (int row = 0; row < 4; ++row) {
      double sum = 0;
      for (int k = 0; k < 4; ++k) sum += a.m[size_t(k * 4 + row)] * b[size_t(column * 4 + k)];
      r.m[size_t(column * 4 + row)] = sum;
    }
  return r;
}

std::array<double, 16> Ortho(double l, double r, double b, double t, double n, double f) {
  std::array<double, 16> m{};
  // OpenGL rejects such a call and leaves the matrix alone; multiplying by the identity does the
  // same and avoids dividing by zero.
  if (r == l || t == b || f == n) return Identity().m;
  // For Ortho(0, 800, 600, 0, -1, 1), m[0] is 0.0025 and m[12] is -1, so x = 400 lands on 0, the
  // middle. m[5] is -1/300 and m[13] is 1, so y = 0 lands on 1, the top edge.
  m[0] = 2 / (r - l);
  m[5] = 2 / (t - b);
  m[10] = -2 / (f - n);
  m[12] = -(r + l) / (r - l);
  m[13] = -(t + b) / (t - b);
  m[14] = -(f + n) / (f - n);
  m[15] = 1;
  return m;
}

std::array<double, 16> Translation(double x, double y, double z) {
  std::array<double, 16> m = Identity().m;
  m[12] = x, m[13] = y, m[14] = z;
  return m;
}

std::array<double, 16> Scaling(double x, double y, double z) {
  std::array<double, 16> m{};
  m[0] = x, m[5] = y, m[10] = z, m[15] = 1;
  return m;
}

std::array<double, 16> Rotation(double degrees, double x, double y, double z) {
  const double length = std::sqrt(x * x + y * y + z * z);
  // An axis without length has no direction; dividing by it would fill the matrix with NaN.
  if (length == 0) return Identity().m;
  x /= length, y /= length, z /= length;
  const double a = degrees * M_PI / 180, c = std::cos(a), s = std::sin(a), k = 1 - c;
  // Listed column by column. For 90 degrees about z, c = 0, s = 1 and k = 1, so the first column
  // is (0, 1, 0): the x axis turns onto y.
  return {x * x * k + c,
          y * x * k + z * s,
          x * z * k - y * s,
          0,  //
          x * y * k - z * s,
          y * y * k + c,
          y * z * k + x * s,
          0,  //
          x * z * k + y * s,
          y * z * k - x * s,
          z * z * k + c,
          0,  //
          0,
          0,
          0,
          1};
}

// The state calls that replace one another: the slot a call sets.
uint64_t SlotOf(const platformGLCall& c) {
  // The leading number in each key is how many parts identify the slot: the call alone, the call
  // and one argument, or the call and two.
  const uint64_t op = uint64_t(c.op);
  switch (c.op) {
    // All colour forms share one slot, because whichever comes last decides the current colour.
    case glOp::glColor3f:
    case glOp::glColor3ub:
    case glOp::glColor4f:
    case glOp::glColor4ub: return Mix(1, uint64_t(glOp::glColor4ub));
    case glOp::glTexCoord2f:
    case glOp::glTexCoord2i: return Mix(1, uint64_t(glOp::glTexCoord2f));
    // Enabling and disabling one capability share a slot; the operation stored as the slot's value
    // tells them apart.
    case glOp::glEnable:
    case glOp::glDisable: return Mix(Mix(2, uint64_t(glOp::glEnable)), c.args[0]);
    case glOp::glHint:
    case glOp::glPixelStorei: return Mix(Mix(2, op), c.args[0]);
    case glOp::glTexEnvi: return Mix(Mix(Mix(3, op), c.args[0]), c.args[1]);
    default: return Mix(1, op);
  }
}

// Reads one frame (and the lists it calls) into drawings.
class frameReader {
 public:
  // The state is changed in place, and the map, the lists and the state are held by reference, so
  // they must outlive the reader.
  frameReader(glState& state, const glViewportMap& viewport, const glListCalls& lists, glBox window)
      : s_(state), viewport_(viewport), lists_(lists), window_(window) {
    // Current() and the hashes take the top of a stack without checking, so each stack needs at
    // least one matrix, here an unknown one.
    for (auto& stack : s_.stacks)
      if (stack.empty()) stack.push_back({});
  }

  void Read(std::span<const platformGLCall> calls, int depth) {
    for (const platformGLCall& c : calls) Call(c, depth);
  }

  glFrameDrawings Finish() {
    if (inside_) {
      // A glBegin never ended draws nothing that can be placed.
      out_.exact = false;
      inside_ = false;
    }
    return std::move(out_);
  }

 private:
  glState& s_;
  const glViewportMap& viewport_;
  const glListCalls& lists_;
  glBox window_;
  glFrameDrawings out_;
  bool stateHashValid_ = false;
  uint64_t stateHash_ = 0;
  // The drawing being read between glBegin and glEnd.
  bool inside_ = false;
  uint32_t mode_ = 0;
  // Running hash of the drawing: the state at glBegin, then each call up to glEnd. It becomes the
  // drawing's key.
  uint64_t content_ = 0;
  // Extent of the vertices in window pixels, meaningful only once anyVertex_ is set.
  double left_ = 0, right_ = 0, bottom_ = 0, top_ = 0;
  bool anyVertex_ = false, placeKnown_ = true;

  glMatrix& Current() {
    const size_t i = s_.matrixMode == GL_PROJECTION ? 1 : s_.matrixMode == GL_TEXTURE ? 2 : 0;
    return s_.stacks[i].back();
  }
  std::vector<glMatrix>& CurrentStack() {
    const size_t i = s_.matrixMode == GL_PROJECTION ? 1 : s_.matrixMode == GL_TEXTURE ? 2 : 0;
    return s_.stacks[i];
  }

  // The slots are hashed once and cached, since many drawings share them. Matrices, matrix mode
  // and viewport change without touching the cache, so they are mixed in afresh each time. Code
  // that changes the slots must clear stateHashValid_.
  uint64_t StateHash() {
    if (!stateHashValid_) {
      uint64_t h = Mix(0, s_.generation);
      for (const auto& [slot, value] : s_.slots) {
        h = Mix(h, slot);
        for (uint64_t v : value) h = Mix(h, v);
      }
      stateHash_ = h;
      stateHashValid_ = true;
    }
    uint64_t h = Mix(stateHash_, s_.matrixMode);
    for (const auto& stack : s_.stacks) h = MixMatrix(h, stack.back());
    h = Mix(Mix(Mix(Mix(h, uint64_t(s_.viewport.x0)), uint64_t(s_.viewport.y0)), uint64_t(s_.viewport.x1)),
            uint64_t(s_.viewport.y1));
    return h;
  }

  // What a clear depends on: the clear values and the write masks, not the
  // matrices, the viewport or what drawings use.
  uint64_t ClearStateHash() const {
    uint64_t h = Mix(0, s_.generation);
    // The probe serves only to compute slot keys; for these four calls the key depends on the
    // operation alone.
    platformGLCall probe;
    for (glOp op : {glOp::glClearColor, glOp::glClearDepth, glOp::glColorMask, glOp::glDepthMask}) {
      probe.op = op;
      h = MixSlot(h, SlotOf(probe));
    }
    probe.op = glOp::glEnable;
    for (uint64_t cap : {uint64_t(GL_SCISSOR_TEST), uint64_t(GL_DITHER)}) {
      probe.args[0] = cap;
      h = MixSlot(h, SlotOf(probe));
    }
    return h;
  }

  uint64_t MixSlot(uint64_t h, uint64_t slot) const {
    auto found = s_.slots.find(slot);
    // The key is mixed in even when the slot was never set, so an unset slot and a set one give
    // different hashes.
    h = Mix(h, slot);
    if (found != s_.slots.end())
      for (uint64_t v : found->second) h = Mix(h, v);
    return h;
  }

  void SetSlot(const platformGLCall& c) {
    // The operation comes first, then the six arguments. The same colour given through two
    // different calls therefore counts as a change.
    std::array<uint64_t, 7> value{uint64_t(c.op)};
    std::copy(std::begin(c.args), std::end(c.args), value.begin() + 1);
    s_.slots[SlotOf(c)] = value;
    stateHashValid_ = false;
  }

  void PopAttrib() {
    if (s_.attribs.empty()) return;
    // What was changed since the push may or may not come back, depending on
    // the push's mask: such a slot gets a value of its own, so that drawings
    // after it match only drawings after the same calls.
    auto saved = std::move(s_.attribs.back());
    s_.attribs.pop_back();
    // If the colour was red at the push and blue at the pop, its slot gets a hash of both, which
    // stands until the next colour call. Slots unchanged since the push keep their exact value.
    for (const auto& [slot, value] : s_.slots) {
      auto found = saved.find(slot);
      if (found != saved.end() && found->second == value) continue;
      std::array<uint64_t, 7> maybe{};
      maybe[0] = Mix(Mix(7, slot), value[0]);
      for (size_t i = 1; i < value.size(); ++i) maybe[i] = Mix(found == saved.end() ? 0 : found->second[i], value[i]);
      saved[slot] = maybe;
    }
    s_.slots = std::move(saved);
    stateHashValid_ = false;
  }

  // Takes a vertex through modelview, projection, the division by w and the viewport, and widens
  // the drawing's extent to hold it. With a viewport from 0 to 800, a divided x of -0.5 gives
  // (-0.5 + 1) * 0.5 * 800 = 200.
  void Vertex(double x, double y, double z) {
    content_ = Mix(content_, 0x5645);
    const glMatrix& model = s_.stacks[0].back();
    const glMatrix& projection = s_.stacks[1].back();
    if (!model.known || !projection.known || !s_.viewportKnown) {
      placeKnown_ = false;
      return;
    }
    const std::array<double, 4> v{x, y, z, 1};
    std::array<double, 4> eye{}, clip{};
    for (int row = 0; row < 4; ++row)
      for (int k = 0; k < 4; ++k) eye[size_t(row)] += model.m[size_t(k * 4 + row)] * v[size_t(k)];
    for (int row = 0; row < 4; ++row)
      for (int k = 0; k < 4; ++k) clip[size_t(row)] += projection.m[size_t(k * 4 + row)] * eye[size_t(k)];
    // Written as a negated comparison so that a NaN w is caught as well. The huge extent set here
    // survives later vertices and is cut down to the viewport in End().
    if (!(clip[3] > 1e-9) || !std::isfinite(clip[0]) || !std::isfinite(clip[1])) {
      // Behind the eye or nowhere: it may reach anywhere in the viewport.
      left_ = bottom_ = -1e18;
      right_ = top_ = 1e18;
      anyVertex_ = true;
      return;
    }
    const glBox& vp = s_.viewport;
    const double wx = double(vp.x0) + (clip[0] / clip[3] + 1) * 0.5 * double(vp.x1 - vp.x0);
    const double wy = double(vp.y0) + (clip[1] / clip[3] + 1) * 0.5 * double(vp.y1 - vp.y0);
    // The first vertex sets the extent outright; joining it to the initial zeros would stretch the
    // box to the window's corner.
    if (!anyVertex_) {
      left_ = right_ = wx;
      bottom_ = top_ = wy;
      anyVertex_ = true;
      return;
    }
    left_ = std::min(left_, wx), right_ = std::max(right_, wx);
    bottom_ = std::min(bottom_, wy), top_ = std::max(top_, wy);
  }

  void Begin(const platformGLCall& c) {
    inside_ = true;
    mode_ = uint32_t(c.args[0]);
    // Starting from the state hash makes the same vertices under another colour, texture binding
    // or matrix a different drawing.
    content_ = MixCall(StateHash(), c);
    anyVertex_ = false;
    placeKnown_ = true;
  }

  void End() {
    inside_ = false;
    if (!placeKnown_) {
      out_.exact = false;
      return;
    }
    // State calls made between glBegin and glEnd have still taken effect.
    if (!anyVertex_) return;  // nothing drawn
    // Filtering, smoothing and rounding reach a pixel past the vertices;
    // lines and points reach half their width.
    double margin = 2;
    // A point of size 4 at x = 100 gets a margin of 6, so its box runs from 94 to 106.
    if (mode_ == GL_POINTS) margin += s_.pointSize;
    if (mode_ == GL_LINES || mode_ == GL_LINE_LOOP || mode_ == GL_LINE_STRIP) margin += s_.lineWidth;
    // Converting a double beyond the range of int64_t is undefined, so the value is clamped first,
    // to limits far outside any window.
    const auto at = [](double v) { return int64_t(std::clamp(v, -1e12, 1e12)); };
    glBox box{at(std::floor(left_ - margin)), at(std::floor(bottom_ - margin)), at(std::ceil(right_ + margin)),
              at(std::ceil(top_ + margin))};
    box = PlatformGLBoxIntersection(box, s_.viewport);
    // A drawing wholly outside the viewport is kept with an empty box: it takes part in the
    // matching but adds no damage.
    out_.drawings.push_back({content_, box});
  }

  void CallList(const platformGLCall& c, int depth) {
    const uint32_t list = PlatformGLArg<uint32_t>(c, 0);
    auto found = lists_.find(list);
    if (found == lists_.end() || depth >= kMostListDepth || inside_) {
      // A list made before its calls were kept: whatever it draws stays in
      // the viewport.
      if (!s_.viewportKnown) {
        out_.exact = false;
        return;
      }
      out_.drawings.push_back({MixCall(StateHash(), c), s_.viewport});
      return;
    }
    // The list runs through this same reader, so its drawings join the frame in order and its
    // state and matrix changes last after it, as in OpenGL.
    Read(found->second, depth + 1);
  }

  void Call(const platformGLCall& c, int depth) {
    if (inside_) {
      switch (c.op) {
        case glOp::glVertex2f: Vertex(PlatformGLArg<float>(c, 0), PlatformGLArg<float>(c, 1), 0); break;
        case glOp::glVertex2i: Vertex(PlatformGLArg<int32_t>(c, 0), PlatformGLArg<int32_t>(c, 1), 0); break;
        case glOp::glVertex3f:
          Vertex(PlatformGLArg<float>(c, 0), PlatformGLArg<float>(c, 1), PlatformGLArg<float>(c, 2));
          break;
        case glOp::glVertex3i:
          Vertex(PlatformGLArg<int32_t>(c, 0), PlatformGLArg<int32_t>(c, 1), PlatformGLArg<int32_t>(c, 2));
          break;
        case glOp::glEnd: End(); return;
        default: SetSlot(c); break;  // colours and texture coordinates
      }
      // Vertices are hashed here with their own coordinates, so a changed shape is noticed even
      // when its box stays the same.
      content_ = MixCall(content_, c);
      return;
    }
    // Cases that return are fully tracked elsewhere or have no effect. Cases that break go on to
    // SetSlot() and so enter the hash of later drawings.
    switch (c.op) {
      case glOp::glBegin: Begin(c); return;
      case glOp::glEnd:
      case glOp::glVertex2f:
      case glOp::glVertex2i:
      case glOp::glVertex3f:
      case glOp::glVertex3i: return;  // outside glBegin ... glEnd they do nothing
      case glOp::glCallList: CallList(c, depth); return;
      // A clear ignores the viewport and reaches the whole window. Its own state hash keeps a
      // moved matrix or a new colour from making it look changed, which would damage the entire
      // picture.
      case glOp::glClear: out_.drawings.push_back({MixCall(ClearStateHash(), c), window_}); return;
      case glOp::glViewport: {
        // The box is stored as the map gives it, because vertices and damage are measured in
        // window pixels, not in the call's own numbers.
        s_.viewport = viewport_(PlatformGLArg<int32_t>(c, 0), PlatformGLArg<int32_t>(c, 1),
                                PlatformGLArg<int32_t>(c, 2), PlatformGLArg<int32_t>(c, 3));
        s_.viewportKnown = true;
        return;
      }
      case glOp::glMatrixMode: s_.matrixMode = PlatformGLArg<uint32_t>(c, 0); return;
      // This makes an unknown matrix known again, so drawings after it can be placed.
      case glOp::glLoadIdentity: Current() = Identity(); return;
      case glOp::glOrtho:
        Current() = Multiply(
            Current(), Ortho(PlatformGLArg<double>(c, 0), PlatformGLArg<double>(c, 1), PlatformGLArg<double>(c, 2),
                             PlatformGLArg<double>(c, 3), PlatformGLArg<double>(c, 4), PlatformGLArg<double>(c, 5)));
        return;
      case glOp::glTranslatef:
        Current() = Multiply(
            Current(), Translation(PlatformGLArg<float>(c, 0), PlatformGLArg<float>(c, 1), PlatformGLArg<float>(c, 2)));
        return;
      case glOp::glScalef:
        Current() = Multiply(
            Current(), Scaling(PlatformGLArg<float>(c, 0), PlatformGLArg<float>(c, 1), PlatformGLArg<float>(c, 2)));
        return;
      case glOp::glRotatef:
        Current() = Multiply(Current(), Rotation(PlatformGLArg<float>(c, 0), PlatformGLArg<float>(c, 1),
                                                 PlatformGLArg<float>(c, 2), PlatformGLArg<float>(c, 3)));
        return;
      case glOp::glPushMatrix: CurrentStack().push_back(Current()); return;
      case glOp::glPopMatrix:
        if (CurrentStack().size() > 1) {
          CurrentStack().pop_back();
        } else {
          // Below what this reader has seen: unknown.
          Current() = glMatrix{};
        }
        return;
      // All slots are saved whatever the mask says; PopAttrib() deals with the uncertainty that
      // leaves.
      case glOp::glPushAttrib: s_.attribs.push_back(s_.slots); return;
      case glOp::glPopAttrib: PopAttrib(); return;
      // The width is needed for the box margin, and it also goes into a slot because it changes
      // how lines look.
      case glOp::glLineWidth: s_.lineWidth = std::max(PlatformGLArg<float>(c, 0), 1.0f); break;
      case glOp::glPointSize: s_.pointSize = std::max(PlatformGLArg<float>(c, 0), 1.0f); break;
      // A scissor box cuts what drawings and clears touch, and texture parameters belong to a
      // texture rather than to the current state. Neither is modelled here, so the frame is given
      // up as inexact.
      case glOp::glScissor:
      case glOp::glTexParameterf:
      case glOp::glTexParameteri: out_.exact = false; break;
      case glOp::glEnable:
        if (PlatformGLArg<uint32_t>(c, 0) == GL_SCISSOR_TEST) out_.exact = false;
        break;
      default: break;
    }
    SetSlot(c);
  }
};

}  // namespace

glBox PlatformGLBoxUnion(const glBox& a, const glBox& b) {
  // An empty box must not count, or its corner would stretch the union.
  if (a.Empty()) return b;
  if (b.Empty()) return a;
  return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

glBox PlatformGLBoxIntersection(const glBox& a, const glBox& b) {
  glBox r{std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
  // Boxes that do not meet give one plain empty box instead of negative sides: 0..10 and 20..30
  // would otherwise leave x from 20 to 10. Empty results thus compare equal.
  return r.Empty() ? glBox{} : r;
}

void PlatformGLStateReset(glState& state, const std::optional<std::array<glMatrix, 3>>& matrices,
                          std::optional<glBox> viewport) {
  // The generation outlives the reset and grows by one. It is part of each hash, so drawings from
  // before a reset do not match those after it.
  const uint64_t generation = state.generation + 1;
  state = glState{};
  state.generation = generation;
  // The order is modelview, projection, texture, as Current() expects. Without given matrices,
  // nothing can be placed until the calls themselves load known ones.
  for (size_t i = 0; i < state.stacks.size(); ++i) state.stacks[i].push_back(matrices ? (*matrices)[i] : glMatrix{});
  state.viewportKnown = viewport.has_value();
  if (viewport) state.viewport = *viewport;
}

glFrameDrawings PlatformGLFrameDrawings(std::span<const platformGLCall> calls, glState& state,
                                        const glViewportMap& viewport, const glListCalls& lists, glBox window) {
  // The state moves on by one frame as the calls are read; reading the same frame twice would
  // apply its matrix and state changes twice.
  frameReader reader(state, viewport, lists, window);
  reader.Read(calls, 0);
  return reader.Finish();
}

namespace {

// Equal keys stand for equal content; the calls themselves are not compared again.
bool SameDrawing(const glDrawing& a, const glDrawing& b) { return a.key == b.key && a.box == b.box; }

// The drawings of each frame that the other has not at the same place in
// the order: boxes to draw again.
std::optional<std::vector<glBox>> Unmatched(const std::vector<glDrawing>& a, const std::vector<glDrawing>& b) {
  // Equal drawings at both ends are skipped first, so the table covers only the changed middle.
  // The ends may not cross: for frames {X, X} and {X} one X matches and the other is reported.
  size_t first = 0;
  while (first < a.size() && first < b.size() && SameDrawing(a[first], b[first])) ++first;
  size_t endA = a.size(), endB = b.size();
  while (endA > first && endB > first && SameDrawing(a[endA - 1], b[endB - 1])) --endA, --endB;
  const size_t n = endA - first, m = endB - first;
  if (n > kMostCompared || m > kMostCompared) return std::nullopt;
  // The longest common run of the middles, by a table of suffix lengths.
  std::vector<uint16_t> table((n + 1) * (m + 1), 0);
  const auto at = [&](size_t i, size_t j) -> uint16_t& { return table[i * (m + 1) + j]; };
  // Filled from the end, because each entry needs its neighbours at i + 1 and j + 1. The extra
  // last row and column stay 0.
  for (size_t i = n; i-- > 0;)
    for (size_t j = m; j-- > 0;)
      at(i, j) = SameDrawing(a[first + i], b[first + j]) ? uint16_t(at(i + 1, j + 1) + 1)
                                                         : std::max(at(i + 1, j), at(i, j + 1));
  std::vector<glBox> boxes;
  size_t i = 0, j = 0;
  // Walks the table from the start, stepping over matches and reporting the rest. If {Q, S}
  // becomes {S, Q}, the tie drops the old Q, S matches, and the new Q is left over: only Q's box
  // is damaged, once for each frame.
  while (i < n && j < m) {
    if (SameDrawing(a[first + i], b[first + j])) {
      ++i, ++j;
    } else if (at(i + 1, j) >= at(i, j + 1)) {
      boxes.push_back(a[first + i++].box);
    } else {
      boxes.push_back(b[first + j++].box);
    }
  }
  // Leftovers from both frames count: the old place of something that moved must be repainted as
  // much as its new one.
  for (; i < n; ++i) boxes.push_back(a[first + i].box);
  for (; j < m; ++j) boxes.push_back(b[first + j].box);
  return boxes;
}

// Joins overlapping boxes, then the pairs that waste least, until at most
// `most` are left.
std::vector<glBox> Merge(std::vector<glBox> boxes, size_t most) {
  if (boxes.size() > kMostBoxes) {
    // Trying all pairs in every round grows with the cube of the number of boxes, so a long list
    // is not worth the search.
    glBox all;
    for (const glBox& b : boxes) all = PlatformGLBoxUnion(all, b);
    return {all};
  }
  // Pixels of the union that lie in neither box. Two 10 by 10 boxes side by side waste 0; with a
  // gap of 10 between them they waste 300 - 200 = 100. The overlap is added back because it was
  // subtracted twice.
  const auto waste = [](const glBox& a, const glBox& b) {
    return PlatformGLBoxUnion(a, b).Area() - a.Area() - b.Area() + PlatformGLBoxIntersection(a, b).Area();
  };
  while (boxes.size() > 1) {
    size_t bestI = 0, bestJ = 1;
    int64_t best = INT64_MAX;
    for (size_t i = 0; i < boxes.size(); ++i)
      for (size_t j = i + 1; j < boxes.size(); ++j) {
        const int64_t w = waste(boxes[i], boxes[j]);
        if (w < best) best = w, bestI = i, bestJ = j;
      }
    // Only the cheapest pair is tested. It is joined when it overlaps or wastes nothing, or when
    // there are still too many boxes; otherwise merging ends.
    const bool overlapping = !PlatformGLBoxIntersection(boxes[bestI], boxes[bestJ]).Empty() || best <= 0;
    if (!overlapping && boxes.size() <= most) break;
    boxes[bestI] = PlatformGLBoxUnion(boxes[bestI], boxes[bestJ]);
    // bestJ is always greater than bestI, so the erase does not shift the joined box. Each round
    // removes one box, so the loop ends.
    boxes.erase(boxes.begin() + std::ptrdiff_t(bestJ));
  }
  return boxes;
}

}  // namespace

// No value means that the whole picture must be drawn; an empty list means that nothing changed.
std::optional<std::vector<glBox>> PlatformGLDamage(const glFrameDrawings& shown, const glFrameDrawings& next,
                                                   glBox picture, size_t most) {
  if (!shown.exact || !next.exact || picture.Empty() || most == 0) return std::nullopt;
  std::optional<std::vector<glBox>> boxes = Unmatched(shown.drawings, next.drawings);
  if (!boxes) return std::nullopt;
  std::vector<glBox> inside;
  for (const glBox& b : *boxes) {
    // Boxes may reach past the picture, and parts outside it must not count towards the damaged
    // share.
    const glBox clipped = PlatformGLBoxIntersection(b, picture);
    if (!clipped.Empty()) inside.push_back(clipped);
  }
  std::vector<glBox> merged = Merge(std::move(inside), most);
  int64_t area = 0;
  for (const glBox& b : merged) area += b.Area();
  // For a picture of 800 by 600, more than 288000 damaged pixels give up on partial drawing.
  if (double(area) > kMostDamagedShare * double(picture.Area())) return std::nullopt;
  return merged;
}
