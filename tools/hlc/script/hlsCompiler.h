// The script language's compiler as one call: source text in, the bytes of a
// version 11 script file (".vmc") and the diagnostics out.
//
// The source goes through the lexer, the parser, the checker and, when none
// of them reported an error, the code generator. Diagnostics are sorted by
// position and printed as "FILE:LINE:COLUMN: error: text" (or "warning:").
// The listing is the text form of the output (as "hlc vmc dis" prints it),
// with each source line as a comment before the code made from it.
//
// A line `include "FILE"` is replaced by the tokens of FILE, a path relative
// to the folder of the file that includes it, read through the loader; so
// rooms share their functions and objects. Positions in an included file
// carry its number (1 for the first file included, and so on), and
// diagnostics name that file. A file may be included more than once but not
// from inside itself; includes nest at most 16 deep and read at most 1000
// files in all.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "hlsLexer.h"

struct hlsResult {
  std::vector<hlsDiagnostic> diagnostics;
  bool ok = false;  // no error: bytes hold the file
  std::vector<uint8_t> bytes;
  std::string listing;                // when asked for
  std::vector<std::string> includes;  // paths of the included files, by number - 1
};

// Reads an included file by its path; nothing when it cannot be read.
using hlsIncludeLoader = std::function<std::optional<std::string>(const std::string& path)>;

// `path` is the compiled file's own path (for resolving includes); without a
// loader every include is an error.
hlsResult HlsCompile(const std::string& source, bool listing = false, const std::string& path = "",
                     const hlsIncludeLoader& loader = {});

// "FILE:LINE:COLUMN: error: text", naming the included file the position
// lies in when there is one.
std::string HlsDiagnosticText(const std::string& file, const hlsDiagnostic& diagnostic,
                              const std::vector<std::string>& includes = {});
