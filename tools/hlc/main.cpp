// hlc: the Harbor Lane Casebook toolkit. Builds and inspects the game's data
// formats; "hlc --help" lists the commands, "hlc <command> --help" explains one.
#include <cstdio>
#include <cstring>

#include "framework/rynLog.h"
#include "framework/rynUtilities.h"
#include "platform/Platform.h"
#include "shell/Bootstrap.h"
#include "hlcCommand.h"

namespace {

std::vector<hlcCommand>& Table() {
  static std::vector<hlcCommand> table;
  return table;
}

void PrintHelp() {
  std::printf("Usage: hlc <command> [arguments]\n\nCommands:\n");
  for (const hlcCommand& c : HlcCommands()) std::printf("  %-10s %s\n", c.name.c_str(), c.summary.c_str());
  std::printf("\n\"hlc <command> --help\" describes a command.\n");
}

}  // namespace

hlcRegistration::hlcRegistration(hlcCommand command) {
  auto& table = Table();
  auto at = table.begin();
  while (at != table.end() && at->name < command.name) ++at;
  table.insert(at, std::move(command));
}

const std::vector<hlcCommand>& HlcCommands() { return Table(); }

int HlcFail(const std::string& command, const std::string& message) {
  std::fprintf(stderr, "hlc %s: %s\n", command.c_str(), message.c_str());
  return 1;
}

void HlcEngineStart(const std::string& gameFolder, const hlcArgs& switches, uint32_t groups) {
  std::vector<const char*> argv{"hlc", "-game", gameFolder.c_str()};
  for (const std::string& s : switches) argv.push_back(s.c_str());
  UtilSetCommandLine(int(argv.size()), argv.data());
  LogSetEcho(true);
  // Commands that only read and write files leave SDL unloaded.
  if (groups != kModulesFiles) PlatformStart();
  ModulesStart(groups);
}

void HlcEngineStop() {
  ModulesStop();
  PlatformStop();
}

int main(int argc, char** argv) {
  if (argc < 2 || !std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h") || !std::strcmp(argv[1], "help")) {
    PrintHelp();
    return argc < 2 ? 1 : 0;
  }
  if (!std::strcmp(argv[1], "--version")) {
    std::printf("hlc %s\n", HL_VERSION);
    return 0;
  }
  UtilSetCommandLine(argc, argv);
  for (const hlcCommand& c : HlcCommands()) {
    if (c.name != argv[1]) continue;
    hlcArgs args(argv + 2, argv + argc);
    if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) {
      std::fputs(c.usage, stdout);
      return 0;
    }
    return c.run(args);
  }
  std::fprintf(stderr, "hlc: unknown command \"%s\"\n", argv[1]);
  PrintHelp();
  return 1;
}
