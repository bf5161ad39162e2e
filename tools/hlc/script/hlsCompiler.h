// The script language's compiler as one call: source text in, the bytes of a
// version 11 script file (".vmc") and the diagnostics out.
//
// The source goes through the lexer, the parser, the checker and, when none
// of them reported an error, the code generator. Diagnostics are sorted by
// position and printed as "FILE:LINE:COLUMN: error: text" (or "warning:").
// The listing is the text form of the output (as "hlc vmc dis" prints it),
// with each source line as a comment before the code made from it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "hlsLexer.h"

struct hlsResult {
  std::vector<hlsDiagnostic> diagnostics;
  bool ok = false;             // no error: bytes hold the file
  std::vector<uint8_t> bytes;
  std::string listing;         // when asked for
};

hlsResult HlsCompile(const std::string& source, bool listing = false);

// "FILE:LINE:COLUMN: error: text"
std::string HlsDiagnosticText(const std::string& file, const hlsDiagnostic& diagnostic);
