#include "hlsCodegen.h"

#include "framework/rynUtilities.h"
#include "script/rynScriptCode.h"
#include "script/rynScriptContract.h"
#include "vmcCode.h"

namespace {

using T = hlsType;

parameter Default(T type) {
  switch (type) {
    case T::kBool: return ParameterBoolean(false);
    case T::kText: return ParameterText("");
    default: return ParameterInteger(0);
  }
}

// The built-in that reads (write false) or writes a state variable of a type.
uint16_t StateBuiltin(T type, bool write) {
  switch (type) {
    case T::kBool: return write ? kBuiltinStateSetBool : kBuiltinStateGetBool;
    case T::kInt: return write ? kBuiltinStateSetInt : kBuiltinStateGetInt;
    default: return write ? kBuiltinStateSetText : kBuiltinStateGetText;
  }
}

vmcOperand Literal(const parameter& p) {
  vmcOperand o;
  o.kind = vmcOperand::kValue;
  o.literal = p;
  return o;
}

vmcOperand VarValue(uint8_t mode, int32_t n) {
  vmcOperand o;
  o.kind = vmcOperand::kValue;
  o.isVariable = true;
  o.variable = {mode, n};
  return o;
}

vmcOperand Target(const vmcOperand& value) {
  vmcOperand o;
  o.kind = vmcOperand::kVariable;
  o.variable = value.variable;
  return o;
}

// A value ready to be an operand: a literal, a variable, or a temporary on
// top of the stack.
struct val {
  vmcOperand op;
  bool temp = false;
  bool none = false;  // a call that gives no value
};

struct item {
  int label = -1;  // >= 0: a label, no instruction
  vmcInstruction in;
  hlsPosition where{0, 0, 0};  // the source line it was made from; line 0: none
};

struct loop {
  int breakLabel, continueLabel;
  int32_t depth;
};

struct generator {
  generator(const hlsProgram& p, const hlsChecked& c, const std::vector<std::vector<std::string>>& l,
            const std::vector<std::string>& n)
      : program(p), checked(c), lines(l), fileNames(n) {}
  const hlsProgram& program;
  const hlsChecked& checked;
  const std::vector<std::vector<std::string>>& lines;
  const std::vector<std::string>& fileNames;
  std::vector<item> items;
  int labels = 0;
  hlsPosition where{0, 0, 0};
  int32_t depth = 0;  // slots above codeBase
  std::map<const hlsSymbol*, int32_t> slots;
  std::map<const hlsFunc*, int> funcLabels;
  std::vector<std::string> routineNames;
  std::vector<loop> loops;
  const hlsFunc* func = nullptr;
  int32_t bodyBase = 0;  // depth at which the current body's locals start
  int haltLabel = -1;

  int NewLabel() { return labels++; }
  void Place(int label) { items.push_back({label, {}, where}); }

  void Emit(uint8_t op, std::vector<vmcOperand> operands = {}) {
    item i;
    i.in.op = op;
    i.in.operands = std::move(operands);
    i.where = where;
    items.push_back(std::move(i));
  }
  vmcOperand Address(int label) {
    vmcOperand o;
    o.kind = vmcOperand::kAddress;
    o.label = std::to_string(label);
    return o;
  }
  vmcOperand Local(int32_t slot) { return VarValue(2, slot); }

  void Push(const vmcOperand& v) {
    Emit(kOpPush, {v});
    ++depth;
  }
  void Pop(int32_t count) {
    for (int32_t i = 0; i < count; ++i) Emit(kOpPop);
    depth -= count;
  }
  // Pops without changing the generator's depth (a jump out of a block).
  void PopAway(int32_t count) {
    for (int32_t i = 0; i < count; ++i) Emit(kOpPop);
  }
  void Drop(const val& v) {
    if (v.temp) Pop(1);
  }
  // Puts a value into a new slot on top; answers the slot.
  int32_t PushVal(const val& v) {
    if (!v.temp) Push(v.op);
    return depth - 1;
  }

  uint16_t RoutineIndex(const std::string& name) {
    for (size_t i = 0; i < routineNames.size(); ++i)
      if (UtilUpperCase(routineNames[i]) == UtilUpperCase(name)) return uint16_t(i);
    routineNames.push_back(name);
    return uint16_t(routineNames.size() - 1);
  }

  vmcOperand SymbolOperand(const hlsSymbol& s) {
    switch (s.kind) {
      case hlsSymbol::kGlobal: return VarValue(0, s.index);
      case hlsSymbol::kParam: return VarValue(1, s.paramCount - s.index);
      case hlsSymbol::kConstant:
        return Literal(s.type == T::kText   ? ParameterText(s.text)
                       : s.type == T::kBool ? ParameterBoolean(s.number != 0)
                                            : ParameterInteger(int32_t(s.number)));
      case hlsSymbol::kLocal: break;
    }
    auto it = slots.find(&s);
    return Local(it == slots.end() ? 0 : it->second);
  }

  // --- Expressions ------------------------------------------------------------

  val Eval(const hlsExpr& e) {
    switch (e.kind) {
      case hlsExprKind::kNumber: return {Literal(ParameterInteger(int32_t(e.number)))};
      case hlsExprKind::kBool: return {Literal(ParameterBoolean(e.number != 0))};
      case hlsExprKind::kText: return {Literal(ParameterText(e.text))};
      case hlsExprKind::kName: return {SymbolOperand(*e.symbol)};
      case hlsExprKind::kEvent: return {VarValue(1, e.member == "code" ? 1 : 2)};
      case hlsExprKind::kState: {
        Push(Literal(Default(e.type)));
        PushVal(EvalAs(*e.args[1], T::kText));
        PushVal(EvalAs(*e.args[0], T::kInt));
        Emit(kOpCallBuiltin, {Number(StateBuiltin(e.type, false))});
        Pop(2);
        return {Local(depth - 1), true};
      }
      case hlsExprKind::kAttribute: {
        val index;
        vmcOperand a = AttributeOperand(e, false, index);
        Emit(kOpGetAttribute, {a});
        ++depth;
        if (index.temp) {
          Emit(kOpMove, {Local(depth - 1), Target(Local(depth - 2))});
          Pop(1);
        }
        return {Local(depth - 1), true};
      }
      case hlsExprKind::kCall: return Call(e);
      case hlsExprKind::kUnary:
        if (e.text == "-") {
          Push(Literal(ParameterInteger(0)));
          int32_t r = depth - 1;
          val a = Eval(*e.args[0]);
          Emit(kOpSubtract, {a.op, Target(Local(r))});
          Drop(a);
          return {Local(r), true};
        }
        return BoolValue(e);
      case hlsExprKind::kBinary: {
        const std::string& op = e.text;
        if (op != "+" && op != "-" && op != "*" && op != "/" && op != "%") return BoolValue(e);
        val a = EvalAs(*e.args[0], e.type);
        int32_t r = PushVal(a);
        val b = Eval(*e.args[1]);
        Emit(ArithmeticOp(op), {b.op, Target(Local(r))});
        Drop(b);
        return {Local(r), true};
      }
    }
    return {Literal(ParameterInteger(0))};
  }

  // A value of the type; a value of any type is converted first.
  val EvalAs(const hlsExpr& e, T type) {
    if (e.type != T::kAny || type == T::kAny || type == T::kNone) return Eval(e);
    return Convert(e, type);
  }

  val Convert(const hlsExpr& e, T type) {
    Push(Literal(Default(type)));
    int32_t r = depth - 1;
    val a = Eval(e);
    Emit(type == T::kBool ? kOpOr : kOpAdd, {a.op, Target(Local(r))});
    Drop(a);
    return {Local(r), true};
  }

  // A bool from a condition: false, then true when the condition holds.
  val BoolValue(const hlsExpr& e) {
    Push(Literal(ParameterBoolean(false)));
    int32_t r = depth - 1;
    int skip = NewLabel();
    CondJump(e, skip, false);
    Emit(kOpMove, {Literal(ParameterBoolean(true)), Target(Local(r))});
    Place(skip);
    return {Local(r), true};
  }

  vmcOperand Number(uint16_t n) {
    vmcOperand o;
    o.kind = vmcOperand::kNumber;
    o.number = n;
    return o;
  }

  // The attribute operand; evaluates an index that is no plain variable or
  // number into a temporary (index.temp).
  vmcOperand AttributeOperand(const hlsExpr& e, bool write, val& index) {
    vmcOperand a;
    a.kind = vmcOperand::kAttribute;
    a.number = uint16_t(e.object);
    a.attribute = uint8_t(write ? e.setAttribute : e.getAttribute);
    if (e.hasIndex) {
      const hlsExpr& x = *e.args[0];
      if (x.kind == hlsExprKind::kNumber) {
        a.index = vmcVariable{3, int32_t(x.number)};
      } else if (x.kind == hlsExprKind::kName && x.symbol && x.symbol->kind != hlsSymbol::kConstant) {
        a.index = SymbolOperand(*x.symbol).variable;
      } else if (x.kind == hlsExprKind::kName && x.symbol) {
        a.index = vmcVariable{3, int32_t(x.symbol->number)};
      } else {
        index = EvalAs(x, T::kInt);
        int32_t slot = PushVal(index);
        index.temp = true;
        a.index = vmcVariable{2, slot};
      }
    }
    return a;
  }

  val Call(const hlsExpr& e) {
    if (e.conversion != T::kNone) {
      const hlsExpr& a = *e.args[0];
      if (a.type == e.conversion) return Eval(a);
      return Convert(a, e.conversion);
    }
    if (e.func) {
      Push(Literal(Default(e.func->returnType)));
      int32_t r = depth - 1;
      for (size_t i = 0; i < e.args.size(); ++i) {
        T want = i < e.func->params.size() && e.func->params[i].symbol ? e.func->params[i].symbol->type : T::kAny;
        PushVal(EvalAs(*e.args[i], want));
      }
      Emit(kOpCall, {Address(FuncLabel(e.func))});
      Pop(int32_t(e.args.size()));
      if (e.func->returnType == T::kNone) {
        Pop(1);
        return {{}, false, true};
      }
      return {Local(r), true};
    }
    const hlsRoutine& r = *e.routine;
    bool builtin = r.kind == kRoutineBuiltin;
    // The full parameter list: the routine's, then variadic extras.
    struct slot {
      const hlsParam* param;
      const hlsExpr* arg;
      bool result;
    };
    std::vector<slot> params;
    size_t next = 0;
    for (const hlsParam& p : r.params) {
      if (p.direction == hlsDirection::kUnused) {
        params.push_back({&p, nullptr, false});
      } else if (builtin && p.direction == hlsDirection::kOut) {
        params.push_back({&p, nullptr, true});
      } else {
        params.push_back({&p, next < e.args.size() ? e.args[next].get() : nullptr, false});
        ++next;
      }
    }
    for (; next < e.args.size(); ++next) params.push_back({nullptr, e.args[next].get(), false});
    const int32_t k = int32_t(params.size());
    for (int32_t i = k - 1; i >= 0; --i) {
      const slot& s = params[size_t(i)];
      bool out = s.param && s.param->direction == hlsDirection::kOut;
      if (s.arg && !out) {
        PushVal(EvalAs(*s.arg, s.param ? s.param->type : T::kAny));
      } else {
        Push(Literal(Default(s.param ? s.param->type : T::kInt)));
      }
    }
    const int32_t base = depth - k;  // parameter i (0 first) is at base + k - 1 - i
    if (builtin)
      Emit(kOpCallBuiltin, {Number(uint16_t(r.number))});
    else
      Emit(kOpCallApp, {Number(RoutineIndex(r.name))});
    for (int32_t i = 0; i < k; ++i) {
      const slot& s = params[size_t(i)];
      if (s.param && s.param->direction == hlsDirection::kOut && !s.result && s.arg && s.arg->symbol)
        Emit(kOpMove, {Local(base + k - 1 - i), Target(SymbolOperand(*s.arg->symbol))});
    }
    if (builtin && k > 0 && params.back().result) {
      Pop(k - 1);
      return {Local(base), true};
    }
    Pop(k);
    return {{}, false, true};
  }

  int FuncLabel(const hlsFunc* f) {
    auto it = funcLabels.find(f);
    if (it != funcLabels.end()) return it->second;
    int l = NewLabel();
    funcLabels[f] = l;
    return l;
  }

  // Emits "jump when A op B" to target; temporaries among the operands are
  // popped on both paths.
  void JumpIf(uint8_t op, const val& a, const val& b, int target) {
    int32_t temps = int32_t(a.temp) + int32_t(b.temp);
    if (temps == 0) {
      Emit(op, {a.op, b.op, Address(target)});
      return;
    }
    int taken = NewLabel(), go = NewLabel();
    Emit(op, {a.op, b.op, Address(taken)});
    PopAway(temps);
    Emit(kOpJump, {Address(go)});
    Place(taken);
    PopAway(temps);
    Emit(kOpJump, {Address(target)});
    Place(go);
    depth -= temps;
  }

  static uint8_t CompareOp(const std::string& op, bool when) {
    if (op == "==") return when ? kOpJumpEqual : kOpJumpNotEqual;
    if (op == "!=") return when ? kOpJumpNotEqual : kOpJumpEqual;
    if (op == "<") return when ? kOpJumpLess : kOpJumpGreaterEqual;
    if (op == "<=") return when ? kOpJumpLessEqual : kOpJumpGreater;
    if (op == ">") return when ? kOpJumpGreater : kOpJumpLessEqual;
    return when ? kOpJumpGreaterEqual : kOpJumpLess;  // ">="
  }

  // Jumps to target when the condition's truth equals when; falls through otherwise.
  void CondJump(const hlsExpr& e, int target, bool when) {
    if (e.kind == hlsExprKind::kBool) {
      if ((e.number != 0) == when) Emit(kOpJump, {Address(target)});
      return;
    }
    if (e.kind == hlsExprKind::kUnary && e.text == "not") return CondJump(*e.args[0], target, !when);
    if (e.kind == hlsExprKind::kBinary && (e.text == "and" || e.text == "or")) {
      bool isAnd = e.text == "and";
      if (isAnd != when) {
        // and, jump when false / or, jump when true: either side decides.
        CondJump(*e.args[0], target, when);
        CondJump(*e.args[1], target, when);
      } else {
        int skip = NewLabel();
        CondJump(*e.args[0], skip, !when);
        CondJump(*e.args[1], target, when);
        Place(skip);
      }
      return;
    }
    if (e.kind == hlsExprKind::kBinary) {
      const std::string& op = e.text;
      T a = e.args[0]->type, b = e.args[1]->type;
      T type = a == T::kAny ? b : a;
      val x = EvalAs(*e.args[0], type);
      val y = Eval(*e.args[1]);
      if (x.temp && y.temp) {
        JumpIf(CompareOp(op, when), x, y, target);
      } else {
        JumpIf(CompareOp(op, when), x, y, target);
      }
      return;
    }
    val v = Eval(e);
    JumpIf(when ? kOpJumpEqual : kOpJumpNotEqual, {Literal(ParameterBoolean(true))}, v, target);
  }

  // --- Computing into a variable -----------------------------------------------

  static bool IsArithmetic(const hlsExpr& e) {
    return e.kind == hlsExprKind::kBinary &&
           (e.text == "+" || e.text == "-" || e.text == "*" || e.text == "/" || e.text == "%");
  }

  static uint8_t ArithmeticOp(const std::string& op) {
    return op == "+"   ? kOpAdd
           : op == "-" ? kOpSubtract
           : op == "*" ? kOpMultiply
           : op == "/" ? kOpDivide
                       : kOpRemainder;
  }

  // A value that is an operand as it stands: no code, no temporary.
  static bool IsOperand(const hlsExpr& e) {
    switch (e.kind) {
      case hlsExprKind::kNumber:
      case hlsExprKind::kBool:
      case hlsExprKind::kText:
      case hlsExprKind::kEvent: return true;
      case hlsExprKind::kName: return e.symbol != nullptr;
      default: return false;
    }
  }

  // Code that calls nothing and reads no attribute: it cannot fail, and
  // nothing outside the thread sees it run.
  static bool IsPlain(const hlsExpr& e) {
    if (IsOperand(e)) return true;
    if (e.kind == hlsExprKind::kName) return false;
    if (e.kind == hlsExprKind::kCall && e.conversion == T::kNone) return false;
    if (e.kind != hlsExprKind::kUnary && e.kind != hlsExprKind::kBinary && e.kind != hlsExprKind::kCall) return false;
    for (const auto& a : e.args)
      if (!IsPlain(*a)) return false;
    return true;
  }

  static bool Reads(const hlsExpr& e, const hlsSymbol* s) {
    if (e.kind == hlsExprKind::kName && e.symbol == s) return true;
    for (const auto& a : e.args)
      if (Reads(*a, s)) return true;
    return false;
  }

  // Computes value straight into the variable `to` (the slot of `symbol`, or
  // of no symbol) when that does exactly what computing it into a temporary
  // and moving that into `to` does. The value must be a chain of arithmetic
  // whose leftmost operand is a literal or a variable, "a + b - c": the
  // temporary would start as a copy of a, take each operation in its own
  // type and then be copied whole into `to`, so `to` may as well start as
  // the copy ("mov a, to", left out when a is `to` itself) and take the
  // operations. That holds while the operands on the right are plain (no
  // call or attribute between the first write to `to` and the last, so no
  // routine sees `to` half done and no failure leaves it so) and none of
  // them reads `to` after its first write. False when the value is no such
  // chain; nothing is emitted then.
  bool ComputeInto(const hlsExpr& value, const vmcOperand& to, const hlsSymbol* symbol) {
    std::vector<const hlsExpr*> chain;  // the operations, outermost first
    const hlsExpr* first = &value;
    while (IsArithmetic(*first)) {
      if (first->args[0]->type == T::kAny) return false;  // would be converted first
      chain.push_back(first);
      first = first->args[0].get();
    }
    if (chain.empty() || !IsOperand(*first)) return false;
    const bool inPlace = symbol && first->kind == hlsExprKind::kName && first->symbol == symbol;
    for (size_t k = 0; k < chain.size(); ++k) {
      const hlsExpr& right = *chain[chain.size() - 1 - k]->args[1];
      if (!IsPlain(right)) return false;
      // The right operand of the first operation in place is read before any write.
      if (symbol && Reads(right, symbol) && !(inPlace && k == 0)) return false;
    }
    if (!inPlace) Emit(kOpMove, {Eval(*first).op, to});
    for (size_t k = chain.size(); k-- > 0;) {
      val v = Eval(*chain[k]->args[1]);
      Emit(ArithmeticOp(chain[k]->text), {v.op, to});
      Drop(v);
    }
    return true;
  }

  // --- Statements -------------------------------------------------------------

  void Block(const hlsBlock& block) {
    int32_t start = depth;
    for (const auto& s : block) Statement(*s);
    Pop(depth - start);
  }

  uint8_t AssignOp(const std::string& op) {
    if (op == "+=") return kOpAdd;
    if (op == "-=") return kOpSubtract;
    if (op == "*=") return kOpMultiply;
    if (op == "/=") return kOpDivide;
    if (op == "%=") return kOpRemainder;
    return kOpMove;
  }

  void Assign(const hlsStmt& s) {
    const hlsExpr& target = *s.target;
    uint8_t op = AssignOp(s.op);
    if (target.kind == hlsExprKind::kName) {
      vmcOperand to = Target(SymbolOperand(*target.symbol));
      if (op == kOpMove && s.value->type == target.type && ComputeInto(*s.value, to, target.symbol)) return;
      val v = op == kOpMove ? EvalAs(*s.value, target.type) : Eval(*s.value);
      Emit(op, {v.op, to});
      Drop(v);
      return;
    }
    if (target.kind == hlsExprKind::kAttribute) {
      val index;
      vmcOperand a = AttributeOperand(target, true, index);
      if (op == kOpMove) {
        val v = EvalAs(*s.value, target.type);
        Emit(kOpSetAttribute, {a, v.op});
        Drop(v);
      } else {
        vmcOperand g = a;
        g.attribute = uint8_t(target.getAttribute);
        Emit(kOpGetAttribute, {g});
        ++depth;
        int32_t r = depth - 1;
        val v = Eval(*s.value);
        Emit(op, {v.op, Target(Local(r))});
        Drop(v);
        Emit(kOpSetAttribute, {a, Local(r)});
        Pop(1);
      }
      Drop(index);
      return;
    }
    // A state variable: read through its built-in first when the operator
    // combines, then written through the other.
    if (op == kOpMove) {
      PushVal(EvalAs(*s.value, target.type));
    } else {
      Push(Literal(Default(target.type)));
      PushVal(EvalAs(*target.args[1], T::kText));
      PushVal(EvalAs(*target.args[0], T::kInt));
      Emit(kOpCallBuiltin, {Number(StateBuiltin(target.type, false))});
      Pop(2);
      val v = Eval(*s.value);
      Emit(op, {v.op, Target(Local(depth - 1 - int32_t(v.temp)))});
      Drop(v);
    }
    PushVal(EvalAs(*target.args[1], T::kText));
    PushVal(EvalAs(*target.args[0], T::kInt));
    Emit(kOpCallBuiltin, {Number(StateBuiltin(target.type, true))});
    Pop(3);
  }

  void Return(const hlsStmt& s) {
    if (s.value && func) {
      // The result's slot is no variable of the source: nothing else reads it.
      vmcOperand to = Target(VarValue(1, int32_t(func->params.size()) + 1));
      if (s.value->type != func->returnType || !ComputeInto(*s.value, to, nullptr)) {
        val v = EvalAs(*s.value, func->returnType);
        Emit(kOpMove, {v.op, to});
        Drop(v);
      }
    }
    PopAway(depth - bodyBase);
    Emit(kOpReturn);
  }

  void Statement(const hlsStmt& s) {
    where = s.at;
    switch (s.kind) {
      case hlsStmtKind::kVar: {
        int32_t slot;
        if (s.value)
          slot = PushVal(EvalAs(*s.value, s.symbol->type));
        else
          slot = (Push(Literal(Default(s.symbol->type))), depth - 1);
        slots[s.symbol] = slot;
        break;
      }
      case hlsStmtKind::kAssign: Assign(s); break;
      case hlsStmtKind::kExpr: {
        val v = Eval(*s.value);
        Drop(v);
        break;
      }
      case hlsStmtKind::kIf: {
        int end = NewLabel();
        bool hasElse = s.blocks.size() > s.conditions.size();
        for (size_t i = 0; i < s.conditions.size(); ++i) {
          where = s.conditions[i]->at;
          int next = NewLabel();
          CondJump(*s.conditions[i], next, false);
          Block(s.blocks[i]);
          if (i + 1 < s.conditions.size() || hasElse) Emit(kOpJump, {Address(end)});
          Place(next);
        }
        if (hasElse) Block(s.blocks.back());
        Place(end);
        break;
      }
      // Loops test their condition at the bottom, so that a pass ends in one
      // conditional jump back; the first test, before the body, is a copy.
      // The condition is evaluated as often and in the same order as when
      // it was tested at the top.
      case hlsStmtKind::kWhile: {
        int body = NewLabel(), test = NewLabel(), exit = NewLabel();
        CondJump(*s.conditions[0], exit, false);
        Place(body);
        loops.push_back({exit, test, depth});
        Block(s.blocks[0]);
        loops.pop_back();
        where = s.at;
        Place(test);
        CondJump(*s.conditions[0], body, true);
        Place(exit);
        break;
      }
      case hlsStmtKind::kFor: {
        int32_t i = PushVal(EvalAs(*s.value, T::kInt));
        slots[s.symbol] = i;
        int32_t limit = PushVal(EvalAs(*s.limit, T::kInt));
        int body = NewLabel(), next = NewLabel(), exit = NewLabel();
        bool up = s.stepValue > 0;
        Emit(up ? kOpJumpGreater : kOpJumpLess, {Local(i), Local(limit), Address(exit)});
        Place(body);
        loops.push_back({exit, next, depth});
        Block(s.blocks[0]);
        loops.pop_back();
        where = s.at;
        Place(next);
        Emit(kOpAdd, {Literal(ParameterInteger(s.stepValue)), Target(Local(i))});
        Emit(up ? kOpJumpLessEqual : kOpJumpGreaterEqual, {Local(i), Local(limit), Address(body)});
        Place(exit);
        Pop(2);
        break;
      }
      case hlsStmtKind::kBreak:
      case hlsStmtKind::kContinue: {
        const loop& l = loops.back();
        PopAway(depth - l.depth);
        Emit(kOpJump, {Address(s.kind == hlsStmtKind::kBreak ? l.breakLabel : l.continueLabel)});
        break;
      }
      case hlsStmtKind::kReturn: Return(s); break;
      case hlsStmtKind::kYield: Emit(kOpYield); break;
      case hlsStmtKind::kWaitActions: {
        // Until AppActionsDone answers true, once per tick.
        int top = NewLabel(), done = NewLabel();
        Place(top);
        Push(Literal(ParameterBoolean(false)));
        Emit(kOpCallApp, {Number(RoutineIndex("AppActionsDone"))});
        Emit(kOpJumpEqual, {Literal(ParameterBoolean(true)), Local(depth - 1), Address(done)});
        PopAway(1);
        Emit(kOpYield);
        Emit(kOpJump, {Address(top)});
        Place(done);
        Pop(1);
        break;
      }
      case hlsStmtKind::kWaitMs: {
        // Until the state's clock (built-in StateTime) has moved on by the
        // milliseconds.
        Push(Literal(ParameterInteger(0)));
        int32_t start = depth - 1;
        Emit(kOpCallBuiltin, {Number(kBuiltinStateTime)});
        int32_t ms = PushVal(EvalAs(*s.value, T::kInt));
        int top = NewLabel(), done = NewLabel();
        Place(top);
        Push(Literal(ParameterInteger(0)));
        Emit(kOpCallBuiltin, {Number(kBuiltinStateTime)});
        Emit(kOpSubtract, {Local(start), Target(Local(depth - 1))});
        Emit(kOpJumpGreaterEqual, {Local(depth - 1), Local(ms), Address(done)});
        PopAway(1);
        Emit(kOpYield);
        Emit(kOpJump, {Address(top)});
        Place(done);
        Pop(3);
        break;
      }
      case hlsStmtKind::kWaitUntil: {
        int top = NewLabel(), done = NewLabel();
        Place(top);
        CondJump(*s.value, done, true);
        Emit(kOpYield);
        Emit(kOpJump, {Address(top)});
        Place(done);
        break;
      }
      case hlsStmtKind::kFork: {
        const hlsExpr& call = *s.value;
        int32_t before = depth;
        Push(Literal(Default(call.func->returnType)));
        for (size_t i = 0; i < call.args.size(); ++i) {
          T want =
              i < call.func->params.size() && call.func->params[i].symbol ? call.func->params[i].symbol->type : T::kAny;
          PushVal(EvalAs(*call.args[i], want));
        }
        int parent = NewLabel();
        Emit(kOpFork, {Address(parent)});
        Emit(kOpCall, {Address(FuncLabel(call.func))});
        Emit(kOpJump, {Address(haltLabel)});
        Place(parent);
        Pop(depth - before);
        break;
      }
    }
  }

  // --- The file ---------------------------------------------------------------

  void Handlers(int listener) {
    std::vector<int> bodies;
    where = {0, 0, 0};
    Place(listener);
    for (const hlsHandler& h : program.handlers) {
      if (h.load) continue;
      where = h.at;
      int next = NewLabel(), body = NewLabel();
      bodies.push_back(body);
      if (h.depth)
        Emit(kOpJumpLess, {VarValue(1, 1), Literal(ParameterInteger(1)), Address(next)});
      else if (!h.anyCode)
        Emit(kOpJumpNotEqual, {VarValue(1, 1), Literal(ParameterInteger(h.code)), Address(next)});
      if (!h.anyName) {
        // Events arrive with their names upper-cased, typed keys as typed.
        bool exact = !h.anyCode && !h.depth && h.code == 2;
        Emit(kOpJumpNotEqual,
             {VarValue(1, 2), Literal(ParameterText(exact ? h.name : UtilUpperCase(h.name))), Address(next)});
      }
      Emit(kOpJump, {Address(body)});
      Place(next);
    }
    Emit(kOpReturn);
    size_t b = 0;
    for (const hlsHandler& h : program.handlers) {
      if (h.load) continue;
      where = h.at;
      Place(bodies[b++]);
      Body(h.body, 0);
    }
  }

  void Body(const hlsBlock& body, int32_t base) {
    depth = base;
    bodyBase = base;
    Block(body);
    Emit(kOpReturn);
  }

  hlsOutput Run() {
    if (checked.usesFork) haltLabel = NewLabel();
    // Start code: the script variables, their initialisers, then "on load".
    const int32_t globals = int32_t(checked.scriptVariables.size());
    // A literal initial value is pushed at once; others start as 0, false
    // or empty and are computed once every slot exists.
    auto literal = [](const hlsGlobalDecl& g) {
      return g.value && g.value->type == g.symbol->type &&
             (g.value->kind == hlsExprKind::kNumber || g.value->kind == hlsExprKind::kBool ||
              g.value->kind == hlsExprKind::kText ||
              (g.value->kind == hlsExprKind::kName && g.value->symbol &&
               g.value->symbol->kind == hlsSymbol::kConstant));
    };
    for (const hlsGlobalDecl& g : program.globals) {
      if (!g.symbol || g.symbol->kind != hlsSymbol::kGlobal) continue;
      where = g.at;
      Push(literal(g) ? Eval(*g.value).op : Literal(Default(g.symbol->type)));
    }
    for (const hlsGlobalDecl& g : program.globals) {
      if (!g.symbol || g.symbol->kind != hlsSymbol::kGlobal || !g.value || literal(g)) continue;
      where = g.at;
      val v = EvalAs(*g.value, g.symbol->type);
      Emit(kOpMove, {v.op, Target(VarValue(0, g.symbol->index))});
      Drop(v);
    }
    const hlsHandler* load = nullptr;
    for (const hlsHandler& h : program.handlers)
      if (h.load && !load) load = &h;
    if (load) {
      where = load->at;
      Body(load->body, globals);
    } else {
      Emit(kOpReturn);
    }
    bool listener = false;
    for (const hlsHandler& h : program.handlers) listener = listener || !h.load;
    int listenerLabel = NewLabel();
    if (listener) Handlers(listenerLabel);
    for (const auto& f : program.funcs) {
      func = f.get();
      where = f->at;
      Place(FuncLabel(f.get()));
      Body(f->body, 0);
    }
    func = nullptr;
    if (haltLabel >= 0) {
      where = {0, 0, 0};
      Place(haltLabel);
      Emit(kOpNop);
    }
    return Assemble(listener ? listenerLabel : -1);
  }

  // The source line as a comment: "12: text", or "common.hls:12: text" for
  // a line of an included file.
  void Note(hlsOutput& out, size_t offset, hlsPosition where) {
    if (where.line <= 0 || where.file < 0 || size_t(where.file) >= lines.size()) return;
    const std::vector<std::string>& file = lines[size_t(where.file)];
    if (size_t(where.line) > file.size()) return;
    std::string prefix =
        where.file > 0 && size_t(where.file) < fileNames.size() ? fileNames[size_t(where.file)] + ":" : "";
    out.notes[offset].push_back(prefix + std::to_string(where.line) + ": " + file[size_t(where.line) - 1]);
  }

  hlsOutput Assemble(int listenerLabel) {
    hlsOutput out;
    scriptFileData& d = out.data;
    d.version = kScriptFileNewestVersion;
    d.objects = checked.objects;
    std::vector<int32_t> offsets(size_t(labels), 0);
    size_t at = 0;
    for (const item& i : items) {
      if (i.label >= 0)
        offsets[size_t(i.label)] = int32_t(at);
      else
        at += VmcEncode(i.in, d.version).size();
    }
    hlsPosition last{-1, 0, -1};
    for (item& i : items) {
      if (i.label >= 0) continue;
      for (vmcOperand& o : i.in.operands)
        if (o.kind == vmcOperand::kAddress && !o.label.empty()) o.address = offsets[size_t(std::stoi(o.label))];
      if (i.where.line != last.line || i.where.file != last.file) Note(out, d.code.size(), i.where);
      last = i.where;
      std::vector<uint8_t> bytes = VmcEncode(i.in, d.version);
      d.code.insert(d.code.end(), bytes.begin(), bytes.end());
    }
    d.appRoutineNames = routineNames;
    d.listenerFlag = listenerLabel >= 0 ? 1 : 0;
    d.listenerAddress = listenerLabel >= 0 ? offsets[size_t(listenerLabel)] : 0;
    return out;
  }
};

}  // namespace

hlsOutput HlsGenerate(const hlsProgram& program, const hlsChecked& checked,
                      const std::vector<std::vector<std::string>>& sourceLines,
                      const std::vector<std::string>& fileNames) {
  generator g(program, checked, sourceLines, fileNames);
  return g.Run();
}
