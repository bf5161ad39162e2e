/*
 * Turns a token list into an hlsProgram by recursive descent, in one forward pass without
 * backtracking. HlsParse sets up a parser whose Program loop picks an item method by the first
 * word of a line; bodies go through Block and Statement, expressions through a chain of methods
 * from Or down to Primary. All of them share the position at, which Next alone moves. A syntax
 * error is pushed to the diagnostics and thrown as lineError; Header, Block or Program catches it,
 * skips the rest of the line and goes on. So a tree comes back even from faulty source, and
 * callers must consult the diagnostics.
 */
#include "hlsParser.h"

#include <algorithm>

namespace {

constexpr int kMaxDepth = 200;  // nesting of expressions and blocks

struct lineError {};  // thrown after a diagnostic: the rest of the line is skipped

// Both references are used for the parser's whole life, so the token list and the diagnostics must
// outlive it. The tree holds copies of names, texts and positions and does not refer back to the
// tokens.
struct parser {
  parser(const std::vector<hlsToken>& tokens, std::vector<hlsDiagnostic>& d) : t(tokens), diagnostics(d) {}
  const std::vector<hlsToken>& t;
  std::vector<hlsDiagnostic>& diagnostics;
  size_t at = 0;
  int blockDepth = 0;

  // A position past the end gives the last token. The list must not be empty, since size() - 1 is
  // unsigned, and must end in kEnd, where the skipping loops stop.
  const hlsToken& Peek(size_t ahead = 0) const { return t[std::min(at + ahead, t.size() - 1)]; }
  // Stays on the last token once it is reached, so kEnd can be read any number of times. The
  // result refers into t and stays valid after at has moved on.
  const hlsToken& Next() {
    const hlsToken& tok = t[at];
    if (at + 1 < t.size()) ++at;
    return tok;
  }
  bool IsPunct(const char* p, size_t ahead = 0) const {
    return Peek(ahead).kind == hlsTok::kPunct && Peek(ahead).text == p;
  }
  bool IsWord(const char* w, size_t ahead = 0) const {
    return Peek(ahead).kind == hlsTok::kName && Peek(ahead).text == w;
  }
  bool AtLineEnd() const { return Peek().kind == hlsTok::kNewline || Peek().kind == hlsTok::kEnd; }

  static std::string Describe(const hlsToken& tok) {
    switch (tok.kind) {
      case hlsTok::kEnd: return "the end of the file";
      case hlsTok::kNewline: return "the end of the line";
      case hlsTok::kName: return "'" + tok.text + "'";
      case hlsTok::kNumber: return "a number";
      case hlsTok::kText: return "a text";
      case hlsTok::kPunct: return "'" + tok.text + "'";
    }
    return "?";
  }

  // The diagnostic goes in before the throw because lineError carries nothing itself. Call this
  // only where a catch for lineError lies further up, as in Header, Block and Program.
  [[noreturn]] void Fail(hlsPosition p, std::string text) {
    diagnostics.push_back({p, true, std::move(text)});
    throw lineError{};
  }
  // Describes the current token, so it has to be called before Next takes the offending one.
  [[noreturn]] void Expected(const std::string& what) {
    Fail(Peek().at, "expected " + what + ", found " + Describe(Peek()));
  }

  void ExpectPunct(const char* p) {
    if (!IsPunct(p)) Expected(std::string("'") + p + "'");
    Next();
  }
  // Keywords are kName tokens too and pass this test; only the kind is checked, not the word.
  std::string ExpectName(const std::string& what) {
    if (Peek().kind != hlsTok::kName) Expected(what);
    return Next().text;
  }
  // Throws before taking anything when tokens are left over, so the catcher's SkipLine drops the
  // rest of this line and not the next line as well.
  void ExpectLineEnd() {
    if (!AtLineEnd()) Expected("the end of the line");
    SkipLine();
  }
  // Takes the line end too, leaving at on the first token of the next line. At kEnd it does
  // nothing.
  void SkipLine() {
    while (Peek().kind != hlsTok::kNewline && Peek().kind != hlsTok::kEnd) Next();
    if (Peek().kind == hlsTok::kNewline) Next();
  }
  void SkipBlankLines() {
    while (Peek().kind == hlsTok::kNewline) Next();
  }

  // --- Expressions ----------------------------------------------------------

  std::unique_ptr<hlsExpr> Node(hlsExprKind kind, hlsPosition p) {
    auto e = std::make_unique<hlsExpr>();
    e->kind = kind;
    e->at = p;
    return e;
  }
  std::unique_ptr<hlsExpr> Join(hlsExprKind kind, hlsPosition p, std::string op, std::unique_ptr<hlsExpr> a,
                                std::unique_ptr<hlsExpr> b) {
    // b is null for a unary operator, which then gets a single argument.
    auto e = Node(kind, p);
    e->text = std::move(op);
    // Read before the moves below empty a and b. The loops in Or to Product build left-leaning
    // trees without recursion, so only this height limits a long chain: a literal has depth 1 and
    // each operator adds 1, so 199 plus signs in a row give 200 and pass, while one more gives 201
    // and fails.
    e->depth = std::max(a->depth, b ? b->depth : 0) + 1;
    e->args.push_back(std::move(a));
    if (b) e->args.push_back(std::move(b));
    if (e->depth > kMaxDepth) Fail(p, "expression nested too deeply");
    return e;
  }

  // Expressions inside parentheses, arguments and indexes nest by recursion;
  // the depth is bounded so that no input exhausts the stack.
  int exprDepth = 0;
  // Counts down in the destructor because Fail throws straight through Expr; without it, one
  // faulty expression would leave exprDepth too high for the lines that follow.
  struct nest {
    parser& p;
    explicit nest(parser& owner) : p(owner) { ++p.exprDepth; }
    ~nest() { --p.exprDepth; }
  };

  std::unique_ptr<hlsExpr> Expr() {
    nest guard(*this);
    if (exprDepth > kMaxDepth) Fail(Peek().at, "expression nested too deeply");
    return Or();
  }

  // Loosest level of the precedence chain: or, and, equality, relation, sum, product, unary. Each
  // level reads its operands from the next tighter one, so "a or b and c" becomes "a or (b and
  // c)".
  std::unique_ptr<hlsExpr> Or() {
    auto e = And();
    while (IsWord("or")) {
      hlsPosition p = Next().at;
      e = Join(hlsExprKind::kBinary, p, "or", std::move(e), And());
    }
    return e;
  }
  std::unique_ptr<hlsExpr> And() {
    auto e = Equality();
    while (IsWord("and")) {
      hlsPosition p = Next().at;
      e = Join(hlsExprKind::kBinary, p, "and", std::move(e), Equality());
    }
    return e;
  }
  std::unique_ptr<hlsExpr> Equality() {
    auto e = Relation();
    while (IsPunct("==") || IsPunct("!=")) {
      const hlsToken& op = Next();
      e = Join(hlsExprKind::kBinary, op.at, op.text, std::move(e), Relation());
    }
    return e;
  }
  std::unique_ptr<hlsExpr> Relation() {
    auto e = Sum();
    while (IsPunct("<") || IsPunct("<=") || IsPunct(">") || IsPunct(">=")) {
      const hlsToken& op = Next();
      e = Join(hlsExprKind::kBinary, op.at, op.text, std::move(e), Sum());
    }
    return e;
  }
  // Looping rather than recursing on the right operand makes equal operators group to the left:
  // "10 - 4 - 3" becomes (10 - 4) - 3, which is 3 and not 9.
  std::unique_ptr<hlsExpr> Sum() {
    auto e = Product();
    while (IsPunct("+") || IsPunct("-")) {
      const hlsToken& op = Next();
      e = Join(hlsExprKind::kBinary, op.at, op.text, std::move(e), Product());
    }
    return e;
  }
  std::unique_ptr<hlsExpr> Product() {
    auto e = Unary(0);
    while (IsPunct("*") || IsPunct("/") || IsPunct("%")) {
      const hlsToken& op = Next();
      e = Join(hlsExprKind::kBinary, op.at, op.text, std::move(e), Unary(0));
    }
    return e;
  }
  // Both prefixes bind tighter than any binary operator, so "not a == b" is read as "(not a) ==
  // b".
  std::unique_ptr<hlsExpr> Unary(int nesting) {
    // A row of prefixes recurses here without passing through Expr, so nesting is added to
    // exprDepth. At exprDepth 1 the 200th "not" in a row calls Unary(200), and 200 + 1 exceeds the
    // limit.
    if (nesting + exprDepth > kMaxDepth) Fail(Peek().at, "expression nested too deeply");
    if (IsPunct("-") || IsWord("not")) {
      const hlsToken& op = Next();
      std::string text = op.text;
      hlsPosition p = op.at;
      // A minus before a number is part of the number (so -2147483648 fits).
      if (text == "-" && Peek().kind == hlsTok::kNumber) {
        // Reached only where an operand starts. In "5 -3" the loop in Sum has taken the minus
        // already, so that remains a subtraction.
        auto e = Node(hlsExprKind::kNumber, p);
        e->number = -Next().number;
        return e;
      }
      return Join(hlsExprKind::kUnary, p, text, Unary(nesting + 1), nullptr);
    }
    return Primary(nesting);
  }

  std::unique_ptr<hlsExpr> Primary(int nesting) {
    const hlsToken& tok = Peek();
    hlsPosition p = tok.at;
    if (tok.kind == hlsTok::kNumber) {
      auto e = Node(hlsExprKind::kNumber, p);
      e->number = Next().number;
      return e;
    }
    if (tok.kind == hlsTok::kText) {
      auto e = Node(hlsExprKind::kText, p);
      e->text = Next().text;
      return e;
    }
    if (IsPunct("(")) {
      Next();
      if (nesting > kMaxDepth) Fail(p, "expression nested too deeply");
      auto e = Expr();
      ExpectPunct(")");
      return e;
    }
    // From here on the token is a name. The words true, false, event and state are tested first,
    // so a variable with one of these names cannot be read in an expression.
    if (tok.kind != hlsTok::kName) Expected("an expression");
    std::string name = Next().text;
    if (name == "true" || name == "false") {
      auto e = Node(hlsExprKind::kBool, p);
      e->number = name == "true";
      return e;
    }
    if (name == "event") {
      auto e = Node(hlsExprKind::kEvent, p);
      ExpectPunct(".");
      e->memberAt = Peek().at;
      // Any name passes here, whatever the message lists; the word is stored in member unchecked.
      e->member = ExpectName("'code' or 'name' after 'event.'");
      return e;
    }
    if (name == "state") {
      auto e = Node(hlsExprKind::kState, p);
      ExpectPunct(".");
      e->memberAt = Peek().at;
      e->member = ExpectName("'int', 'bool' or 'text' after 'state.'");
      ExpectPunct("[");
      e->args.push_back(Expr());
      ExpectPunct(",");
      e->args.push_back(Expr());
      ExpectPunct("]");
      // Set by hand because this node does not go through Join; the same holds for calls and
      // indexed attributes.
      e->depth = std::max(e->args[0]->depth, e->args[1]->depth) + 1;
      return e;
    }
    if (IsPunct("(")) {
      Next();
      auto e = Node(hlsExprKind::kCall, p);
      e->text = name;
      if (!IsPunct(")")) {
        for (;;) {
          // outArgs gets one entry for each entry in args, so both can be walked with the same
          // index. After a comma another argument must follow: "f(1,)" fails in Expr.
          bool out = false;
          if (IsWord("out")) {
            Next();
            out = true;
          }
          e->args.push_back(Expr());
          e->outArgs.push_back(out);
          // The node starts at depth 1, which is what a call without arguments keeps. For "f(1, 2
          // + 3)" the sum has depth 2, so the call gets 3.
          e->depth = std::max(e->depth, e->args.back()->depth + 1);
          if (!IsPunct(",")) break;
          Next();
        }
      }
      ExpectPunct(")");
      return e;
    }
    if (IsPunct(".")) {
      Next();
      auto e = Node(hlsExprKind::kAttribute, p);
      e->text = name;
      e->memberAt = Peek().at;
      e->member = ExpectName("an attribute name after '.'");
      if (IsPunct("[")) {
        Next();
        e->hasIndex = true;
        e->args.push_back(Expr());
        e->depth = e->args[0]->depth + 1;
        ExpectPunct("]");
      }
      return e;
    }
    auto e = Node(hlsExprKind::kName, p);
    e->text = name;
    return e;
  }

  // --- Statements -----------------------------------------------------------

  static bool IsTopLevelWord(const hlsToken& tok) {
    // var is absent because it also starts a statement inside a block; listed here, the first
    // local variable would end the body around it.
    if (tok.kind != hlsTok::kName) return false;
    return tok.text == "func" || tok.text == "on" || tok.text == "object" || tok.text == "routine" ||
           tok.text == "const";
  }

  // A block left open, and where the reading stopped looking for its end:
  // the end of the file or the next top-level item.
  static std::string Unclosed(const char* what, const hlsToken& stop) {
    const std::string line = std::to_string(stop.at.line);
    return std::string("'") + what + "' without 'end' (" +
           (stop.kind == hlsTok::kEnd ? "the file ends at line " + line
                                      : "'" + stop.text + "' at line " + line + " comes first") +
           ")";
  }

  // Statements up to one of the closing words (not consumed). Answers false
  // when the file or a top-level item came first (the block is then closed
  // with an error naming its opening).
  bool Block(hlsBlock& block, std::initializer_list<const char*> closers, hlsPosition opened, const char* what) {
    // Counts the body of a func or handler as the first level. Each way out of this method has to
    // count down again, as there is no guard object as for expressions.
    if (++blockDepth > kMaxDepth) {
      --blockDepth;
      diagnostics.push_back({opened, true, "blocks nested too deeply"});
      return false;
    }
    for (;;) {
      SkipBlankLines();
      const hlsToken& tok = Peek();
      // The token is left in place. The enclosing Block, if there is one, then stops at the same
      // token and reports its own opening, until Program is reached and goes on with the next
      // item.
      if (tok.kind == hlsTok::kEnd || IsTopLevelWord(tok)) {
        diagnostics.push_back({opened, true, Unclosed(what, tok)});
        --blockDepth;
        return false;
      }
      // Tested before Statement is called, because Statement treats end, else and elif as errors.
      if (tok.kind == hlsTok::kName &&
          std::any_of(closers.begin(), closers.end(), [&](const char* c) { return tok.text == c; })) {
        --blockDepth;
        return true;
      }
      // An error costs one line of the block and not the whole block. SkipLine also guarantees
      // progress, since a stray "else" fails without taking a token.
      try {
        auto s = Statement();
        if (s) block.push_back(std::move(s));
      } catch (const lineError&) {
        SkipLine();
      }
    }
  }

  void TypeAnnotation(std::string& typeName, hlsPosition& typeAt) {
    // Without a ":" both outputs stay untouched, so an empty typeName means that no type was
    // written.
    if (!IsPunct(":")) return;
    Next();
    typeAt = Peek().at;
    typeName = ExpectName("a type (int, bool or text)");
  }

  std::unique_ptr<hlsStmt> Stmt(hlsStmtKind kind, hlsPosition p) {
    auto s = std::make_unique<hlsStmt>();
    s->kind = kind;
    s->at = p;
    return s;
  }

  // Parses the rest of a block's opening line; on an error the line is
  // skipped but the block is still read, so its "end" closes it.
  template <typename F>
  void Header(F&& f) {
    // The line end is checked inside the try as well: leftovers after a good header are reported,
    // but whatever f has stored by then is kept.
    try {
      f();
      ExpectLineEnd();
    } catch (const lineError&) {
      SkipLine();
    }
  }

  void EndLine(const char* word) {
    if (!IsWord("end")) Expected(std::string("'end' closing '") + word + "'");
    Next();
    ExpectLineEnd();
  }

  std::unique_ptr<hlsStmt> Statement() {
    // tok and w refer into the token list, so they still give the statement's first word after
    // Next has moved on.
    const hlsToken& tok = Peek();
    hlsPosition p = tok.at;
    if (tok.kind == hlsTok::kName) {
      const std::string& w = tok.text;
      if (w == "var") {
        Next();
        auto s = Stmt(hlsStmtKind::kVar, p);
        s->name = ExpectName("a variable name");
        TypeAnnotation(s->typeName, s->typeAt);
        if (IsPunct("=")) {
          Next();
          s->value = Expr();
        }
        ExpectLineEnd();
        return s;
      }
      if (w == "if") {
        Next();
        auto s = Stmt(hlsStmtKind::kIf, p);
        Header([&] { s->conditions.push_back(Expr()); });
        // Expr threw before anything was pushed. A false literal (number 0) stands in, so that
        // blocks[i] keeps its conditions[i].
        if (s->conditions.empty()) s->conditions.push_back(Node(hlsExprKind::kBool, p));
        s->blocks.emplace_back();
        // False means the block was left open and is already reported; there is no closing word to
        // take, so the statement goes back as it stands.
        if (!Block(s->blocks.back(), {"elif", "else", "end"}, p, "if")) return s;
        while (IsWord("elif")) {
          hlsPosition e = Next().at;
          Header([&] { s->conditions.push_back(Expr()); });
          // Here blocks does not yet hold this elif's block, so conditions should be one longer.
          // At the first elif blocks has 1 entry: 2 conditions are right, while 1 means the header
          // failed.
          if (s->conditions.size() < s->blocks.size() + 1) s->conditions.push_back(Node(hlsExprKind::kBool, e));
          s->blocks.emplace_back();
          if (!Block(s->blocks.back(), {"elif", "else", "end"}, e, "elif")) return s;
        }
        if (IsWord("else")) {
          hlsPosition e = Next().at;
          ExpectLineEnd();
          // Adds a block without a condition, so a trailing else shows as one more entry in blocks
          // than in conditions.
          s->blocks.emplace_back();
          if (!Block(s->blocks.back(), {"end"}, e, "else")) return s;
          if (!IsWord("end")) {
            diagnostics.push_back({Peek().at, true, "expected 'end' closing 'if', found " + Describe(Peek())});
            SkipLine();
            return s;
          }
        }
        EndLine("if");
        return s;
      }
      if (w == "while") {
        Next();
        auto s = Stmt(hlsStmtKind::kWhile, p);
        Header([&] { s->conditions.push_back(Expr()); });
        if (s->conditions.empty()) s->conditions.push_back(Node(hlsExprKind::kBool, p));
        s->blocks.emplace_back();
        if (Block(s->blocks.back(), {"end"}, p, "while")) EndLine("while");
        return s;
      }
      if (w == "for") {
        Next();
        auto s = Stmt(hlsStmtKind::kFor, p);
        Header([&] {
          s->name = ExpectName("the loop variable's name");
          ExpectPunct("=");
          s->value = Expr();
          if (!IsWord("to")) Expected("'to'");
          Next();
          s->limit = Expr();
          if (IsWord("step")) {
            Next();
            s->step = Expr();
          }
        });
        // A header that broke off early gets 0 for both bounds, even if the start was read, so
        // later passes find neither pointer null. If only the step failed, the bounds are kept and
        // step stays null.
        if (!s->value || !s->limit) {
          s->value = Node(hlsExprKind::kNumber, p);
          s->limit = Node(hlsExprKind::kNumber, p);
          s->step.reset();
        }
        s->blocks.emplace_back();
        if (Block(s->blocks.back(), {"end"}, p, "for")) EndLine("for");
        return s;
      }
      if (w == "break" || w == "continue" || w == "yield") {
        Next();
        auto s = Stmt(w == "break"      ? hlsStmtKind::kBreak
                      : w == "continue" ? hlsStmtKind::kContinue
                                        : hlsStmtKind::kYield,
                      p);
        ExpectLineEnd();
        return s;
      }
      if (w == "return") {
        Next();
        auto s = Stmt(hlsStmtKind::kReturn, p);
        // A bare return leaves value null.
        if (!AtLineEnd()) s->value = Expr();
        ExpectLineEnd();
        return s;
      }
      if (w == "wait") {
        Next();
        std::unique_ptr<hlsStmt> s;
        // actions and until are tested before any expression is read, so a variable of either name
        // cannot start a wait time.
        if (IsWord("actions")) {
          Next();
          s = Stmt(hlsStmtKind::kWaitActions, p);
        } else if (IsWord("until")) {
          Next();
          s = Stmt(hlsStmtKind::kWaitUntil, p);
          s->value = Expr();
        } else {
          s = Stmt(hlsStmtKind::kWaitMs, p);
          s->value = Expr();
          // Expr stops at "ms" by itself, as a name is no operator: in "wait 500 ms" it reads 500
          // and leaves the unit here.
          if (!IsWord("ms")) Expected("'ms' after the wait's milliseconds");
          Next();
        }
        ExpectLineEnd();
        return s;
      }
      if (w == "fork") {
        Next();
        auto s = Stmt(hlsStmtKind::kFork, p);
        s->value = Expr();
        // Looks at the finished tree, so "fork f(1) + 2" is refused because its top node is the
        // addition.
        if (s->value->kind != hlsExprKind::kCall) Fail(s->value->at, "fork takes a function call");
        ExpectLineEnd();
        return s;
      }
      if (w == "end" || w == "else" || w == "elif") Fail(p, "'" + w + "' without a block to close");
    }
    // Assignments and plain expressions start alike, so the left side is read first and the token
    // after it decides. No expression level takes "=", so Expr stops in front of it.
    auto e = Expr();
    static const char* const kAssign[] = {"=", "+=", "-=", "*=", "/=", "%="};
    for (const char* op : kAssign)
      if (IsPunct(op)) {
        // The position is that of the operator, not of the line's start. Whether the target can be
        // assigned to is not tested here.
        auto s = Stmt(hlsStmtKind::kAssign, Peek().at);
        s->op = Next().text;
        s->target = std::move(e);
        s->value = Expr();
        ExpectLineEnd();
        return s;
      }
    auto s = Stmt(hlsStmtKind::kExpr, p);
    s->value = std::move(e);
    ExpectLineEnd();
    return s;
  }

  // --- Top level ------------------------------------------------------------

  void Object(hlsProgram& program) {
    // Keeps an object's lines as raw tokens instead of parsing them. The keyword is only peeked
    // at, so it becomes the header's first token.
    hlsObjectDecl o;
    o.at = Peek().at;
    while (!AtLineEnd()) o.header.push_back(Next());
    SkipLine();
    // Number of inner sections still open. Each of the words tested below opens one that needs its
    // own "end": the first "end" after "frames" brings depth from 1 to 0 and is stored as a line,
    // the next one closes the object and is not stored.
    int depth = 0;
    for (;;) {
      SkipBlankLines();
      if (Peek().kind == hlsTok::kEnd || IsTopLevelWord(Peek())) {
        diagnostics.push_back({o.at, true, Unclosed("object", Peek())});
        // An unclosed object is still added, with the lines read so far.
        program.objects.push_back(std::move(o));
        return;
      }
      std::vector<hlsToken> line;
      while (!AtLineEnd()) line.push_back(Next());
      SkipLine();
      if (line.size() == 1 && line[0].kind == hlsTok::kName && line[0].text == "end") {
        if (depth == 0) break;
        --depth;
      } else if (!line.empty() && line[0].kind == hlsTok::kName &&
                 (line[0].text == "frames" || line[0].text == "cells" || line[0].text == "icons" ||
                  line[0].text == "range" || line[0].text == "knob")) {
        ++depth;
      }
      o.lines.push_back(std::move(line));
    }
    program.objects.push_back(std::move(o));
  }

  void Routine(hlsProgram& program) {
    hlsRoutineDecl d;
    // Without a body there is nothing to resume after an error, so Header is not used: a throw
    // goes to Program and the declaration is dropped, as it is added last.
    d.at = Next().at;
    d.routine.name = ExpectName("the routine's name");
    ExpectPunct("(");
    if (!IsPunct(")")) {
      for (;;) {
        // Leaves the loop at once, so only ")" may follow and "..." has to be the last entry.
        if (IsPunct("...")) {
          Next();
          d.routine.variadic = true;
          break;
        }
        hlsParam param;
        if (IsWord("out")) {
          Next();
          param.direction = hlsDirection::kOut;
        }
        hlsPosition typeAt = Peek().at;
        std::string type = ExpectName("a parameter kind (int, bool or text)");
        if (type == "int")
          param.type = hlsType::kInt;
        else if (type == "bool")
          param.type = hlsType::kBool;
        else if (type == "text")
          param.type = hlsType::kText;
        else
          Fail(typeAt, "unknown parameter kind '" + type + "' (int, bool or text)");
        // The name is optional; "int" alone declares a parameter too.
        if (Peek().kind == hlsTok::kName) param.name = Next().text;
        d.routine.params.push_back(param);
        if (!IsPunct(",")) break;
        Next();
      }
    }
    ExpectPunct(")");
    ExpectLineEnd();
    program.routines.push_back(std::move(d));
  }

  void Global(hlsProgram& program, bool constant) {
    hlsGlobalDecl g;
    g.at = Next().at;
    g.constant = constant;
    g.name = ExpectName(constant ? "the constant's name" : "the variable's name");
    TypeAnnotation(g.typeName, g.typeAt);
    // A var without a value is stored with a null value, while a const must have one. A throw in
    // this method drops the declaration.
    if (IsPunct("=")) {
      Next();
      g.value = Expr();
    } else if (constant) {
      Expected("'=' and the constant's value");
    }
    ExpectLineEnd();
    program.globals.push_back(std::move(g));
  }

  void Func(hlsProgram& program) {
    auto f = std::make_unique<hlsFunc>();
    f->at = Next().at;
    // A failed header leaves the name or some parameters out, but the function is still added and
    // its body read.
    Header([&] {
      f->name = ExpectName("the function's name");
      ExpectPunct("(");
      if (!IsPunct(")")) {
        for (;;) {
          hlsParamDecl param;
          param.at = Peek().at;
          param.name = ExpectName("a parameter name");
          // Tested here because TypeAnnotation accepts a missing ":" silently, and a parameter
          // needs its type.
          if (!IsPunct(":")) Expected("':' and the parameter's type");
          TypeAnnotation(param.typeName, param.typeAt);
          f->params.push_back(param);
          if (!IsPunct(",")) break;
          Next();
        }
      }
      ExpectPunct(")");
      if (IsPunct(":")) {
        Next();
        f->returnAt = Peek().at;
        f->returnTypeName = ExpectName("the return type");
      }
    });
    // The function lives on the heap, so raw stays valid after the pointer is moved into funcs.
    // Adding it before the body is read keeps it in the program even if its end is missing.
    hlsFunc* raw = f.get();
    program.funcs.push_back(std::move(f));
    if (Block(raw->body, {"end"}, raw->at, "func")) EndLine("func");
  }

  void HandlerEvent(hlsHandler& h) {
    const hlsToken& c = Peek();
    if (c.kind == hlsTok::kName && c.text == "load") {
      Next();
      h.load = true;
    } else if (IsPunct("*")) {
      Next();
      h.anyCode = true;
    } else if (c.kind == hlsTok::kNumber || IsPunct("-")) {
      bool negative = IsPunct("-");
      if (negative) Next();
      if (Peek().kind != hlsTok::kNumber) Expected("an event code");
      int64_t v = Next().number;
      if (negative) v = -v;
      // v has 64 bits, so the sign can be applied before the range test: -2147483648 passes and
      // 2147483648 does not.
      if (v < INT32_MIN || v > INT32_MAX) Fail(c.at, "event code does not fit 32 bits");
      h.code = int32_t(v);
    } else if (c.kind == hlsTok::kName) {
      std::string word = Next().text;
      if (word == "depth") {
        h.depth = true;
      } else if (auto code = HlsEventCode(word)) {
        h.code = *code;
      } else {
        Fail(c.at, "unknown event '" + word + "'");
      }
    } else {
      Expected("an event (a code, a name such as click, '*' or load)");
    }
    // The name may be left out; that and "*" both leave anyName true. After load none is read, so
    // a text there fails as a leftover in Header.
    if (!h.load && !AtLineEnd()) {
      if (IsPunct("*")) {
        Next();
      } else if (Peek().kind == hlsTok::kText) {
        h.anyName = false;
        h.name = Next().text;
      } else {
        Expected("the event's name as a text, or '*'");
      }
    }
  }

  void Handler(hlsProgram& program) {
    hlsHandler h;
    h.at = Next().at;
    Header([&] { HandlerEvent(h); });
    // Handlers are stored by value, so the index is what finds the entry again once the body is
    // read; a reference would not survive growth of the vector.
    size_t index = program.handlers.size();
    program.handlers.push_back(std::move(h));
    hlsHandler& stored = program.handlers[index];
    hlsBlock body;
    hlsPosition at = stored.at;
    bool closed = Block(body, {"end"}, at, "on");
    program.handlers[index].body = std::move(body);
    if (closed) EndLine("on");
  }

  hlsProgram Program() {
    hlsProgram program;
    for (;;) {
      SkipBlankLines();
      const hlsToken& tok = Peek();
      if (tok.kind == hlsTok::kEnd) break;
      try {
        // The item methods take their keyword themselves, so it must not be consumed here.
        if (tok.kind == hlsTok::kName && tok.text == "object")
          Object(program);
        else if (tok.kind == hlsTok::kName && tok.text == "routine")
          Routine(program);
        else if (tok.kind == hlsTok::kName && tok.text == "const")
          Global(program, true);
        else if (tok.kind == hlsTok::kName && tok.text == "var")
          Global(program, false);
        else if (tok.kind == hlsTok::kName && tok.text == "func")
          Func(program);
        else if (tok.kind == hlsTok::kName && tok.text == "on")
          Handler(program);
        else
          Expected("object, routine, const, var, func or on");
      } catch (const lineError&) {
        // Also what carries the loop past a line that starts no item, such as a stray "end".
        SkipLine();
      }
    }
    return program;
  }
};

}  // namespace

std::optional<int32_t> HlsEventCode(const std::string& name) {
  static const std::pair<const char*, int32_t> kCodes[] = {
      {"tick", -1},   {"slide", -2}, {"press", -3},      {"click", -4},      {"enter", -5},
      {"leave", -6},  {"move", -7},  {"rightpress", -8}, {"rightclick", -9}, {"release", -10},
      {"message", 1}, {"key", 2},    {"walked", 10},
  };
  // Compares exactly, case included: "click" gives -4, "Click" gives nothing, which HandlerEvent
  // reports as an unknown event. load and depth are not in the table because they set flags
  // instead of a code.
  for (const auto& [word, code] : kCodes)
    if (name == word) return code;
  return std::nullopt;
}

hlsProgram HlsParse(const std::vector<hlsToken>& tokens, std::vector<hlsDiagnostic>& diagnostics) {
  parser p(tokens, diagnostics);
  return p.Program();
}
