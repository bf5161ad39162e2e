// hlc vmc: writes, prints and runs compiled script files.
//
//   asm IN.vms OUT.vmc   builds a script file from its text form (VMS.md)
//   dis IN.vmc           prints a script file's text form
//   run IN.vmc [--event CODE NAME]... [--ticks N]
//                        loads a script as the game does and runs it with
//                        every app routine answered by a stand-in
//
// The text form holds everything a file holds, so `asm` of what `dis` prints
// gives back the same bytes.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>

#include "framework/rynBytes.h"
#include "framework/rynLog.h"
#include "framework/rynUtilities.h"
#include "hlcCommand.h"
#include "hlcText.h"
#include "script/rynScript.h"
#include "script/rynScriptCode.h"
#include "script/rynScriptContract.h"
#include "script/rynScriptFile.h"
#include "script/rynScriptRoutines.h"
#include "vmcCode.h"

namespace {

// The event code of a typed key, whose name keeps its case.
constexpr int32_t kKeyEvent = 2;

// --- Text helpers ------------------------------------------------------------

struct vmsError {
  // The line is counted from 1 in the text form; Asm prints it between the file name and the
  // message.
  int line;
  std::string message;
};

// Leaves the whole assembly by exception, up to the catch in Asm. Being noreturn, it lets
// functions such as ObjectIndex end in a call to it without returning a value.
[[noreturn]] void Fail(int line, const std::string& message) { throw vmsError{line, message}; }

// The digit's value, or -1 for a character that is no hexadecimal digit. Number uses it for
// decimal too and refuses values of 10 and up there.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A character beyond ASCII in a quoted text: UTF-8 of a character Windows-1252
// holds gives its byte (dis prints them so); any other byte is taken as it is.
char Windows1252Byte(const std::string& text, size_t& at) {
  // Tried on a copy, so at stays put if the character has no Windows-1252 byte. "é" is the bytes
  // C3 A9 in UTF-8: it becomes the single byte E9 and at moves by two. A lone E9 that is not valid
  // UTF-8 is kept and at moves by one.
  size_t next = at;
  if (std::optional<char32_t> c = HlcUtf8Next(text, next))
    if (std::optional<uint8_t> byte = HlcWindows1252FromCodePoint(*c)) {
      at = next;
      return char(*byte);
    }
  return text[at++];
}

// Reads a quoted text starting at text[at] == '"'; at moves past the closing quote.
std::string Unquote(const std::string& text, size_t& at, int line) {
  std::string out;
  ++at;
  while (at < text.size() && text[at] != '"') {
    // Tested before escapes, so the conversion touches bytes typed directly; a byte written as
    // \xE9 is taken as that value.
    if (static_cast<unsigned char>(text[at]) >= 0x80) {
      out += Windows1252Byte(text, at);
      continue;
    }
    char c = text[at++];
    if (c != '\\') {
      out += c;
      continue;
    }
    // A backslash at the very end of the line falls out of the loop and is reported below as a
    // missing closing quote.
    if (at >= text.size()) break;
    char e = text[at++];
    switch (e) {
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      case '"': out += '"'; break;
      case '\\': out += '\\'; break;
      case 'x': {
        // Exactly two digits are read, so "\x41" gives 4 * 16 + 1 = 65, the letter A, and "\x412"
        // gives A followed by 2. The bounds are tested first because the line may end inside the
        // escape.
        int h = at < text.size() ? HexDigit(text[at]) : -1;
        int l = at + 1 < text.size() ? HexDigit(text[at + 1]) : -1;
        if (h < 0 || l < 0) Fail(line, "bad \\x escape in text");
        out += char(h * 16 + l);
        at += 2;
        break;
      }
      default: Fail(line, std::string("unknown escape \\") + e + " in text");
    }
  }
  if (at >= text.size()) Fail(line, "text without closing quote");
  ++at;
  return out;
}

// The quoted flag keeps the text "true" apart from the word true, and lets an empty quoted text
// count as a token.
struct token {
  std::string text;
  bool quoted = false;
};

// Splits a line at blanks (and, for code, at commas); quoted texts are one
// token; ";" outside quotes starts a comment.
std::vector<token> Tokens(const std::string& line, int number, bool commas) {
  std::vector<token> out;
  size_t at = 0;
  while (at < line.size()) {
    char c = line[at];
    // A carriage return counts as a blank, so files with CRLF line ends read the same. In code a
    // comma is just another blank: "1, 2" and "1 2" give the same tokens.
    if (c == ' ' || c == '\t' || c == '\r' || (commas && c == ',')) {
      ++at;
      continue;
    }
    if (c == ';') break;
    if (c == '"') {
      out.push_back({Unquote(line, at, number), true});
      continue;
    }
    size_t start = at;
    // A quote also ends a bare word, so a"b" is two tokens: the word a and the text b.
    while (at < line.size() && line[at] != ' ' && line[at] != '\t' && line[at] != '\r' && line[at] != ';' &&
           line[at] != '"' && !(commas && line[at] == ','))
      ++at;
    out.push_back({line.substr(start, at - start), false});
  }
  return out;
}

// A decimal or 0x number with an optional minus sign, its size limited to 32 bits. Empty text, a
// lone "-" and a lone "0x" give nothing: the last is too short for the prefix test and fails at
// its "x".
std::optional<int64_t> Number(const std::string& text) {
  if (text.empty()) return std::nullopt;
  size_t at = 0;
  bool negative = false;
  if (text[0] == '-') negative = true, at = 1;
  int base = 10;
  if (text.size() > at + 2 && text[at] == '0' && (text[at + 1] == 'x' || text[at + 1] == 'X')) base = 16, at += 2;
  if (at >= text.size()) return std::nullopt;
  int64_t value = 0;
  for (; at < text.size(); ++at) {
    int d = HexDigit(text[at]);
    if (d < 0 || d >= base) return std::nullopt;
    value = value * base + d;
    // Tested after each digit, so a long run of digits is refused before value can overflow.
    if (value > 0xFFFFFFFFLL) return std::nullopt;
  }
  return negative ? -value : value;
}

// Takes signed and unsigned spellings of the same 32 bits: -1, 4294967295 and 0xFFFFFFFF all
// return -1. Below INT32_MIN it fails.
int32_t Int32(const std::string& text, int line) {
  auto v = Number(text);
  if (!v || *v < INT32_MIN || *v > 0xFFFFFFFFLL) Fail(line, "expected a 32-bit integer, found \"" + text + "\"");
  return int32_t(uint32_t(uint64_t(*v)));
}

uint8_t Byte(const std::string& text, int line) {
  auto v = Number(text);
  if (!v || *v < 0 || *v > 255) Fail(line, "expected a number from 0 to 255, found \"" + text + "\"");
  return uint8_t(*v);
}

// The position in the type table is the type number; -1 if no name matches, ignoring case.
int32_t TypeByName(const std::string& name) {
  auto types = ScriptFileTypes();
  for (size_t i = 0; i < types.size(); ++i)
    if (UtilUpperCase(name) == UtilUpperCase(types[i].name)) return int32_t(i);
  return -1;
}

// --- asm -------------------------------------------------------------------

struct codeLine {
  // One line of code kept for the second pass: either an instruction, whose labels may still be
  // open, or the raw bytes of a .byte line. The line number is kept so that an unknown label can
  // be reported where it was used.
  int line;
  std::optional<vmcInstruction> instruction;
  std::vector<uint8_t> bytes;  // .byte lines
  size_t offset = 0;
};

// Gathers one text form, used once by Asm. Labels may be used before they are defined, since they
// are resolved at the end; objects and routines named in code are looked up at once, so their
// lines must come before that code.
struct assembler {
  scriptFileData data;
  bool haveVersion = false;
  std::vector<codeLine> code;
  size_t codeSize = 0;  // bytes of code so far
  std::map<std::string, size_t> labels;
  // Empty when the listener's address was given as @offset; otherwise the name to resolve once all
  // code has been read.
  std::string listenerLabel;
  int listenerLine = 0;

  // The version decides which fields exist, how long texts may be and how instructions are
  // encoded, so statements that depend on it call this first.
  void NeedVersion(int line) {
    if (!haveVersion) Fail(line, "the file must start with \"version N\"");
  }

  // "%a1" gives mode 1 and n 1; "%m7:2" gives mode 7 and n 2. The %m form writes out any mode from
  // 0 to 255, so modes without a letter can be written too.
  vmcVariable ParseVariable(const std::string& text, int line) {
    if (text.size() < 3 || text[0] != '%') Fail(line, "expected a variable such as %a1, found \"" + text + "\"");
    vmcVariable v;
    std::string rest = text.substr(2);
    switch (text[1]) {
      case 's': v.mode = 0; break;
      case 'a': v.mode = 1; break;
      case 'l': v.mode = 2; break;
      case 'm': {
        size_t colon = rest.find(':');
        if (colon == std::string::npos) Fail(line, "expected %mMODE:N, found \"" + text + "\"");
        v.mode = Byte(rest.substr(0, colon), line);
        rest = rest.substr(colon + 1);
        break;
      }
      default: Fail(line, "unknown variable kind in \"" + text + "\"");
    }
    v.n = Int32(rest, line);
    return v;
  }

  vmcOperand ParseValue(const token& t, int line) {
    vmcOperand o;
    o.kind = vmcOperand::kValue;
    // The quoted test comes first, so "true", "5" and "%a1" in quotes stay texts. The words true
    // and false must be in lower case; "TRUE" goes on to Int32 and is refused.
    if (t.quoted) {
      size_t limit = data.version >= 9 ? 65535 : 255;
      if (t.text.size() > limit) Fail(line, "text literal longer than " + std::to_string(limit) + " bytes");
      o.literal = ParameterText(t.text);
    } else if (t.text == "true" || t.text == "false") {
      o.literal = ParameterBoolean(t.text == "true");
    } else if (!t.text.empty() && t.text[0] == '%') {
      o.isVariable = true;
      o.variable = ParseVariable(t.text, line);
    } else {
      o.literal = ParameterInteger(Int32(t.text, line));
    }
    return o;
  }

  // "@16" sets the address now. A label is stored by name and gets its address in the second pass
  // of Assemble, when the offsets are known.
  vmcOperand ParseAddress(const token& t, int line) {
    vmcOperand o;
    o.kind = vmcOperand::kAddress;
    if (t.quoted) Fail(line, "expected a label or @offset");
    if (!t.text.empty() && t.text[0] == '@')
      o.address = Int32(t.text.substr(1), line);
    else if (VmcIsIdentifier(t.text))
      o.label = t.text;
    else
      Fail(line, "expected a label or @offset, found \"" + t.text + "\"");
    return o;
  }

  // "#N" names an object by position and need not refer to one already read. A name is compared
  // without regard to case, and the first match wins, so a later object of the same name can be
  // reached just by its "#N".
  int32_t ObjectIndex(const std::string& text, int line) {
    if (!text.empty() && text[0] == '#') {
      int32_t n = Int32(text.substr(1), line);
      if (n < 0 || n > 65535) Fail(line, "object index out of range: " + text);
      return n;
    }
    for (size_t i = 0; i < data.objects.size(); ++i)
      if (UtilUpperCase(data.objects[i].name) == UtilUpperCase(text)) return int32_t(i);
    Fail(line, "no object named \"" + text + "\"");
  }

  // Splits OBJECT.ATTRIBUTE[INDEX]: "A.B.c[%l2]" gives object "A.B", attribute "c" and an index of
  // mode 2, n 2. Blanks and commas have already split the token, so an object with one in its name
  // has to be written as "#N".
  vmcOperand ParseAttribute(const token& t, bool write, int line) {
    if (t.quoted) Fail(line, "expected OBJECT.ATTRIBUTE");
    std::string text = t.text;
    vmcOperand o;
    o.kind = vmcOperand::kAttribute;
    size_t bracket = text.find('[');
    if (bracket != std::string::npos) {
      if (text.back() != ']') Fail(line, "index without closing bracket in \"" + t.text + "\"");
      std::string inside = text.substr(bracket + 1, text.size() - bracket - 2);
      if (!inside.empty() && inside[0] == '%')
        o.index = ParseVariable(inside, line);
      else
        o.index = vmcVariable{3, Int32(inside, line)};
      text = text.substr(0, bracket);
    }
    // The last dot is the separator, so object names may hold dots themselves. The index was cut
    // off first and can't confuse the search.
    size_t dot = text.rfind('.');
    if (dot == std::string::npos) Fail(line, "expected OBJECT.ATTRIBUTE, found \"" + t.text + "\"");
    int32_t object = ObjectIndex(text.substr(0, dot), line);
    o.number = uint16_t(object);
    std::string attribute = text.substr(dot + 1);
    if (!attribute.empty() && attribute[0] == '#') {
      o.attribute = Byte(attribute.substr(1), line);
    } else {
      // A "#N" beyond the objects read so far has no known type, so -1 is looked up here and the
      // index check below is skipped for it.
      int32_t type = size_t(object) < data.objects.size() ? data.objects[size_t(object)].type : -1;
      auto a = ScriptAttributeNumber(type, attribute, write);
      if (!a)
        Fail(line,
             "object " + text.substr(0, dot) + " has no attribute \"" + attribute + "\" to " + (write ? "set" : "get"));
      o.attribute = *a;
    }
    if (size_t(object) < data.objects.size()) {
      // Whether an attribute takes an index is asked for the same direction, set or get, as the
      // attribute's number.
      bool indexed = ScriptAttributeIndexed(data.objects[size_t(object)].type, o.attribute, write);
      if (indexed && !o.index) Fail(line, "attribute " + attribute + " needs an [index]");
      if (!indexed && o.index) Fail(line, "attribute " + attribute + " takes no index");
    }
    return o;
  }

  void Instruction(const std::vector<token>& tokens, int line) {
    const vmcOpInfo* info = VmcOpByMnemonic(tokens[0].text);
    if (!info) Fail(line, "unknown instruction \"" + tokens[0].text + "\"");
    // How many operands each shape takes. A new shape needs an entry here as well as a case in the
    // switch below, because at() throws for a shape it doesn't hold.
    static const std::map<vmcShape, size_t> counts = {
        {vmcShape::kNone, 0},    {vmcShape::kAddress, 1},      {vmcShape::kVariable, 1},
        {vmcShape::kCompare, 3}, {vmcShape::kArithmetic, 2},   {vmcShape::kValue, 1},
        {vmcShape::kNumber, 1},  {vmcShape::kSetAttribute, 2}, {vmcShape::kGetAttribute, 1}};
    size_t want = counts.at(info->shape);
    if (tokens.size() - 1 != want)
      Fail(line, std::string(info->mnemonic) + " takes " + std::to_string(want) + " operand(s)");
    vmcInstruction in;
    in.op = info->op;
    auto& o = in.operands;
    // The operands follow the mnemonic. With none, this points just past the tokens, which is
    // allowed as long as it isn't read; the count check above ensures that.
    const token* t = tokens.data() + 1;
    auto variable = [&](const token& tk) {
      vmcOperand v;
      v.kind = vmcOperand::kVariable;
      if (tk.quoted) Fail(line, "expected a variable");
      v.variable = ParseVariable(tk.text, line);
      return v;
    };
    switch (info->shape) {
      case vmcShape::kNone: break;
      case vmcShape::kAddress: o.push_back(ParseAddress(t[0], line)); break;
      case vmcShape::kVariable: o.push_back(variable(t[0])); break;
      // Operands are stored in the order they are written: the two compared values, then the
      // address.
      case vmcShape::kCompare:
        o.push_back(ParseValue(t[0], line));
        o.push_back(ParseValue(t[1], line));
        o.push_back(ParseAddress(t[2], line));
        break;
      case vmcShape::kArithmetic:
        o.push_back(ParseValue(t[0], line));
        o.push_back(variable(t[1]));
        break;
      case vmcShape::kValue: o.push_back(ParseValue(t[0], line)); break;
      case vmcShape::kNumber: {
        vmcOperand n;
        n.kind = vmcOperand::kNumber;
        // A name stands for its position in the list of routine lines: the third one gives 2. If a
        // name is listed twice, the first is taken. Just the app call accepts names; a built-in is
        // given by number.
        if (t[0].quoted) {
          if (in.op != kOpCallApp) Fail(line, "builtin takes a routine number");
          size_t k = 0;
          while (k < data.appRoutineNames.size() && UtilUpperCase(data.appRoutineNames[k]) != UtilUpperCase(t[0].text))
            ++k;
          if (k == data.appRoutineNames.size()) Fail(line, "no routine named " + VmcQuote(t[0].text));
          n.number = uint16_t(k);
        } else {
          int32_t v = Int32(t[0].text, line);
          if (v < 0 || v > 65535) Fail(line, "routine number out of range");
          n.number = uint16_t(v);
        }
        o.push_back(n);
        break;
      }
      case vmcShape::kSetAttribute:
        o.push_back(ParseAttribute(t[0], true, line));
        o.push_back(ParseValue(t[1], line));
        break;
      case vmcShape::kGetAttribute: o.push_back(ParseAttribute(t[0], false, line)); break;
    }
    // Encoded here for its length alone, while labels are still unresolved. Label offsets are
    // right only if the length does not depend on the address, because the second pass encodes the
    // instruction again with the real one.
    codeSize += VmcEncode(in, data.version).size();
    code.push_back({line, std::move(in), {}});
  }

  // Works from the raw line and splits it itself, with commas as blanks.
  void CodeLine(const std::string& text, int line) {
    std::vector<token> tokens = Tokens(text, line, true);
    if (tokens.empty()) return;
    // A line may hold a label alone or a label before an instruction. Only one is taken: in "a: b:
    // ..." the second is looked up as an instruction and refused. A lone ":" isn't a label either.
    if (!tokens[0].quoted && tokens[0].text.size() > 1 && tokens[0].text.back() == ':') {
      std::string label = tokens[0].text.substr(0, tokens[0].text.size() - 1);
      if (!VmcIsIdentifier(label)) Fail(line, "bad label name \"" + label + "\"");
      if (labels.count(label)) Fail(line, "label " + label + " defined twice");
      // A label adds no bytes; it marks where the next one will go. After instructions of 5 and 3
      // bytes it is 8, and after the last instruction it is the size of the code. Unlike object
      // names, labels are case-sensitive.
      labels[label] = codeSize;
      tokens.erase(tokens.begin());
      if (tokens.empty()) return;
    }
    if (tokens[0].text == ".byte") {
      codeLine c{line, std::nullopt, {}};
      // The bytes go into the code exactly as listed, and they count towards the labels that
      // follow.
      for (size_t i = 1; i < tokens.size(); ++i) c.bytes.push_back(Byte(tokens[i].text, line));
      codeSize += c.bytes.size();
      code.push_back(std::move(c));
      return;
    }
    Instruction(tokens, line);
  }

  // An object block from its header line to "end".
  size_t Object(const std::vector<std::string>& lines, size_t at) {
    // Starts at the header line and returns the position of the "end" line, so the loop in
    // Assemble goes on with the line after it. The position counts from 0, the reported line from
    // 1.
    int line = int(at) + 1;
    std::vector<token> h = Tokens(lines[at], line, false);
    NeedVersion(line);
    // Five tokens without an order, seven with one; six, or a different word in the sixth place,
    // is refused further down.
    if (h.size() < 5 || !h[2].quoted || h[3].text != "display")
      Fail(line, "expected: object TYPE \"NAME\" display N [order N]");
    int32_t type = TypeByName(h[1].text);
    // A type may also be given by number, which covers types that have no name in the table.
    // Number is tried first so that a misspelt name is reported as an unknown type and not as a
    // bad integer.
    if (type < 0) {
      auto n = Number(h[1].text);
      if (!n) Fail(line, "unknown object type \"" + h[1].text + "\"");
      type = Int32(h[1].text, line);
    }
    if (h[2].text.size() > 255) Fail(line, "object name longer than 255 bytes");
    // The values run parallel to the type's field list: the same index is used for both below. A
    // field the text leaves out keeps what it has here.
    scriptFileObject o = ScriptFileObjectNew(type, data.version);
    o.name = h[2].text;
    o.display = Byte(h[4].text, line);
    if (h.size() == 7 && h[5].text == "order") {
      if (data.version < 4) Fail(line, "order is absent from version " + std::to_string(data.version));
      o.order = Int32(h[6].text, line);
    } else if (h.size() != 5) {
      Fail(line, "expected: object TYPE \"NAME\" display N [order N]");
    }
    // Types outside the table have no field list to index, so the presence step at "end" is left
    // out for them.
    bool known = type >= 0 && type < kScriptObjectTypeCount;
    std::vector<bool> seen(o.values.size());
    for (++at; at < lines.size(); ++at) {
      line = int(at) + 1;
      std::vector<token> t = Tokens(lines[at], line, false);
      if (t.empty()) continue;
      const std::string& key = t[0].text;
      if (key == "end") {
        // Presence follows from the version and not from which lines were written, so a field the
        // text left out is still marked present when this version has it.
        if (known)
          for (size_t f = 0; f < o.values.size(); ++f)
            o.values[f].present = ScriptFileFieldPresent(ScriptFileTypes()[size_t(type)].fields[f], data.version);
        data.objects.push_back(std::move(o));
        return at;
      }
      // Triangles and members are written one to a line under a singular word, but each kind is
      // gathered in a single field with a plural name.
      std::string fieldKey = key == "triangle" ? "triangles" : key == "member" ? "objects" : key;
      int index = ScriptFileFieldIndex(type, fieldKey);
      if (index < 0) Fail(line, "object type " + h[1].text + " has no attribute \"" + key + "\"");
      const scriptFieldInfo& f = ScriptFileTypes()[size_t(type)].fields[size_t(index)];
      if (!ScriptFileFieldPresent(f, data.version))
        Fail(line, "attribute " + key + " is absent from version " + std::to_string(data.version));
      scriptFileValue& v = o.values[size_t(index)];
      // Lines for these two kinds add to a list and may come again; for other kinds a second line
      // is an error.
      bool repeats = f.kind == scriptFieldKind::triangles || f.kind == scriptFieldKind::names;
      if (seen[size_t(index)] && !repeats) Fail(line, "attribute " + key + " given twice");
      seen[size_t(index)] = true;
      switch (f.kind) {
        case scriptFieldKind::i32:
          if (t.size() != 2) Fail(line, key + " takes one number");
          v.number = Int32(t[1].text, line);
          break;
        case scriptFieldKind::u8:
          if (t.size() != 2) Fail(line, key + " takes one number");
          v.number = Byte(t[1].text, line);
          break;
        case scriptFieldKind::str:
          if (t.size() != 2 || !t[1].quoted) Fail(line, key + " takes one quoted text");
          if (t[1].text.size() > 255) Fail(line, "text longer than 255 bytes");
          v.text = t[1].text;
          break;
        case scriptFieldKind::triangles: {
          // The key and its twelve numbers make thirteen tokens.
          if (t.size() != 13) Fail(line, "triangle takes twelve numbers");
          scriptFileTriangle tri;
          for (size_t k = 0; k < 12; ++k) tri[k] = Int32(t[k + 1].text, line);
          v.triangles.push_back(tri);
          break;
        }
        case scriptFieldKind::names:
          if (t.size() != 2 || !t[1].quoted) Fail(line, "member takes one quoted name");
          if (t[1].text.size() > 255) Fail(line, "name longer than 255 bytes");
          v.names.push_back(t[1].text);
          break;
        // Frames reads on to its own "end" and returns that position, so the object's loop resumes
        // after it and doesn't take that "end" for the object's.
        case scriptFieldKind::frames: at = Frames(lines, at, t, v.frames); break;
      }
    }
    Fail(int(lines.size()), "object without \"end\"");
  }

  size_t Frames(const std::vector<std::string>& lines, size_t at, const std::vector<token>& h,
                scriptFileFrames& frames) {
    int line = int(at) + 1;
    // Settings come in pairs of a word and a number, in either order. A word without its number is
    // caught by the bounds test.
    for (size_t k = 1; k < h.size(); k += 2) {
      if (k + 1 >= h.size()) Fail(line, "expected: " + h[0].text + " [blend N] [memory N]");
      if (h[k].text == "blend") {
        if (data.version < 2) Fail(line, "blend is absent from version " + std::to_string(data.version));
        frames.blend = Byte(h[k + 1].text, line);
      } else if (h[k].text == "memory") {
        if (data.version < 3) Fail(line, "memory is absent from version " + std::to_string(data.version));
        frames.memory = Byte(h[k + 1].text, line);
      } else {
        Fail(line, "unknown frames setting \"" + h[k].text + "\"");
      }
    }
    for (++at; at < lines.size(); ++at) {
      line = int(at) + 1;
      std::vector<token> t = Tokens(lines[at], line, false);
      if (t.empty()) continue;
      if (t[0].text == "end" && !t[0].quoted) return at;
      if (t[0].text != "frame" || t[0].quoted) Fail(line, "expected \"frame\" or \"end\"");
      scriptFileFrame fr;
      // A line with just "frame" is accepted and adds a frame without images.
      size_t k = 1;
      // The word mat counts only directly after "frame" and without quotes; "mat" in quotes is an
      // image's file name. The images start two tokens later.
      if (k < t.size() && !t[k].quoted && t[k].text == "mat") {
        if (data.version < 8) Fail(line, "mat is absent from version " + std::to_string(data.version));
        if (k + 1 >= t.size() || !t[k + 1].quoted) Fail(line, "mat takes one quoted file name");
        fr.mat = t[k + 1].text;
        k += 2;
      }
      for (; k < t.size(); ++k) {
        if (!t[k].quoted) Fail(line, "image file names are quoted texts");
        if (t[k].text.size() > 255) Fail(line, "file name longer than 255 bytes");
        fr.images.push_back(t[k].text);
      }
      frames.frames.push_back(std::move(fr));
    }
    Fail(int(lines.size()), "frames without \"end\"");
  }

  // Two passes: the first reads the text, gathers the data and measures the code to place the
  // labels; the second fills in the addresses and builds the bytes.
  std::vector<uint8_t> Assemble(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    bool inCode = false;
    for (size_t at = 0; at < lines.size(); ++at) {
      int line = int(at) + 1;
      // Commas separate tokens only inside the code section, so the splitting depends on inCode.
      std::vector<token> t = Tokens(lines[at], line, inCode);
      if (t.empty()) continue;
      // A quoted first token becomes an empty word, so the text "code" can't pass for the
      // statement code.
      const std::string& word = t[0].quoted ? std::string() : t[0].text;
      // Tested before inCode, because this is the one word that ends the code section. Further
      // trailing lines add to the same bytes, and header statements may follow.
      if (word == "trailing") {
        for (size_t k = 1; k < t.size(); ++k) data.trailing.push_back(Byte(t[k].text, line));
        inCode = false;
        continue;
      }
      if (inCode) {
        CodeLine(lines[at], line);
        continue;
      }
      if (word == "version") {
        if (haveVersion) Fail(line, "version given twice");
        if (t.size() != 2) Fail(line, "expected: version N");
        data.version = Int32(t[1].text, line);
        if (data.version > kScriptFileNewestVersion)
          Fail(line, "version " + t[1].text + " is newer than " + std::to_string(kScriptFileNewestVersion));
        haveVersion = true;
      } else if (word == "routine") {
        NeedVersion(line);
        if (t.size() != 2 || !t[1].quoted) Fail(line, "expected: routine \"NAME\"");
        if (t[1].text.size() > 255) Fail(line, "routine name longer than 255 bytes");
        data.appRoutineNames.push_back(t[1].text);
      } else if (word == "object") {
        // The object takes several lines; the loop continues after its "end".
        at = Object(lines, at);
      } else if (word == "listener") {
        NeedVersion(line);
        if (t.size() != 3) Fail(line, "expected: listener FLAG ADDRESS");
        data.listenerFlag = Byte(t[1].text, line);
        // The code usually comes later, so a label is only noted here, together with the line to
        // blame if it is never defined.
        vmcOperand a = ParseAddress(t[2], line);
        data.listenerAddress = a.address;
        listenerLabel = a.label;
        listenerLine = line;
      } else if (word == "code") {
        NeedVersion(line);
        if (t.size() != 1) Fail(line, "\"code\" stands alone on its line");
        inCode = true;
      } else {
        Fail(line, "unknown statement \"" + t[0].text + "\"");
      }
    }
    // Reached by a text that is empty or holds nothing but comments and trailing lines, none of
    // which ask for the version.
    if (!haveVersion) Fail(1, "the file must start with \"version N\"");
    auto resolve = [&](const std::string& label, int line) -> int32_t {
      auto it = labels.find(label);
      if (it == labels.end()) Fail(line, "unknown label \"" + label + "\"");
      return int32_t(it->second);
    };
    if (!listenerLabel.empty()) data.listenerAddress = resolve(listenerLabel, listenerLine);
    // Lines are emitted in the order they were read, which is the order the label offsets were
    // counted in.
    for (codeLine& c : code) {
      if (!c.instruction) {
        data.code.insert(data.code.end(), c.bytes.begin(), c.bytes.end());
        continue;
      }
      for (vmcOperand& o : c.instruction->operands)
        if (o.kind == vmcOperand::kAddress && !o.label.empty()) o.address = resolve(o.label, c.line);
      std::vector<uint8_t> bytes = VmcEncode(*c.instruction, data.version);
      data.code.insert(data.code.end(), bytes.begin(), bytes.end());
    }
    return ScriptFileWrite(data);
  }
};

// No value means the file can't be opened; an empty file gives an empty text. Binary mode keeps
// the bytes as they are, which script files need.
std::optional<std::string> ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

int Asm(const hlcArgs& args) {
  auto text = ReadText(args[1]);
  if (!text) return HlcFail("vmc", "cannot read " + args[1]);
  std::vector<uint8_t> bytes;
  // The output file is opened only after assembly has succeeded, so an error in the text leaves an
  // existing file untouched.
  try {
    assembler a;
    bytes = a.Assemble(*text);
  } catch (const vmsError& e) {
    return HlcFail("vmc", args[1] + ":" + std::to_string(e.line) + ": " + e.message);
  }
  std::ofstream out(args[2], std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  if (!out) return HlcFail("vmc", "cannot write " + args[2]);
  return 0;
}

int Dis(const hlcArgs& args) {
  auto text = ReadText(args[1]);
  if (!text) return HlcFail("vmc", "cannot read " + args[1]);
  LogSetEcho(true);
  auto data = ScriptFileParse(std::span(reinterpret_cast<const uint8_t*>(text->data()), text->size()));
  if (!data) return HlcFail("vmc", args[1] + " is not a script file the loader accepts");
  std::string printed = VmcPrint(*data);
  // Written by length, so a zero byte in the text would not cut the output short.
  std::fwrite(printed.data(), 1, printed.size(), stdout);
  return 0;
}

// Each value gets a leading blank, so the result can follow a routine's name directly: an integer
// 3 and a true boolean give " int:3 bool:true". An empty stack gives an empty text, and types
// other than 0 and 1 print as text.
std::string StackText(const std::vector<parameter>& stack) {
  std::string out;
  for (const parameter& p : stack) {
    out += " ";
    switch (p.type) {
      case 0: out += "int:" + std::to_string(p.integer); break;
      case 1: out += p.boolean ? "bool:true" : "bool:false"; break;
      default: out += "text:" + VmcQuote(p.text); break;
    }
  }
  return out;
}

// The app routine names of a file, read leniently (the loader reports problems).
std::vector<std::string> RoutineNames(const std::string& bytes) {
  byteReader r(bytes.data(), bytes.size());
  std::vector<std::string> names;
  // The first number is read just to step over it; the second is the count of names.
  r.I32();
  int32_t count = r.I32();
  // The count comes from the file and may be far too large or negative. Reading stops at the first
  // failed read, and a name cut short is dropped while those before it are kept.
  for (int32_t i = 0; i < count && r.ok(); ++i) {
    uint8_t length = r.U8();
    if (!r.ok() || r.Left() < length) break;
    names.push_back(r.Text(length));
  }
  return names;
}

// Shared by the three subcommands, each of which uses the fields it has options or arguments for.
struct vmcArgs {
  std::string in;
  std::string out;
  std::vector<std::pair<int32_t, std::string>> events;
  int32_t ticks = 0;
};
vmcArgs gArgs;

int Run() {
  const std::string& file = gArgs.in;
  const std::vector<std::pair<int32_t, std::string>>& events = gArgs.events;
  const int32_t ticks = gArgs.ticks;
  auto bytes = ReadText(file);
  if (!bytes) return HlcFail("vmc", "cannot read " + file);
  std::error_code ec;
  HlcEngineStart(std::filesystem::current_path(ec).string());
  VmcRegisterStandIns(*bytes);
  scriptId id = ScriptOpen(file);
  if (id) {
    // As in the game: a typed key keeps its case, other names arrive upper-cased.
    for (const auto& [code, name] : events) {
      if (code == kKeyEvent)
        ScriptEventPostExact(id, code, name);
      else
        ScriptEventPost(id, code, name);
    }
    // The events are posted before the first tick. The default of 0 runs no tick at all, unlike in
    // hlc view, where 0 means no limit.
    for (int32_t i = 0; i < ticks; ++i) ScriptTick(id);
  }
  HlcEngineStop();
  return id ? 0 : 1;
}

void DefineVmc(CLI::App& vmc) {
  vmc.footer("The text form is described in tools/hlc/VMS.md.");
  CLI::App* assemble = HlcSubcommand(vmc, "asm", "build a script file from its text form");
  HlcArgument(assemble, "IN.vms", gArgs.in, "the text form");
  HlcArgument(assemble, "OUT.vmc", gArgs.out, "the script file to write");
  // Asm reads its paths from positions 1 and 2; position 0 holds the subcommand's name. gArgs is
  // read when the handler runs, not when it is defined.
  HlcWork(assemble, [] { return Asm({"asm", gArgs.in, gArgs.out}); });
  CLI::App* dis =
      HlcSubcommand(vmc, "dis", "print a script file's text form", "asm of what dis prints gives back the same bytes.");
  HlcArgument(dis, "IN.vmc", gArgs.in, "the script file");
  HlcWork(dis, [] { return Dis({"dis", gArgs.in}); });
  CLI::App* run = HlcSubcommand(vmc, "run", "run a script file with stand-ins for the app routines",
                                "Loads a script from the current folder as the game would, posts the events in\n"
                                "order (their names upper-cased, but for typed keys, code 2, which keep their\n"
                                "case), runs N ticks, and answers every app routine the script calls with a\n"
                                "stand-in that prints \"call <NAME>\" and the calling thread's stack.");
  HlcArgument(run, "IN.vmc", gArgs.in, "the script file");
  // Each use takes two values, a code and a name, and adds one pair to the list; Run posts them in
  // that order.
  run->add_option("--event", gArgs.events, "post an event; may be given again")->type_name("CODE NAME");
  run->add_option("--ticks", gArgs.ticks, "run N ticks")
      ->type_name("N")
      ->check(CLI::Range(0, INT32_MAX).description(""));
  HlcWork(run, Run);
}

const hlcRegistration kReg{{"vmc", "assemble, disassemble and run script files", DefineVmc}};

}  // namespace

// Answers every app routine a script file names with a stand-in that prints
// "call <NAME>" and the calling thread's stack.
void VmcRegisterStandIns(const std::string& bytes) {
  for (const std::string& name : RoutineNames(bytes)) {
    std::string upper = UtilUpperCase(name);
    // The name is captured by value because the routine is called long after this loop has ended.
    ScriptAppRoutineRegister(name, [upper](scriptId id, int32_t thread) {
      std::shared_ptr<scriptThread> t = ScriptThreadFind(id, thread);
      // If the thread can't be found, the line holds the name alone.
      std::string line = "call " + upper + (t ? StackText(t->stack) : std::string()) + "\n";
      std::fwrite(line.data(), 1, line.size(), stdout);
      // Flushed on each call, so that the calls show up as they happen even when the output goes
      // to a file or a pipe.
      std::fflush(stdout);
      return 1;
    });
  }
}
