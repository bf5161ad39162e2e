// The checker of the script language: resolves every name of a parsed file,
// gives every expression its type, and reports what the machine would run
// but the author surely did not mean.
//
// Values have one of three types, int, bool and text, fixed where a variable
// is declared; a List's item values have none ("any") and take the type their
// use asks for. The machine converts silently between types (an int added
// to a text slot is appended as digits, a text compared with an int compares
// texts, a text written to a number attribute reads as 0), so the checker
// refuses mixed operations and asks for int(), bool() or text(): only
// text + value (joining) and value-of-any conversions stay implicit.
//
// It also builds the file's objects from their VMS-style blocks, checks every
// routine call against the routine table (kinds, directions, arity) and
// refuses a fork of a function that writes a script variable, directly or
// through the functions it calls: the forked thread would write its own copy.
#pragma once

#include <deque>
#include <memory>
#include <vector>

#include "hlsParser.h"
#include "script/rynScriptFile.h"

struct hlsSymbol {
  enum kind_t : uint8_t { kLocal, kParam, kGlobal, kConstant } kind = kLocal;
  std::string name;
  hlsType type = hlsType::kInt;
  hlsPosition at;
  int32_t index = 0;       // kParam: position (0 first); kGlobal: stack slot
  int32_t paramCount = 0;  // kParam: the function's parameter count
  int64_t number = 0;      // kConstant (int, bool)
  std::string text;        // kConstant (text)
};

struct hlsChecked {
  std::vector<scriptFileObject> objects;
  std::deque<hlsSymbol> symbols;
  std::vector<hlsSymbol*> scriptVariables;  // in slot order
  std::deque<hlsRoutine> declared;          // routines declared by the file
  bool usesFork = false;
};

// Checks a parsed file; appends diagnostics. The result is only fit for the
// code generator when no error was reported.
std::unique_ptr<hlsChecked> HlsCheck(hlsProgram& program, std::vector<hlsDiagnostic>& diagnostics);
