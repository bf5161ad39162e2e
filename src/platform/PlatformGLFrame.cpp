#include "platform/PlatformGLFrame.h"

#include <algorithm>
#include <vector>

#include "platform/PlatformGLDamage.h"
#include "platform/PlatformInternal.h"

namespace {

// A frame's changes are drawn again in one pass, within one rectangle that
// holds them all. Each pass hands the renderer the whole frame again, and a
// software renderer keeps every pass's calls until the frame is shown: three
// passes held 10 MB more than one at the same frame rate.
constexpr size_t kMostRectangles = 1;

struct glFrameState {
  bool recording = false;
  uint32_t window = 0;
  std::vector<platformGLCall> calls;  // the frame being recorded
  std::vector<platformGLCall> shown;  // the calls of the frame last presented
  uint32_t shownWindow = 0;
  bool shownValid = false;  // shown describes the picture on shownWindow
  uint64_t dropped = 0;
  uint64_t partial = 0;  // frames drawn only where they changed
  // What the recorded calls draw, and the state they leave.
  glState state;
  bool stateKnown = false;  // state holds what OpenGL holds
  glFrameDrawings shownDrawings;
  bool replaying = false;
  std::optional<std::vector<glBox>> changed;  // what the last frame drawn changed, until shown
  // Display lists: the calls of each, and the one being compiled.
  glListCalls lists;
  bool compiling = false;
  uint32_t compiled = 0;
};
glFrameState g;

bool SameCall(const platformGLCall& a, const platformGLCall& b) {
  return a.function == b.function && std::memcmp(a.args, b.args, sizeof a.args) == 0;
}

bool SameAsShown() {
  if (!g.shownValid || g.shownWindow != g.window || g.calls.size() != g.shown.size()) return false;
  for (size_t i = 0; i < g.calls.size(); ++i)
    if (!SameCall(g.calls[i], g.shown[i])) return false;
  return true;
}

void Replay(const std::vector<platformGLCall>& calls) {
  g.replaying = true;
  for (const platformGLCall& c : calls) c.replay(c);
  g.replaying = false;
}

// Where the recorded frame must be drawn: the rectangles where it differs
// from the picture the back buffer holds, or no value to draw it whole. Reads the
// frame's drawings either way, so that the state stays known.
std::optional<std::vector<glBox>> Changed() {
  glViewportMap viewport;
  glBox window, picture;
  // A window that swaps buffers draws every frame whole: nothing to read.
  if (!PlatformGLPresentKeepsPicture() || !PlatformGLWindowGeometry(viewport, window, picture)) {
    g.stateKnown = false;
    return std::nullopt;
  }
  if (!g.stateKnown) {
    std::array<glMatrix, 3> matrices;
    glBox now;
    PlatformGLReadState(matrices, now);
    PlatformGLStateReset(g.state, matrices, now);
    g.stateKnown = true;
  }
  const bool kept = g.shownValid && g.shownWindow == g.window;
  glFrameDrawings drawings = PlatformGLFrameDrawings(g.calls, g.state, viewport, g.lists, window);
  std::optional<std::vector<glBox>> boxes;
  if (kept) boxes = PlatformGLDamage(g.shownDrawings, drawings, picture, kMostRectangles);
  g.shownDrawings = std::move(drawings);
  return boxes;
}

}  // namespace

void PlatformGLFrameBegin(uint32_t window) {
  // A frame begun and never ended (drawn to be read back) has been carried out.
  if (g.recording) PlatformGLFrameFlush();
  g.recording = true;
  g.window = window;
  g.calls.clear();
}

bool PlatformGLFrameEnd() {
  if (!g.recording) return true;
  g.recording = false;
  if (SameAsShown()) {
    g.calls.clear();
    ++g.dropped;
    return false;
  }
  const std::optional<std::vector<glBox>> changed = Changed();
  g.changed = changed;
  if (changed) {
    g.replaying = true;  // as in Replay
    PlatformGLReplayClipped(g.calls, *changed);
    g.replaying = false;
    ++g.partial;
  } else {
    Replay(g.calls);
  }
  std::swap(g.calls, g.shown);
  g.calls.clear();
  g.shownWindow = g.window;
  g.shownValid = true;
  return true;
}

void PlatformGLFrameInvalidate() {
  g.shownValid = false;
  // A call carried out apart from a frame may have changed any state.
  if (!g.replaying) g.stateKnown = false;
}

uint64_t PlatformGLFramesDropped() { return g.dropped; }

uint64_t PlatformGLFramesPartial() { return g.partial; }

// The next frame is drawn whole and presented even when it is the same as
// the last: the picture on the screen may not be the one last drawn.
void PlatformGLFrameBackBufferLost() { g.shownValid = false; }

std::optional<std::vector<glBox>> PlatformGLFrameChanged() {
  std::optional<std::vector<glBox>> changed = std::move(g.changed);
  g.changed.reset();
  return changed;
}

bool PlatformGLFrameRecording() { return g.recording; }

void PlatformGLFrameRecord(const platformGLCall& call) { g.calls.push_back(call); }

void PlatformGLFrameFlush() {
  if (!g.recording) return;
  g.recording = false;
  g.shownValid = false;
  g.changed.reset();
  // Replayed calls must run, not be recorded again.
  Replay(g.calls);
  g.calls.clear();
  // The rest of the frame runs call by call, unread.
  g.stateKnown = false;
}

void PlatformGLListBegin(uint32_t list) {
  g.compiling = true;
  g.compiled = list;
  g.lists[list].clear();
}

void PlatformGLListEnd() { g.compiling = false; }

bool PlatformGLListCompiling() { return g.compiling; }

void PlatformGLListRecord(const platformGLCall& call) {
  if (g.compiling) g.lists[g.compiled].push_back(call);
}

void PlatformGLListsDelete(uint32_t first, int32_t range) {
  const uint64_t end = uint64_t(first) + uint64_t(std::max(range, 0));
  std::erase_if(g.lists, [&](const auto& list) { return list.first >= first && list.first < end; });
}
