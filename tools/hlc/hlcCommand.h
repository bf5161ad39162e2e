// The toolkit's command table. Each command lives in its own file and
// registers itself at program start with a function that describes it on
// the command line (CLI11): its subcommands, their positionals and options,
// and the work each one does:
//
//   void DefineVpa(CLI::App& vpa) {
//     CLI::App* list = HlcSubcommand(vpa, "list", "one line per entry", "...details...");
//     HlcArgument(list, "IN.vpa", gArgs.archive, "the archive");
//     HlcWork(list, [] { return List(gArgs.archive); });
//   }
//   const hlcRegistration kVpa{{"vpa", "pack, list and extract archives", DefineVpa}};
//
// main.cpp parses the whole command line first and runs the work of the
// (sub)command it names only when that succeeded, so a work sees its
// arguments complete and checked. Everything a user reads about a command
// (--help, the manual page, the bash completion) is made from these same
// definitions.
#pragma once

#include <CLI/CLI.hpp>
#include <functional>
#include <string>
#include <vector>

#include "shell/Bootstrap.h"

using hlcArgs = std::vector<std::string>;

struct hlcCommand {
  std::string name;
  std::string summary;
  void (*define)(CLI::App& command);
};

struct hlcRegistration {
  explicit hlcRegistration(hlcCommand command);
};

const std::vector<hlcCommand>& HlcCommands();

// Names the work of a command or subcommand; its result is the exit status.
void HlcWork(CLI::App* command, std::function<int()> work);

// A subcommand with a one-line summary (listed in its parent's help) and
// the longer explanation its own help ends with.
CLI::App* HlcSubcommand(CLI::App& parent, const std::string& name, const std::string& summary,
                        const std::string& details = "");

// A positional argument every use of the command gives.
template <typename T>
CLI::Option* HlcArgument(CLI::App* command, const std::string& name, T& value, const std::string& help) {
  return command->add_option(name, value, help)->required();
}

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
