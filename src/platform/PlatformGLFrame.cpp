#include "platform/PlatformGLFrame.h"

#include <vector>

namespace {

struct glFrameState {
  bool recording = false;
  uint32_t window = 0;
  std::vector<platformGLCall> calls;  // the frame being recorded
  std::vector<platformGLCall> shown;  // the calls of the frame last presented
  uint32_t shownWindow = 0;
  bool shownValid = false;  // shown describes the picture on shownWindow
  uint64_t dropped = 0;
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
  for (const platformGLCall& c : calls) c.replay(c);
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
  Replay(g.calls);
  std::swap(g.calls, g.shown);
  g.calls.clear();
  g.shownWindow = g.window;
  g.shownValid = true;
  return true;
}

void PlatformGLFrameInvalidate() { g.shownValid = false; }

uint64_t PlatformGLFramesDropped() { return g.dropped; }

bool PlatformGLFrameRecording() { return g.recording; }

void PlatformGLFrameRecord(const platformGLCall& call) { g.calls.push_back(call); }

void PlatformGLFrameFlush() {
  if (!g.recording) return;
  g.recording = false;
  g.shownValid = false;
  // Replayed calls must run, not be recorded again.
  Replay(g.calls);
  g.calls.clear();
}
