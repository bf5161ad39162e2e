#include "game/GameActions.h"

#include "game/GameScripts.h"
#include "script/rynScriptCode.h"

namespace {

struct actionsState {
  int32_t nextId = 1;
  std::vector<stackData> table;
};
actionsState g;

stackData* FindStack(scriptId script, int32_t thread) {
  for (stackData& s : g.table)
    if (s.script == script && s.thread == thread) return &s;
  return nullptr;
}

}  // namespace

void ActionsReset() { g = {}; }

void ActionsClear() { g.table.clear(); }

int32_t ActionAdd(scriptId script, int32_t thread, const std::string& tag, const std::string& event, int32_t kind) {
  stackData* s = FindStack(script, thread);
  if (!s) {
    g.table.push_back(stackData{script, thread, {}});
    s = &g.table.back();
  }
  int32_t id = g.nextId++;
  if (g.nextId <= 0) g.nextId = 1;  // never hand out 0 or a negative id, even after wrapping
  s->actions.push_back(actionData{id, tag, kind, event});
  return id;
}

// The stack record and action position of an id, or false.
static bool FindAction(int32_t id, size_t& stack, size_t& action) {
  for (stack = 0; stack < g.table.size(); ++stack)
    for (action = 0; action < g.table[stack].actions.size(); ++action)
      if (g.table[stack].actions[action].id == id) return true;
  return false;
}

// Removes an action from its stack record, and the record once it is empty.
static void Remove(size_t si, size_t ai) {
  std::vector<actionData>& actions = g.table[si].actions;
  actions.erase(actions.begin() + std::ptrdiff_t(ai));
  if (actions.empty()) g.table.erase(g.table.begin() + std::ptrdiff_t(si));
}

void ActionCancel(int32_t& id) {
  size_t si = 0, ai = 0;
  if (id <= 0 || !FindAction(id, si, ai)) return;
  id = 0;
  Remove(si, ai);
}

void ActionDone(int32_t& id) {
  size_t si = 0, ai = 0;
  if (id <= 0 || !FindAction(id, si, ai)) return;
  // The stored id is cleared before the room script hears of a walk: its
  // listener may add agents or sounds and move the record that holds it.
  int32_t done = id;
  id = 0;
  const actionData& found = g.table[si].actions[ai];
  if (found.kind == kActionWalk && !found.event.empty()) {
    std::string event = found.event;
    ScriptEventPost(GameScriptGet(kScriptRoom), kEventWalkDone, event);
    // The listener may have changed the table; look the action up again.
    if (!FindAction(done, si, ai)) return;
  }
  Remove(si, ai);
}

bool ActionsPending(scriptId script, int32_t thread) { return FindStack(script, thread) != nullptr; }

const std::vector<stackData>& ActionTable() { return g.table; }
