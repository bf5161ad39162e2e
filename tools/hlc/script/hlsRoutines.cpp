/*
 * Provides the routines a script can call as two tables, the game's app routines and the engine's
 * built-ins, and finds one by name. Both sources describe parameters as text, which Params turns
 * into typed entries with a direction. Each table is built on first use and then kept unchanged,
 * so pointers into it stay valid while the program runs.
 */
#include "hlsRoutines.h"

#include "framework/rynUtilities.h"
#include "game/GameRoutineList.h"

namespace {

using K = hlsRoutineKind;

// Plain pointers to literals let the table be constexpr; Build makes the owning copies.
struct row {
  const char* name;
  K kind;
  const char* params;  // "text agent, int x out, - unused, bool on"
};

// The engine's built-ins by number; results are the last parameters ("out").
constexpr row kBuiltin[] = {
    {"Random", K::kBuiltin, "int n, int value out"},
    {"StateTime", K::kBuiltin, "int time out"},
    {"MusicVolume", K::kBuiltin, "int percent out"},
    {"SetMusicVolume", K::kBuiltin, "int percent"},
    {"IsFullscreen", K::kBuiltin, "bool on out"},
    {"MonitorModeText", K::kBuiltin, "int monitor, int mode, text text out"},
    {"DisplayModeIndex", K::kBuiltin, "int display, int mode out"},
    {"SoundVolume", K::kBuiltin, "int percent out"},
    {"SetSoundVolume", K::kBuiltin, "int percent"},
    {"ActionBind", K::kBuiltin, "int action, int code, int scale"},
    {"ActionClearBindings", K::kBuiltin, "int action"},
    {"ActionBinding", K::kBuiltin, "int action, int index, int code out"},
    {"ControlSetAction", K::kBuiltin, "int set, int index, int action out"},
    {"ActionName", K::kBuiltin, "int action, text name out"},
    {"AxisCode", K::kBuiltin, "int axis, int code out"},
    {"ActionForCode", K::kBuiltin, "int set, int code, int action out"},
    {"CodeName", K::kBuiltin, "int code, text name out"},
    {"ControlSetFind", K::kBuiltin, "text name, int set out"},
    {"ActionCount", K::kBuiltin, "int set, int count out"},
    {"RawEventsDrop", K::kBuiltin, ""},
    {"RawKeyReleased", K::kBuiltin, "int code out"},
    {"ProgramVolume", K::kBuiltin, "int percent out"},
    {"SetProgramVolume", K::kBuiltin, "int percent"},
    {"Length", K::kBuiltin, "text text, int length out"},
    {"PostEvent", K::kBuiltin, "text script, int code, text name"},
    {"Mid", K::kBuiltin, "text text, int start, int count, text part out"},
    {"TextWidth", K::kBuiltin, "int display, text font, text text, int width out"},
    {"StateGetBool", K::kBuiltin, "int state, text name, bool value out"},
    {"StateGetInt", K::kBuiltin, "int state, text name, int value out"},
    {"StateGetText", K::kBuiltin, "int state, text name, text value out"},
    {"StateSetBool", K::kBuiltin, "int state, text name, bool value"},
    {"StateSetInt", K::kBuiltin, "int state, text name, int value"},
    {"StateSetText", K::kBuiltin, "int state, text name, text value"},
    {"Char", K::kBuiltin, "int code, text text out"},
    {"MouseButtonsSwapped", K::kBuiltin, "bool swapped out"},
    {"VoiceVolume", K::kBuiltin, "int percent out"},
    {"SetVoiceVolume", K::kBuiltin, "int percent"},
    {"JoystickCount", K::kBuiltin, "int count out"},
    {"Contains", K::kBuiltin, "text part, text whole, bool found out"},
    {"ObjectAt", K::kBuiltin, "int x, int y, text name out"},
};

// Parameters are written as in the game's routine list.
std::vector<hlsParam> Params(const std::string& text) {
  // Keeps one entry per parameter, in order. The text of Random, "int n, int value out", gives n
  // as an input and value as an output, both of type int.
  std::vector<hlsParam> out;
  for (const gameRoutineParam& g : GameRoutineParams(text)) {
    hlsParam p;
    p.name = g.name;
    // A parameter kind other than the three named, such as kUnused, falls back to int so that the
    // entry still has a type.
    p.type = g.type == gameParamType::kInt ? hlsType::kInt : g.type == gameParamType::kBool ? hlsType::kBool
             : g.type == gameParamType::kText ? hlsType::kText
                                               : hlsType::kInt;
    // Unused is tested first and wins over the out mark. The entry is kept rather than dropped, so
    // later parameters hold their positions.
    p.direction = g.type == gameParamType::kUnused ? hlsDirection::kUnused
                  : g.out                          ? hlsDirection::kOut
                                                   : hlsDirection::kIn;
    out.push_back(p);
  }
  return out;
}

std::vector<hlsRoutine> Build(const row* rows, size_t count) {
  std::vector<hlsRoutine> out;
  for (size_t i = 0; i < count; ++i) {
    hlsRoutine r;
    r.name = rows[i].name;
    r.kind = rows[i].kind;
    // The number is the position in the table: Random is 0, StateTime 1, MusicVolume 2. Inserting
    // or moving a row therefore renumbers all rows after it, and the order must match the engine's
    // numbers.
    if (r.kind == K::kBuiltin) r.number = int32_t(i);
    r.params = Params(rows[i].params);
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
    // Translates the game's kinds one by one. There is no default, so a kind added to the game
    // needs a case here, or the routine keeps the kind hlsRoutine starts with.
    switch (routine.kind) {
      case kRoutineFunction: r.kind = K::kFunction; break;
      case kRoutineObjectRender: r.kind = K::kObjectRender; break;
      case kRoutineRenderProcedure: r.kind = K::kRender; break;
      case kRoutineObjectHitTest: r.kind = K::kObjectHitTest; break;
    }
    r.params = Params(routine.params);
    out.push_back(std::move(r));
  }
  return out;
}

}  // namespace

// The words match those written in scripts for int, bool and text; the "?" covers a value that no
// case names.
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

// The list is read once, at the first call; later calls return the same vector.
const std::vector<hlsRoutine>& HlsAppRoutines() {
  static const std::vector<hlsRoutine> table = AppRoutines();
  return table;
}

const std::vector<hlsRoutine>& HlsBuiltins() {
  static const std::vector<hlsRoutine> table = Build(kBuiltin, std::size(kBuiltin));
  return table;
}

// Ignores case by upper-casing both sides, so "random" finds Random. App routines are searched
// first, so one of them hides a built-in of the same name. Returns null when neither table has the
// name; otherwise the pointer belongs to the table and must not be freed.
const hlsRoutine* HlsRoutineFind(const std::string& name) {
  std::string upper = UtilUpperCase(name);
  for (const auto* table : {&HlsAppRoutines(), &HlsBuiltins()})
    for (const hlsRoutine& r : *table)
      if (UtilUpperCase(r.name) == upper) return &r;
  return nullptr;
}
