#include "script/rynScriptCode.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "framework/rynUtilities.h"
#include "script/rynScriptInput.h"
#include "script/rynScriptObjects.h"
#include "script/rynScriptRender.h"
#include "script/rynScriptRoutines.h"
#include "state/rynState.h"

namespace {

constexpr uint64_t kNoLimit = std::numeric_limits<uint64_t>::max();

struct codeState {
  // Units of work left before every run ends; without a limit it never runs
  // out. With a limit, copying or building a text or a stack costs its size,
  // so that untrusted code cannot make memory grow faster than the budget.
  uint64_t budget = kNoLimit;
  bool limited = false;
};
codeState g;

bool Spend(uint64_t units) {
  if (g.budget < units) {
    g.budget = 0;
    return false;
  }
  if (g.limited) g.budget -= units;
  return true;
}

// The run loop's own helpers are forced inline so that the code position
// stays in a register instead of going through memory on every operand.
#define HL_HOT [[gnu::always_inline]] inline

HL_HOT int32_t I32At(const uint8_t* p) {
  return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}

// Reads the code of one run; every read is checked against the code's end.
struct codeReader {
  const uint8_t* code;
  size_t size;
  size_t pc;

  HL_HOT bool U8(uint8_t& out) {
    if (pc >= size) return false;
    out = code[pc++];
    return true;
  }
  HL_HOT bool U16(uint16_t& out) {
    if (size - pc < 2) return false;
    out = uint16_t(code[pc] | code[pc + 1] << 8);
    pc += 2;
    return true;
  }
  HL_HOT bool I32(int32_t& out) {
    if (size - pc < 4) return false;
    out = I32At(code + pc);
    pc += 4;
    return true;
  }
  HL_HOT bool Address(int32_t& out) { return I32(out) && out >= 0 && size_t(out) < size; }
};

HL_HOT parameter* Slot(scriptThread& t, uint8_t mode, int32_t n) {
  int64_t slot = mode == 1 ? int64_t(t.codeBase) - n : mode == 2 ? int64_t(t.codeBase) + n : int64_t(n);
  // Checked against the stack's extent in bytes, which needs no division.
  auto bytes =
      reinterpret_cast<const char*>(t.stack.data() + t.stack.size()) - reinterpret_cast<const char*>(t.stack.data());
  if (slot < 0 || uint64_t(slot) * sizeof(parameter) >= uint64_t(bytes)) return nullptr;
  return &t.stack[size_t(slot)];
}

HL_HOT parameter* Variable(codeReader& r, scriptThread& t) {
  uint8_t mode;
  int32_t n;
  if (!r.U8(mode) || !r.I32(n)) return nullptr;
  return Slot(t, mode, n);
}

// A literal operand: its type byte and value, decoded into `literal`.
const parameter* Literal(codeReader& r, int32_t version, parameter& literal) {
  uint8_t type;
  if (!r.U8(type)) return nullptr;
  switch (type) {
    case kParamInteger:
      if (!r.I32(literal.integer)) return nullptr;
      literal.type = kParamInteger;
      return &literal;
    case kParamBoolean: {
      uint8_t b;
      if (!r.U8(b) || b > 1) return nullptr;
      literal.type = kParamBoolean;
      literal.boolean = b;
      return &literal;
    }
    case kParamText: {
      size_t length;
      if (version >= 9) {
        uint16_t n;
        if (!r.U16(n)) return nullptr;
        length = n;
      } else {
        uint8_t n;
        if (!r.U8(n)) return nullptr;
        length = n;
      }
      if (r.size - r.pc < length || !Spend(length)) return nullptr;
      literal.type = kParamText;
      literal.text.assign(reinterpret_cast<const char*>(r.code + r.pc), length);
      r.pc += length;
      return &literal;
    }
    default: return nullptr;
  }
}

// A value operand: a variable's slot, or a literal decoded into `literal`.
// Integer literals, the common case, are read in place; the others go
// through a copy of the reader so that the run loop's reader never leaves
// its registers.
HL_HOT const parameter* Value(codeReader& r, scriptThread& t, bool isVariable, int32_t version, parameter& literal) {
  if (isVariable) return Variable(r, t);
  if (r.size - r.pc >= 5 && r.code[r.pc] == kParamInteger) {
    literal.integer = I32At(r.code + r.pc + 1);
    literal.type = kParamInteger;
    r.pc += 5;
    return &literal;
  }
  codeReader other = r;
  const parameter* value = Literal(other, version, literal);
  r.pc = other.pc;
  return value;
}

// An index operand: a variable's integer value, or with mode 3 the number itself.
HL_HOT bool Index(codeReader& r, scriptThread& t, int32_t& out) {
  uint8_t mode;
  int32_t n;
  if (!r.U8(mode) || !r.I32(n)) return false;
  if (mode == 3) {
    out = n;
    return true;
  }
  if (mode > 2) return false;
  parameter* p = Slot(t, mode, n);
  if (!p) return false;
  out = ParameterToInteger(*p);
  return true;
}

HL_HOT void Assign(parameter& to, const parameter& from) {
  to.type = from.type;
  switch (from.type) {
    case kParamInteger:
      to.integer = from.integer;
      to.text.clear();
      break;
    case kParamBoolean:
      to.boolean = from.boolean;
      to.text.clear();
      break;
    default: to = from; break;
  }
}

HL_HOT size_t TextSize(const parameter& p) { return p.type == kParamText ? p.text.size() : 0; }

// Pushes a copy of a value, built in its new slot. The value may be a slot of
// the same stack, which growing the stack moves: an integer or a boolean is
// read before the push, anything else is copied first.
HL_HOT void Push(std::vector<parameter>& stack, const parameter& a) {
  const parameterType type = a.type;
  if (type == kParamInteger || type == kParamBoolean) {
    const int32_t integer = type == kParamInteger ? a.integer : 0;
    const uint8_t boolean = type == kParamBoolean ? a.boolean : 0;
    parameter& p = stack.emplace_back();
    p.type = type;
    p.integer = integer;
    p.boolean = boolean;
    return;
  }
  parameter copy;
  Assign(copy, a);
  stack.push_back(std::move(copy));
}

// Three-way comparison with the type of a deciding; false when a's type has none.
HL_HOT bool Compare(const parameter& a, const parameter& b, int& result) {
  switch (a.type) {
    case kParamInteger: {
      int32_t x = a.integer, y = b.type == kParamInteger ? b.integer : ParameterToInteger(b);
      result = x < y ? -1 : x > y ? 1 : 0;
      return true;
    }
    case kParamBoolean: {
      int x = a.boolean ? 1 : 0, y = ParameterToBoolean(b) ? 1 : 0;
      result = x - y;
      return true;
    }
    case kParamText: {
      int c = b.type == kParamText ? a.text.compare(b.text) : a.text.compare(ParameterToText(b));
      result = c < 0 ? -1 : c > 0 ? 1 : 0;
      return true;
    }
    default: return false;
  }
}

HL_HOT bool Condition(uint8_t op, int c) {
  switch (op) {
    case kOpJumpNotEqual: return c != 0;
    case kOpJumpEqual: return c == 0;
    case kOpJumpGreaterEqual: return c >= 0;
    case kOpJumpLess: return c < 0;
    case kOpJumpGreater: return c > 0;
    default: return c <= 0;
  }
}

HL_HOT int32_t Wrap(int64_t v) { return int32_t(uint32_t(uint64_t(v))); }

HL_HOT int32_t IntegerArithmetic(uint8_t op, int32_t b, int32_t a) {
  switch (op) {
    case kOpAdd: return Wrap(int64_t(b) + a);
    case kOpSubtract: return Wrap(int64_t(b) - a);
    case kOpAnd: return b & a;
    case kOpOr: return b | a;
    case kOpMultiply: return Wrap(int64_t(b) * a);
    case kOpDivide:
      if (a == 0) return 0;
      return Wrap(int64_t(b) / a);  // the lowest value by -1 wraps to itself
    default:
      if (a == 0) return 0;
      return int32_t(int64_t(b) % a);
  }
}

bool BooleanArithmetic(uint8_t op, bool b, const parameter& a) {
  int32_t bi = b ? 1 : 0, ai = ParameterToInteger(a);
  switch (op) {
    case kOpAdd: return Wrap(int64_t(bi) + ai) != 0;
    case kOpSubtract: return bi != ai;
    case kOpAnd: return b && ParameterToBoolean(a);
    case kOpOr: return b || ParameterToBoolean(a);
    case kOpMultiply: return Wrap(int64_t(bi) * ai) != 0;
    default: return ai != 0 && bi != 0;
  }
}

bool TextArithmetic(uint8_t op, std::string& b, const parameter& a) {
  switch (op) {
    case kOpAdd:
      if (a.type == kParamText) {
        if (!Spend(b.size() + a.text.size())) return false;
        b += a.text;
      } else {
        b += ParameterToText(a);
      }
      return true;
    case kOpSubtract:
      if (a.type == kParamInteger) {
        // A negative count has no meaning; the text stays as it is.
        if (a.integer >= 0) b.resize(size_t(a.integer) < b.size() ? b.size() - size_t(a.integer) : 0);
      } else {
        std::string cut = ParameterToText(a);
        size_t at = b.find(cut);
        if (at != std::string::npos && at + cut.size() == b.size()) b.resize(at);
      }
      return true;
    case kOpAnd: b = ParameterToBoolean(ParameterText(b)) && ParameterToBoolean(a) ? "TRUE" : "FALSE"; return true;
    case kOpOr: b = ParameterToBoolean(ParameterText(b)) || ParameterToBoolean(a) ? "TRUE" : "FALSE"; return true;
    default: b.clear(); return true;
  }
}

bool Arithmetic(uint8_t op, parameter& b, const parameter& a) {
  if (op == kOpMove) {
    if (!Spend(TextSize(a))) return false;
    Assign(b, a);
    return true;
  }
  switch (b.type) {
    case kParamInteger: b.integer = IntegerArithmetic(op, b.integer, ParameterToInteger(a)); return true;
    case kParamBoolean: b.boolean = BooleanArithmetic(op, b.boolean != 0, a) ? 1 : 0; return true;
    case kParamText: return TextArithmetic(op, b.text, a);
    default: return true;
  }
}

// A conditional jump's decision: compares a with b in a's type.
HL_HOT bool JumpTaken(uint8_t op, const parameter& a, const parameter& b) {
  int c;
  return Compare(a, b, c) && Condition(op, c);
}

// An arithmetic instruction applied to the variable b; false when it fails.
HL_HOT bool ArithmeticStep(uint8_t op, const parameter* a, parameter* b, parameter& literalA) {
  if (a->type == kParamInteger && b->type == kParamInteger && op != kOpMove) {  // integers need no conversion
    b->integer = IntegerArithmetic(op, b->integer, a->integer);
    return true;
  }
  if (a == b) {  // the value is a copy of the slot
    literalA = *a;
    a = &literalA;
  }
  return Arithmetic(op, *b, *a);
}

// Decoded instructions. A run that goes on for a while decodes the
// instructions it executes into a small table indexed by code position, so
// that a loop reads its operands once instead of on every pass. Jumps,
// comparisons, arithmetic, push, pop, call and return are decoded, and only
// when all their operands are variables or integer literals and complete (an
// address inside the code); everything else, and any instruction that would
// fail while being read, runs from the code bytes as before, so every check
// and every cost against the instruction limit stays as it was. The table
// belongs to the run, so it can never outlive or disagree with the code it
// was read from.
constexpr uint8_t kLiteralOperand = 3;  // besides the slot modes 0, 1 and 2
constexpr size_t kDecodedSize = 512;    // entries; a power of two
constexpr uint32_t kDecodeAfter = 128;  // instructions run before a run decodes

enum decodedKind : uint8_t {
  kRunFromBytes = 0,
  kDecodedNop,
  kDecodedJump,
  kDecodedJumpIf,
  kDecodedAdd,
  kDecodedMove,
  kDecodedArithmetic,
  kDecodedPush,
  kDecodedPop,
  kDecodedCall,
  kDecodedReturn,
};

struct decodedInstruction {
  size_t at = std::numeric_limits<size_t>::max();  // code position, or none
  size_t next = 0;                                 // position after the instruction
  int32_t a = 0, b = 0;                            // slot numbers or literal values
  int32_t address = 0;
  uint8_t op = 0;
  uint8_t modeA = 0, modeB = 0;
  uint8_t accept = 0;  // a jump's outcomes that jump: bit 0 less, bit 1 equal, bit 2 greater
  decodedKind kind = kRunFromBytes;
};

uint8_t Outcomes(uint8_t op) {
  uint8_t accept = 0;
  for (int c = -1; c <= 1; ++c)
    if (Condition(op, c)) accept |= uint8_t(1 << (c + 1));
  return accept;
}

void Decode(const uint8_t* code, size_t size, size_t pc, decodedInstruction& d) {
  d = decodedInstruction{};
  d.at = pc;
  uint8_t opcode = code[pc];
  d.op = opcode & kOpMask;
  bool var1 = opcode & kOpVariable1, var2 = opcode & kOpVariable2;
  size_t p = pc + 1;
  auto operand = [&](bool variable, uint8_t& mode, int32_t& n) {
    if (size - p < 5) return false;
    uint8_t first = code[p];
    if (variable) {
      mode = first == 1 || first == 2 ? first : 0;
    } else {
      if (first != 0) return false;  // only integer literals are decoded
      mode = kLiteralOperand;
    }
    n = I32At(code + p + 1);
    p += 5;
    return true;
  };
  auto address = [&](int32_t& out) {
    if (size - p < 4) return false;
    out = I32At(code + p);
    p += 4;
    return out >= 0 && size_t(out) < size;
  };
  bool complete = false;
  decodedKind kind = kRunFromBytes;
  switch (d.op) {
    case kOpNop:
      complete = true;
      kind = kDecodedNop;
      break;
    case kOpReturn:
      complete = true;
      kind = kDecodedReturn;
      break;
    case kOpPop:
      complete = true;
      kind = kDecodedPop;
      break;
    case kOpJump:
      complete = address(d.address);
      kind = kDecodedJump;
      break;
    case kOpCall:
      complete = address(d.address);
      kind = kDecodedCall;
      break;
    case kOpPush:
      complete = operand(var1, d.modeA, d.a);
      kind = kDecodedPush;
      break;
    case kOpJumpNotEqual:
    case kOpJumpEqual:
    case kOpJumpGreaterEqual:
    case kOpJumpLess:
    case kOpJumpGreater:
    case kOpJumpLessEqual:
      complete = operand(var1, d.modeA, d.a) && operand(var2, d.modeB, d.b) && address(d.address);
      d.accept = Outcomes(d.op);
      kind = kDecodedJumpIf;
      break;
    case kOpMove:
    case kOpAdd:
    case kOpSubtract:
    case kOpAnd:
    case kOpOr:
    case kOpMultiply:
    case kOpDivide:
    case kOpRemainder:
      complete = operand(var1, d.modeA, d.a) && var2 && operand(true, d.modeB, d.b);
      kind = d.op == kOpAdd ? kDecodedAdd : d.op == kOpMove ? kDecodedMove : kDecodedArithmetic;
      break;
    default: break;
  }
  if (complete) d.kind = kind;
  d.next = p;
}

// A decoded operand: a variable's slot, or an integer literal in `literal`.
HL_HOT parameter* Operand(scriptThread& t, uint8_t mode, int32_t n, parameter& literal) {
  if (mode == kLiteralOperand) {
    literal.integer = n;
    literal.type = kParamInteger;
    return &literal;
  }
  return Slot(t, mode, n);
}

// Runs decoded instructions from pc on. Returns the code position of the
// next instruction when it has to run from the code bytes (or the position is
// past the end), kRunEnds when the run ends. The thread is not paused on
// entry, and no decoded instruction can pause it.
constexpr size_t kRunEnds = std::numeric_limits<size_t>::max();

size_t RunDecoded(decodedInstruction* table, const uint8_t* code, size_t size, size_t pc, scriptThread& t,
                  jumpList& jumps, bool limited, parameter& literalA, parameter& literalB) {
  for (;;) {
    if (pc >= size) break;
    decodedInstruction& d = table[pc & (kDecodedSize - 1)];
    if (d.at != pc) Decode(code, size, pc, d);
    if (d.kind == kRunFromBytes) break;
    if (limited && !Spend(1)) return kRunEnds;
    switch (d.kind) {
      case kDecodedJump: pc = size_t(d.address); continue;
      case kDecodedJumpIf: {
        const parameter* a = Operand(t, d.modeA, d.a, literalA);
        if (!a) return kRunEnds;
        const parameter* b = Operand(t, d.modeB, d.b, literalB);
        if (!b) return kRunEnds;
        bool taken;
        if (a->type == kParamInteger && b->type == kParamInteger) {
          int c = (a->integer > b->integer) - (a->integer < b->integer);
          taken = (d.accept >> (c + 1)) & 1;
        } else {
          taken = JumpTaken(d.op, *a, *b);
        }
        pc = taken ? size_t(d.address) : d.next;
        continue;
      }
      case kDecodedAdd: {
        const parameter* a = Operand(t, d.modeA, d.a, literalA);
        if (!a) return kRunEnds;
        parameter* b = Slot(t, d.modeB, d.b);
        if (!b) return kRunEnds;
        pc = d.next;
        if (a->type == kParamInteger && b->type == kParamInteger) {
          b->integer = Wrap(int64_t(b->integer) + a->integer);
        } else if (!ArithmeticStep(d.op, a, b, literalA)) {
          return kRunEnds;
        }
        continue;
      }
      case kDecodedMove: {
        const parameter* a = Operand(t, d.modeA, d.a, literalA);
        if (!a) return kRunEnds;
        parameter* b = Slot(t, d.modeB, d.b);
        if (!b) return kRunEnds;
        pc = d.next;
        // Nothing to spend; a slot moved onto itself stays as it is.
        if (a->type == kParamInteger || a->type == kParamBoolean) {
          Assign(*b, *a);
        } else if (!ArithmeticStep(d.op, a, b, literalA)) {
          return kRunEnds;
        }
        continue;
      }
      case kDecodedArithmetic: {
        const parameter* a = Operand(t, d.modeA, d.a, literalA);
        if (!a) return kRunEnds;
        parameter* b = Slot(t, d.modeB, d.b);
        if (!b) return kRunEnds;
        pc = d.next;
        if (!ArithmeticStep(d.op, a, b, literalA)) return kRunEnds;
        continue;
      }
      case kDecodedPush: {
        const parameter* a = Operand(t, d.modeA, d.a, literalA);
        if (!a || !Spend(1 + TextSize(*a))) return kRunEnds;
        Push(t.stack, *a);
        pc = d.next;
        continue;
      }
      case kDecodedPop:
        if (t.stack.empty()) return kRunEnds;
        t.stack.pop_back();
        pc = d.next;
        continue;
      case kDecodedCall:
        if (!Spend(1)) return kRunEnds;
        jumps.push_back({int32_t(d.next), t.codeBase});
        t.codeBase = int32_t(t.stack.size());
        pc = size_t(d.address);
        continue;
      case kDecodedReturn:
        if (jumps.empty()) return kRunEnds;
        pc = size_t(jumps.back().returnAddress);
        t.codeBase = jumps.back().savedBase;
        jumps.pop_back();
        continue;
      default:  // nop
        pc = d.next;
        continue;
    }
  }
  return pc;
}

// Calls an app or built-in routine with the arguments below the stack top.
bool CallRoutine(script& s, scriptThread& t, bool app, uint16_t n) {
  int32_t saved = t.codeBase;
  t.codeBase = int32_t(t.stack.size());
  int32_t answer = app ? ScriptAppRoutineRun(s.id, t.id, n) : ScriptBuiltinRun(s.id, t.id, n);
  t.codeBase = saved;
  return answer == 1 && !s.released;
}

// The run loop: executes from pc until the run ends, the thread pauses or an
// instruction fails.
void Run(script& s, scriptThread& t, int32_t start, runData run) {
  t.running = 1;
  codeReader r{s.code.data(), s.code.size(), size_t(start)};
  const int32_t version = s.version;
  const bool limited = g.limited;
  parameter literalA, literalB;
  std::vector<decodedInstruction> decoded;
  uint32_t untilDecoding = kDecodeAfter;
  for (;;) {
    if (!decoded.empty() && r.pc < r.size && !t.paused) {
      r.pc = RunDecoded(decoded.data(), r.code, r.size, r.pc, t, run.jumps, limited, literalA, literalB);
      if (r.pc == kRunEnds) goto end;
    }
    if (r.pc >= r.size || t.paused || (limited && !Spend(1))) break;
    if (decoded.empty() && --untilDecoding == 0) decoded.resize(kDecodedSize);
    uint8_t opcode = r.code[r.pc++];
    uint8_t op = opcode & kOpMask;
    bool var1 = opcode & kOpVariable1, var2 = opcode & kOpVariable2;
    switch (op) {
      case kOpReturn:
        if (run.jumps.empty()) goto end;
        r.pc = size_t(run.jumps.back().returnAddress);
        t.codeBase = run.jumps.back().savedBase;
        run.jumps.pop_back();
        continue;
      case kOpCall: {
        int32_t address;
        if (!r.Address(address) || !Spend(1)) goto end;
        run.jumps.push_back({int32_t(r.pc), t.codeBase});
        t.codeBase = int32_t(t.stack.size());
        r.pc = size_t(address);
        continue;
      }
      case kOpNot: {
        if (!var1) goto end;
        parameter* a = Variable(r, t);
        if (!a) goto end;
        switch (a->type) {
          case kParamInteger: a->integer = ~a->integer; break;
          case kParamBoolean: a->boolean = a->boolean ? 0 : 1; break;
          case kParamText: a->text = ParameterToBoolean(*a) ? "FALSE" : "TRUE"; break;
          default: break;
        }
        continue;
      }
      case kOpJump: {
        int32_t address;
        if (!r.Address(address)) goto end;
        r.pc = size_t(address);
        continue;
      }
      case kOpJumpNotEqual:
      case kOpJumpEqual:
      case kOpJumpGreaterEqual:
      case kOpJumpLess:
      case kOpJumpGreater:
      case kOpJumpLessEqual: {
        const parameter* a = Value(r, t, var1, version, literalA);
        if (!a) goto end;
        const parameter* b = Value(r, t, var2, version, literalB);
        int32_t address;
        if (!b || !r.Address(address)) goto end;
        if (JumpTaken(op, *a, *b)) r.pc = size_t(address);
        continue;
      }
      case kOpMove:
      case kOpAdd:
      case kOpSubtract:
      case kOpAnd:
      case kOpOr:
      case kOpMultiply:
      case kOpDivide:
      case kOpRemainder: {
        const parameter* a = Value(r, t, var1, version, literalA);
        if (!a || !var2) goto end;
        parameter* b = Variable(r, t);
        if (!b || !ArithmeticStep(op, a, b, literalA)) goto end;
        continue;
      }
      case kOpPush: {
        const parameter* a = Value(r, t, var1, version, literalA);
        if (!a || !Spend(1 + TextSize(*a))) goto end;
        Push(t.stack, *a);
        continue;
      }
      case kOpPop:
        if (t.stack.empty()) goto end;
        t.stack.pop_back();
        continue;
      case kOpCallApp:
      case kOpCallBuiltin: {
        uint16_t n;
        if (!r.U16(n)) goto end;
        if (op == kOpCallApp && n >= s.appRoutineNames.size()) goto end;
        if (!CallRoutine(s, t, op == kOpCallApp, n)) goto end;
        continue;
      }
      case kOpSetAttribute:
      case kOpGetAttribute: {
        uint16_t object;
        uint8_t attribute;
        if (!r.U16(object) || !r.U8(attribute) || object >= s.objects.size()) goto end;
        int32_t index = 0;
        bool write = op == kOpSetAttribute;
        if (ScriptAttributeIndexed(s.objects[object].type, attribute, write)) {
          // A write may grow the item arrays up to the index.
          if (!Index(r, t, index) || (write && !Spend(uint64_t(std::max(index, 0))))) goto end;
        }
        if (write) {
          const parameter* a = Value(r, t, var1, version, literalA);
          if (!a || !Spend(TextSize(*a))) goto end;
          parameter copy;
          Assign(copy, *a);
          if (!ScriptObjectAttributeSet(s, object, attribute, index, copy)) goto end;
        } else {
          parameter out;
          if (!ScriptObjectAttributeGet(s, object, attribute, index, out) || !Spend(1 + TextSize(out))) goto end;
          t.stack.push_back(std::move(out));
        }
        continue;
      }
      case kOpNop: continue;
      case kOpYield:
        t.paused = 1;
        t.resumeAddress = int32_t(r.pc);
        run.instruction = opcode;
        run.operand1IsVariable = var1;
        run.operand2IsVariable = var2;
        t.savedRunData = std::move(run);
        goto end;
      case kOpFork: {
        int32_t address;
        if (!r.Address(address)) goto end;
        // A thread costs more than an instruction: every later pass visits it.
        uint64_t size = 64 + t.stack.size();
        for (const parameter& p : t.stack) size += TextSize(p);
        if (!Spend(size)) goto end;
        auto forked = ScriptThreadNew();
        forked->paused = 1;
        forked->resumeAddress = int32_t(r.pc);
        forked->savedRunData = run;
        forked->savedRunData.instruction = opcode;
        forked->savedRunData.operand1IsVariable = var1;
        forked->savedRunData.operand2IsVariable = var2;
        forked->stack = t.stack;
        forked->codeBase = t.codeBase;
        forked->running = 1;
        s.threads.push_back(std::move(forked));
        r.pc = size_t(address);
        continue;
      }
      default: goto end;
    }
  }
end:
  if (!t.paused) t.running = 0;
}

}  // namespace

parameter ParameterInteger(int32_t value) {
  parameter p;
  p.type = kParamInteger;
  p.integer = value;
  return p;
}

parameter ParameterBoolean(bool value) {
  parameter p;
  p.type = kParamBoolean;
  p.boolean = value ? 1 : 0;
  return p;
}

parameter ParameterText(std::string value) {
  parameter p;
  p.type = kParamText;
  p.text = std::move(value);
  return p;
}

int32_t ParameterToInteger(const parameter& p) {
  switch (p.type) {
    case kParamInteger: return p.integer;
    case kParamBoolean: return p.boolean ? 1 : 0;
    case kParamText: return UtilIntegerValue(p.text);
    default: return 0;
  }
}

bool ParameterToBoolean(const parameter& p) {
  switch (p.type) {
    case kParamInteger: return p.integer != 0;
    case kParamBoolean: return p.boolean != 0;
    case kParamText: return p.text.size() == 4 && UtilUpperCase(p.text) == "TRUE";  // no copy of longer texts
    default: return false;
  }
}

std::string ParameterToText(const parameter& p) {
  switch (p.type) {
    case kParamInteger: return std::to_string(p.integer);
    case kParamBoolean: return p.boolean ? "true" : "false";
    case kParamText: return p.text;
    default: return {};
  }
}

void ScriptCodeSetInstructionLimit(uint64_t limit) {
  g.limited = limit != 0;
  g.budget = limit ? limit : kNoLimit;
}

void ScriptRunStart(script& s, scriptThread& t, int32_t address) {
  if (t.paused) return;
  t.running = 1;
  t.codeBase = int32_t(t.stack.size());
  if (address < 0) {  // a negative offset ends the run at once
    t.running = 0;
    return;
  }
  Run(s, t, address, runData{});
}

void ScriptEventDeliver(script& s, int32_t code, const std::string& name) {
  if (s.threads.empty()) return;
  std::shared_ptr<scriptThread> t = s.threads.front();
  if (t->paused || s.hasListener != 1) return;
  t->stack.push_back(ParameterText(name));
  t->stack.push_back(ParameterInteger(code));
  ScriptRunStart(s, *t, s.listenerAddress);
  for (int i = 0; i < 2; ++i)
    if (!t->paused && !t->stack.empty()) t->stack.pop_back();
}

void ScriptEventPostExact(scriptId id, int32_t code, const std::string& name) {
  std::shared_ptr<script> s = ScriptFind(id);
  if (!s || s->threads.empty()) return;
  const scriptThread& t = *s->threads.front();
  if (t.paused || t.running) return;
  ScriptEventDeliver(*s, code, name);
}

void ScriptEventPost(scriptId id, int32_t code, const std::string& name) {
  ScriptEventPostExact(id, code, UtilUpperCase(name));
}

void ScriptThreadResume(scriptId id, int32_t thread) {
  if (StateIsPaused()) return;
  std::shared_ptr<script> s = ScriptFind(id);
  std::shared_ptr<scriptThread> t = ScriptThreadFind(id, thread);
  if (!s || !t || !t->paused) return;
  t->paused = 0;
  Run(*s, *t, t->resumeAddress, std::move(t->savedRunData));
}

void ScriptThreadsRun(scriptId id) {
  if (StateIsPaused()) return;
  std::shared_ptr<script> s = ScriptFind(id);
  if (!s) return;
  for (size_t i = 1; i < s->threads.size();) {
    std::shared_ptr<scriptThread> t = s->threads[i];
    ScriptThreadResume(id, t->id);
    if (s->released) return;
    // Code that ran may have changed the thread list; find the thread again.
    size_t at = i;
    while (at < s->threads.size() && s->threads[at] != t) ++at;
    if (at == s->threads.size()) continue;
    if (t->paused) {
      i = at + 1;
    } else {
      s->threads.erase(s->threads.begin() + std::ptrdiff_t(at));
      i = at;
    }
  }
}

void ScriptTick(scriptId id) {
  ScriptAnimate(id);
  ScriptInputProcess(id);
  ScriptThreadsRun(id);
}

bool ScriptIsWaiting(scriptId id) {
  std::shared_ptr<script> s = ScriptFind(id);
  return s && !s->threads.empty() && s->threads.front()->paused;
}

bool ScriptIsBusy(scriptId id) {
  std::shared_ptr<script> s = ScriptFind(id);
  return s && !s->threads.empty() && s->threads.front()->running;
}
