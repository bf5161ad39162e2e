/*
 * Turns script bytecode into instruction structures and readable text, and turns the structures
 * back into bytes. The kOps table drives both directions: an instruction number gives a mnemonic
 * and a shape, and the shape fixes which operands follow the opcode and in what order. VmcDecode
 * and VmcEncode switch on that shape and must stay mirror images. The printer relies on this: it
 * decodes the whole code block, keeps an instruction only if encoding it gives the same bytes,
 * collects the jump targets, and only then prints. Names and literals go through VmcQuote.
 */
#include "vmcCode.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <sstream>

#include "framework/rynBytes.h"
#include "framework/rynUtilities.h"
#include "hlcText.h"
#include "script/rynScriptCode.h"
#include "script/rynScriptContract.h"
#include "script/rynScriptFile.h"

namespace {

// The numbers are bare, without the variable flag bits that share the opcode byte; VmcDecode masks
// those off before looking here. A new row needs a shape that matches its operand bytes exactly,
// because the decoder takes the instruction length from it.
constexpr vmcOpInfo kOps[] = {
    {kOpReturn, "ret", vmcShape::kNone},
    {kOpCall, "call", vmcShape::kAddress},
    {kOpNot, "not", vmcShape::kVariable},
    {kOpJump, "jmp", vmcShape::kAddress},
    {kOpJumpNotEqual, "jne", vmcShape::kCompare},
    {kOpJumpEqual, "jeq", vmcShape::kCompare},
    {kOpJumpGreaterEqual, "jge", vmcShape::kCompare},
    {kOpJumpLess, "jlt", vmcShape::kCompare},
    {kOpJumpGreater, "jgt", vmcShape::kCompare},
    {kOpJumpLessEqual, "jle", vmcShape::kCompare},
    {kOpMove, "mov", vmcShape::kArithmetic},
    {kOpAdd, "add", vmcShape::kArithmetic},
    {kOpSubtract, "sub", vmcShape::kArithmetic},
    {kOpAnd, "and", vmcShape::kArithmetic},
    {kOpOr, "or", vmcShape::kArithmetic},
    {kOpMultiply, "mul", vmcShape::kArithmetic},
    {kOpDivide, "div", vmcShape::kArithmetic},
    {kOpRemainder, "rem", vmcShape::kArithmetic},
    {kOpPush, "push", vmcShape::kValue},
    {kOpPop, "pop", vmcShape::kNone},
    {kOpCallApp, "callapp", vmcShape::kNumber},
    {kOpCallBuiltin, "builtin", vmcShape::kNumber},
    {kOpSetAttribute, "set", vmcShape::kSetAttribute},
    {kOpGetAttribute, "get", vmcShape::kGetAttribute},
    {kOpNop, "nop", vmcShape::kNone},
    {kOpYield, "yield", vmcShape::kNone},
    {kOpFork, "fork", vmcShape::kAddress},
};

void WriteVariable(byteWriter& w, const vmcVariable& v) {
  w.U8(v.mode);
  w.I32(v.n);
}

// A variable gets no type byte, since a flag in the opcode already tells the decoder which of the
// two forms follows. A literal starts with its type byte.
void WriteValue(byteWriter& w, const vmcOperand& o, int32_t version) {
  if (o.isVariable) return WriteVariable(w, o.variable);
  w.U8(uint8_t(o.literal.type));
  switch (o.literal.type) {
    case kParamInteger: w.I32(o.literal.integer); break;
    case kParamBoolean: w.U8(o.literal.boolean); break;
    default:
      // The decoder makes the same version test, so both must change together or every byte after
      // a text would be misread.
      if (version >= 9)
        w.U16(uint16_t(o.literal.text.size()));
      else
        w.U8(uint8_t(o.literal.text.size()));
      w.Text(o.literal.text);
      break;
  }
}

// Reads operands from the code at pc. A failed read clears ok for good and yields 0, so callers
// can read a whole instruction and test ok once at the end. pc must start no further than the end
// of the code, because Left subtracts unsigned numbers and would wrap around.
struct decoder {
  const std::vector<uint8_t>& code;
  size_t pc;
  bool ok = true;

  size_t Left() const { return code.size() - pc; }
  uint8_t U8() {
    // The comma expression clears ok and returns 0; pc stays where it was.
    if (Left() < 1) return ok = false, 0;
    return code[pc++];
  }
  uint16_t U16() {
    if (Left() < 2) return ok = false, 0;
    // Low byte first: 2C 01 gives 0x012C, which is 300.
    uint16_t v = uint16_t(code[pc] | code[pc + 1] << 8);
    pc += 2;
    return v;
  }
  int32_t I32() {
    if (Left() < 4) return ok = false, 0;
    // Each byte is widened to unsigned before the shift, so a top byte of 0x80 or more does not
    // shift into the sign of an int. FF FF FF FF comes out as -1.
    uint32_t v =
        uint32_t(code[pc]) | uint32_t(code[pc + 1]) << 8 | uint32_t(code[pc + 2]) << 16 | uint32_t(code[pc + 3]) << 24;
    pc += 4;
    return int32_t(v);
  }
  vmcVariable Variable() {
    vmcVariable v;
    v.mode = U8();
    v.n = I32();
    return v;
  }
  // Whether a variable or a literal follows cannot be seen in the operand bytes themselves; the
  // caller passes the answer from the opcode's flag bits.
  vmcOperand Value(bool isVariable, int32_t version) {
    vmcOperand o;
    o.kind = vmcOperand::kValue;
    o.isVariable = isVariable;
    if (isVariable) {
      o.variable = Variable();
      return o;
    }
    const uint8_t type = U8();
    o.literal.type = parameterType(type);
    if (type == kParamInteger) {
      o.literal.integer = I32();
    } else if (type == kParamBoolean) {
      o.literal.boolean = U8();
      // The text form knows only true and false, so another value would have no spelling.
      if (o.literal.boolean > 1) ok = false;
    } else if (type == kParamText) {
      size_t length = version >= 9 ? U16() : U8();
      // Tests ok first, because a length that could not be read comes back as 0 and would
      // otherwise pass as an empty text.
      if (!ok || Left() < length) {
        ok = false;
      } else {
        o.literal.text.assign(reinterpret_cast<const char*>(code.data() + pc), length);
        pc += length;
      }
    } else {
      ok = false;
    }
    return o;
  }
};

vmcOperand VariableOperand(const vmcVariable& v) {
  vmcOperand o;
  o.kind = vmcOperand::kVariable;
  o.variable = v;
  return o;
}

vmcOperand AddressOperand(int32_t address) {
  vmcOperand o;
  o.kind = vmcOperand::kAddress;
  o.address = address;
  return o;
}

// Mode 1 with number 3 prints as %a3. A mode without a letter of its own keeps its number in the
// text, so mode 5 with number 12 prints as %m5:12.
std::string Variable(const vmcVariable& v) {
  switch (v.mode) {
    case 0: return "%s" + std::to_string(v.n);
    case 1: return "%a" + std::to_string(v.n);
    case 2: return "%l" + std::to_string(v.n);
    default: return "%m" + std::to_string(v.mode) + ":" + std::to_string(v.n);
  }
}

std::string Literal(const parameter& p) {
  switch (p.type) {
    case kParamInteger: return std::to_string(p.integer);
    case kParamBoolean: return p.boolean ? "true" : "false";
    default: return VmcQuote(p.text);
  }
}

// Builds the text form in out. It keeps references to the file data and the notes, so both must
// outlive it. Labels has to be filled before the first call to Address, which Print takes care of.
struct printer {
  const scriptFileData& data;
  const std::map<size_t, std::vector<std::string>>& notes;
  std::ostringstream out;
  std::map<size_t, bool> labels;  // offsets that start a printed line

  // Gives L40 when offset 40 has a label line and @40 otherwise. The sign is tested before the
  // cast, so a negative address keeps its minus sign behind the @.
  std::string Address(int32_t address) const {
    if (address >= 0 && labels.count(size_t(address))) return "L" + std::to_string(address);
    return "@" + std::to_string(address);
  }

  // Uses the name only when it leads back to this very object: it must be an identifier, and no
  // earlier object may have the same name in any letter case. With objects "Door" and "DOOR", the
  // second prints as #1. The search needs no bound, since it stops at index at the latest.
  std::string ObjectRef(uint16_t index) const {
    if (index < data.objects.size()) {
      const std::string& name = data.objects[index].name;
      if (VmcIsIdentifier(name)) {
        size_t first = 0;
        while (UtilUpperCase(data.objects[first].name) != UtilUpperCase(name)) ++first;
        if (first == index) return name;
      }
    }
    return "#" + std::to_string(index);
  }

  std::string Operand(const vmcOperand& o, bool write) const {
    switch (o.kind) {
      case vmcOperand::kValue: return o.isVariable ? Variable(o.variable) : Literal(o.literal);
      case vmcOperand::kVariable: return Variable(o.variable);
      case vmcOperand::kAddress: return Address(o.address);
      case vmcOperand::kNumber: return std::to_string(o.number);
      case vmcOperand::kAttribute: {
        // An object number outside the list gets type -1, so the attribute lookup still has a type
        // to work with and the list is not read out of range.
        int32_t type = o.number < data.objects.size() ? data.objects[o.number].type : -1;
        // The name depends on the direction as well as the type, so write must be true for set and
        // false for get. Without a name the attribute prints as its number after a #.
        const char* name = ScriptAttributeName(type, o.attribute, write);
        std::string text = ObjectRef(o.number) + "." + (name ? name : "#" + std::to_string(o.attribute));
        // Mode 3 means that n is the index itself: it prints as [5], while a variable index prints
        // as [%l2].
        if (o.index) text += "[" + (o.index->mode == 3 ? std::to_string(o.index->n) : Variable(*o.index)) + "]";
        return text;
      }
    }
    return {};
  }

  void Field(const scriptFieldInfo& f, const scriptFileValue& v) {
    switch (f.kind) {
      case scriptFieldKind::i32:
        // Leaving out the first letter matches keys with "Color" as well as "color". These print
        // as six hex digits, so 255 becomes 0x0000FF; negative values stay decimal.
        if (std::string(f.key).find("olor") != std::string::npos && v.number >= 0) {
          char hex[16];
          std::snprintf(hex, sizeof hex, "0x%06X", unsigned(v.number));
          out << "  " << f.key << " " << hex << "\n";
        } else {
          out << "  " << f.key << " " << v.number << "\n";
        }
        break;
      case scriptFieldKind::u8: out << "  " << f.key << " " << v.number << "\n"; break;
      case scriptFieldKind::str: out << "  " << f.key << " " << VmcQuote(v.text) << "\n"; break;
      case scriptFieldKind::frames:
        out << "  " << f.key;
        // Blend, memory and the frame's mat are printed only from the file version given in each
        // test, so older files show no words for them.
        if (data.version >= 2) out << " blend " << int(v.frames.blend);
        if (data.version >= 3) out << " memory " << int(v.frames.memory);
        out << "\n";
        for (const scriptFileFrame& fr : v.frames.frames) {
          out << "    frame";
          if (data.version >= 8) out << " mat " << VmcQuote(fr.mat);
          for (const std::string& image : fr.images) out << " " << VmcQuote(image);
          out << "\n";
        }
        out << "  end\n";
        break;
      case scriptFieldKind::triangles:
        for (const auto& t : v.triangles) {
          out << "  triangle";
          for (int32_t x : t) out << " " << x;
          out << "\n";
        }
        break;
      case scriptFieldKind::names:
        for (const std::string& n : v.names) out << "  member " << VmcQuote(n) << "\n";
        break;
    }
  }

  // Works in passes: file header and objects, then decoding all code, then choosing labels, then
  // printing the code. Labels cannot be chosen while printing, because a jump may point forward or
  // back.
  std::string Print() {
    out << "version " << data.version << "\n";
    for (const std::string& name : data.appRoutineNames) out << "routine " << VmcQuote(name) << "\n";
    auto types = ScriptFileTypes();
    for (const scriptFileObject& o : data.objects) {
      // A type outside the table prints as its number and without fields, as there is no field
      // list to go by.
      bool known = o.type >= 0 && o.type < kScriptObjectTypeCount;
      out << "\nobject " << (known ? std::string(types[size_t(o.type)].name) : std::to_string(o.type)) << " "
          << VmcQuote(o.name) << " display " << int(o.display);
      if (data.version >= 4) out << " order " << o.order;
      out << "\n";
      // The object's values run parallel to its type's field list, so the same f indexes both.
      // Absent values get no line.
      if (known)
        for (size_t f = 0; f < types[size_t(o.type)].fields.size(); ++f)
          if (o.values[f].present) Field(types[size_t(o.type)].fields[f], o.values[f]);
      out << "end\n";
    }

    // Code: a linear sweep; bytes that do not form an instruction that
    // encodes back to themselves are printed raw.
    std::vector<int32_t> objectTypes;
    // Kept in object order, because VmcDecode looks types up by the object number found in the
    // code.
    for (const scriptFileObject& o : data.objects) objectTypes.push_back(o.type);
    struct item {
      size_t offset, length;
      std::optional<vmcInstruction> instruction;
    };
    std::vector<item> items;
    const std::vector<uint8_t>& code = data.code;
    for (size_t at = 0; at < code.size();) {
      size_t length = 0;
      auto in = VmcDecode(code, at, data.version, objectTypes, length);
      if (in) {
        // Decoding is more lenient than encoding. An add without the kOpVariable2 flag decodes,
        // but VmcEncode sets that flag, so the bytes differ and the instruction is dropped in
        // favour of raw output.
        std::vector<uint8_t> again = VmcEncode(*in, data.version);
        if (again.size() != length || !std::equal(again.begin(), again.end(), code.begin() + std::ptrdiff_t(at)))
          in.reset();
      }
      // A rejected position gives up just one byte, so decoding is tried again at the next one. It
      // also keeps at moving forward, which ends the loop.
      if (!in) length = 1;
      items.push_back({at, length, std::move(in)});
      at += length;
    }
    std::map<size_t, bool> starts;
    for (const item& i : items) starts[i.offset] = true;
    // Labels only offsets where an item begins. If an instruction covers bytes 10 to 14, a jump to
    // 12 gets no label and prints as @12.
    auto want = [&](int32_t address) {
      if (address >= 0 && starts.count(size_t(address))) labels[size_t(address)] = true;
    };
    want(data.listenerAddress);
    for (const item& i : items)
      if (i.instruction)
        for (const vmcOperand& o : i.instruction->operands)
          if (o.kind == vmcOperand::kAddress) want(o.address);

    out << "\nlistener " << int(data.listenerFlag) << " " << Address(data.listenerAddress) << "\n";
    out << "\ncode\n";
    for (size_t k = 0; k < items.size(); ++k) {
      const item& i = items[k];
      if (labels.count(i.offset)) out << "L" << i.offset << ":\n";
      auto note = notes.find(i.offset);
      if (note != notes.end())
        for (const std::string& n : note->second) out << "  ; " << n << "\n";
      if (!i.instruction) {
        // Raw bytes up to the next labelled or decoded line.
        out << "  .byte";
        // Joins neighbouring raw bytes on one line and moves k along with them. It stops before a
        // labelled byte, because the label must be printed on a line of its own first.
        for (;;) {
          char hex[8];
          std::snprintf(hex, sizeof hex, " 0x%02X", code[items[k].offset]);
          out << hex;
          if (k + 1 >= items.size() || items[k + 1].instruction || labels.count(items[k + 1].offset)) break;
          ++k;
        }
        out << "\n";
        continue;
      }
      // Cannot be null here: VmcDecode returns nothing for a number missing from the table.
      const vmcOpInfo* info = VmcOpByNumber(i.instruction->op);
      out << "  " << info->mnemonic;
      bool write = info->shape == vmcShape::kSetAttribute;
      const auto& ops = i.instruction->operands;
      for (size_t n = 0; n < ops.size(); ++n) out << (n ? ", " : " ") << Operand(ops[n], write);
      // The op is tested besides the shape because builtin has the same shape, and its number is
      // not looked up among the app routine names.
      if (info->shape == vmcShape::kNumber && i.instruction->op == kOpCallApp &&
          ops[0].number < data.appRoutineNames.size())
        out << "  ; " << VmcQuote(data.appRoutineNames[ops[0].number]);
      out << "\n";
    }
    if (!data.trailing.empty()) {
      out << "\ntrailing";
      for (uint8_t b : data.trailing) {
        char hex[8];
        std::snprintf(hex, sizeof hex, " 0x%02X", b);
        out << hex;
      }
      out << "\n";
    }
    return out.str();
  }
};

}  // namespace

const vmcOpInfo* VmcOpByNumber(uint8_t op) {
  for (const vmcOpInfo& info : kOps)
    if (info.op == op) return &info;
  return nullptr;
}

// The match is exact, including letter case; an unknown word gives null.
const vmcOpInfo* VmcOpByMnemonic(const std::string& mnemonic) {
  for (const vmcOpInfo& info : kOps)
    if (mnemonic == info.mnemonic) return &info;
  return nullptr;
}

// Works in two steps: the operands decide the flag bits of the opcode byte, then they are written
// in the order VmcDecode reads them. The operand list must already fit the shape, since it is
// indexed without checking its length. An operand's label is ignored; only its address is written.
std::vector<uint8_t> VmcEncode(const vmcInstruction& in, int32_t version) {
  const vmcOpInfo* info = VmcOpByNumber(in.op);
  byteWriter w;
  uint8_t opcode = in.op;
  const auto& o = in.operands;
  switch (info ? info->shape : vmcShape::kNone) {
    case vmcShape::kVariable: opcode |= kOpVariable1; break;
    case vmcShape::kCompare:
      if (o[0].isVariable) opcode |= kOpVariable1;
      if (o[1].isVariable) opcode |= kOpVariable2;
      break;
    case vmcShape::kArithmetic:
      if (o[0].isVariable) opcode |= kOpVariable1;
      // The second operand of this shape is always a variable, so its flag is set without a test.
      opcode |= kOpVariable2;
      break;
    case vmcShape::kValue:
      if (o[0].isVariable) opcode |= kOpVariable1;
      break;
    case vmcShape::kSetAttribute:
      // The flag describes the value being assigned, which is operand 1; operand 0 is the
      // attribute.
      if (o[1].isVariable) opcode |= kOpVariable1;
      break;
    default: break;
  }
  w.U8(opcode);
  if (!info) return w.Take();
  switch (info->shape) {
    case vmcShape::kNone: break;
    case vmcShape::kAddress: w.I32(o[0].address); break;
    case vmcShape::kVariable: WriteVariable(w, o[0].variable); break;
    case vmcShape::kCompare:
      WriteValue(w, o[0], version);
      WriteValue(w, o[1], version);
      w.I32(o[2].address);
      break;
    case vmcShape::kArithmetic:
      WriteValue(w, o[0], version);
      WriteVariable(w, o[1].variable);
      break;
    case vmcShape::kValue: WriteValue(w, o[0], version); break;
    case vmcShape::kNumber: w.U16(o[0].number); break;
    case vmcShape::kSetAttribute:
    case vmcShape::kGetAttribute:
      w.U16(o[0].number);
      w.U8(o[0].attribute);
      // Nothing in the bytes marks whether an index follows. It must be present exactly when
      // ScriptAttributeIndexed says so for the object's type, or decoding goes out of step.
      if (o[0].index) WriteVariable(w, *o[0].index);
      if (info->shape == vmcShape::kSetAttribute) WriteValue(w, o[1], version);
      break;
  }
  return w.Take();
}

// The offset must not lie beyond the end of the code; exactly at the end gives null. The length is
// set only on success, so callers need their own value for the failure case.
std::optional<vmcInstruction> VmcDecode(const std::vector<uint8_t>& code, size_t offset, int32_t version,
                                        const std::vector<int32_t>& objectTypes, size_t& length) {
  decoder d{code, offset};
  uint8_t opcode = d.U8();
  if (!d.ok) return std::nullopt;
  vmcInstruction in;
  in.op = opcode & kOpMask;
  bool var1 = opcode & kOpVariable1, var2 = opcode & kOpVariable2;
  const vmcOpInfo* info = VmcOpByNumber(in.op);
  if (!info) return std::nullopt;
  auto& o = in.operands;
  switch (info->shape) {
    case vmcShape::kNone: break;
    case vmcShape::kAddress: o.push_back(AddressOperand(d.I32())); break;
    case vmcShape::kVariable: o.push_back(VariableOperand(d.Variable())); break;
    case vmcShape::kCompare:
      o.push_back(d.Value(var1, version));
      o.push_back(d.Value(var2, version));
      o.push_back(AddressOperand(d.I32()));
      break;
    case vmcShape::kArithmetic:
      o.push_back(d.Value(var1, version));
      o.push_back(VariableOperand(d.Variable()));
      break;
    case vmcShape::kValue: o.push_back(d.Value(var1, version)); break;
    case vmcShape::kNumber: {
      vmcOperand n;
      n.kind = vmcOperand::kNumber;
      n.number = d.U16();
      o.push_back(n);
      break;
    }
    case vmcShape::kSetAttribute:
    case vmcShape::kGetAttribute: {
      bool write = info->shape == vmcShape::kSetAttribute;
      vmcOperand a;
      a.kind = vmcOperand::kAttribute;
      a.number = d.U16();
      a.attribute = d.U8();
      // An object number outside the list is read as having no index, as its type is unknown.
      if (d.ok && a.number < objectTypes.size() && ScriptAttributeIndexed(objectTypes[a.number], a.attribute, write))
        a.index = d.Variable();
      o.push_back(a);
      if (write) o.push_back(d.Value(var1, version));
      break;
    }
  }
  // One test covers every read above, since the decoder never sets ok back to true.
  if (!d.ok) return std::nullopt;
  // A push of an integer literal takes 6 bytes: opcode, type byte and four bytes of value.
  length = d.pc - offset;
  return in;
}

namespace {

// The character a byte beyond ASCII stands for, printed as UTF-8 so that an
// author reads "é" rather than "\xE9"; nothing for the bytes Windows-1252
// leaves undefined and for the invisible no-break space and soft hyphen.
std::optional<char32_t> Printable(unsigned char byte) {
  if (byte == 0xA0 || byte == 0xAD) return std::nullopt;
  return HlcCodePointFromWindows1252(byte);
}

}  // namespace

std::string VmcQuote(const std::string& text) {
  static const char* hex = "0123456789ABCDEF";
  std::string out = "\"";
  // The bytes must be unsigned: as negative chars, those from 0x80 up would index outside the hex
  // table.
  for (unsigned char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c >= 0x20 && c < 0x7F) {
          out += char(c);
        } else if (std::optional<char32_t> shown = Printable(c)) {
          out += HlcUtf8(*shown);
        } else {
          // Always two uppercase digits, so byte 0xA0 becomes \xA0.
          out += "\\x";
          out += hex[c >> 4];
          out += hex[c & 15];
        }
    }
  }
  return out + "\"";
}

// Accepts ASCII letters, digits and underscores, with no digit in front: "_a1" passes, "2nd" and
// the empty text do not. ObjectRef relies on this to keep a bare name distinct from a # number.
bool VmcIsIdentifier(const std::string& text) {
  if (text.empty() || (text[0] >= '0' && text[0] <= '9')) return false;
  for (char c : text)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) return false;
  return true;
}

std::string VmcPrint(const scriptFileData& data, const std::map<size_t, std::vector<std::string>>& notes) {
  printer p{data, notes, {}, {}};
  return p.Print();
}
