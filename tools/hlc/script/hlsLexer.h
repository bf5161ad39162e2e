// The lexer of the script language: turns source text into tokens with their
// line and column.
//
// Statements end at the end of a line, so line ends are tokens, except after
// a "," "(" or "[" inside parentheses or brackets, where a long argument list
// may go on on the next line.
// "//" and ";" start a comment that runs to the end of the line. Numbers are
// decimal or hexadecimal (0x1F); texts are in double quotes with the escapes
// \" \\ \n \r \t and \xHH, and end on the same line. Problems (an
// unterminated text, a stray character, a number that does not fit 32 bits)
// are reported as diagnostics and lexing goes on.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct hlsPosition {
  int line = 1;
  int column = 1;
  int file = 0;  // 0: the file compiled; n: the n-th file it included
};

struct hlsDiagnostic {
  hlsPosition at;
  bool error = true;  // false: a warning
  std::string text;
};

enum class hlsTok : uint8_t {
  kEnd,      // end of the source
  kNewline,  // end of a line (statement separator)
  kName,     // identifier or keyword
  kNumber,   // integer literal (value in number)
  kText,     // text literal (value in text)
  kPunct,    // operator or punctuation (spelling in text)
};

struct hlsToken {
  hlsTok kind = hlsTok::kEnd;
  std::string text;  // name, text value or punctuation
  int64_t number = 0;
  hlsPosition at;
};

// Lexes a whole source; appends problems to diagnostics.
std::vector<hlsToken> HlsLex(const std::string& source, std::vector<hlsDiagnostic>& diagnostics);
