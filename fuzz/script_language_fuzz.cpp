// Feeds arbitrary text to the script language's compiler. It must answer
// with diagnostics or with a file; every file it accepts must be one the
// loader reads, and one without objects (nothing to draw, so nothing that
// needs a display or data files) must load into the engine and run its start
// code, events and ticks within a bounded amount of work.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "framework/rynLog.h"
#include "framework/rynUtilities.h"
#include "platform/Platform.h"
#include "script/hlsCompiler.h"
#include "script/rynScript.h"
#include "script/rynScriptCode.h"
#include "script/rynScriptFile.h"
#include "shell/Bootstrap.h"

namespace {

std::string folder;

bool Start() {
  folder = (std::filesystem::temp_directory_path() / ("script_language_fuzz_" + std::to_string(getpid()))).string();
  std::filesystem::create_directories(folder);
  static std::string game = folder;
  const char* argv[] = {"script_language_fuzz", "-game", game.c_str(), "-userdatainapp"};
  UtilSetCommandLine(4, argv);
  LogSetEcho(false);
  PlatformStart();
  ModulesStart();
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool started = Start();
  (void)started;
  hlsResult result = HlsCompile(std::string(reinterpret_cast<const char*>(data), size), true);
  if (!result.ok) {
    if (result.diagnostics.empty()) std::abort();  // a refusal always says why
    return 0;
  }
  auto parsed = ScriptFileParse(result.bytes);
  if (!parsed) std::abort();
  if (!parsed->objects.empty()) return 0;
  {
    std::FILE* f = std::fopen((folder + "/input.vmc").c_str(), "wb");
    if (!f) return 0;
    std::fwrite(result.bytes.data(), 1, result.bytes.size(), f);
    std::fclose(f);
  }
  ScriptCodeSetInstructionLimit(20000);
  scriptId id = ScriptOpen("input.vmc");
  if (!id) std::abort();
  ScriptEventPost(id, -4, "PLAY");
  ScriptEventPost(id, 1, "AppScriptEnter");
  for (int tick = 0; tick < 3; ++tick) {
    ScriptTick(id);
    ScriptThreadResume(id, -1);
  }
  ScriptRelease(id);
  ScriptCodeSetInstructionLimit(0);
  return 0;
}
