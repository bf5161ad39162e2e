// The toolkit's command table. Each subcommand lives in its own file and
// registers itself at program start:
//
//   static const hlcRegistration kVpa{"vpa", "pack, list and extract archives", RunVpa, UsageVpa};
//
// A command gets its arguments after its name and returns the exit status.
#pragma once

#include <string>
#include <vector>

#include "shell/Bootstrap.h"

using hlcArgs = std::vector<std::string>;

struct hlcCommand {
  std::string name;
  std::string summary;
  int (*run)(const hlcArgs& args);
  const char* usage;  // full usage text, printed by "hlc <name> --help"
};

struct hlcRegistration {
  explicit hlcRegistration(hlcCommand command);
};

const std::vector<hlcCommand>& HlcCommands();

// Prints "hlc <command>: <message>" to standard error and returns 1.
int HlcFail(const std::string& command, const std::string& message);

// Starts the engine's modules as the runtime does, on the given game folder,
// with log lines going to standard error; extra switches join the command
// line the modules see. A command names the module groups it uses (see
// moduleGroup): the file modules always start, video only for commands that
// open windows or scripts, sound only for those that play or open sounds, so
// a command that reads files never reaches the window system or the sound
// device. HlcEngineStop stops them in reverse order.
void HlcEngineStart(const std::string& gameFolder, const hlcArgs& switches = {},
                    uint32_t groups = kModulesVideo | kModulesGame);
void HlcEngineStop();
