#include "game/GameAgents.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "audio/rynAudio.h"
#include "framework/rynDataFile.h"
#include "framework/rynLog.h"
#include "framework/rynUtilities.h"
#include "game/GameActions.h"
#include "game/GameRoom.h"
#include "game/GameSheet.h"
#include "game/GameShell.h"
#include "game/GameStates.h"
#include "state/rynState.h"
#include "state/rynStateData.h"

namespace {

// The game state: its clock times the animations, its variables record
// where items are.
// Frames change once per animation tick.
constexpr uint32_t kTickMs = 100;
// The paces a double click may give a walk, in percent.
constexpr int32_t kHurryLeast = 100, kHurryMost = 1000;

struct agentsState {
  std::vector<agent> table;
};
agentsState g;

bool ValidIndex(int32_t index) { return index >= 0 && size_t(index) < g.table.size(); }

uint32_t Now() { return uint32_t(StateGetTime(kStateGame)); }

int32_t RoundToInt(double v) {
  if (!(v == v)) return 0;
  v = std::round(v);
  if (v >= double(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
  if (v <= double(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
  return int32_t(v);
}

// Opens a frame's image as a model placed like the agent: offset so that
// (ox, oy) of the image is its origin, the unscaled shape kept, scaled and
// moved to the agent's feet.
void FrameLoad(const agent& a, agentFrame& frame, int32_t ox, int32_t oy, bool offset) {
  DataFileCache(frame.file);
  frame.model = ModelOpen(GamePrimaryDisplay(), frame.file);
  DataFileUncache(frame.file);
  if (frame.model <= 0) {
    frame.model = 0;
    return;
  }
  frame.width = RoundToInt(ModelGetWidth(frame.model));
  frame.height = RoundToInt(ModelGetHeight(frame.model));
  if (offset) ModelTranslateVertices(frame.model, -float(ox), -float(oy), 0);
  ModelSaveVertices(frame.model);
  ModelScale(frame.model, a.scale);
  ModelMove(frame.model, float(a.x), float(a.y), 0);
}

void FrameClose(agentFrame& frame) {
  if (frame.model > 0) ModelDelete(frame.model);
  frame.model = -1;
}

void CycleClose(cycle& frames) {
  for (agentFrame& f : frames) FrameClose(f);
  frames.clear();
}

// Completes an action whose id an agent keeps. The room script hears of a
// finished walk at once and may add agents, so the id is taken out of the
// record first and the record is not touched afterwards.
void Complete(int32_t& stored) {
  int32_t id = stored;
  stored = 0;
  ActionDone(id);
}

// Special animation: one frame per tick, each held for its repeat count.
void UpdateSpecial(int32_t index, uint32_t now) {
  agent& a = g.table[size_t(index)];
  if (now - a.lastTick < kTickMs) return;
  cycle& frames = a.cycles[kCycleSpecial];
  bool advance = true;
  if (a.frameIndex >= 0 && size_t(a.frameIndex) < frames.size()) {
    agentFrame& f = frames[size_t(a.frameIndex)];
    if (f.repeat > 0) --f.repeat;
    advance = f.repeat == 0;
    if (advance) FrameClose(f);
  }
  a.lastTick = now;
  if (!advance) return;
  ++a.frameIndex;
  if (a.frameIndex >= 0 && size_t(a.frameIndex) < frames.size()) {
    agentFrame& f = frames[size_t(a.frameIndex)];
    FrameLoad(a, f, f.anchorX, f.anchorY, true);
    if (f.repeat < 0) Complete(a.animationAction);
    return;
  }
  CycleClose(frames);
  a.currentCycle = a.standingCycle;
  a.frameIndex = 0;
  Complete(a.animationAction);
}

const agentFrame* FrameAt(const agent& a, int32_t cycleNumber, int32_t frame) {
  if (cycleNumber < 0 || size_t(cycleNumber) >= a.cycles.size()) return nullptr;
  const cycle& c = a.cycles[size_t(cycleNumber)];
  if (frame < 0 || size_t(frame) >= c.size()) return nullptr;
  return &c[size_t(frame)];
}

// Advances the walk cycle by one frame; the step is the distance from the
// old frame's "next" point to the new frame's "prev" point on one axis.
int32_t WalkStep(agent& a, bool vertical) {
  const agentFrame* old = FrameAt(a, a.currentCycle, a.frameIndex);
  const int32_t s = old ? (vertical ? old->nextY : old->nextX) : 0;
  const size_t frames = size_t(a.currentCycle) < a.cycles.size() ? a.cycles[size_t(a.currentCycle)].size() : 0;
  a.frameIndex = size_t(a.frameIndex) + 1 < frames ? a.frameIndex + 1 : 0;
  const agentFrame* now = FrameAt(a, a.currentCycle, a.frameIndex);
  const int32_t p = now ? (vertical ? now->prevY : now->prevX) : 0;
  return RoundToInt((double(s) - double(p)) * double(a.scale));
}

// Whether v reached t moving from before: equal, or on the other side.
bool Reached(int32_t before, int32_t v, int32_t t) { return v == t || (before < t && v > t) || (before > t && v < t); }

constexpr int64_t kMaxWalkStep = int64_t(1) << 30;

int32_t Clamp32(int64_t v) {
  return int32_t(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// One walking update: picks the walk cycle from the direction to the next
// path point and, once per tick, steps along it.
void UpdateWalk(int32_t index, uint32_t now) {
  agent& a = g.table[size_t(index)];
  const agentPoint target = a.path[size_t(a.pathIndex)];
  const int64_t dx = int64_t(target.x) - a.x, dy = int64_t(target.y) - a.y;
  if (dx == 0 && dy == 0) {
    // A point the agent already stands on: go on to the next one, or end
    // the walk when it was the last.
    if (size_t(a.pathIndex) + 1 < a.path.size()) {
      ++a.pathIndex;
      return;
    }
    a.path.clear();
    a.pathIndex = 0;
    Complete(a.walkAction);
    return;
  }
  const bool vertical = std::llabs(dx) < std::llabs(dy);
  int32_t walk;
  if (vertical) {
    walk = dy <= 0 ? kCycleWalkUp : kCycleWalkDown;
  } else {
    walk = dx <= 0 ? kCycleWalkLeft : kCycleWalkRight;
  }
  if (walk != a.currentCycle) {
    a.currentCycle = walk;
    a.frameIndex = 0;
    if (!vertical) a.standingCycle = walk == kCycleWalkLeft ? kCycleStandLeft : kCycleStandRight;
  }
  // A hurried walk shows its frames (and takes its steps) more often.
  const uint32_t interval = std::max<uint32_t>(1, kTickMs * 100 / uint32_t(std::max(a.walkPace, 1)));
  if (now - a.lastTick < interval) return;
  a.lastTick = now;
  // dx and dy span up to 2^32 and a hostile scale makes any step: a step
  // bounded to 2^30 keeps their products inside 64 bits.
  const int64_t step = std::clamp<int64_t>(WalkStep(a, vertical), -kMaxWalkStep, kMaxWalkStep);
  const int32_t beforeX = a.x, beforeY = a.y;
  if (vertical)
    AgentMove(index, Clamp32(dx * step / dy), int32_t(step));
  else
    AgentMove(index, int32_t(step), Clamp32(dy * step / dx));
  const bool arrived = vertical ? Reached(beforeY, a.y, target.y) : Reached(beforeX, a.x, target.x);
  if (!arrived) return;
  AgentSetPosition(index, target.x, target.y);
  if (size_t(++a.pathIndex) < a.path.size()) return;
  a.standingCycle = a.currentCycle == kCycleWalkLeft ? kCycleStandLeft : kCycleStandRight;
  a.currentCycle = a.standingCycle;
  a.frameIndex = 0;
  a.path.clear();
  a.pathIndex = 0;
  Complete(a.walkAction);
}

// Mouth shape of a lip-sync character.
int32_t MouthShape(char c) {
  switch (c) {
    case 'A':
    case 'I': return 1;
    case 'O': return 2;
    case 'E': return 3;
    case 'U': return 4;
    case 'L': return 6;
    case 'Q':
    case 'W': return 7;
    case 'B':
    case 'M':
    case 'P': return 8;
    case 'F':
    case 'V': return 9;
    case ' ': return 10;
    default: return 5;
  }
}

bool VoicePlaying(const dialog& d) { return d.voice > 0 && AudioGetStatus(d.voice) == kAudioStatusPlaying; }

void UpdateSpeechEnd(int32_t index, uint32_t now) {
  agent& a = g.table[size_t(index)];
  if (a.speech.end == 0 || a.speech.end >= now || VoicePlaying(a.speech)) return;
  a.speech.end = 0;
  Complete(a.speech.action);
}

void UpdateFace(agent& a, uint32_t now) {
  a.headCycle = a.currentCycle == 0 || a.currentCycle == kCycleStandRight ? kCycleHeadFront : kCycleHead;
  a.mouthFrame = 0;
  const dialog& d = a.speech;
  if (d.end == 0 || !d.lipSync || d.lipSyncText.empty()) return;
  if (!(now <= d.end || VoicePlaying(d))) return;
  const int32_t n = int32_t(std::min<size_t>(d.lipSyncText.size(), size_t(std::numeric_limits<int32_t>::max())));
  const uint32_t until = std::min(d.end, now);
  int32_t k = 1;
  if (d.end != d.start)
    k = int32_t(1 + uint64_t(uint32_t(n - 1)) * uint64_t(until - d.start) / uint64_t(d.end - d.start));
  k = std::clamp(k, 1, n);
  a.mouthFrame = MouthShape(d.lipSyncText[size_t(k - 1)]);
}

// The depth and tint of the agent's feet from the room's maps.
float AgentDepth(const agent& a) {
  uint32_t colour = 0;
  if (RoomMapColourAt(RoomDepthMap(), a.x, a.y, colour)) return float(8 - int32_t(colour & 0xFF));
  return -5.0f;
}

void AgentTint(const agent& a, uint8_t& r, uint8_t& gr, uint8_t& b) {
  uint32_t colour = 0;
  r = gr = b = 255;
  if (!RoomMapColourAt(RoomLightMap(), a.x, a.y, colour)) return;
  r = uint8_t(colour >> 16);
  gr = uint8_t(colour >> 8);
  b = uint8_t(colour);
}

}  // namespace

void AgentsReset() { g = {}; }

int32_t AgentCount() { return int32_t(g.table.size()); }

agent* AgentAt(int32_t index) { return ValidIndex(index) ? &g.table[size_t(index)] : nullptr; }

int32_t AgentFind(const std::string& name) {
  std::string wanted = UtilUpperCase(name);
  for (size_t i = 0; i < g.table.size(); ++i)
    if (g.table[i].name == wanted) return int32_t(i);
  return -1;
}

int32_t AgentAdd(const std::string& name) {
  if (AgentFind(name) >= 0) return -1;
  agent a;
  a.name = UtilUpperCase(name);
  a.lastTick = Now();
  g.table.push_back(std::move(a));
  return int32_t(g.table.size()) - 1;
}

void AgentRemove(int32_t index) {
  agent* a = AgentAt(index);
  if (!a) return;
  for (cycle& c : a->cycles)
    for (agentFrame& f : c)
      if (f.model > 0) ModelDelete(f.model);
  if (a->speech.voice > 0) AudioClose(a->speech.voice);
  // The items go from the last; each is no longer carried.
  for (size_t i = a->inventory.size(); i-- > 0;) {
    inventoryItem& item = a->inventory[i];
    StateVariableSetInteger(kStateGame, item.name + " location", 0);
    if (item.model > 0) ModelDelete(item.model);
  }
  if (a->highlightModel > 0) ModelDelete(a->highlightModel);
  g.table.erase(g.table.begin() + index);
}

void AgentsRemoveAll() {
  for (int32_t i = AgentCount() - 1; i >= 0; --i) AgentRemove(i);
}

void AgentSetAnimation(int32_t index, int32_t cycleNumber, const std::string& sheet) {
  agent* a = AgentAt(index);
  if (!a || cycleNumber < 0 || cycleNumber >= kCycleCount) return;
  if (a->cycles.size() < size_t(cycleNumber) + 1) a->cycles.resize(size_t(cycleNumber) + 1);
  cycle& frames = a->cycles[size_t(cycleNumber)];
  CycleClose(frames);
  AnimationOpen(sheet, frames);
  if (frames.empty()) return;
  const bool body = cycleNumber != kCycleHeadFront && cycleNumber != kCycleHead;
  const int32_t ox = frames[0].anchorX, oy = frames[0].anchorY;
  for (agentFrame& f : frames) {
    if (body) {
      f.headX = int32_t(uint32_t(f.headX) - uint32_t(ox));
      f.headY = int32_t(uint32_t(f.headY) - uint32_t(oy));
    }
    FrameLoad(*a, f, ox, oy, body);
  }
}

void AgentAnimate(scriptId script, int32_t thread, const std::string& name, const std::string& sheet) {
  const int32_t index = AgentFind(name);
  agent* a = AgentAt(index);
  if (!a) return;
  if (a->cycles.size() < size_t(kCycleCount)) a->cycles.resize(size_t(kCycleCount));
  cycle& frames = a->cycles[kCycleSpecial];
  CycleClose(frames);
  if (!AnimationOpen(sheet, frames)) return;
  a->lastTick = Now() - 1000;
  a->currentCycle = kCycleSpecial;
  a->frameIndex = -1;
  a->animationAction = ActionAdd(script, thread, a->name, "", kActionAnimation);
  AgentUpdate(index);
}

void AgentSetDirection(int32_t index, int32_t direction) {
  agent* a = AgentAt(index);
  if (!a || direction < 0 || direction > 3) return;
  const bool standing = a->currentCycle >= 0 && a->currentCycle <= 3;
  if (!standing && a->currentCycle != kCycleSpecial) return;
  if (a->currentCycle == kCycleSpecial && a->cycles.size() > size_t(kCycleSpecial))
    CycleClose(a->cycles[kCycleSpecial]);
  a->currentCycle = a->standingCycle = direction;
  a->frameIndex = 0;
}

void AgentMove(int32_t index, int32_t dx, int32_t dy) {
  agent* a = AgentAt(index);
  if (!a) return;
  a->x = int32_t(uint32_t(a->x) + uint32_t(dx));
  a->y = int32_t(uint32_t(a->y) + uint32_t(dy));
  for (cycle& c : a->cycles)
    for (agentFrame& f : c)
      if (f.model > 0) ModelMove(f.model, float(dx), float(dy), 0);
}

void AgentSetPosition(int32_t index, int32_t x, int32_t y) {
  agent* a = AgentAt(index);
  if (!a) return;
  const float dx = float(int64_t(x) - a->x), dy = float(int64_t(y) - a->y);
  a->x = x;
  a->y = y;
  for (cycle& c : a->cycles)
    for (agentFrame& f : c)
      if (f.model > 0) ModelMove(f.model, dx, dy, 0);
}

void AgentSetScale(int32_t index, float scale) {
  agent* a = AgentAt(index);
  if (!a || scale == a->scale || scale == 0.0f || !std::isfinite(scale)) return;
  for (cycle& c : a->cycles)
    for (agentFrame& f : c) {
      // The shape is scaled around the model's origin, the agent's feet.
      if (f.model > 0 && ModelRestoreVertices(f.model)) ModelScale(f.model, scale);
    }
  a->scale = scale;
}

void AgentSetScalePercent(int32_t index, int32_t percent) {
  agent* a = AgentAt(index);
  if (!a) return;
  if (percent != 0) {
    a->fixedScale = true;
    AgentSetScale(index, float(percent) / 100.0f);
    return;
  }
  a->fixedScale = false;
  AgentSetScale(index, AgentRoomScale(a->y));
}

void AgentSetHurry(int32_t index, int32_t percent) {
  agent* a = AgentAt(index);
  if (!a) return;
  const int32_t pace = std::clamp(percent, kHurryLeast, kHurryMost);
  if (pace != percent)
    LogError("AppAgentSetHurry - A pace of " + std::to_string(percent) + "% is outside " + std::to_string(kHurryLeast) +
             " to " + std::to_string(kHurryMost) + "%; " + a->name + " hurries at " + std::to_string(pace) + "%.");
  a->hurryPercent = pace;
}

bool AgentsHurry() {
  bool hurried = false;
  for (agent& a : g.table) {
    if (a.hurryPercent <= 100 || size_t(a.pathIndex) >= a.path.size()) continue;
    a.walkPace = a.hurryPercent;
    hurried = true;
  }
  return hurried;
}

void AgentUpdate(int32_t index) {
  if (!ValidIndex(index)) return;
  const uint32_t now = Now();
  agent* a = &g.table[size_t(index)];
  if (a->currentCycle == kCycleSpecial && a->cycles.size() > size_t(kCycleSpecial)) {
    UpdateSpecial(index, now);
  } else if (a->pathIndex >= 0 && size_t(a->pathIndex) < a->path.size()) {
    UpdateWalk(index, now);
  }
  // Completing an action may have let the room script add agents.
  if (!ValidIndex(index)) return;
  a = &g.table[size_t(index)];
  if (!a->fixedScale) AgentSetScale(index, AgentRoomScale(a->y));
  UpdateSpeechEnd(index, now);
  if (!ValidIndex(index)) return;
  UpdateFace(g.table[size_t(index)], now);
}

namespace {

// Where an agent's frames are drawn now: the body model where the walk put
// it, the head (when the body frame shows one) at the body's head point.
struct agentPlacement {
  const agentFrame* body = nullptr;
  const agentFrame* head = nullptr;  // null when no head is drawn
  float headX = 0, headY = 0;
};

agentPlacement Placement(const agent& a) {
  agentPlacement p;
  p.body = FrameAt(a, a.currentCycle, a.frameIndex);
  bool drawHead = true;
  float px = float(a.x), py = float(a.y);
  int32_t hx = 0, hy = 0;
  if (p.body) {
    if (p.body->model > 0) {
      const modelVertex at = ModelGetPosition(p.body->model);
      px = at.x;
      py = at.y;
    }
    drawHead = p.body->hasHead;
    hx = p.body->headX;
    hy = p.body->headY;
  }
  const agentFrame* head = FrameAt(a, a.headCycle, a.mouthFrame);
  if (drawHead && head && head->model > 0) {
    p.head = head;
    p.headX = px + float(double(hx) - head->headX) * a.scale;
    p.headY = py + float(double(hy) - head->headY) * a.scale;
  }
  return p;
}

// Grows area to hold a model's vertices placed at (x, y).
void Cover(roomArea& area, modelId model, float x, float y) {
  float left = 0, top = 0, right = 0, bottom = 0;
  if (!ModelGetExtents(model, left, top, right, bottom)) return;
  const roomArea drawn{x + left, y + top, x + right, y + bottom};
  if (area.Empty()) {
    area = drawn;
    return;
  }
  area = {std::min(area.left, drawn.left), std::min(area.top, drawn.top), std::max(area.right, drawn.right),
          std::max(area.bottom, drawn.bottom)};
}

}  // namespace

void AgentRender(int32_t index) {
  agent* a = AgentAt(index);
  if (!a) return;
  const float z = AgentDepth(*a);
  uint8_t r, gr, b;
  AgentTint(*a, r, gr, b);
  const agentPlacement p = Placement(*a);
  if (p.body && p.body->model > 0) {
    const modelVertex at = ModelGetPosition(p.body->model);
    if (at.z != z) ModelSetPosition(p.body->model, at.x, at.y, z);
  }
  if (p.head) {
    ModelSetPosition(p.head->model, p.headX, p.headY, z);
    ModelSetColour(p.head->model, r, gr, b, 255);
    ModelDraw(p.head->model);
  }
  if (p.body && p.body->model > 0) {
    ModelSetColour(p.body->model, r, gr, b, 255);
    ModelDraw(p.body->model);
  }
}

roomArea AgentsDrawnArea() {
  roomArea area;
  for (const agent& a : g.table) {
    const agentPlacement p = Placement(a);
    if (p.body && p.body->model > 0) {
      const modelVertex at = ModelGetPosition(p.body->model);
      Cover(area, p.body->model, at.x, at.y);
    }
    if (p.head) Cover(area, p.head->model, p.headX, p.headY);
  }
  // A margin for the pixels that an edge only touches.
  if (!area.Empty()) area = {area.left - 2, area.top - 2, area.right + 2, area.bottom + 2};
  return area;
}

bool AgentFrameBox(int32_t index, int64_t& x0, int64_t& y0, int64_t& x1, int64_t& y1) {
  const agent* a = AgentAt(index);
  if (!a) return false;
  const agentFrame* f = FrameAt(*a, a->currentCycle, a->frameIndex);
  // A frame whose image did not load is not drawn, and not hit either.
  if (!f || f->model <= 0) return false;
  const double s = a->scale;
  x0 = int64_t(a->x) - RoundToInt(f->anchorX * s);
  y0 = int64_t(a->y) - RoundToInt(f->anchorY * s);
  x1 = x0 + RoundToInt(f->width * s);
  y1 = y0 + RoundToInt(f->height * s);
  return true;
}

bool AgentHitTest(int32_t index, int32_t x, int32_t y) {
  int64_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  return AgentFrameBox(index, x0, y0, x1, y1) && x0 <= x && x <= x1 && y0 <= y && y <= y1;
}

bool AgentHasCurrentFrame(const agent& a) { return FrameAt(a, a.currentCycle, a.frameIndex) != nullptr; }

void AgentsSetLastTick(uint32_t t) {
  for (agent& a : g.table) a.lastTick = t;
}
