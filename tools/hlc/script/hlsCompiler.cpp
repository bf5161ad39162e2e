#include "hlsCompiler.h"

#include <algorithm>

#include "hlsChecker.h"
#include "hlsCodegen.h"
#include "hlsParser.h"
#include "vmcCode.h"

hlsResult HlsCompile(const std::string& source, bool listing) {
  hlsResult result;
  std::vector<hlsToken> tokens = HlsLex(source, result.diagnostics);
  hlsProgram program = HlsParse(tokens, result.diagnostics);
  std::unique_ptr<hlsChecked> checked = HlsCheck(program, result.diagnostics);
  std::stable_sort(result.diagnostics.begin(), result.diagnostics.end(),
                   [](const hlsDiagnostic& a, const hlsDiagnostic& b) {
                     return a.at.line != b.at.line ? a.at.line < b.at.line : a.at.column < b.at.column;
                   });
  bool errors = std::any_of(result.diagnostics.begin(), result.diagnostics.end(),
                            [](const hlsDiagnostic& d) { return d.error; });
  if (errors) return result;
  std::vector<std::string> lines;
  for (size_t at = 0; at <= source.size();) {
    size_t end = source.find('\n', at);
    if (end == std::string::npos) end = source.size();
    std::string line = source.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    at = end + 1;
  }
  hlsOutput out = HlsGenerate(program, *checked, lines);
  result.bytes = ScriptFileWrite(out.data);
  if (listing) result.listing = VmcPrint(out.data, out.notes);
  result.ok = true;
  return result;
}

std::string HlsDiagnosticText(const std::string& file, const hlsDiagnostic& d) {
  return file + ":" + std::to_string(d.at.line) + ":" + std::to_string(d.at.column) + ": " +
         (d.error ? "error: " : "warning: ") + d.text;
}
