/*
 * Turns source text into tokens in one forward pass, with a single read offset that all the
 * scanning methods share and advance. The main loop picks a method by the first byte; each takes
 * its start position before moving on, as columns are counted from the current line's start.
 * Errors are recorded and scanning continues, so one run reports them all. Line ends become
 * tokens, except where an open parenthesis or bracket lets a line continue.
 */
#include "hlsLexer.h"

#include "hlcText.h"

namespace {

bool IsNameStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Holds references to the source and the diagnostics, so both must outlive it; the tokens own
// their text.
struct lexer {
  lexer(const std::string& source, std::vector<hlsDiagnostic>& d) : s(source), diagnostics(d) {}
  const std::string& s;
  std::vector<hlsDiagnostic>& diagnostics;
  std::vector<hlsToken> out;
  size_t at = 0;
  int line = 1;
  size_t lineStart = 0;
  int nesting = 0;      // open parentheses and brackets
  int countedLine = 0;  // the column count of At: its line, offset and column
  size_t countedTo = 0;
  int counted = 1;

  // Columns count characters, as an editor shows them: the bytes of a UTF-8
  // sequence after its first count for nothing.
  // The count goes on from the last position asked for on the same line, so
  // a long line is counted once.
  hlsPosition At(size_t offset) {
    // An offset before the last one counted, or a new line, restarts the count at column 1. In
    // "é=" the "=" is at byte offset 2 but in column 2, as the second byte of "é" is not counted.
    if (countedLine != line || countedTo > offset) countedLine = line, countedTo = lineStart, counted = 1;
    for (; countedTo < offset && countedTo < s.size(); ++countedTo)
      counted += (static_cast<unsigned char>(s[countedTo]) & 0xC0) != 0x80;
    return {line, counted};
  }
  hlsPosition Here() { return At(at); }
  void Error(hlsPosition p, std::string text) { diagnostics.push_back({p, true, std::move(text)}); }

  void Push(hlsTok kind, hlsPosition p, std::string text = {}, int64_t number = 0) {
    out.push_back({kind, std::move(text), number, p});
  }

  void Newline() {
    // Taken before the line number and line start change, so the token belongs to the line it
    // ends.
    hlsPosition p = Here();
    ++at;
    ++line;
    lineStart = at;
    // Inside parentheses or brackets a line that ends with "," "(" or "["
    // goes on on the next line.
    if (nesting > 0 && !out.empty() && out.back().kind == hlsTok::kPunct &&
        (out.back().text == "," || out.back().text == "(" || out.back().text == "["))
      return;
    // Any other line end closes all nesting, so a forgotten ")" cannot affect the lines below.
    nesting = 0;
    // Blank lines add nothing: a newline token never comes first or follows another.
    if (!out.empty() && out.back().kind != hlsTok::kNewline) Push(hlsTok::kNewline, p);
  }

  void Number() {
    hlsPosition p = Here();
    int64_t value = 0;
    bool tooBig = false;
    // Only the 0x prefix changes the base; "010" is ten.
    if (s[at] == '0' && at + 1 < s.size() && (s[at + 1] == 'x' || s[at + 1] == 'X')) {
      at += 2;
      size_t start = at;
      while (at < s.size() && HexDigit(s[at]) >= 0) {
        value = value * 16 + HexDigit(s[at++]);
        // Resetting the value keeps it far from overflowing 64 bits however many digits follow,
        // while the flag remembers the error. 0xFFFFFFFF still passes; one more digit does not.
        if (value > 0xFFFFFFFFLL) tooBig = true, value = 0;
      }
      if (at == start) Error(p, "hexadecimal number without digits");
    } else {
      while (at < s.size() && IsDigit(s[at])) {
        value = value * 10 + (s[at++] - '0');
        if (value > 0xFFFFFFFFLL) tooBig = true, value = 0;
      }
    }
    // Swallows the whole run, so "12ab" gives one error and one number instead of a number
    // followed by a name.
    if (at < s.size() && (IsNameStart(s[at]) || IsDigit(s[at]))) {
      Error(p, "malformed number");
      while (at < s.size() && (IsNameStart(s[at]) || IsDigit(s[at]))) ++at;
    }
    if (tooBig) Error(p, "number does not fit 32 bits");
    Push(hlsTok::kNumber, p, {}, value);
  }

  void Text() {
    hlsPosition p = Here();
    ++at;
    std::string value;
    while (true) {
      // The line end is left unread for the main loop, which ends the line as usual. The text read
      // so far still becomes a token.
      if (at >= s.size() || s[at] == '\n') {
        Error(p, "unterminated text");
        break;
      }
      // Tested before the offset moves, since decoding has to start at the character's first byte.
      if (static_cast<unsigned char>(s[at]) >= 0x80) {
        TextCharacter(value);
        continue;
      }
      char c = s[at++];
      if (c == '"') break;
      if (c != '\\') {
        value += c;
        continue;
      }
      hlsPosition e = At(at - 1);
      char k = at < s.size() ? s[at] : '\n';
      if (k == '\n') continue;  // reported as unterminated on the next pass
      ++at;
      switch (k) {
        case 'n': value += '\n'; break;
        case 'r': value += '\r'; break;
        case 't': value += '\t'; break;
        case '"': value += '"'; break;
        case '\\': value += '\\'; break;
        // "\x41" gives 4 * 16 + 1 = 65, the letter A. The byte is stored as it is, without the
        // Windows-1252 conversion. When a digit is missing, only the "\x" is consumed and the rest
        // is read as ordinary text.
        case 'x': {
          int h = at < s.size() ? HexDigit(s[at]) : -1;
          int l = at + 1 < s.size() ? HexDigit(s[at + 1]) : -1;
          if (h < 0 || l < 0) {
            Error(e, "\\x needs two hexadecimal digits");
          } else {
            value += char(h * 16 + l);
            at += 2;
          }
          break;
        }
        default: Error(e, std::string("unknown escape \\") + k); break;
      }
    }
    Push(hlsTok::kText, p, std::move(value));
  }

  // A character beyond ASCII in a text: its Windows-1252 byte, which the
  // game's texts and fonts use.
  void TextCharacter(std::string& value) {
    const hlsPosition p = Here();
    const std::optional<char32_t> c = HlcUtf8Next(s, at);
    if (!c) {
      Error(p, "invalid UTF-8 in a text (sources are UTF-8)");
      return;
    }
    // "é" takes two bytes in the source but becomes the single byte 0xE9. A character without such
    // a byte is reported and left out of the text.
    if (const std::optional<uint8_t> byte = HlcWindows1252FromCodePoint(*c)) {
      value += char(*byte);
      return;
    }
    Error(p, "'" + HlcUtf8(*c) + "' (" + HlcCodePointName(*c) +
                 ") cannot be written in the game's texts, which hold the characters of Windows-1252");
  }

  // A byte beyond ASCII outside texts and comments.
  void Stray() {
    const hlsPosition p = Here();
    const std::optional<char32_t> c = HlcUtf8Next(s, at);
    if (c)
      Error(p, "unexpected character '" + HlcUtf8(*c) + "' (" + HlcCodePointName(*c) + ")");
    else
      Error(p, "invalid UTF-8 (sources are UTF-8)");
  }

  void Run() {
    static const char* const kTwo[] = {"==", "!=", "<=", ">=", "+=", "-=", "*=", "/=", "%="};
    while (at < s.size()) {
      char c = s[at];
      if (c == '\n') {
        Newline();
        continue;
      }
      if (c == ' ' || c == '\t' || c == '\r') {
        ++at;
        continue;
      }
      // Stops before the line end, so a comment after a statement does not join it to the next
      // line. This test must precede the punctuation below, or "//" would become two divisions.
      if (c == ';' || (c == '/' && at + 1 < s.size() && s[at + 1] == '/')) {
        while (at < s.size() && s[at] != '\n') ++at;
        continue;
      }
      hlsPosition p = Here();
      if (IsNameStart(c)) {
        size_t start = at;
        while (at < s.size() && (IsNameStart(s[at]) || IsDigit(s[at]))) ++at;
        Push(hlsTok::kName, p, s.substr(start, at - start));
        continue;
      }
      if (IsDigit(c)) {
        Number();
        continue;
      }
      if (c == '"') {
        Text();
        continue;
      }
      // Tried before the single characters, which would otherwise yield three dots. compare clips
      // at the end of the source, so a short rest simply does not match.
      if (s.compare(at, 3, "...") == 0) {
        Push(hlsTok::kPunct, p, "...");
        at += 3;
        continue;
      }
      bool two = false;
      // Pairs go before single characters, or "<=" would split into "<" and "=".
      for (const char* t : kTwo)
        if (at + 1 < s.size() && s[at] == t[0] && s[at + 1] == t[1]) {
          Push(hlsTok::kPunct, p, t);
          at += 2;
          two = true;
          break;
        }
      if (two) continue;
      if (std::string("+-*/%=<>()[],.:").find(c) != std::string::npos) {
        if (c == '(' || c == '[') ++nesting;
        // A surplus closing bracket leaves the count at zero, so a later opening one still counts.
        if ((c == ')' || c == ']') && nesting > 0) --nesting;
        Push(hlsTok::kPunct, p, std::string(1, c));
        ++at;
        continue;
      }
      if (static_cast<unsigned char>(c) >= 0x80) {
        Stray();
        continue;
      }
      if (static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) < 0x7F)
        Error(p, std::string("unexpected character '") + c + "'");
      else
        Error(p, "unexpected byte " + std::to_string(static_cast<unsigned char>(c)));
      ++at;
    }
    // The last line gets its newline token even when the source does not end with one; an empty
    // source yields just the end token.
    if (!out.empty() && out.back().kind != hlsTok::kNewline) Push(hlsTok::kNewline, Here());
    Push(hlsTok::kEnd, Here());
  }
};

}  // namespace

std::vector<hlsToken> HlsLex(const std::string& source, std::vector<hlsDiagnostic>& diagnostics) {
  lexer l(source, diagnostics);
  l.Run();
  // A member is not moved out by a plain return, so the move avoids copying the whole token list.
  return std::move(l.out);
}
