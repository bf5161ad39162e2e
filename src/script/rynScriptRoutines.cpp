/*
 * Lets compiled script code call into the program through named registries and a fixed switch of
 * numbered built-ins. Registered routines sit in one file-wide state object, and lookups compare
 * upper-cased names. A call by number goes from the script's name list to the registry and then
 * into the routine, which reads and writes arguments in the calling thread's stack through
 * ScriptParamGet and ScriptParamSet. Those operations all go through one slot lookup, so a missing
 * thread or a bad index gives a neutral value or false. Registration must come before the first
 * call that uses the name.
 */
#include "script/rynScriptRoutines.h"

#include <chrono>
#include <cmath>
#include <random>
#include <vector>

#include "audio/rynAudio.h"
#include "graphics/rynFont.h"
#include "graphics/rynGraphics.h"
#include "input/rynInput.h"
#include "script/rynScriptObjects.h"
#include "state/rynState.h"
#include "state/rynStateData.h"

#include "framework/rynLog.h"
#include "framework/rynUtilities.h"
#include "script/rynScriptCode.h"
#include "script/rynScriptContract.h"

namespace {

// Entries are compared by exact text, so Register stores the upper-cased name and Find upper-cases
// what it is asked for.
template <typename T>
struct namedRoutine {
  std::string name;  // upper case
  T routine;
};

// One entry of the routines registry: a function routine (kind 0) or a
// render procedure (kind 2).
struct scriptRoutine {
  // Decides which of the two callables below is filled; the other stays empty, so callers check
  // the kind before using either.
  int32_t kind = 0;
  scriptFunctionRoutine function;
  scriptRenderProcedure render;
};

struct routineState {
  // Functions and render procedures share this list, so a name taken by one kind is refused to the
  // other. The two AppObj lists are separate and may reuse it.
  std::vector<namedRoutine<scriptRoutine>> routines;
  std::vector<namedRoutine<scriptAppObjInObject>> inObject;
  std::vector<namedRoutine<scriptAppObjRender>> render;
};
routineState g;

// Linear search. The result points into the vector, so it holds only until the next registration
// or reset.
template <typename T>
const namedRoutine<T>* Find(const std::vector<namedRoutine<T>>& list, const std::string& name) {
  std::string wanted = UtilUpperCase(name);
  for (const auto& r : list)
    if (r.name == wanted) return &r;
  return nullptr;
}

template <typename T>
bool Register(std::vector<namedRoutine<T>>& list, const std::string& name, T routine) {
  // The first registration wins: after "Play", registering "PLAY" returns false and leaves the old
  // routine in place.
  if (Find(list, name)) return false;
  list.push_back({UtilUpperCase(name), std::move(routine)});
  return true;
}

// The argument slot n of a thread inside a routine call, or null.
parameter* ArgumentSlot(scriptId id, int32_t thread, int32_t n) {
  // The returned pointer is into the thread's own stack, so use it at once; anything that resizes
  // the stack can invalidate it.
  std::shared_ptr<scriptThread> t = ScriptThreadFind(id, thread);
  // A paused thread has no argument slots here: reads give 0, false or empty text, and writes
  // report false.
  if (!t || t->paused) return nullptr;
  // Arguments lie below codeBase: with codeBase 10, argument 1 is slot 9 and argument 3 is slot 7.
  // The 64-bit subtraction cannot overflow for extreme n, so the range check sees the true value.
  int64_t slot = int64_t(t->codeBase) - n;
  if (slot < 0 || slot >= int64_t(t->stack.size())) return nullptr;
  return &t->stack[size_t(slot)];
}

}  // namespace

// Drops all three lists at once, which also invalidates any pointer obtained from Find.
void ScriptRoutinesReset() { g = {}; }

bool ScriptAppRoutineRegister(const std::string& name, scriptFunctionRoutine routine) {
  return Register(g.routines, name, scriptRoutine{0, std::move(routine), {}});
}

bool ScriptAppRenderRoutineRegister(const std::string& name, scriptRenderProcedure routine) {
  return Register(g.routines, name, scriptRoutine{2, {}, std::move(routine)});
}

int32_t ScriptAppRoutineKind(const std::string& name) {
  const namedRoutine<scriptRoutine>* r = Find(g.routines, name);
  return r ? r->routine.kind : -1;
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

// Returns a shared pointer, so the thread stays alive for the caller even if the script lets go of
// it.
std::shared_ptr<scriptThread> ScriptThreadFind(scriptId id, int32_t thread) {
  std::shared_ptr<script> s = ScriptFind(id);
  if (!s || s->threads.empty()) return nullptr;
  // Here -1 means the first thread in the list, whatever its id; other values are matched against
  // the ids.
  if (thread == -1) return s->threads[0];
  for (const auto& t : s->threads)
    if (t->id == thread) return t;
  return nullptr;
}

// Unlike arguments, n counts from 0 here. Every failure gives 0, the same value a routine can
// return itself, so only the log tells an unregistered name apart.
int32_t ScriptAppRoutineRun(scriptId id, int32_t thread, int32_t n) {
  // Holding this pointer until the return keeps the script object alive while the routine runs.
  std::shared_ptr<script> s = ScriptFind(id);
  if (!s || !ScriptThreadFind(id, thread)) return 0;
  if (n < 0 || size_t(n) >= s->appRoutineNames.size()) return 0;
  std::string name = UtilUpperCase(s->appRoutineNames[size_t(n)]);
  const auto* r = Find(g.routines, name);
  if (!r) {
    LogError("ScriptAppRoutineRun - App routine \"" + name + "\" has not been registered.");
    return 0;
  }
  // A render procedure has an empty function member, so it is turned away here with a message of
  // its own.
  if (r->routine.kind != 0) {
    LogError("ScriptAppRoutineRun - App routine \"" + name + "\" is not a standalone function or object function.");
    return 0;
  }
  // A copy: the routine may register others and so move the registry.
  scriptFunctionRoutine routine = r->routine.function;
  // Calling an empty std::function would throw, so a routine registered empty counts as 0.
  return routine ? routine(id, thread) : 0;
}

bool ScriptAppRoutineRenderRun(scriptId id, const std::string& routineName, int32_t display,
                               const std::string& objectName) {
  if (!ScriptFind(id)) return false;
  std::string name = UtilUpperCase(routineName);
  const auto* r = Find(g.routines, name);
  if (!r) {
    LogError("ScriptAppRoutineRenderRun - App routine \"" + name + "\" has not been registered.");
    return false;
  }
  if (r->routine.kind != 2) {
    LogError("ScriptAppRoutineRenderRun - App routine \"" + name + "\" is not a render procedure.");
    return false;
  }
  // Copied for the same reason as in ScriptAppRoutineRun: a registration during the call could
  // move the entry. An empty procedure draws nothing but still returns true.
  scriptRenderProcedure routine = r->routine.render;
  if (routine) routine(display, objectName);
  return true;
}

namespace {

// Volume levels as script percentages: level * 100, halves to even.
int32_t Percent(double level) { return int32_t(std::nearbyint(double(float(level)) * 100.0)); }
// Inverse of Percent, without clamping: 75 gives 0.75 and 150 gives 1.5.
double Level(int32_t percent) { return double(percent) / 100.0; }

// The last part of a script's file name: after the last backslash or colon.
std::string FileTail(const std::string& name) {
  size_t at = name.find_last_of("\\:");
  return at == std::string::npos ? name : name.substr(at + 1);
}

// Finds the target by file name without its folder, ignoring case: "menu" matches "data\Menu.vmc".
void PostToScript(scriptId caller, const std::string& scriptName, int32_t code, const std::string& eventName) {
  std::string wanted = UtilUpperCase(scriptName + ".vmc");
  for (int32_t i = 0; i < ScriptCount(); ++i) {
    std::shared_ptr<script> s = ScriptAt(i);
    if (UtilUpperCase(FileTail(s->fileName)) != wanted) continue;
    // The event is dropped, not queued, when the target is the caller itself, has no threads, or
    // its first thread is running.
    if (s->id != caller && !s->threads.empty() && !s->threads.front()->running)
      ScriptEventDeliver(*s, code, UtilUpperCase(eventName));
    // Only the first script with this name is considered, even if the event could not be delivered
    // to it.
    return;
  }
}

// Substring with positions from 1: Part("ABCDE", 2, 3) gives "BCD". A start below 1 becomes 1
// without shortening the count, so (0, 2) gives "AB".
std::string Part(const std::string& text, int32_t start, int32_t count) {
  if (start < 1) start = 1;
  // substr throws when the start lies past the end, so that case returns empty text first. A count
  // running past the end is simply cut off.
  if (count <= 0 || size_t(start) > text.size()) return {};
  return text.substr(size_t(start) - 1, size_t(count));
}

std::string NameAt(scriptId id, int32_t x, int32_t y) {
  std::shared_ptr<script> s = ScriptFind(id);
  if (!s) return {};
  return ScriptObjectEventObject(*s, ScriptObjectUnder(*s, -1, x, y)).name;
}

uint32_t RandomBelow(int32_t n) {
  // Reseeded from the clock before every draw.
  std::mt19937 engine(uint32_t(std::chrono::steady_clock::now().time_since_epoch().count()));
  // Without this, n = 0 would wrap to an upper bound of 4294967295 below. For n = 6 the draw
  // covers 0 to 5.
  if (n < 1) return 0;
  return std::uniform_int_distribution<uint32_t>(0, uint32_t(n) - 1)(engine);
}

}  // namespace

// Inputs take the first argument numbers and a result goes in the next one: Mid reads 1 to 3 and
// writes 4. A routine without inputs writes its result to 1.
int32_t ScriptBuiltinRun(scriptId id, int32_t thread, int32_t n) {
  auto I = [&](int32_t k) { return ScriptParamGetInteger(id, thread, k); };
  auto B = [&](int32_t k) { return ScriptParamGetBoolean(id, thread, k); };
  auto S = [&](int32_t k) { return ScriptParamGetString(id, thread, k); };
  auto SetI = [&](int32_t k, int32_t v) { ScriptParamSetInteger(id, thread, k, v); };
  auto SetB = [&](int32_t k, bool v) { ScriptParamSetBoolean(id, thread, k, v); };
  auto SetS = [&](int32_t k, const std::string& v) { ScriptParamSetString(id, thread, k, v); };
  switch (n) {
    case kBuiltinRandom: SetI(2, int32_t(RandomBelow(I(1)))); break;
    case kBuiltinStateTime: SetI(1, StateGetTime(StateGetCurrent())); break;
    case kBuiltinMusicVolume: SetI(1, Percent(AudioVolumeGetMusic())); break;
    case kBuiltinSetMusicVolume: AudioVolumeSetMusic(Level(I(1))); break;
    case kBuiltinIsFullscreen: SetB(1, GraphicsIsFullscreen()); break;
    case kBuiltinMonitorModeText: SetS(3, GraphicsMonitorGetModeText(I(1), I(2))); break;
    case kBuiltinDisplayModeIndex: SetI(2, GraphicsDisplayGetModeIndex(I(1))); break;
    case kBuiltinSoundVolume: SetI(1, Percent(AudioVolumeGetSound())); break;
    case kBuiltinSetSoundVolume: AudioVolumeSetSound(Level(I(1))); break;
    // The cast keeps only the low eight bits of the third argument, so 256 becomes 0.
    case kBuiltinActionBind: InputActionBind(I(1), I(2), uint8_t(I(3))); break;
    case kBuiltinActionClearBindings: InputActionClearBindings(I(1)); break;
    case kBuiltinActionBinding: SetI(3, InputActionGetBinding(I(1), I(2))); break;
    case kBuiltinControlSetAction: SetI(3, InputControlSetGetAction(I(1), I(2))); break;
    case kBuiltinActionName: SetS(2, InputActionGetName(I(1))); break;
    case kBuiltinAxisCode: SetI(2, InputAxisCode(I(1))); break;
    case kBuiltinActionForCode: SetI(3, InputActionForCode(I(1), I(2))); break;
    case kBuiltinCodeName: SetS(2, InputCodeName(I(1))); break;
    case kBuiltinControlSetFind: SetI(2, InputControlSetFind(S(1))); break;
    case kBuiltinActionCount: SetI(2, InputActionCount(I(1))); break;
    case kBuiltinRawEventsDrop: InputRawEventsTake(InputControlSetActive()); break;
    case kBuiltinRawKeyReleased: {
      int32_t code = 0;
      // Picks the first non-axis event with value 0 and leaves code 0 if there is none. The rest
      // of the taken batch is discarded.
      for (const inputEvent& e : InputRawEventsTake(InputControlSetActive()))
        if (e.value == 0 && !InputIsAxis(e.id)) {
          code = e.id;
          break;
        }
      SetI(1, code);
      break;
    }
    case kBuiltinProgramVolume: SetI(1, Percent(AudioVolumeGetApp())); break;
    case kBuiltinSetProgramVolume: AudioVolumeSetApp(Level(I(1))); break;
    // Counts bytes, as Mid does for its positions.
    case kBuiltinLength: SetI(2, int32_t(S(1).size())); break;
    case kBuiltinPostEvent: PostToScript(id, S(1), I(2), S(3)); break;
    case kBuiltinMid: SetS(4, Part(S(1), I(2), I(3))); break;
    case kBuiltinTextWidth: {
      fontId font = FontFindByName(I(1), S(2));
      // A font id of 0 or less is not measured; the width is then 0.
      SetI(4, font > 0 ? FontTextWidth(font, S(3)) : 0);
      break;
    }
    case kBuiltinStateGetBool: SetB(3, StateVariableGetBoolean(I(1), S(2))); break;
    case kBuiltinStateGetInt: SetI(3, StateVariableGetInteger(I(1), S(2))); break;
    case kBuiltinStateGetText: SetS(3, StateVariableGetString(I(1), S(2))); break;
    case kBuiltinStateSetBool: StateVariableSetBoolean(I(1), S(2), B(3)); break;
    case kBuiltinStateSetInt: StateVariableSetInteger(I(1), S(2), I(3)); break;
    case kBuiltinStateSetText: StateVariableSetString(I(1), S(2), S(3)); break;
    // Gives a one-byte string from the low eight bits: 65 and 321 both give "A", and 0 gives a
    // string holding a zero byte, not an empty one.
    case kBuiltinChar: SetS(2, std::string(1, char(uint8_t(I(1))))); break;
    case kBuiltinMouseButtonsSwapped: SetB(1, InputMouseButtonsSwapped()); break;
    case kBuiltinVoiceVolume: SetI(1, Percent(AudioVolumeGetVoice())); break;
    case kBuiltinSetVoiceVolume: AudioVolumeSetVoice(Level(I(1))); break;
    case kBuiltinJoystickCount: SetI(1, InputJoystickCount()); break;
    // Argument 1 is the text sought and argument 2 the text searched; an empty argument 1 is
    // always found.
    case kBuiltinContains: SetB(3, S(2).find(S(1)) != std::string::npos); break;
    case kBuiltinObjectAt: SetS(3, NameAt(id, I(1), I(2))); break;
    default: return 0;
  }
  return 1;
}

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

// Replaces the whole parameter, whatever it held before, so the slot takes the type of the new
// value. False means there was no slot and nothing was written.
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
