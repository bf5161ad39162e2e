/*
 * Runs the callbacks of numbered states and measures the time spent in each. Registering a
 * callback creates the state's record on first use; StateChange then moves between records, and
 * StateUpdate drives the current one and applies a change held back meanwhile. Id 0 stands for no
 * state, so registration refuses it and the clock functions ignore it.
 */
#include "state/rynState.h"

#include "framework/rynLog.h"
#include "framework/rynUtilities.h"
#include "platform/Platform.h"

namespace {

struct stateMachine {
  std::vector<stateDef> table;
  stateId current = 0;
  stateId pending = 0;
  bool inUpdate = false;
  std::function<uint32_t()> ticks;
};
stateMachine g;

uint32_t Now() { return g.ticks ? g.ticks() : PlatformTicks(); }

// Appending can move the whole table, so pointers and references to records taken earlier do not
// survive the registration of a new id.
stateDef& FindOrAppend(stateId id) {
  if (stateDef* s = StateFind(id)) return *s;
  stateDef def;
  def.id = id;
  g.table.push_back(std::move(def));
  return g.table.back();
}

template <typename Callback>
bool Register(stateId id, Callback stateDef::*slot, Callback callback) {
  if (id <= 0) return false;
  stateDef& s = FindOrAppend(id);
  // The first callback stays: a second registration for the same slot is refused, not swapped in.
  if (s.*slot) return false;
  s.*slot = std::move(callback);
  return true;
}

}  // namespace

void StateStart() {
  // The tick source is carried over the reset, so one set before the start still applies.
  auto ticks = g.ticks;
  g = stateMachine{};
  g.ticks = ticks;
  LogVersion("rynState - Version Alpha.0");
}

void StateStop() {
  auto ticks = g.ticks;
  g = stateMachine{};
  g.ticks = ticks;
}

std::vector<stateDef>& StateTable() { return g.table; }

stateDef* StateFind(stateId id) {
  for (stateDef& s : g.table)
    if (s.id == id) return &s;
  return nullptr;
}

bool StateSetEnter(stateId id, stateCallback callback) { return Register(id, &stateDef::enter, std::move(callback)); }
bool StateSetUpdate(stateId id, stateUpdateCallback callback) {
  return Register(id, &stateDef::update, std::move(callback));
}
bool StateSetExit(stateId id, stateCallback callback) { return Register(id, &stateDef::exit, std::move(callback)); }

bool StateSetSaveName(stateId id, const std::string& name) {
  if (id <= 0) {
    LogError("StateSetSaveName - stateId " + std::to_string(id) + " is invalid.");
    return false;
  }
  stateDef* s = StateFind(id);
  if (!s) {
    LogError("StateSetSaveName - State doesn't exist.");
    return false;
  }
  std::string upper = UtilUpperCase(name);
  for (const stateDef& other : g.table) {
    // The state itself is skipped, so giving it its own name again succeeds.
    if (&other != s && UtilUpperCase(other.saveName) == upper) {
      LogError("StateSetSaveName - Another state already has the name \"" + upper + "\".");
      return false;
    }
  }
  s->saveName = upper;
  return true;
}

// Returns a position in the table, not a state id; -1 when no name matches.
int32_t StateFindBySaveName(const std::string& name) {
  std::string upper = UtilUpperCase(name);
  for (size_t i = 0; i < g.table.size(); ++i)
    if (UtilUpperCase(g.table[i].saveName) == upper) return int32_t(i);
  return -1;
}

void StateChange(stateId id) {
  if (g.inUpdate) {
    g.pending = id;
    return;
  }
  g.pending = 0;
  if (id == g.current) return;
  // Callbacks may change the table's contents but never remove records, so
  // look the records up again after each callback instead of holding pointers.
  if (stateDef* old = StateFind(g.current)) {
    stateId oldId = old->id;
    if (old->exit) old->exit(id);
    old = StateFind(oldId);
    // Has to run while the old state is still current, because StateGetTime adds the running ticks
    // only then.
    if (old && !old->paused) old->accumulatedTime = StateGetTime(oldId);
  }
  if (id == 0) {
    g.current = 0;
    return;
  }
  stateDef* next = StateFind(id);
  if (!next) return;
  stateId previous = g.current;
  // Set before the enter callback, so a change requested there leaves from the new state.
  g.current = id;
  // A state left while paused comes back paused, with its clock still stopped.
  if (!next->paused) next->startTick = Now();
  if (next->enter) {
    // The copy keeps the callback alive if it registers a state and so moves the table.
    stateCallback enter = next->enter;
    enter(previous);
  }
}

void StateUpdate() {
  g.pending = 0;
  stateDef* s = StateFind(g.current);
  if (g.current == 0 || !s) return;
  g.inUpdate = true;
  if (s->update) {
    stateUpdateCallback update = s->update;
    update();
  }
  // Cleared before the held-back change is applied; otherwise StateChange would only store it
  // again.
  g.inUpdate = false;
  if (g.pending != 0) {
    StateChange(g.pending);
    g.pending = 0;
  }
}

stateId StateGetCurrent() { return g.current; }

int32_t StateGetTime(stateId id) {
  if (id == 0) return 0;
  const stateDef* s = StateFind(id);
  if (!s) return 0;
  if (id != g.current || s->paused) return s->accumulatedTime;
  // Unsigned subtraction stays right when the counter wraps: from tick 4294967290 to tick 10 gives
  // 16 ms.
  return int32_t(uint32_t(s->accumulatedTime) + (Now() - s->startTick));
}

void StateSetTime(stateId id, int32_t milliseconds) {
  if (id == 0) return;
  stateDef* s = StateFind(id);
  if (!s) return;
  s->accumulatedTime = milliseconds;
  // Without the restart, ticks already running would be added to the new value.
  s->startTick = Now();
}

void StateResetTime(stateId id) { StateSetTime(id, 0); }

void StatePause() {
  stateDef* s = StateFind(g.current);
  if (g.current == 0 || !s || s->paused) return;
  // Read before the flag is set, since a paused state reports only its accumulated time.
  s->accumulatedTime = StateGetTime(g.current);
  s->paused = true;
}

void StateResume() {
  stateDef* s = StateFind(g.current);
  if (g.current == 0 || !s) return;
  s->startTick = Now();
  s->paused = false;
}

bool StateIsPaused() {
  const stateDef* s = StateFind(g.current);
  return g.current != 0 && s && s->paused;
}

void StateSetTickSource(std::function<uint32_t()> source) { g.ticks = std::move(source); }
