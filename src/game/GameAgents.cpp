#include "game/GameAgents.h"

#include "audio/rynAudio.h"
#include "framework/rynUtilities.h"
#include "state/rynStateData.h"

namespace {

// The game state, whose variables record where items are.
constexpr stateId kStateGameplay = 6;

struct agentsState {
  std::vector<agent> table;
};
agentsState g;

bool ValidIndex(int32_t index) { return index >= 0 && size_t(index) < g.table.size(); }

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
    StateVariableSetInteger(kStateGameplay, item.name + " location", 0);
    if (item.model > 0) ModelDelete(item.model);
  }
  if (a->highlightModel > 0) ModelDelete(a->highlightModel);
  g.table.erase(g.table.begin() + index);
}

void AgentsRemoveAll() {
  for (int32_t i = AgentCount() - 1; i >= 0; --i) AgentRemove(i);
}

bool AnimationOpen(const std::string&, cycle& frames) {
  frames.clear();
  return false;
}

void AgentSetAnimation(int32_t, int32_t, const std::string&) {}
void AgentAnimate(scriptId, int32_t, const std::string&, const std::string&) {}
void AgentSetDirection(int32_t, int32_t) {}

void AgentMove(int32_t index, int32_t dx, int32_t dy) {
  agent* a = AgentAt(index);
  if (!a) return;
  a->x += dx;
  a->y += dy;
  for (cycle& c : a->cycles)
    for (agentFrame& f : c)
      if (f.model > 0) ModelMove(f.model, float(dx), float(dy), 0);
}

void AgentSetScale(int32_t, float) {}
void AgentSetScalePercent(int32_t, int32_t) {}
void AgentUpdate(int32_t) {}
void AgentRender(int32_t) {}
bool AgentHitTest(int32_t, int32_t, int32_t) { return false; }

bool AgentHasCurrentFrame(const agent& a) {
  if (a.currentCycle < 0 || size_t(a.currentCycle) >= a.cycles.size()) return false;
  const cycle& c = a.cycles[size_t(a.currentCycle)];
  return a.frameIndex >= 0 && size_t(a.frameIndex) < c.size();
}

void AgentsSetLastTick(uint32_t t) {
  for (agent& a : g.table) a.lastTick = t;
}
