// The routines a script may call, as data: the game's 99 app routines and
// the engine's 40 built-in routines, each with its parameters' kinds and
// directions.
//
// App routines are called by name (the file lists the names its code uses,
// instruction 31 calls one by its position in that list); built-ins are
// called by number (instruction 32). Both read their arguments from, and
// write their results to, stack slots: parameter 1 is the slot pushed last.
// An "unused" parameter is a slot the routine neither reads nor writes but
// that still sits between the others (AppSoundPlayNoWait's second one).
// Only function routines can be called from code; render procedures are
// named by Render objects and the object routines by AppObj objects.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "script/rynScriptContract.h"

enum class hlsType : uint8_t { kInt, kBool, kText, kAny, kNone };

const char* HlsTypeName(hlsType type);

enum class hlsDirection : uint8_t { kIn, kOut, kUnused };

struct hlsParam {
  std::string name;
  hlsType type = hlsType::kAny;
  hlsDirection direction = hlsDirection::kIn;
};

struct hlsRoutine {
  std::string name;
  scriptRoutineKind kind = kRoutineFunction;
  int32_t number = -1;  // built-ins: the routine number
  std::vector<hlsParam> params;
  bool variadic = false;  // takes any number of further in-arguments of any kind
};

// The 99 app routines in the game's registration order, from the game's
// list of them (game/GameRoutineList.h).
const std::vector<hlsRoutine>& HlsAppRoutines();
// The 40 built-in routines, by number.
const std::vector<hlsRoutine>& HlsBuiltins();
// Finds a routine of either table by name (case-insensitive); null if none.
const hlsRoutine* HlsRoutineFind(const std::string& name);
