// Loads arbitrary bytes as a script file and runs it: start code, events,
// ticks, resuming thread 0. App routines named AppPlay, AppArgs and
// AppRelease answer calls (AppRelease releases the calling script). Each
// input may spend a bounded amount of work, so endless loops end.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "framework/rynLog.h"
#include "framework/rynUtilities.h"
#include "platform/Platform.h"
#include "script/rynScript.h"
#include "script/rynScriptCode.h"
#include "script/rynScriptRoutines.h"
#include "shell/Bootstrap.h"

namespace {

std::string folder;

bool Start() {
  folder = (std::filesystem::temp_directory_path() / ("script_fuzz_" + std::to_string(getpid()))).string();
  std::filesystem::create_directories(folder);
  static std::string game = folder;
  const char* argv[] = {"script_fuzz", "-game", game.c_str(), "-userdatainapp"};
  UtilSetCommandLine(4, argv);
  LogSetEcho(true);
  PlatformStart();
  ModulesStart();
  ScriptAppRoutineRegister("AppPlay", [](scriptId, int32_t) { return 1; });
  ScriptAppRoutineRegister("AppArgs", [](scriptId id, int32_t thread) {
    std::string text = ScriptParamGetString(id, thread, 2);
    ScriptParamSetInteger(id, thread, 1, int32_t(text.size()));
    return ScriptParamGetBoolean(id, thread, 3) ? 0 : 1;
  });
  ScriptAppRoutineRegister("AppRelease", [](scriptId id, int32_t) {
    ScriptRelease(id);
    return 1;
  });
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool started = Start();
  (void)started;
  {
    std::FILE* f = std::fopen((folder + "/input.vmc").c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  ScriptCodeSetInstructionLimit(20000);
  scriptId id = ScriptOpen("input.vmc");
  if (id) {
    ScriptEventPost(id, -4, "PLAY");
    ScriptEventPostExact(id, 1, "AppScriptEnter");
    for (int tick = 0; tick < 3; ++tick) {
      ScriptTick(id);
      ScriptThreadResume(id, -1);
    }
    ScriptRelease(id);
  }
  ScriptCodeSetInstructionLimit(0);
  return 0;
}
