// The list of the game's app routines: for each its name, its kind, its
// parameters (type, name, and whether the routine reads or writes it) and
// what it does, in one line. It is the one list of them: the game
// registers its routines in its order (GameRoutines), the script compiler
// checks calls against it, and "hlc script routines" prints it.
//
// Parameters are numbered from 1, parameter 1 being the stack slot pushed
// last. An "unused" parameter is a slot the routine neither reads nor
// writes but that still sits between the others (AppSoundPlayNoWait's
// second one). The module holds data only, no engine state, so tools can
// link it without the engine.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "script/rynScriptContract.h"

enum class gameParamType : uint8_t { kInt, kBool, kText, kUnused };

struct gameRoutineParam {
  std::string name;
  gameParamType type = gameParamType::kInt;
  bool out = false;  // written by the routine; read when false
};

struct gameRoutineDef {
  const char* name;
  scriptRoutineKind kind;
  const char* params;  // "text agent, int x out, - unused": type, name, "out" when written
  const char* description;
};

// The routines, in registration order.
std::span<const gameRoutineDef> GameRoutineList();
// Parameters written as in a row ("text agent, int x out, - unused").
std::vector<gameRoutineParam> GameRoutineParams(const std::string& text);
// The row of a routine by name (case-insensitive); null when there is none.
const gameRoutineDef* GameRoutineLookup(const std::string& name);
// The reference entry of a routine, as "hlc script routines" prints it:
//   AppAgentGetPosition(text agent, out int x, out int y): function routine
//     the agent's position; 0 and 0 for an unknown agent
//     parameter 1: agent, text, in
//     ...
std::string GameRoutineReference(const gameRoutineDef& routine);
// "function routine", "object render routine", ...
const char* GameRoutineKindName(scriptRoutineKind kind);
// "int", "bool", "text", "unused".
const char* GameParamTypeName(gameParamType type);
