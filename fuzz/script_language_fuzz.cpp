// Feeds arbitrary text to the script language's compiler. It must answer
// with diagnostics or with a file; every file it accepts must be one the
// loader reads, and its code must be whole instructions, one after another
// to the end, whose addresses (jumps, calls, forks, the listener) each name
// the start of one. Every accepted file must then load into the engine and
// run its start code, events and ticks within a bounded amount of work. A
// file's objects would need a display and data files, so the engine gets it
// without them: the code that addresses an object then ends its run there.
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
#include "vmcCode.h"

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

// Whether the code is a sequence of whole instructions whose addresses are
// instruction starts.
bool WholeInstructions(const scriptFileData& data) {
  std::vector<int32_t> types;
  for (const scriptFileObject& o : data.objects) types.push_back(o.type);
  std::vector<bool> starts(data.code.size() + 1, false);
  std::vector<int32_t> addresses;
  if (data.listenerFlag) addresses.push_back(data.listenerAddress);
  for (size_t at = 0; at < data.code.size();) {
    size_t length = 0;
    auto in = VmcDecode(data.code, at, data.version, types, length);
    if (!in || length == 0) return false;
    starts[at] = true;
    for (const vmcOperand& o : in->operands)
      if (o.kind == vmcOperand::kAddress) addresses.push_back(o.address);
    at += length;
  }
  for (int32_t a : addresses)
    if (a < 0 || size_t(a) >= data.code.size() || !starts[size_t(a)]) return false;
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
  if (!WholeInstructions(*parsed)) std::abort();
  parsed->objects.clear();
  const std::vector<uint8_t> bytes = ScriptFileWrite(*parsed);
  {
    std::FILE* f = std::fopen((folder + "/input.vmc").c_str(), "wb");
    if (!f) return 0;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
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
