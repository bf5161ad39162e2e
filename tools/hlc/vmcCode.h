// Script code for `hlc vmc`: one instruction as the text form shows it, and
// its encoding. The disassembler decodes an instruction and keeps it only
// when encoding it again gives the same bytes; anything else is shown as raw
// bytes, so every code block prints and rebuilds exactly.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "script/rynScript.h"
#include "script/rynScriptFile.h"

// A variable reference (mode and number), or for index operands mode 3 with
// a literal number.
struct vmcVariable {
  uint8_t mode = 0;
  int32_t n = 0;
};

struct vmcOperand {
  enum kind_t : uint8_t { kValue, kVariable, kAddress, kNumber, kAttribute } kind = kValue;
  bool isVariable = false;           // kValue: a variable rather than a literal
  vmcVariable variable;              // kValue (variable), kVariable
  parameter literal;                 // kValue (literal)
  int32_t address = 0;               // kAddress
  std::string label;                 // kAddress given by name (assembler)
  uint16_t number = 0;               // kNumber: routine number; kAttribute: object index
  uint8_t attribute = 0;             // kAttribute
  std::optional<vmcVariable> index;  // kAttribute: the index operand, when present
};

struct vmcInstruction {
  uint8_t op = 0;  // instruction number
  std::vector<vmcOperand> operands;
};

enum class vmcShape : uint8_t {
  kNone,          // ret, pop, nop, yield
  kAddress,       // call, jmp, fork
  kVariable,      // not
  kCompare,       // A value, B value, address
  kArithmetic,    // A value, B variable
  kValue,         // push
  kNumber,        // callapp, builtin
  kSetAttribute,  // object.attribute[index], A value
  kGetAttribute,  // object.attribute[index]
};

struct vmcOpInfo {
  uint8_t op;
  const char* mnemonic;
  vmcShape shape;
};

const vmcOpInfo* VmcOpByNumber(uint8_t op);
const vmcOpInfo* VmcOpByMnemonic(const std::string& mnemonic);

// Encodes an instruction (addresses must be resolved); text literals use a
// two-byte length from version 9 on.
std::vector<uint8_t> VmcEncode(const vmcInstruction& instruction, int32_t version);
// Decodes one instruction at an offset; objectTypes gives each object's type
// so that List item attributes take their index operand. Null when the bytes
// do not form an instruction.
std::optional<vmcInstruction> VmcDecode(const std::vector<uint8_t>& code, size_t offset, int32_t version,
                                        const std::vector<int32_t>& objectTypes, size_t& length);

// A text in double quotes with the escapes the text form reads back.
std::string VmcQuote(const std::string& text);
// Whether a word can stand as a label or object name in the text form.
bool VmcIsIdentifier(const std::string& text);
// The text form of a script file (what "hlc vmc dis" prints); notes are
// comment lines printed before the instruction at a code offset.
std::string VmcPrint(const scriptFileData& data, const std::map<size_t, std::vector<std::string>>& notes = {});

// Registers, for every app routine name in a script file's bytes, a stand-in
// that prints "call <NAME>" and the calling thread's stack (bottom to top).
void VmcRegisterStandIns(const std::string& bytes);
