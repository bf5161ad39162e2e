// State machine: the numbered application states that drive the program.
//
// Exactly one state is current. Each state may have an enter, an update and
// an exit callback; StateUpdate runs the current state's update once per pass
// of the main loop. A change requested inside an update callback is held back
// (the last request wins) and applied right after the callback returns, so an
// update always finishes in the state it started in. Changes requested
// anywhere else run at once, nested if called from enter/exit callbacks.
//
// Each state keeps a clock of the time spent in it over all its visits, in
// milliseconds of the wrapping 32-bit tick counter: leaving folds the running
// time into the accumulated time, entering restarts it, pausing stops it. A
// state may carry a save name (upper-cased, unique) and typed variables that
// saved games carry (rynStateData).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

using stateId = int32_t;
using stateCallback = std::function<int32_t(stateId)>;  // enter: previous, exit: next
using stateUpdateCallback = std::function<int32_t()>;

// A state variable: boolean (type 1), integer (2) or string (3); type 0 only
// in the empty record returned for a missing variable.
struct stateVar {
  std::string name;
  uint8_t type = 0;
  bool booleanValue = false;
  int32_t integerValue = 0;
  std::string stringValue;
};

struct stateDef {
  stateId id = 0;
  std::string saveName;
  bool paused = false;
  int32_t accumulatedTime = 0;
  uint32_t startTick = 0;
  stateCallback enter;
  stateUpdateCallback update;
  stateCallback exit;
  std::vector<stateVar> variables;
};

void StateStart();
void StateStop();

bool StateSetEnter(stateId id, stateCallback callback);
bool StateSetUpdate(stateId id, stateUpdateCallback callback);
bool StateSetExit(stateId id, stateCallback callback);
bool StateSetSaveName(stateId id, const std::string& name);

void StateChange(stateId id);
void StateUpdate();
stateId StateGetCurrent();
int32_t StateFindBySaveName(const std::string& name);

int32_t StateGetTime(stateId id);
void StateSetTime(stateId id, int32_t milliseconds);
void StateResetTime(stateId id);
void StatePause();
void StateResume();
bool StateIsPaused();

// The state table in registration order, for the save container.
std::vector<stateDef>& StateTable();
// The record of a state, or nullptr.
stateDef* StateFind(stateId id);

// The clock source; tests replace it to control time.
void StateSetTickSource(std::function<uint32_t()> source);
