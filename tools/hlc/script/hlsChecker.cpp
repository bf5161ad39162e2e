/*
 * Checks a parsed script and turns it into what code generation needs: names are resolved,
 * expressions get types, and object declarations become file objects. Results go two ways: the
 * syntax tree is annotated in place, and a separate result object holds the symbols, file objects
 * and declared routines that the tree points to. Errors are appended to a list and checking goes
 * on, so one run can report many. The order matters: routines, objects, function signatures and
 * script variables are collected before function bodies and handlers are walked, and forks are
 * judged last, once it is known what each function calls and writes.
 */
#include "hlsChecker.h"

#include <algorithm>
#include <map>

#include "framework/rynUtilities.h"
#include "script/rynScriptContract.h"
#include "vmcCode.h"

namespace {

using T = hlsType;

// The any type matches on either side, since its value is converted when the script runs. The none
// type equals only itself, so callers sort it out first, as it usually means that an error was
// already reported.
bool Assignable(T want, T have) { return want == have || have == T::kAny || want == T::kAny; }

std::string Quoted(const std::string& name) { return "'" + name + "'"; }

// The type of an object attribute as the machine reads and writes it (the
// order, which the table does not list, is an integer).
T AttributeType(int32_t type, const std::string& name) {
  // Attributes are found by exact name here. A name that is not in the table falls through to the
  // integer type at the end.
  for (const scriptAttributeInfo& a : ScriptAttributes(type)) {
    if (name != a.name) continue;
    switch (a.value) {
      case kAttributeBoolean: return T::kBool;
      case kAttributeText: return T::kText;
      case kAttributeAny: return T::kAny;
      case kAttributeInteger: return T::kInt;
    }
  }
  return T::kInt;
}

// The names of one block, matched with their case, unlike objects and routines. The symbols belong
// to the result object, so dropping a scope ends the visibility of a name but not the life of its
// symbol.
struct scope {
  std::map<std::string, hlsSymbol*> names;
};

// Where the statements being checked live.
struct context {
  hlsFunc* func = nullptr;  // null: a handler, "on load" or an initialiser
  bool handler = false;     // event.code and event.name are available
  // How many loops surround the current statement; break and continue need at least one. A fresh
  // context for each function and handler starts it at 0 again.
  int loops = 0;
};

// Holds the state of one check. The program and the diagnostics are references, so both must
// outlive it, and the result is moved out at the end, after which the maps and the checker must
// not be used.
struct checker {
  checker(hlsProgram& p, std::vector<hlsDiagnostic>& d) : program(p), diagnostics(d) {}
  hlsProgram& program;
  std::vector<hlsDiagnostic>& diagnostics;
  std::unique_ptr<hlsChecked> out = std::make_unique<hlsChecked>();
  std::map<std::string, hlsSymbol*> globals;  // script variables and constants
  // Functions by exact name, pointing into the program. A function whose name is reserved,
  // repeated or taken by a routine is left out, so calls cannot reach it, though its body is still
  // checked.
  std::map<std::string, hlsFunc*> funcs;
  std::map<std::string, const hlsRoutine*> declared;  // upper-cased
  std::vector<scope> scopes;
  context ctx;
  // One fork statement and the function it starts. Sites are only collected while bodies are
  // walked, because the writes and calls of a function defined further down are not known yet.
  struct forkSite {
    hlsPosition at;
    hlsFunc* func;
  };
  std::vector<forkSite> forks;

  void Error(hlsPosition p, std::string text) { diagnostics.push_back({p, true, std::move(text)}); }
  void Warning(hlsPosition p, std::string text) { diagnostics.push_back({p, false, std::move(text)}); }

  hlsSymbol* NewSymbol(hlsSymbol::kind_t kind, const std::string& name, T type, hlsPosition at) {
    // The address of the new element is kept in scopes, maps and tree nodes while more symbols are
    // added, so this container must keep its elements in place as it grows. A plain vector here
    // would leave those pointers dangling.
    out->symbols.push_back({});
    hlsSymbol* s = &out->symbols.back();
    s->kind = kind;
    s->name = name;
    s->type = type;
    s->at = at;
    return s;
  }

  std::optional<T> TypeByName(const std::string& name, hlsPosition at) {
    // The any type has no name in the language, so a script cannot declare a variable or parameter
    // of it. After an unknown name the caller picks the fallback: int for a parameter, no value
    // for a function's return type.
    if (name == "int") return T::kInt;
    if (name == "bool") return T::kBool;
    if (name == "text") return T::kText;
    Error(at, "unknown type " + Quoted(name) + " (int, bool or text)");
    return std::nullopt;
  }

  int32_t ObjectIndex(const std::string& name) const {
    // Object names match in any case and the first match wins, so of two objects called Logo and
    // LOGO only the first can be reached from code. The answer is the position in the result's
    // object list.
    std::string upper = UtilUpperCase(name);
    for (size_t i = 0; i < out->objects.size(); ++i)
      if (UtilUpperCase(out->objects[i].name) == upper) return int32_t(i);
    return -1;
  }

  const hlsRoutine* Routine(const std::string& name) const {
    // Routines the file declares are tried before the game's own table. Run refuses a declaration
    // whose name the table already has, so a declaration cannot replace a known routine.
    auto it = declared.find(UtilUpperCase(name));
    if (it != declared.end()) return it->second;
    return HlsRoutineFind(name);
  }

  hlsSymbol* Lookup(const std::string& name) {
    // Searches from the innermost block outwards and then the script variables and constants, so
    // the nearest declaration wins. Objects, functions and routines are not found here; they have
    // lookups of their own.
    for (auto s = scopes.rbegin(); s != scopes.rend(); ++s) {
      auto it = s->names.find(name);
      if (it != s->names.end()) return it->second;
    }
    auto it = globals.find(name);
    return it == globals.end() ? nullptr : it->second;
  }

  // Words of the language cannot name variables, constants or functions.
  bool Reserved(const std::string& name, hlsPosition at) {
    static const char* const kWords[] = {"var",     "const",  "func",  "on",       "end",    "if",    "elif",  "else",
                                         "while",   "for",    "break", "continue", "return", "yield", "wait",  "fork",
                                         "routine", "object", "and",   "or",       "not",    "true",  "false", "event",
                                         "state",   "out",    "int",   "bool",     "text"};
    // The comparison minds case, so "End" is allowed where "end" is not. The error is reported
    // here, and callers need only decide whether to skip the declaration.
    for (const char* w : kWords)
      if (name == w) {
        Error(at, Quoted(name) + " is a word of the language and cannot be a name");
        return true;
      }
    return false;
  }

  void Declare(hlsSymbol* symbol) {
    // A reserved or repeated name is reported but still entered, so later uses of it do not each
    // raise an unknown name error. A repeated name then means the newer symbol.
    Reserved(symbol->name, symbol->at);
    // Only the innermost block is tested for repeats, so an inner block may reuse an outer name.
    // At least one scope must be open when this is called.
    scope& s = scopes.back();
    if (s.names.count(symbol->name)) Error(symbol->at, Quoted(symbol->name) + " is already declared in this block");
    auto global = globals.find(symbol->name);
    // Hiding a script variable draws a warning, because an assignment meant for it would change
    // the local one. Hiding a constant passes without one.
    if (global != globals.end() && global->second->kind == hlsSymbol::kGlobal)
      Warning(symbol->at, Quoted(symbol->name) + " hides the script variable of that name (line " +
                              std::to_string(global->second->at.line) + ")");
    s.names[symbol->name] = symbol;
  }

  // --- Objects ----------------------------------------------------------------

  // A number from tokens[k] on (a "-" may come first); k moves past it.
  std::optional<int64_t> Number(const std::vector<hlsToken>& line, size_t& k) {
    // On success k stands after the number, so "-5" moves it by two tokens. On failure k may
    // already be past the minus sign, so callers stop reading the line there.
    bool negative = false;
    if (k < line.size() && line[k].kind == hlsTok::kPunct && line[k].text == "-") negative = true, ++k;
    if (k >= line.size() || line[k].kind != hlsTok::kNumber) return std::nullopt;
    int64_t v = line[k++].number;
    return negative ? -v : v;
  }
  std::optional<int32_t> Int32At(const std::vector<hlsToken>& line, size_t& k, hlsPosition at) {
    auto v = Number(line, k);
    // Both the signed and the unsigned reading of 32 bits are accepted: -1 and 4294967295 give the
    // same stored value, -1, while 4294967296 is refused.
    if (!v || *v < INT32_MIN || *v > 0xFFFFFFFFLL) {
      Error(at, "expected a 32-bit number");
      return std::nullopt;
    }
    // Keeps the low 32 bits and reads them as signed. For example 0x80000000 becomes -2147483648.
    return int32_t(uint32_t(uint64_t(*v)));
  }
  std::optional<uint8_t> ByteAt(const std::vector<hlsToken>& line, size_t& k, hlsPosition at) {
    auto v = Number(line, k);
    if (!v || *v < 0 || *v > 255) {
      Error(at, "expected a number from 0 to 255");
      return std::nullopt;
    }
    return uint8_t(*v);
  }
  bool TextAt(const std::vector<hlsToken>& line, size_t k, std::string& text, hlsPosition at) {
    // k is passed by value here, unlike in the number readers, so the caller has to step past the
    // text itself. The text argument is left unchanged on failure.
    if (k >= line.size() || line[k].kind != hlsTok::kText) {
      Error(at, "expected a quoted text");
      return false;
    }
    if (line[k].text.size() > 255) {
      Error(line[k].at, "text longer than 255 bytes");
      return false;
    }
    text = line[k].text;
    return true;
  }

  void CheckRoutineName(const std::string& name, scriptRoutineKind want, const char* what, hlsPosition at) {
    // An empty name means that no routine is set, which is allowed.
    if (name.empty()) return;
    const hlsRoutine* r = HlsRoutineFind(name);
    // A name the game does not know is only a warning, since the object can still be written. It
    // is dropped when the file declares the routine itself, and in that case the kind is not
    // compared.
    if (!r || r->kind == kRoutineBuiltin) {
      if (!declared.count(UtilUpperCase(name))) Warning(at, Quoted(name) + " is not a routine the game registers");
      return;
    }
    // For a routine the game does know the kind is certain, so a wrong one is an error.
    if (r->kind != want) Error(at, Quoted(r->name) + " is not " + what);
  }

  void Object(const hlsObjectDecl& d) {
    const auto& h = d.header;
    auto bad = [&] { Error(d.at, "expected: object TYPE \"NAME\" display N [order N]"); };
    // Five tokens is the shortest header: object, type, name, display and its number. The type may
    // be a word or a number, which is why only a quoted text is refused there.
    if (h.size() < 5 || h[1].kind == hlsTok::kText || h[2].kind != hlsTok::kText || h[3].kind != hlsTok::kName ||
        h[3].text != "display")
      return bad();
    int32_t type = -1;
    auto types = ScriptFileTypes();
    if (h[1].kind == hlsTok::kName) {
      for (size_t i = 0; i < types.size(); ++i)
        if (UtilUpperCase(h[1].text) == UtilUpperCase(types[i].name)) type = int32_t(i);
      if (type < 0) return Error(h[1].at, "unknown object type " + Quoted(h[1].text));
    } else {
      // A type given as a number may lie outside the table. Such an object is kept with its
      // number, but it has no known attributes, so each attribute line in it is an error.
      size_t k = 1;
      auto n = Int32At(h, k, h[1].at);
      if (!n) return;
      type = *n;
    }
    if (h[2].text.size() > 255) return Error(h[2].at, "object name longer than 255 bytes");
    // The new object's values stand in the same order as the fields of its type in the table, so
    // one index serves both below.
    scriptFileObject o = ScriptFileObjectNew(type, kScriptFileNewestVersion);
    o.name = h[2].text;
    // Token 4 is the number after "display". The readers move k on, so afterwards it is either at
    // the end of the line or at "order".
    size_t k = 4;
    auto display = ByteAt(h, k, h[3].at);
    if (!display) return;
    o.display = *display;
    if (k < h.size()) {
      if (h[k].kind != hlsTok::kName || h[k].text != "order") return bad();
      ++k;
      auto order = Int32At(h, k, h[k - 1].at);
      if (!order) return;
      o.order = *order;
      // Anything left after the order number makes the header invalid, and the object is then not
      // added.
      if (k != h.size()) return bad();
    }
    if (UtilUpperCase(o.name) == "EVENT" || UtilUpperCase(o.name) == "STATE")
      Warning(h[2].at, "code cannot name an object called " + o.name + " (event and state are words of the language)");
    bool known = type >= 0 && type < kScriptObjectTypeCount;
    // Marks the fields already given, by field index, to find repeats.
    std::vector<bool> seen(o.values.size());
    for (size_t li = 0; li < d.lines.size(); ++li) {
      const auto& line = d.lines[li];
      if (line.empty()) continue;
      hlsPosition at = line[0].at;
      if (line[0].kind != hlsTok::kName) {
        Error(at, "expected an attribute name");
        continue;
      }
      const std::string& key = line[0].text;
      // These two attributes are written one entry per line in the singular, while the field that
      // collects them has a plural name.
      std::string fieldKey = key == "triangle" ? "triangles" : key == "member" ? "objects" : key;
      int index = known ? ScriptFileFieldIndex(type, fieldKey) : -1;
      if (index < 0) {
        Error(at, "object type " + (known ? std::string(types[size_t(type)].name) : std::to_string(type)) +
                      " has no attribute " + Quoted(key));
        // Skip a frames block of an unknown attribute.
        if (line.size() >= 1 &&
            (key == "frames" || key == "cells" || key == "icons" || key == "range" || key == "knob"))
          while (li + 1 < d.lines.size() && !(d.lines[li + 1].size() == 1 && d.lines[li + 1][0].text == "end")) ++li;
        continue;
      }
      const scriptFieldInfo& f = types[size_t(type)].fields[size_t(index)];
      scriptFileValue& v = o.values[size_t(index)];
      // Triangles and member names build a list over several lines, so only other kinds of field
      // count as given twice.
      bool repeats = f.kind == scriptFieldKind::triangles || f.kind == scriptFieldKind::names;
      if (seen[size_t(index)] && !repeats) Error(at, "attribute " + Quoted(key) + " given twice");
      seen[size_t(index)] = true;
      // Token 0 is the attribute's name, so values start at 1. The readers move p, and comparing
      // it with the line's length afterwards finds extra tokens.
      size_t p = 1;
      switch (f.kind) {
        case scriptFieldKind::i32: {
          auto n = Int32At(line, p, at);
          // The length is tested only when the number was read, so that a bad number does not
          // bring a second error for the same line.
          if (n) v.number = *n;
          if (n && p != line.size()) Error(at, key + " takes one number");
          break;
        }
        case scriptFieldKind::u8: {
          auto n = ByteAt(line, p, at);
          if (n) v.number = *n;
          if (n && p != line.size()) Error(at, key + " takes one number");
          break;
        }
        case scriptFieldKind::str:
          if (line.size() != 2) {
            Error(at, key + " takes one quoted text");
            break;
          }
          if (TextAt(line, 1, v.text, at) && key == "kind" && UtilUpperCase(v.text) != "HORIZONTAL" &&
              UtilUpperCase(v.text) != "VERTICAL")
            Error(line[1].at, "a List's kind is \"horizontal\" or \"vertical\"");
          // Three attributes name a routine that the game calls in a fixed role, so each is
          // checked against the kind of routine that fits the role.
          if (key == "appRoutineName")
            CheckRoutineName(v.text, kRoutineRenderProcedure, "a render procedure", line[1].at);
          if (key == "scriptInObject")
            CheckRoutineName(v.text, kRoutineObjectHitTest, "an object hit-test routine", line[1].at);
          if (key == "scriptRender")
            CheckRoutineName(v.text, kRoutineObjectRender, "an object render routine", line[1].at);
          break;
        case scriptFieldKind::triangles: {
          scriptFileTriangle tri{};
          bool ok = true;
          // Stops at the first bad number, so a broken line gives one error instead of up to
          // twelve. A triangle that could not be read in full is not stored.
          for (size_t n = 0; n < 12 && ok; ++n) {
            auto x = Int32At(line, p, at);
            ok = bool(x);
            if (x) tri[n] = *x;
          }
          if (ok && p != line.size()) Error(at, "triangle takes twelve numbers");
          if (ok) v.triangles.push_back(tri);
          break;
        }
        case scriptFieldKind::names: {
          std::string name;
          if (line.size() != 2)
            Error(at, "member takes one quoted name");
          else if (TextAt(line, 1, name, at))
            v.names.push_back(name);
          break;
        }
        // Frames reads the lines of the block itself and answers the index of its "end" line. The
        // loop's own step then moves on to the line after it.
        case scriptFieldKind::frames: li = Frames(d, li, v.frames); break;
      }
    }
    // Whether a field is present depends on its table entry and the newest file version, not on
    // whether the script gave it. Fields left out therefore keep the value the new object started
    // with.
    for (size_t fi = 0; known && fi < o.values.size(); ++fi)
      o.values[fi].present = ScriptFileFieldPresent(types[size_t(type)].fields[fi], kScriptFileNewestVersion);
    // The position in this list is the object's number in code. An object with a bad header
    // returns earlier and takes no number, so later ones move up, which does no harm as errors
    // prevent any output.
    out->objects.push_back(std::move(o));
  }

  size_t Frames(const hlsObjectDecl& d, size_t li, scriptFileFrames& frames) {
    const auto& h = d.lines[li];
    // Options come as a word and a number in either order. The loop has no step of its own because
    // reading the number moves k on; a bad option ends the header but not the block.
    for (size_t k = 1; k < h.size();) {
      if (h[k].kind != hlsTok::kName || (h[k].text != "blend" && h[k].text != "memory") || k + 1 >= h.size()) {
        Error(h[k].at, "expected: " + h[0].text + " [blend N] [memory N]");
        break;
      }
      bool blend = h[k].text == "blend";
      hlsPosition at = h[k].at;
      ++k;
      auto n = ByteAt(h, k, at);
      if (!n) break;
      (blend ? frames.blend : frames.memory) = *n;
    }
    // When the lines run out without an "end", the answer is the number of lines, which ends the
    // caller's loop too.
    for (++li; li < d.lines.size(); ++li) {
      const auto& line = d.lines[li];
      if (line.empty()) continue;
      if (line.size() == 1 && line[0].kind == hlsTok::kName && line[0].text == "end") return li;
      if (line[0].kind != hlsTok::kName || line[0].text != "frame") {
        Error(line[0].at, "expected \"frame\" or \"end\"");
        continue;
      }
      scriptFileFrame fr;
      size_t k = 1;
      // The mat text is optional and comes before the images. When it is unreadable the whole
      // frame is dropped, since the tokens after it could not be told apart.
      if (k < line.size() && line[k].kind == hlsTok::kName && line[k].text == "mat") {
        if (!TextAt(line, k + 1, fr.mat, line[k].at)) continue;
        k += 2;
      }
      bool ok = true;
      // All remaining tokens must be quoted texts. A frame with none is accepted and gets an empty
      // image list.
      for (; k < line.size() && ok; ++k) {
        std::string image;
        ok = TextAt(line, k, image, line[k].at);
        fr.images.push_back(image);
      }
      frames.frames.push_back(std::move(fr));
    }
    return li;
  }

  // --- Constants --------------------------------------------------------------

  // Folds a constant expression; answers false (with an error) when it is not one.
  bool Fold(hlsExpr& e) {
    // Works from the leaves up and rewrites each node into a plain literal, so later steps see
    // only the result. For -(2 + 3) the inner node becomes the number 5, then the outer one
    // becomes -5 and has no arguments left.
    switch (e.kind) {
      case hlsExprKind::kNumber:
        if (e.number < INT32_MIN || e.number > 0xFFFFFFFFLL) return Error(e.at, "number does not fit 32 bits"), false;
        e.number = int32_t(uint32_t(uint64_t(e.number)));
        e.type = T::kInt;
        return e.constant = true;
      case hlsExprKind::kBool: e.type = T::kBool; return e.constant = true;
      case hlsExprKind::kText: e.type = T::kText; return e.constant = true;
      case hlsExprKind::kName: {
        // Run enters constants in source order as it folds them, so a constant can use only
        // constants declared above it.
        auto it = globals.find(e.text);
        if (it == globals.end() || it->second->kind != hlsSymbol::kConstant)
          return Error(e.at, Quoted(e.text) + " is not a constant"), false;
        hlsSymbol* s = it->second;
        e.type = s->type;
        // The node stops being a name and becomes a literal of the constant's type, so the value
        // is copied into each place that folds it.
        e.kind = s->type == T::kText   ? hlsExprKind::kText
                 : s->type == T::kBool ? hlsExprKind::kBool
                                       : hlsExprKind::kNumber;
        e.number = s->number;
        e.text = s->text;
        return e.constant = true;
      }
      case hlsExprKind::kUnary: {
        if (!Fold(*e.args[0])) return false;
        hlsExpr& a = *e.args[0];
        if (e.text == "-" && a.type == T::kInt) {
          // Negating as unsigned wraps instead of overflowing: the smallest int, -2147483648,
          // stays itself.
          e.kind = hlsExprKind::kNumber, e.number = int32_t(0u - uint32_t(a.number));
        } else if (e.text == "not" && a.type == T::kBool) {
          e.kind = hlsExprKind::kBool, e.number = !a.number;
        } else {
          return Error(e.at, Quoted(e.text) + " does not apply to " + HlsTypeName(a.type)), false;
        }
        e.type = a.type;
        // Frees the operand, to which the reference above still points, so this has to come after
        // the last use of it.
        e.args.clear();
        return e.constant = true;
      }
      case hlsExprKind::kBinary: {
        if (!Fold(*e.args[0]) || !Fold(*e.args[1])) return false;
        hlsExpr& a = *e.args[0];
        hlsExpr& b = *e.args[1];
        // The left side decides: "n" + 5 folds to "n5" and "is " + true to "is true", while 5 +
        // "n" is refused, as it is outside constants.
        if (a.type == T::kText && e.text == "+") {
          e.kind = hlsExprKind::kText;
          e.text = a.text + (b.type == T::kText   ? b.text
                             : b.type == T::kBool ? (b.number ? "true" : "false")
                                                  : std::to_string(int32_t(b.number)));
          e.type = T::kText;
          LongText(e);
        } else if (a.type == T::kInt && b.type == T::kInt &&
                   (e.text == "+" || e.text == "-" || e.text == "*" || e.text == "/" || e.text == "%")) {
          // Sums, differences and products are computed unsigned so that they wrap at 32 bits:
          // 2147483647 + 1 gives -2147483648. Signed overflow would be undefined in C++.
          uint32_t x = uint32_t(a.number), y = uint32_t(b.number);
          // Division has two cases to keep from the processor: by zero gives 0, and the smallest
          // int by -1 gives itself, with remainder 0. Otherwise it rounds toward zero, so -7 / 2
          // is -3 and -7 % 2 is -1.
          int32_t r = 0;
          if (e.text == "+")
            r = int32_t(x + y);
          else if (e.text == "-")
            r = int32_t(x - y);
          else if (e.text == "*")
            r = int32_t(x * y);
          else if (y == 0)
            r = 0;
          else if (int32_t(x) == INT32_MIN && int32_t(y) == -1)
            r = e.text == "/" ? INT32_MIN : 0;
          else
            r = e.text == "/" ? int32_t(x) / int32_t(y) : int32_t(x) % int32_t(y);
          e.kind = hlsExprKind::kNumber;
          e.number = r;
          e.type = T::kInt;
        } else {
          return Error(e.at, "a constant joins texts or computes with + - * / % on ints"), false;
        }
        e.args.clear();
        return e.constant = true;
      }
      default: return Error(e.at, "a constant's value must be known when compiling"), false;
    }
  }

  // Texts in code carry a two-byte length.
  void LongText(const hlsExpr& e) {
    if (e.text.size() > 65535) Error(e.at, "text longer than 65535 bytes");
  }

  // --- Expressions ------------------------------------------------------------

  T Expr(hlsExpr& e) {
    // Stores the type in the node as well as answering it, so that code reading the tree later
    // need not work it out again.
    e.type = ExprType(e);
    return e.type;
  }

  // An expression that must have a type (not a call of a routine without value).
  T Value(hlsExpr& e) {
    // No type can also mean an error that was already reported. The extra test limits the message
    // to calls that were resolved, so an unknown routine is not reported a second time.
    T t = Expr(e);
    if (t == T::kNone && e.kind == hlsExprKind::kCall && (e.routine || e.func || e.conversion != T::kNone))
      Error(e.at, Quoted(e.text) + " gives no value");
    return t;
  }

  void Expect(hlsExpr& e, T want, const std::string& what) {
    T t = Value(e);
    // Stays silent when the expression has no type, because the cause has been reported already.
    if (t == T::kNone || want == T::kAny) return;
    if (!Assignable(want, t)) Error(e.at, what + " must be " + HlsTypeName(want) + ", not " + HlsTypeName(t));
  }

  T ExprType(hlsExpr& e) {
    switch (e.kind) {
      case hlsExprKind::kNumber:
        if (e.number < INT32_MIN || e.number > 0xFFFFFFFFLL) Error(e.at, "number does not fit 32 bits");
        e.number = int32_t(uint32_t(uint64_t(e.number)));
        e.constant = true;
        return T::kInt;
      case hlsExprKind::kBool: e.constant = true; return T::kBool;
      case hlsExprKind::kText:
        e.constant = true;
        LongText(e);
        return T::kText;
      case hlsExprKind::kName: {
        hlsSymbol* s = Lookup(e.text);
        if (!s) {
          // An object's name alone has no value, so this case gets a message that shows how to
          // name an attribute.
          if (ObjectIndex(e.text) >= 0)
            Error(e.at, Quoted(e.text) + " is an object; name one of its attributes (" + e.text + ".left)");
          else
            Error(e.at, "unknown name " + Quoted(e.text));
          return T::kNone;
        }
        e.symbol = s;
        return s->type;
      }
      case hlsExprKind::kEvent:
        // Only "on" handlers run for an event. Functions, "on load" and initialisers have none to
        // read, even when a handler calls the function.
        if (!ctx.handler) {
          Error(e.at, "event is known only in handlers (on ...)");
          return T::kNone;
        }
        if (e.member == "code") return T::kInt;
        if (e.member == "name") return T::kText;
        Error(e.memberAt, "an event has a code and a name, not " + Quoted(e.member));
        return T::kNone;
      case hlsExprKind::kState: {
        Expect(*e.args[0], T::kInt, "a state number");
        Expect(*e.args[1], T::kText, "a state variable's name");
        if (e.member == "int") return T::kInt;
        if (e.member == "bool") return T::kBool;
        if (e.member == "text") return T::kText;
        Error(e.memberAt, "state variables are read as int, bool or text, not " + Quoted(e.member));
        return T::kNone;
      }
      case hlsExprKind::kAttribute: return Attribute(e, false);
      case hlsExprKind::kCall: return Call(e);
      case hlsExprKind::kUnary: {
        T a = Value(*e.args[0]);
        if (a == T::kNone) return T::kNone;
        if (e.text == "-") {
          // Answers int even after the error, so the surrounding expression is still checked and
          // does not fail for the same reason.
          if (!Assignable(T::kInt, a)) Error(e.at, "'-' needs an int, not " + std::string(HlsTypeName(a)));
          return T::kInt;
        }
        if (!Assignable(T::kBool, a)) Error(e.at, "'not' needs a bool, not " + std::string(HlsTypeName(a)));
        return T::kBool;
      }
      case hlsExprKind::kBinary: return Binary(e);
    }
    return T::kNone;
  }

  T Binary(hlsExpr& e) {
    // Both sides are checked before either result is looked at, so errors in both are reported in
    // one run.
    T a = Value(*e.args[0]);
    T b = Value(*e.args[1]);
    if (a == T::kNone || b == T::kNone) return T::kNone;
    const std::string& op = e.text;
    auto mismatch = [&](const std::string& hint) {
      Error(e.at, "'" + op + "' between " + HlsTypeName(a) + " and " + HlsTypeName(b) + hint);
      return T::kNone;
    };
    if (op == "and" || op == "or") {
      if (!Assignable(T::kBool, a) || !Assignable(T::kBool, b)) return mismatch(": both sides must be bool");
      return T::kBool;
    }
    if (op == "+") {
      // With text on the left anything may follow, and it is joined as text. A text on the right
      // alone is refused below, so 1 + "a" needs text(1).
      if (a == T::kText) return T::kText;
      if (b == T::kText)
        return mismatch(a == T::kAny ? "; convert the value first (text(x))"
                                     : "; to join texts, start with the text or write text(x)");
      // One side of any type is taken as int when the other is an int. With any on both sides
      // nothing tells adding from joining, so the script must convert.
      if (Assignable(T::kInt, a) && Assignable(T::kInt, b) && !(a == T::kAny && b == T::kAny)) return T::kInt;
      return mismatch("; convert the values first (int(x) or text(x))");
    }
    if (op == "-" || op == "*" || op == "/" || op == "%") {
      if (Assignable(T::kInt, a) && Assignable(T::kInt, b) && a != T::kBool && b != T::kBool &&
          !(a == T::kAny && b == T::kAny))
        return T::kInt;
      return mismatch(a == T::kText ? ": texts are joined with + only" : ": both sides must be int");
    }
    // Comparisons: the machine converts the right side to the left side's type.
    if (a == T::kAny && b == T::kAny) return mismatch("; convert one side first (int(x) or text(x))");
    if (!Assignable(a, b))
      return mismatch("; the machine would compare them as " + std::string(HlsTypeName(a)) +
                      "s, convert one side first");
    // Takes the known type when the left side is any, so the rule against ordering bools also
    // covers an any compared with a bool.
    T t = a == T::kAny ? b : a;
    if (t == T::kBool && op != "==" && op != "!=") return mismatch(": bools are compared with == and != only");
    return T::kBool;
  }

  // Resolves OBJECT.attribute for reading or writing; answers its type.
  T Attribute(hlsExpr& e, bool write) {
    int32_t object = ObjectIndex(e.text);
    if (object < 0) {
      Error(e.at, "unknown object " + Quoted(e.text));
      // The index is still checked, so errors inside it are not held back by the unknown object.
      for (auto& a : e.args) Value(*a);
      return T::kNone;
    }
    e.object = object;
    if (object > 65535) Error(e.at, "code reaches only the first 65536 objects");
    int32_t type = out->objects[size_t(object)].type;
    // Reading and writing have separate attribute numbers, and either may be missing, which is
    // stored as -1. Both are kept because an assignment such as += reads the attribute before it
    // writes it.
    auto get = ScriptAttributeNumber(type, e.member, false);
    auto set = ScriptAttributeNumber(type, e.member, true);
    e.getAttribute = get ? *get : -1;
    e.setAttribute = set ? *set : -1;
    std::string typeName = type >= 0 && type < kScriptObjectTypeCount ? ScriptFileTypes()[size_t(type)].name
                                                                      : "of type " + std::to_string(type);
    if (!get && !set) {
      Error(e.memberAt, "object " + e.text + " (" + typeName + ") has no attribute " + Quoted(e.member));
      for (auto& a : e.args) Value(*a);
      return T::kNone;
    }
    if (write && !set) Error(e.memberAt, "attribute " + Quoted(e.member) + " of " + e.text + " cannot be written");
    if (!write && !get) Error(e.memberAt, "attribute " + Quoted(e.member) + " of " + e.text + " cannot be read");
    uint8_t number = uint8_t(write ? (set ? *set : 0) : (get ? *get : 0));
    // Whether an index is needed is asked for the direction in use. The 0 standing in for a
    // missing number above never reaches the table, since the first test fails then.
    bool indexed = (write ? bool(set) : bool(get)) && ScriptAttributeIndexed(type, number, write);
    if (indexed && !e.hasIndex) Error(e.memberAt, "attribute " + Quoted(e.member) + " needs an [index]");
    if (!indexed && e.hasIndex) Error(e.memberAt, "attribute " + Quoted(e.member) + " takes no index");
    if (e.hasIndex) Expect(*e.args[0], T::kInt, "an index");
    return AttributeType(type, e.member);
  }

  T Call(hlsExpr& e) {
    const std::string& name = e.text;
    // Conversions come first, then functions of the file, then routines. Run keeps functions from
    // taking a conversion's or a routine's name, so the order does not hide anything.
    if (name == "int" || name == "bool" || name == "text") {
      e.conversion = name == "int" ? T::kInt : name == "bool" ? T::kBool : T::kText;
      if (e.args.size() != 1) {
        Error(e.at, name + "() takes one value");
        for (auto& a : e.args) Value(*a);
        return e.conversion;
      }
      if (e.outArgs[0]) Error(e.args[0]->at, "'out' belongs to routine calls");
      Value(*e.args[0]);
      return e.conversion;
    }
    auto fit = funcs.find(name);
    if (fit != funcs.end()) {
      hlsFunc* f = fit->second;
      e.func = f;
      // Feeds the check of forks at the end of Run. Calls in handlers and initialisers are not
      // recorded, as no function can be forked through them.
      if (ctx.func) ctx.func->callees.push_back(f);
      if (e.args.size() != f->params.size())
        Error(e.at, Quoted(name) + " takes " + std::to_string(f->params.size()) + " argument(s), not " +
                        std::to_string(e.args.size()));
      for (size_t i = 0; i < e.args.size(); ++i) {
        if (e.outArgs[i]) Error(e.args[i]->at, "'out' belongs to routine calls; functions return their value");
        // Surplus arguments have no parameter to compare with, but they are still checked for
        // errors of their own.
        if (i < f->params.size() && f->params[i].symbol)
          Expect(*e.args[i], f->params[i].symbol->type, "argument " + std::to_string(i + 1) + " of " + name);
        else
          Value(*e.args[i]);
      }
      return f->returnType;
    }
    const hlsRoutine* r = Routine(name);
    if (!r) {
      Error(e.at, "unknown routine " + Quoted(name) + " (declare routines outside the table with 'routine')");
      for (auto& a : e.args) Expr(*a);
      return T::kNone;
    }
    e.routine = r;
    switch (r->kind) {
      case kRoutineRenderProcedure:
        Error(e.at, Quoted(r->name) + " is a render procedure; a Render object names it");
        return T::kNone;
      case kRoutineObjectRender:
      case kRoutineObjectHitTest:
        Error(e.at, Quoted(r->name) + " is an object routine; an AppObj object names it");
        return T::kNone;
      default: break;
    }
    // Built-ins give their one result as the call's value; app routines
    // write results to out arguments.
    bool builtin = r->kind == kRoutineBuiltin;
    // The parameters a caller has to write. Unused ones are skipped and a built-in's out parameter
    // becomes the call's type: a built-in with an int in, an unused and a text out parameter takes
    // one argument and gives a text.
    std::vector<const hlsParam*> args;
    T result = T::kNone;
    for (const hlsParam& p : r->params) {
      if (p.direction == hlsDirection::kUnused) continue;
      if (builtin && p.direction == hlsDirection::kOut) {
        result = p.type;
        continue;
      }
      args.push_back(&p);
    }
    if (e.args.size() < args.size() || (e.args.size() > args.size() && !r->variadic))
      Error(e.at, Quoted(r->name) + " takes " + std::to_string(args.size()) + (r->variadic ? " or more" : "") +
                      " argument(s), not " + std::to_string(e.args.size()));
    for (size_t i = 0; i < e.args.size(); ++i) {
      hlsExpr& a = *e.args[i];
      std::string what = "argument " + std::to_string(i + 1) + " of " + r->name;
      // Null for the extra arguments of a variadic routine. They may have any type but cannot be
      // marked as out.
      const hlsParam* p = i < args.size() ? args[i] : nullptr;
      bool wantOut = p && p->direction == hlsDirection::kOut;
      if (wantOut != e.outArgs[i]) {
        Error(a.at, what + (wantOut ? " is an out parameter: write out and a variable" : " is not an out parameter"));
        Expr(a);
        continue;
      }
      if (!wantOut) {
        Expect(a, p ? p->type : T::kAny, what);
        continue;
      }
      if (a.kind != hlsExprKind::kName) {
        Error(a.at, what + " is an out parameter and needs a variable");
        Expr(a);
        continue;
      }
      T t = Expr(a);
      // The unknown name was reported while its type was looked up.
      if (!a.symbol) continue;
      if (a.symbol->kind == hlsSymbol::kConstant) {
        Error(a.at, what + " is an out parameter and needs a variable, not the constant " + Quoted(a.text));
        continue;
      }
      // The types must be equal; unlike for in parameters, any does not match here, since the
      // routine stores its result in the variable.
      if (t != p->type)
        Error(a.at, what + " gives " + HlsTypeName(p->type) + ", but " + Quoted(a.text) + " is " + HlsTypeName(t));
      // An out argument changes the variable just as an assignment does, so it counts for the
      // check of forks too.
      Wrote(*a.symbol, a.at);
    }
    return result;
  }

  void Wrote(const hlsSymbol& s, hlsPosition at) {
    // Keeps only the first write of each function, which is enough for the fork error to name a
    // variable. Outside functions there is nothing to record.
    if (s.kind == hlsSymbol::kGlobal && ctx.func && ctx.func->writesGlobal.empty()) {
      ctx.func->writesGlobal = s.name;
      ctx.func->writesAt = at;
    }
  }

  // --- Statements -------------------------------------------------------------

  void Block(hlsBlock& block) {
    // Each block has its own scope, so its names end with it.
    scopes.emplace_back();
    for (auto& s : block) Statement(*s);
    scopes.pop_back();
  }

  void Statement(hlsStmt& s) {
    switch (s.kind) {
      case hlsStmtKind::kVar: {
        std::optional<T> declared;
        if (!s.typeName.empty()) declared = TypeByName(s.typeName, s.typeAt);
        T t = declared.value_or(T::kNone);
        if (s.value) {
          // The value is checked before the name is declared, so "var x = x + 1" in an inner block
          // reads the outer x.
          T v = Value(*s.value);
          if (!declared) {
            t = v;
            if (v == T::kAny) Error(s.value->at, "give " + Quoted(s.name) + " a type (var " + s.name + ": int = ...)");
          } else if (v != T::kNone && !Assignable(*declared, v)) {
            Error(s.value->at, Quoted(s.name) + " is " + HlsTypeName(*declared) + ", the value is " + HlsTypeName(v));
          }
        } else if (!declared && s.typeName.empty()) {
          Error(s.at, "give " + Quoted(s.name) + " a type or a value");
        }
        // After an error the variable still gets a usable type, so later lines that use it are
        // checked without unknown name errors.
        if (t == T::kNone || t == T::kAny) t = T::kInt;
        s.symbol = NewSymbol(hlsSymbol::kLocal, s.name, t, s.at);
        Declare(s.symbol);
        break;
      }
      case hlsStmtKind::kAssign: Assign(s); break;
      case hlsStmtKind::kExpr:
        if (s.value->kind != hlsExprKind::kCall) {
          Expr(*s.value);
          Error(s.value->at, "this line computes a value and drops it; assign it or call a routine");
        } else {
          Expr(*s.value);
        }
        break;
      case hlsStmtKind::kIf:
        for (size_t i = 0; i < s.blocks.size(); ++i) {
          // Condition i guards block i. An else adds a block without a condition, so there can be
          // one more block than conditions.
          if (i < s.conditions.size()) Expect(*s.conditions[i], T::kBool, "a condition");
          Block(s.blocks[i]);
        }
        break;
      case hlsStmtKind::kWhile:
        Expect(*s.conditions[0], T::kBool, "a condition");
        ++ctx.loops;
        Block(s.blocks[0]);
        --ctx.loops;
        break;
      case hlsStmtKind::kFor: {
        // Start and limit are checked before the loop variable exists, so a name in them means an
        // outer variable, even one named like the loop variable.
        Expect(*s.value, T::kInt, "the loop's start");
        Expect(*s.limit, T::kInt, "the loop's limit");
        if (s.step) {
          // The step must be a constant, which lets its sign be known when compiling. Zero is
          // refused because the loop would never move.
          if (Fold(*s.step)) {
            if (s.step->type != T::kInt || s.step->number == 0)
              Error(s.step->at, "the step must be an int other than 0");
            else
              s.stepValue = int32_t(s.step->number);
          }
        }
        // The loop variable gets a scope around that of the body, so it is gone after the loop and
        // the body may declare the same name again.
        scopes.emplace_back();
        s.symbol = NewSymbol(hlsSymbol::kLocal, s.name, T::kInt, s.at);
        Declare(s.symbol);
        ++ctx.loops;
        Block(s.blocks[0]);
        --ctx.loops;
        scopes.pop_back();
        break;
      }
      case hlsStmtKind::kBreak:
      case hlsStmtKind::kContinue:
        if (ctx.loops == 0)
          Error(s.at, std::string(s.kind == hlsStmtKind::kBreak ? "break" : "continue") + " outside a loop");
        break;
      case hlsStmtKind::kReturn: {
        T want = ctx.func ? ctx.func->returnType : T::kNone;
        if (s.value && want == T::kNone) {
          Value(*s.value);
          Error(s.value->at, ctx.func ? Quoted(ctx.func->name) + " returns no value" : "a handler returns no value");
        } else if (!s.value && want != T::kNone) {
          // The function can be used without a test here: a wanted type other than none comes only
          // from a function, never from a handler.
          Error(s.at, Quoted(ctx.func->name) + " returns " + HlsTypeName(want));
        } else if (s.value) {
          Expect(*s.value, want, "the returned value");
        }
        break;
      }
      case hlsStmtKind::kYield: break;
      case hlsStmtKind::kWaitActions: break;
      case hlsStmtKind::kWaitMs: Expect(*s.value, T::kInt, "the milliseconds to wait"); break;
      case hlsStmtKind::kWaitUntil: Expect(*s.value, T::kBool, "the condition to wait for"); break;
      case hlsStmtKind::kFork: {
        hlsExpr& call = *s.value;
        // The result of the call is not needed, so a function without a value is fine here. A call
        // that could not be resolved sets none of the fields tested below and brings no second
        // error.
        Expr(call);
        if (call.routine || call.conversion != T::kNone)
          Error(call.at, "fork runs a function of this file, not " + Quoted(call.text));
        else if (call.func)
          forks.push_back({s.at, call.func});
        out->usesFork = true;
        break;
      }
    }
  }

  void Assign(hlsStmt& s) {
    hlsExpr& target = *s.target;
    T t = T::kNone;
    switch (target.kind) {
      case hlsExprKind::kName: {
        t = Expr(target);
        if (!target.symbol) break;
        if (target.symbol->kind == hlsSymbol::kConstant) {
          Error(target.at, Quoted(target.text) + " is a constant");
          // Clearing the type ends the checks after the value has been looked at, so one bad
          // target gives one message.
          t = T::kNone;
        }
        Wrote(*target.symbol, target.at);
        break;
      }
      case hlsExprKind::kAttribute:
        // Goes to Attribute directly because Expr would resolve the target for reading. The type
        // then has to be stored in the node by hand.
        t = Attribute(target, true);
        target.type = t;
        if (s.op != "=" && target.getAttribute < 0 && target.object >= 0)
          Error(target.memberAt, "attribute " + Quoted(target.member) + " cannot be read back for " + s.op);
        break;
      case hlsExprKind::kState: t = Expr(target); break;
      default:
        Expr(target);
        Error(target.at, "only variables, object attributes and state variables can be assigned");
        break;
    }
    T v = Value(*s.value);
    if (t == T::kNone || v == T::kNone) return;
    if (s.op == "=") {
      if (!Assignable(t, v))
        Error(s.value->at, "cannot assign " + std::string(HlsTypeName(v)) + " to " + HlsTypeName(t));
      return;
    }
    // Follows the rule for + with text on the left: any value can be appended.
    if (s.op == "+=" && t == T::kText) return;
    // The remaining operators work on ints. A target of any type gets this far only with an int
    // value, and is refused with a hint of its own, as its current type is unknown.
    if ((t == T::kInt || t == T::kAny) && Assignable(T::kInt, v) && v != T::kBool && !(t == T::kAny && v == T::kAny)) {
      if (t == T::kAny) Error(s.at, "convert the value first: " + s.op + " on a value of any type");
      return;
    }
    Error(s.at, "'" + s.op + "' between " + HlsTypeName(t) + " and " + HlsTypeName(v) +
                    (t == T::kText ? ": texts are joined with += only" : ""));
  }

  // --- The file ---------------------------------------------------------------

  void Run() {
    // Declared routines come first, because objects may name them and functions must not take
    // their names. Names are compared in upper case, so two declarations that differ only in case
    // clash.
    for (const hlsRoutineDecl& d : program.routines) {
      std::string upper = UtilUpperCase(d.routine.name);
      if (d.routine.name.size() > 255) {
        Error(d.at, "routine name longer than 255 bytes");
        continue;
      }
      if (declared.count(upper) || HlsRoutineFind(d.routine.name)) {
        Error(d.at, Quoted(d.routine.name) + " is already a known routine");
        continue;
      }
      out->declared.push_back(d.routine);
      // Keeps the address of the stored copy, so this container too must not move its elements
      // when more are added.
      declared[upper] = &out->declared.back();
    }
    for (const hlsObjectDecl& o : program.objects) Object(o);
    // Every function gets its signature before any body is checked, so functions can call ones
    // defined further down, and themselves.
    for (auto& f : program.funcs) {
      if (f->name.empty() || Reserved(f->name, f->at)) continue;
      if (funcs.count(f->name))
        Error(f->at, "function " + Quoted(f->name) + " is defined twice");
      else if (Routine(f->name) || f->name == "int" || f->name == "bool" || f->name == "text")
        Error(f->at, Quoted(f->name) + " is already a routine's name");
      else
        funcs[f->name] = f.get();
      if (!f->returnTypeName.empty()) f->returnType = TypeByName(f->returnTypeName, f->returnAt).value_or(T::kNone);
      for (size_t i = 0; i < f->params.size(); ++i) {
        hlsParamDecl& p = f->params[i];
        T t = TypeByName(p.typeName, p.typeAt).value_or(T::kInt);
        // Parameters are made here but entered in a scope only when the body is checked. The index
        // is the position in the parameter list, and the count is kept beside it in each symbol.
        p.symbol = NewSymbol(hlsSymbol::kParam, p.name, t, p.at);
        p.symbol->index = int32_t(i);
        p.symbol->paramCount = int32_t(f->params.size());
      }
    }
    // Script variables and constants, in source order.
    for (hlsGlobalDecl& g : program.globals) {
      if (Reserved(g.name, g.at)) continue;
      if (globals.count(g.name)) {
        Error(g.at, Quoted(g.name) + " is declared twice");
        continue;
      }
      std::optional<T> declaredType;
      if (!g.typeName.empty()) declaredType = TypeByName(g.typeName, g.typeAt);
      if (g.constant) {
        // A constant that cannot be folded is not entered, so later uses of it are reported as
        // well.
        if (!Fold(*g.value)) continue;
        if (declaredType && *declaredType != g.value->type)
          Error(g.value->at,
                Quoted(g.name) + " is " + HlsTypeName(*declaredType) + ", the value is " + HlsTypeName(g.value->type));
        hlsSymbol* s = NewSymbol(hlsSymbol::kConstant, g.name, g.value->type, g.at);
        s->number = g.value->number;
        s->text = g.value->text;
        g.symbol = s;
        globals[g.name] = s;
        continue;
      }
      T t = declaredType.value_or(T::kNone);
      if (g.value) {
        // An empty context: an initialiser belongs to no function and has no event.
        ctx = {};
        // Checked before the variable is entered, so an initialiser can name only variables and
        // constants declared above it, not its own.
        T v = Value(*g.value);
        if (!declaredType) {
          t = v;
          if (v == T::kAny) Error(g.value->at, "give " + Quoted(g.name) + " a type (var " + g.name + ": int = ...)");
        } else if (v != T::kNone && !Assignable(*declaredType, v)) {
          Error(g.value->at, Quoted(g.name) + " is " + HlsTypeName(*declaredType) + ", the value is " + HlsTypeName(v));
        }
      } else if (g.typeName.empty()) {
        Error(g.at, "give " + Quoted(g.name) + " a type or a value");
      }
      if (t == T::kNone || t == T::kAny) t = T::kInt;
      hlsSymbol* s = NewSymbol(hlsSymbol::kGlobal, g.name, t, g.at);
      // Script variables are numbered from 0 in source order. Constants take no number, as they
      // are not stored as variables.
      s->index = int32_t(out->scriptVariables.size());
      out->scriptVariables.push_back(s);
      g.symbol = s;
      globals[g.name] = s;
    }
    for (auto& f : program.funcs) {
      ctx = {};
      ctx.func = f.get();
      // Parameters have a scope of their own and Block opens another for the body, so a variable
      // in the body may hide a parameter without an error.
      scopes.emplace_back();
      for (hlsParamDecl& p : f->params)
        if (p.symbol) Declare(p.symbol);
      Block(f->body);
      scopes.pop_back();
    }
    // The limit covers the file's own routines and the game's together. No single line is to
    // blame, so the error points to the start of the file.
    if (out->declared.size() + HlsAppRoutines().size() > 65535) Error({1, 1}, "more routines than a file can call");
    bool load = false;
    for (hlsHandler& h : program.handlers) {
      if (h.name.size() > 65535) Error(h.at, "event name longer than 65535 bytes");
      if (h.load) {
        if (load) Error(h.at, "a second 'on load'");
        load = true;
      }
      ctx = {};
      // "on load" is not started by an event, so event.code and event.name stay errors there.
      ctx.handler = !h.load;
      Block(h.body);
    }
    for (const forkSite& site : forks) {
      // Follows the calls from the forked function to find a write to a script variable. With
      // "fork a()", where a calls b and b writes total, the error names a and total and adds
      // "through b".
      std::vector<hlsFunc*> stack{site.func};
      std::vector<hlsFunc*> seen;
      while (!stack.empty()) {
        hlsFunc* f = stack.back();
        stack.pop_back();
        // Functions may call themselves or each other, so visited ones are skipped; without this
        // the walk would not end.
        if (std::find(seen.begin(), seen.end(), f) != seen.end()) continue;
        seen.push_back(f);
        if (!f->writesGlobal.empty()) {
          Error(site.at, "forked function " + Quoted(site.func->name) + " writes script variable " +
                             Quoted(f->writesGlobal) + (f == site.func ? "" : " (through " + Quoted(f->name) + ")") +
                             ", but a forked thread works on its own copy of the script variables");
          // One error for each fork is enough, so the walk stops at the first writer it finds.
          break;
        }
        for (hlsFunc* c : f->callees) stack.push_back(c);
      }
    }
  }
};

}  // namespace

// Changes the program as well as answering a result. Tree nodes point to symbols and routines held
// by the result, so the two must be kept together while either is used. A result comes back even
// after errors, so the caller has to look through the diagnostics before using it.
std::unique_ptr<hlsChecked> HlsCheck(hlsProgram& program, std::vector<hlsDiagnostic>& diagnostics) {
  checker c(program, diagnostics);
  c.Run();
  return std::move(c.out);
}
