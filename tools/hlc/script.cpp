// hlc script: compiles the script language (tools/hlc/SCRIPT.md) into script
// files.
//
//   build IN.hls [-o OUT.vmc] [--listing]
//
// Diagnostics go to standard error as "FILE:LINE:COLUMN: error: text", all
// of a file's errors in one run; any error makes the exit status 1 and
// writes nothing. The output is written to a temporary file beside it and
// renamed into place, so a file is never left half-written; an output that
// is not a plain file (a device, a FIFO) is written into instead.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "game/GameRoutineList.h"
#include "hlcCommand.h"
#include "script/hlsCompiler.h"

namespace {

bool WriteStraight(const std::filesystem::path& target, const std::vector<uint8_t>& bytes) {
  std::ofstream out(target, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  out.flush();
  return bool(out);
}

bool WriteAtomically(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::filesystem::path target(path);
  // An output that is not a plain file (a device such as /dev/null, a FIFO)
  // is written into: renaming over it would replace it.
  std::error_code statusError;
  const std::filesystem::file_status status = std::filesystem::status(target, statusError);
  if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) return WriteStraight(target, bytes);
  std::filesystem::path temp = target;
  temp += ".tmp" + std::to_string(getpid());
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    out.flush();
    if (!out) {
      std::error_code ec;
      std::filesystem::remove(temp, ec);
      return false;
    }
  }
  std::error_code ec;
  std::filesystem::rename(temp, target, ec);
  if (ec) {
    std::filesystem::remove(temp, ec);
    return false;
  }
  return true;
}

std::optional<std::string> ReadInclude(const std::string& path) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::nullopt;
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

struct scriptArgs {
  std::string in;
  std::string out;
  bool listing = false;
};
scriptArgs gArgs;

int Build() {
  const std::string& in = gArgs.in;
  std::string out = gArgs.out;
  const bool listing = gArgs.listing;
  if (out.empty()) out = std::filesystem::path(in).replace_extension(".vmc").string();
  std::ifstream file(in, std::ios::binary);
  if (!file) return HlcFail("script", "cannot read " + in);
  std::ostringstream text;
  text << file.rdbuf();
  hlsResult result = HlsCompile(text.str(), listing, in, ReadInclude);
  for (const hlsDiagnostic& d : result.diagnostics)
    std::fprintf(stderr, "%s\n", HlsDiagnosticText(in, d, result.includes).c_str());
  if (!result.ok) return 1;
  if (!WriteAtomically(out, result.bytes)) return HlcFail("script", "cannot write " + out);
  if (listing) std::fwrite(result.listing.data(), 1, result.listing.size(), stdout);
  return 0;
}

// The reference of the app routines: all of them, or the one named.
int Routines(const std::string& name) {
  if (name.empty()) {
    std::string text;
    for (const gameRoutineDef& routine : GameRoutineList())
      text += (text.empty() ? "" : "\n") + GameRoutineReference(routine);
    std::fwrite(text.data(), 1, text.size(), stdout);
    return 0;
  }
  const gameRoutineDef* routine = GameRoutineLookup(name);
  if (!routine) return HlcFail("script routines", "no app routine is named \"" + name + "\"");
  std::string text = GameRoutineReference(*routine);
  std::fwrite(text.data(), 1, text.size(), stdout);
  return 0;
}

void DefineScript(CLI::App& script) {
  CLI::App* build = HlcSubcommand(script, "build", "compile a script into a script file",
                                  "Compiles a script written in the script language into a version 11\n"
                                  "script file (OUT.vmc, by default IN with the extension .vmc). Errors and\n"
                                  "warnings are printed as FILE:LINE:COLUMN: error: text; any error makes the\n"
                                  "exit status 1 and writes no file. --listing prints the text form of the\n"
                                  "output (as \"hlc vmc dis\" does) with each source line as a comment before\n"
                                  "its code. The language is described in tools/hlc/SCRIPT.md.");
  HlcArgument(build, "IN.hls", gArgs.in, "the script to compile");
  build->add_option("-o", gArgs.out, "the script file to write")->type_name("OUT.vmc");
  build->add_flag("--listing", gArgs.listing, "print the text form with the source lines");
  HlcWork(build, Build);
  CLI::App* routines = HlcSubcommand(script, "routines", "print the reference of the game's app routines",
                                     "Prints every app routine of the game, or the one NAME names (in any case): its\n"
                                     "call with the parameters' types and names, its kind, what it does, and each\n"
                                     "parameter in order with whether the routine reads (in) or writes (out) it.\n"
                                     "Exit status 1 when no routine has that name.");
  routines->add_option("NAME", gArgs.in, "the routine (all when left out)");
  HlcWork(routines, [] { return Routines(gArgs.in); });
}

const hlcRegistration kReg{{"script", "compile the script language into script files", DefineScript}};

}  // namespace
