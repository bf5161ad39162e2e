#include "script/rynScriptRoutines.h"

#include <vector>

#include "framework/rynLog.h"
#include "framework/rynUtilities.h"
#include "script/rynScriptCode.h"

namespace {

template <typename T>
struct namedRoutine {
  std::string name;  // upper case
  T routine;
};

struct routineState {
  std::vector<namedRoutine<scriptFunctionRoutine>> routines;
  std::vector<namedRoutine<scriptAppObjInObject>> inObject;
  std::vector<namedRoutine<scriptAppObjRender>> render;
};
routineState g;

template <typename T>
const namedRoutine<T>* Find(const std::vector<namedRoutine<T>>& list, const std::string& name) {
  std::string wanted = UtilUpperCase(name);
  for (const auto& r : list)
    if (r.name == wanted) return &r;
  return nullptr;
}

template <typename T>
bool Register(std::vector<namedRoutine<T>>& list, const std::string& name, T routine) {
  if (Find(list, name)) return false;
  list.push_back({UtilUpperCase(name), std::move(routine)});
  return true;
}

// The argument slot n of a thread inside a routine call, or null.
parameter* ArgumentSlot(scriptId id, int32_t thread, int32_t n) {
  std::shared_ptr<scriptThread> t = ScriptThreadFind(id, thread);
  if (!t || t->paused) return nullptr;
  int64_t slot = int64_t(t->codeBase) - n;
  if (slot < 0 || slot >= int64_t(t->stack.size())) return nullptr;
  return &t->stack[size_t(slot)];
}

}  // namespace

void ScriptRoutinesReset() { g = {}; }

bool ScriptAppRoutineRegister(const std::string& name, scriptFunctionRoutine routine) {
  return Register(g.routines, name, std::move(routine));
}

bool ScriptAppObjInObjectRegister(const std::string& name, scriptAppObjInObject routine) {
  return Register(g.inObject, name, routine);
}

bool ScriptAppObjRenderRegister(const std::string& name, scriptAppObjRender routine) {
  return Register(g.render, name, routine);
}

scriptAppObjInObject ScriptAppObjInObjectFind(const std::string& name) {
  auto* r = Find(g.inObject, name);
  return r ? r->routine : nullptr;
}

scriptAppObjRender ScriptAppObjRenderFind(const std::string& name) {
  auto* r = Find(g.render, name);
  return r ? r->routine : nullptr;
}

// Nothing registers animate routines.
scriptAppObjAnimate ScriptAppObjAnimateFind(const std::string&) { return nullptr; }

std::shared_ptr<scriptThread> ScriptThreadFind(scriptId id, int32_t thread) {
  std::shared_ptr<script> s = ScriptFind(id);
  if (!s || s->threads.empty()) return nullptr;
  if (thread == -1) return s->threads[0];
  for (const auto& t : s->threads)
    if (t->id == thread) return t;
  return nullptr;
}

int32_t ScriptAppRoutineRun(scriptId id, int32_t thread, int32_t n) {
  std::shared_ptr<script> s = ScriptFind(id);
  if (!s || !ScriptThreadFind(id, thread)) return 0;
  if (n < 0 || size_t(n) >= s->appRoutineNames.size()) return 0;
  std::string name = UtilUpperCase(s->appRoutineNames[size_t(n)]);
  const auto* r = Find(g.routines, name);
  if (!r) {
    LogError("ScriptAppRoutineRun - App routine \"" + name + "\" has not been registered.");
    return 0;
  }
  // A copy: the routine may register others and so move the registry.
  scriptFunctionRoutine routine = r->routine;
  return routine ? routine(id, thread) : 0;
}

int32_t ScriptBuiltinRun(scriptId, int32_t, int32_t) { return 0; }

int32_t ScriptParamGetInteger(scriptId id, int32_t thread, int32_t n) {
  parameter* p = ArgumentSlot(id, thread, n);
  return p ? ParameterToInteger(*p) : 0;
}

bool ScriptParamGetBoolean(scriptId id, int32_t thread, int32_t n) {
  parameter* p = ArgumentSlot(id, thread, n);
  return p ? ParameterToBoolean(*p) : false;
}

std::string ScriptParamGetString(scriptId id, int32_t thread, int32_t n) {
  parameter* p = ArgumentSlot(id, thread, n);
  return p ? ParameterToText(*p) : std::string();
}

bool ScriptParamSetInteger(scriptId id, int32_t thread, int32_t n, int32_t value) {
  parameter* p = ArgumentSlot(id, thread, n);
  if (p) *p = ParameterInteger(value);
  return p != nullptr;
}

bool ScriptParamSetBoolean(scriptId id, int32_t thread, int32_t n, bool value) {
  parameter* p = ArgumentSlot(id, thread, n);
  if (p) *p = ParameterBoolean(value);
  return p != nullptr;
}

bool ScriptParamSetString(scriptId id, int32_t thread, int32_t n, const std::string& value) {
  parameter* p = ArgumentSlot(id, thread, n);
  if (p) *p = ParameterText(value);
  return p != nullptr;
}
