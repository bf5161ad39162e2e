// The code generator of the script language: turns a checked file into the
// bytes of a version 11 script file for the machine as it is.
//
// Stack layout. Thread 0's start code (offset 0) pushes one slot per script
// variable, so script variables are the absolute slots 0..n-1 of thread 0 for
// as long as the script lives; then it runs the initialisers and "on load".
// Events arrive with the name and the code pushed on top (arguments 2 and 1
// of the listener run); the generated listener compares them with each
// handler's code and name in source order and jumps to the first handler
// that matches, so a handler sees them as %a1 and %a2 and its locals start
// at %l0. A function call pushes a slot for the result, then the arguments in
// order, so parameter i of n is %a(n-i) and the result %a(n+1); the callee
// pops its locals before it returns. App routines and built-ins take
// parameter 1 as the slot pushed last, so their arguments are pushed from the
// last to the first and evaluated in that order; out parameters and results
// are read back from their slots before the arguments are popped.
//
// Expressions are evaluated into temporaries on top of the stack; every code
// path that joins another leaves the same number of slots, so the generator
// knows each local's slot while it writes the code. A forked thread runs
// "call f" on its copy of the stack and then jumps to a final no-op at the
// very end of the code, where its run ends.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "hlsChecker.h"

struct hlsOutput {
  scriptFileData data;
  // Source lines to show, as comments, before the instruction at an offset.
  std::map<size_t, std::vector<std::string>> notes;
};

// sourceLines[f] holds the lines of file f (0: the compiled file, then the
// included ones), fileNames[f] the name shown before an included file's
// lines in the listing.
hlsOutput HlsGenerate(const hlsProgram& program, const hlsChecked& checked,
                      const std::vector<std::vector<std::string>>& sourceLines,
                      const std::vector<std::string>& fileNames);
