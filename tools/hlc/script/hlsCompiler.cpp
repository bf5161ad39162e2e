/*
 * Compiles a script by splicing the tokens of the included files into one list, then parsing,
 * checking and generating from that list. Each file is lexed on its own, and its number is stamped
 * on its tokens and diagnostics. That number indexes the collected source lines directly and the
 * include paths less one, so both lists must grow in step. The stages append to one diagnostics
 * list, and code is generated only when it holds no error.
 */
#include "hlsCompiler.h"

#include <algorithm>
#include <filesystem>

#include "hlsChecker.h"
#include "hlsCodegen.h"
#include "hlsParser.h"
#include "vmcCode.h"

namespace {

// The compiled file is the first entry on the stack, so it counts as one of the 16.
constexpr size_t kMaxIncludeDepth = 16;
// Bounds the files read in all, so that files including each other many
// times over cannot multiply into an endless compile.
constexpr size_t kMaxIncludes = 1000;

// Line n of a file ends up at index n-1. "a\r\nb" gives "a" and "b", "a\n" gives "a" and an empty
// line, and an empty source gives one empty line.
std::vector<std::string> SplitLines(const std::string& source) {
  std::vector<std::string> lines;
  for (size_t at = 0; at <= source.size();) {
    size_t end = source.find('\n', at);
    if (end == std::string::npos) end = source.size();
    std::string line = source.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    at = end + 1;
  }
  return lines;
}

// Lexes the compiled file and every file it includes into one token list.
class includer {
 public:
  includer(const hlsIncludeLoader& loader, hlsResult& result) : loader_(loader), result_(result) {}

  std::vector<hlsToken> Lex(const std::string& source, const std::string& path) {
    sources.push_back(SplitLines(source));
    std::vector<hlsToken> out;
    Splice(source, std::filesystem::path(path).lexically_normal().string(), 0, out);
    // The one end token of the whole list takes the last token's position, so an error found at
    // the end points at real source.
    out.push_back({hlsTok::kEnd, "", 0, out.empty() ? hlsPosition{} : out.back().at});
    return out;
  }

  // The lines of each file: the compiled one first, then the included ones.
  std::vector<std::vector<std::string>> sources;

 private:
  void Splice(const std::string& source, const std::string& path, int file, std::vector<hlsToken>& out) {
    std::vector<hlsDiagnostic> found;
    std::vector<hlsToken> tokens = HlsLex(source, found);
    for (hlsDiagnostic& d : found) {
      d.at.file = file;
      result_.diagnostics.push_back(d);
    }
    stack_.push_back(path);
    for (size_t i = 0; i < tokens.size(); ++i) {
      hlsToken& t = tokens[i];
      t.at.file = file;
      // Each file's own end token is dropped, or the parser would stop after the first included
      // file.
      if (t.kind == hlsTok::kEnd) break;
      // The word counts as an include only at the start of a line and before a text; elsewhere it
      // passes through as a plain name.
      bool lineStart = i == 0 || tokens[i - 1].kind == hlsTok::kNewline;
      if (lineStart && t.kind == hlsTok::kName && t.text == "include" && i + 1 < tokens.size() &&
          tokens[i + 1].kind == hlsTok::kText) {
        Include(path, tokens[i + 1].text, t.at, out);
        ++i;  // the line's end stays and separates what follows
        continue;
      }
      out.push_back(t);
    }
    stack_.pop_back();
  }

  void Include(const std::string& from, const std::string& name, hlsPosition at, std::vector<hlsToken>& out) {
    std::string path = (std::filesystem::path(from).parent_path() / name).lexically_normal().string();
    // Only files still open are on the stack, so including a file twice in a row passes. The
    // comparison is by normalised path text, which makes "a/../b" and "b" the same file.
    if (std::find(stack_.begin(), stack_.end(), path) != stack_.end())
      return Error(at, "'" + name + "' includes itself");
    if (stack_.size() >= kMaxIncludeDepth) return Error(at, "includes nest deeper than 16 files");
    if (result_.includes.size() >= kMaxIncludes) return Error(at, "more than 1000 files included");
    // Calling an empty std::function would throw, so a missing loader is treated like an
    // unreadable file.
    std::optional<std::string> text = loader_ ? loader_(path) : std::nullopt;
    if (!text) return Error(at, "cannot read the included file '" + name + "'");
    // The path and the lines must be added before the splice: the new size is this file's number,
    // and nested includes take the next ones.
    result_.includes.push_back(path);
    sources.push_back(SplitLines(*text));
    Splice(*text, path, int(result_.includes.size()), out);
    out.push_back({hlsTok::kNewline, "", 0, at});
  }

  void Error(hlsPosition at, const std::string& text) { result_.diagnostics.push_back({at, true, text}); }

  const hlsIncludeLoader& loader_;
  hlsResult& result_;
  std::vector<std::string> stack_;  // the files being included, outermost first
};

}  // namespace

hlsResult HlsCompile(const std::string& source, bool listing, const std::string& path, const hlsIncludeLoader& loader) {
  hlsResult result;
  includer files(loader, result);
  std::vector<hlsToken> tokens = files.Lex(source, path);
  hlsProgram program = HlsParse(tokens, result.diagnostics);
  // The parser and the checker run even after earlier errors, so one compile reports the problems
  // of all stages. The checked result is dereferenced only once no error is left.
  std::unique_ptr<hlsChecked> checked = HlsCheck(program, result.diagnostics);
  // Being stable, the sort keeps diagnostics at the same position in the order the stages reported
  // them.
  std::stable_sort(result.diagnostics.begin(), result.diagnostics.end(),
                   [](const hlsDiagnostic& a, const hlsDiagnostic& b) {
                     if (a.at.file != b.at.file) return a.at.file < b.at.file;
                     return a.at.line != b.at.line ? a.at.line < b.at.line : a.at.column < b.at.column;
                   });
  bool errors =
      std::any_of(result.diagnostics.begin(), result.diagnostics.end(), [](const hlsDiagnostic& d) { return d.error; });
  if (errors) return result;
  // The empty name stands for file 0, which keeps the list indexed by file number.
  std::vector<std::string> names = {""};
  for (const std::string& include : result.includes)
    names.push_back(std::filesystem::path(include).filename().string());
  hlsOutput out = HlsGenerate(program, *checked, files.sources, names);
  result.bytes = ScriptFileWrite(out.data);
  if (listing) result.listing = VmcPrint(out.data, out.notes);
  result.ok = true;
  return result;
}

std::string HlsDiagnosticText(const std::string& file, const hlsDiagnostic& d,
                              const std::vector<std::string>& includes) {
  std::string name = file;
  // File 1 is includes[0]. File 0, or a number beyond the list, keeps the name passed in.
  if (d.at.file > 0 && size_t(d.at.file) <= includes.size()) name = includes[size_t(d.at.file) - 1];
  return name + ":" + std::to_string(d.at.line) + ":" + std::to_string(d.at.column) + ": " +
         (d.error ? "error: " : "warning: ") + d.text;
}
