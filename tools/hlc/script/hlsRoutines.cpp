#include "hlsRoutines.h"

#include "framework/rynUtilities.h"
#include "game/GameRoutineList.h"

namespace {

struct row {
  const char* name;
  scriptRoutineKind kind;
  const char* params;  // "text agent, int x out, - unused, bool on"
};

// The engine's built-ins by number; results are the last parameters ("out").
constexpr row kBuiltin[] = {
    {"Random", kRoutineBuiltin, "int n, int value out"},
    {"StateTime", kRoutineBuiltin, "int time out"},
    {"MusicVolume", kRoutineBuiltin, "int percent out"},
    {"SetMusicVolume", kRoutineBuiltin, "int percent"},
    {"IsFullscreen", kRoutineBuiltin, "bool on out"},
    {"MonitorModeText", kRoutineBuiltin, "int monitor, int mode, text text out"},
    {"DisplayModeIndex", kRoutineBuiltin, "int display, int mode out"},
    {"SoundVolume", kRoutineBuiltin, "int percent out"},
    {"SetSoundVolume", kRoutineBuiltin, "int percent"},
    {"ActionBind", kRoutineBuiltin, "int action, int code, int scale"},
    {"ActionClearBindings", kRoutineBuiltin, "int action"},
    {"ActionBinding", kRoutineBuiltin, "int action, int index, int code out"},
    {"ControlSetAction", kRoutineBuiltin, "int set, int index, int action out"},
    {"ActionName", kRoutineBuiltin, "int action, text name out"},
    {"AxisCode", kRoutineBuiltin, "int axis, int code out"},
    {"ActionForCode", kRoutineBuiltin, "int set, int code, int action out"},
    {"CodeName", kRoutineBuiltin, "int code, text name out"},
    {"ControlSetFind", kRoutineBuiltin, "text name, int set out"},
    {"ActionCount", kRoutineBuiltin, "int set, int count out"},
    {"RawEventsDrop", kRoutineBuiltin, ""},
    {"RawKeyReleased", kRoutineBuiltin, "int code out"},
    {"ProgramVolume", kRoutineBuiltin, "int percent out"},
    {"SetProgramVolume", kRoutineBuiltin, "int percent"},
    {"Length", kRoutineBuiltin, "text text, int length out"},
    {"PostEvent", kRoutineBuiltin, "text script, int code, text name"},
    {"Mid", kRoutineBuiltin, "text text, int start, int count, text part out"},
    {"TextWidth", kRoutineBuiltin, "int display, text font, text text, int width out"},
    {"StateGetBool", kRoutineBuiltin, "int state, text name, bool value out"},
    {"StateGetInt", kRoutineBuiltin, "int state, text name, int value out"},
    {"StateGetText", kRoutineBuiltin, "int state, text name, text value out"},
    {"StateSetBool", kRoutineBuiltin, "int state, text name, bool value"},
    {"StateSetInt", kRoutineBuiltin, "int state, text name, int value"},
    {"StateSetText", kRoutineBuiltin, "int state, text name, text value"},
    {"Char", kRoutineBuiltin, "int code, text text out"},
    {"MouseButtonsSwapped", kRoutineBuiltin, "bool swapped out"},
    {"VoiceVolume", kRoutineBuiltin, "int percent out"},
    {"SetVoiceVolume", kRoutineBuiltin, "int percent"},
    {"JoystickCount", kRoutineBuiltin, "int count out"},
    {"Contains", kRoutineBuiltin, "text part, text whole, bool found out"},
    {"ObjectAt", kRoutineBuiltin, "int x, int y, text name out"},
};

// Parameters are written as in the game's routine list.
std::vector<hlsParam> Params(const std::string& text) {
  std::vector<hlsParam> out;
  for (const gameRoutineParam& g : GameRoutineParams(text)) {
    hlsParam p;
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

std::vector<hlsRoutine> Build(const row* rows, size_t count) {
  std::vector<hlsRoutine> out;
  for (size_t i = 0; i < count; ++i) {
    hlsRoutine r;
    r.name = rows[i].name;
    r.kind = rows[i].kind;
    if (r.kind == kRoutineBuiltin) r.number = int32_t(i);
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
  static const std::vector<hlsRoutine> table = Build(kBuiltin, std::size(kBuiltin));
  return table;
}

const hlsRoutine* HlsRoutineFind(const std::string& name) {
  std::string upper = UtilUpperCase(name);
  for (const auto* table : {&HlsAppRoutines(), &HlsBuiltins()})
    for (const hlsRoutine& r : *table)
      if (UtilUpperCase(r.name) == upper) return &r;
  return nullptr;
}
