// The parser of the script language: builds the syntax tree of one source
// file from its tokens.
//
// A file is a list of top-level items, each starting on its own line:
//   object TYPE "NAME" display N [order N] ... end    an object, as in VMS
//   routine NAME(KIND, out KIND, ...)                 an app routine outside the table
//   const NAME = EXPR                                 a named constant
//   var NAME [: TYPE] [= EXPR]                        a script variable
//   func NAME(P: TYPE, ...) [: TYPE] ... end          a function
//   on CODE [NAME] ... end                            an event handler
//   on load ... end                                   code run when the script loads
// Blocks hold one statement per line and close with "end". The parser only
// checks the shape; names, types and routines are the checker's business.
// After an error it skips to the end of the line (or, for a misplaced
// top-level item, closes the open blocks), so one run reports every error.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "hlsLexer.h"
#include "hlsRoutines.h"

struct hlsSymbol;
struct hlsFunc;

enum class hlsExprKind : uint8_t {
  kNumber,     // number
  kBool,       // number 0 or 1
  kText,       // text
  kName,       // text: the name
  kCall,       // text: the routine or function; args
  kUnary,      // text: "-" or "not"; args[0]
  kBinary,     // text: the operator; args[0], args[1]
  kAttribute,  // text: the object, member: the attribute; args[0] the index when given
  kEvent,      // member: "code" or "name"
  kState,      // member: "int", "bool" or "text"; args[0] state, args[1] variable name
};

struct hlsExpr {
  hlsExprKind kind = hlsExprKind::kNumber;
  hlsPosition at;
  int64_t number = 0;
  std::string text;
  std::string member;
  hlsPosition memberAt;
  std::vector<std::unique_ptr<hlsExpr>> args;
  std::vector<bool> outArgs;  // kCall: which arguments were marked "out"
  bool hasIndex = false;      // kAttribute: written with [index]
  int depth = 1;              // height of the tree below, for the nesting limit

  // Filled by the checker.
  hlsType type = hlsType::kNone;
  hlsSymbol* symbol = nullptr;          // kName
  const hlsRoutine* routine = nullptr;  // kCall of an app routine or built-in
  hlsFunc* func = nullptr;              // kCall of a function of the file
  hlsType conversion = hlsType::kNone;  // kCall of int(), bool() or text()
  int32_t object = -1;                  // kAttribute: object index
  int32_t getAttribute = -1, setAttribute = -1;
  bool constant = false;  // folded to a literal (number/text/kind hold it)
};

enum class hlsStmtKind : uint8_t {
  kVar,
  kAssign,
  kExpr,
  kIf,
  kWhile,
  kFor,
  kBreak,
  kContinue,
  kReturn,
  kYield,
  kWaitActions,
  kWaitMs,
  kWaitUntil,
  kFork,
};

struct hlsStmt {
  hlsStmtKind kind = hlsStmtKind::kExpr;
  hlsPosition at;
  std::string name;      // kVar, kFor: the variable
  std::string op;        // kAssign: "=", "+=", ...
  std::string typeName;  // kVar: the declared type, or empty
  hlsPosition typeAt;
  std::unique_ptr<hlsExpr> target;  // kAssign
  std::unique_ptr<hlsExpr> value;   // kVar, kAssign, kExpr, kReturn, kWait*, kFork (the call), kFor (start)
  std::unique_ptr<hlsExpr> limit;   // kFor
  std::unique_ptr<hlsExpr> step;    // kFor (null: 1)
  std::vector<std::unique_ptr<hlsExpr>> conditions;           // kIf (one per if/elif), kWhile
  std::vector<std::vector<std::unique_ptr<hlsStmt>>> blocks;  // kIf: one per condition, then else; kWhile, kFor: one
  hlsSymbol* symbol = nullptr;                                // kVar, kFor: filled by the checker
  int32_t stepValue = 1;                                      // kFor: filled by the checker
};

using hlsBlock = std::vector<std::unique_ptr<hlsStmt>>;

struct hlsObjectDecl {
  hlsPosition at;
  std::vector<hlsToken> header;              // from "object" to the end of the line
  std::vector<std::vector<hlsToken>> lines;  // attribute lines up to the closing "end"
};

struct hlsRoutineDecl {
  hlsPosition at;
  hlsRoutine routine;
};

struct hlsParamDecl {
  std::string name, typeName;
  hlsPosition at, typeAt;
  hlsSymbol* symbol = nullptr;
};

struct hlsFunc {
  hlsPosition at;
  std::string name;
  std::vector<hlsParamDecl> params;
  std::string returnTypeName;  // empty: no value
  hlsPosition returnAt;
  hlsBlock body;
  // Filled by the checker.
  hlsType returnType = hlsType::kNone;
  std::vector<hlsFunc*> callees;
  std::string writesGlobal;  // a script variable the function writes itself, if any
  hlsPosition writesAt;
};

struct hlsHandler {
  hlsPosition at;
  bool load = false;     // "on load"
  bool anyCode = false;  // "*"
  bool depth = false;    // "depth": any positive code
  int32_t code = 0;
  bool anyName = true;
  std::string name;  // as written; the checker upper-cases it where events arrive upper-cased
  hlsBlock body;
};

// Script variables and constants, in source order (initialisers run in it).
struct hlsGlobalDecl {
  hlsPosition at;
  bool constant = false;
  std::string name, typeName;
  hlsPosition typeAt;
  std::unique_ptr<hlsExpr> value;
  hlsSymbol* symbol = nullptr;
};

struct hlsProgram {
  std::vector<hlsObjectDecl> objects;
  std::vector<hlsRoutineDecl> routines;
  std::vector<hlsGlobalDecl> globals;
  std::vector<std::unique_ptr<hlsFunc>> funcs;
  std::vector<hlsHandler> handlers;
};

// Named event codes for "on": tick -1 ... release -10, message 1, key 2, walked 10.
std::optional<int32_t> HlsEventCode(const std::string& name);

hlsProgram HlsParse(const std::vector<hlsToken>& tokens, std::vector<hlsDiagnostic>& diagnostics);
