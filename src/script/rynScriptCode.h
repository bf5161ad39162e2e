// Script code: the stack machine that runs a script's compiled code.
//
// Values are `parameter`s: integers, booleans or texts, converted on demand
// (an integer text such as "-12" reads as its number, any other text as 0; a
// text is true when it says "TRUE" in any case). Each script has code
// threads: thread 0 exists from the script's creation, runs the start code
// and the listener, and is never removed; the fork instruction adds threads,
// which run once per tick (ScriptThreadsRun) until they finish. A thread's
// stack holds its values and its variables: a variable is a stack slot named
// by a mode and a number, absolute or relative to codeBase (arguments below
// it, locals at and above it).
//
// Threads are cooperative. A run goes on until the outermost routine returns,
// the thread yields (it then waits, paused, to be resumed) or an instruction
// fails; a failure ends the run silently and leaves the thread's stack as it
// was. Events (code, name) are delivered synchronously to the listener of
// thread 0 with the name and the code as arguments 2 and 1; an event that
// arrives while thread 0 waits is dropped.
//
// A run that goes on past its first instructions decodes the instructions of
// its loops once (jumps, comparisons, arithmetic and pushes on variables and
// integer literals, pops, calls and returns) and runs them from a table of
// its own; results, failures and costs against the instruction limit are
// those of running from the bytes.
//
// Instruction layout: one opcode byte (bits 0 to 5 the instruction, bit 6
// operand 1 is a variable, bit 7 operand 2 is a variable) and its operands,
// little-endian. kScriptInstructionNames lists the instructions that exist.
#pragma once

#include <cstdint>
#include <string>

#include "script/rynScript.h"

enum scriptInstruction : uint8_t {
  kOpReturn = 0,
  kOpCall = 1,
  kOpNot = 5,
  kOpJump = 10,
  kOpJumpNotEqual = 11,
  kOpJumpEqual = 12,
  kOpJumpGreaterEqual = 13,
  kOpJumpLess = 14,
  kOpJumpGreater = 15,
  kOpJumpLessEqual = 16,
  kOpMove = 17,
  kOpAdd = 18,
  kOpSubtract = 19,
  kOpAnd = 20,
  kOpOr = 21,
  kOpMultiply = 22,
  kOpDivide = 23,
  kOpRemainder = 24,
  kOpPush = 25,
  kOpPop = 26,
  kOpCallApp = 31,
  kOpCallBuiltin = 32,
  kOpSetAttribute = 33,
  kOpGetAttribute = 34,
  kOpNop = 35,
  kOpYield = 36,
  kOpFork = 37,
};
constexpr uint8_t kOpVariable1 = 0x40;
constexpr uint8_t kOpVariable2 = 0x80;
constexpr uint8_t kOpMask = 0x3F;

parameter ParameterInteger(int32_t value);
parameter ParameterBoolean(bool value);
parameter ParameterText(std::string value);
int32_t ParameterToInteger(const parameter& p);
bool ParameterToBoolean(const parameter& p);
std::string ParameterToText(const parameter& p);

// One tick: the animation pass, the input pass, then the thread pass.
void ScriptTick(scriptId id);
void ScriptThreadsRun(scriptId id);
void ScriptThreadResume(scriptId id, int32_t thread);
bool ScriptIsWaiting(scriptId id);
bool ScriptIsBusy(scriptId id);
void ScriptEventPost(scriptId id, int32_t code, const std::string& name);
void ScriptEventPostExact(scriptId id, int32_t code, const std::string& name);

// Delivers an event to the listener of thread 0 (the deliverers of the
// script engine check their own conditions first).
void ScriptEventDeliver(script& s, int32_t code, const std::string& name);
// Starts a run of a thread at a code offset (start code, listener).
void ScriptRunStart(script& s, scriptThread& t, int32_t address);

// The most instructions one run may execute before it ends as if it had
// failed; 0 means no limit, which is how the engine runs. Only harnesses
// that run untrusted code set a limit.
void ScriptCodeSetInstructionLimit(uint64_t limit);
