// Script routines: the registries through which script code reaches the
// program.
//
// The game registers its app routines by name before the first script is
// loaded; a script names the app routines it calls in its file and calls
// them by position in that list (instruction 31). Names are stored upper-
// cased and are unique within a registry; lookups upper-case the wanted name.
// A function routine gets the calling script's id and thread id, reads its
// arguments from that thread's stack (argument n is slot codeBase - n) with
// the ScriptParamGet operations, writes its results with ScriptParamSet, and
// answers 1 to let the thread go on. AppObj objects resolve their hit-test
// and render routines by name when their script file is read.
//
// A render procedure (registered like a function routine, in the same
// registry) draws a Render object: it gets the display being drawn and the
// object's name. Built-in routines (instruction 32) are the engine's own
// forty routines, numbered 0 to 39: volumes, input bindings, display modes,
// state variables and text helpers.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "script/rynScript.h"

using scriptFunctionRoutine = std::function<int32_t(scriptId, int32_t threadId)>;
using scriptRenderProcedure = std::function<void(int32_t display, const std::string& objectName)>;

// Empties every registry (module start and stop).
void ScriptRoutinesReset();

bool ScriptAppRoutineRegister(const std::string& name, scriptFunctionRoutine routine);
bool ScriptAppRenderRoutineRegister(const std::string& name, scriptRenderProcedure routine);
bool ScriptAppObjInObjectRegister(const std::string& name, scriptAppObjInObject routine);
bool ScriptAppObjRenderRegister(const std::string& name, scriptAppObjRender routine);
// The kind a name is registered under in the routines registry: 0 a
// function routine, 2 a render procedure; -1 when it is not registered.
int32_t ScriptAppRoutineKind(const std::string& name);
scriptAppObjInObject ScriptAppObjInObjectFind(const std::string& name);
scriptAppObjRender ScriptAppObjRenderFind(const std::string& name);
scriptAppObjAnimate ScriptAppObjAnimateFind(const std::string& name);

// Runs entry n of the script's app routine names; 0 when it cannot.
int32_t ScriptAppRoutineRun(scriptId script, int32_t thread, int32_t n);
// Runs the render procedure of that name for a Render object; false (logged)
// when it is not registered or is not a render procedure.
bool ScriptAppRoutineRenderRun(scriptId script, const std::string& name, int32_t display,
                               const std::string& objectName);
// Runs built-in routine n; 0 for a number that has no routine.
int32_t ScriptBuiltinRun(scriptId script, int32_t thread, int32_t n);

// Argument n (from 1) of a thread (-1: thread 0) that is inside a routine call.
int32_t ScriptParamGetInteger(scriptId script, int32_t thread, int32_t n);
bool ScriptParamGetBoolean(scriptId script, int32_t thread, int32_t n);
std::string ScriptParamGetString(scriptId script, int32_t thread, int32_t n);
bool ScriptParamSetInteger(scriptId script, int32_t thread, int32_t n, int32_t value);
bool ScriptParamSetBoolean(scriptId script, int32_t thread, int32_t n, bool value);
bool ScriptParamSetString(scriptId script, int32_t thread, int32_t n, const std::string& value);

// The thread of a script by id (-1: thread 0), or null.
std::shared_ptr<scriptThread> ScriptThreadFind(scriptId script, int32_t thread);
