/*
 * Brings the game's app routines and the script machine's built-ins into one record type,
 * hlsRoutine, and finds them by name. Params converts the parameter text of both sources. Each
 * table is built on first use and then kept unchanged, so pointers from HlsRoutineFind stay valid
 * while the program runs.
 */
#include "hlsRoutines.h"

#include "framework/rynUtilities.h"
#include "game/GameRoutineList.h"
#include "script/rynScriptContract.h"

namespace {

// Parameters are written as in the game's routine list.
std::vector<hlsParam> Params(const std::string& text) {
  std::vector<hlsParam> out;
  for (const gameRoutineParam& g : GameRoutineParams(text)) {
    hlsParam p;
    // An unused parameter gets kInt only as a filler; its direction says kUnused, which is tested
    // first and so wins over g.out.
    p.name = g.name;
    p.type = g.type == gameParamType::kInt    ? hlsType::kInt
             : g.type == gameParamType::kBool ? hlsType::kBool
             : g.type == gameParamType::kText ? hlsType::kText
                                              : hlsType::kInt;
    p.direction = g.type == gameParamType::kUnused ? hlsDirection::kUnused
                  : g.out                          ? hlsDirection::kOut
                                                   : hlsDirection::kIn;
    out.push_back(p);
  }
  return out;
}

// The machine's built-ins, from the script contract's table of them.
std::vector<hlsRoutine> Builtins() {
  std::vector<hlsRoutine> out;
  for (const scriptBuiltinInfo& builtin : ScriptBuiltins()) {
    hlsRoutine r;
    r.name = builtin.name;
    r.kind = kRoutineBuiltin;
    // Only built-ins get a number here; AppRoutines leaves that field at its default.
    r.number = builtin.number;
    r.params = Params(builtin.params);
    out.push_back(std::move(r));
  }
  return out;
}

// The game's app routines, from the game's own list of them.
std::vector<hlsRoutine> AppRoutines() {
  std::vector<hlsRoutine> out;
  for (const gameRoutineDef& routine : GameRoutineList()) {
    hlsRoutine r;
    r.name = routine.name;
    r.kind = routine.kind;
    r.params = Params(routine.params);
    out.push_back(std::move(r));
  }
  return out;
}

}  // namespace

const char* HlsTypeName(hlsType type) {
  switch (type) {
    case hlsType::kInt: return "int";
    case hlsType::kBool: return "bool";
    case hlsType::kText: return "text";
    case hlsType::kAny: return "any";
    case hlsType::kNone: return "nothing";
  }
  return "?";
}

const std::vector<hlsRoutine>& HlsAppRoutines() {
  static const std::vector<hlsRoutine> table = AppRoutines();
  return table;
}

const std::vector<hlsRoutine>& HlsBuiltins() {
  static const std::vector<hlsRoutine> table = Builtins();
  return table;
}

const hlsRoutine* HlsRoutineFind(const std::string& name) {
  std::string upper = UtilUpperCase(name);
  // App routines are searched first, so one hides a built-in of the same name. Both sides are
  // upper-cased, so case does not matter; null means neither table has it.
  for (const auto* table : {&HlsAppRoutines(), &HlsBuiltins()})
    for (const hlsRoutine& r : *table)
      if (UtilUpperCase(r.name) == upper) return &r;
  return nullptr;
}
