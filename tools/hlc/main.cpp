// hlc: the Harbor Lane Casebook toolkit. Builds and inspects the game's data
// formats; "hlc --help" lists the commands, "hlc <command> --help" and
// "hlc <command> <subcommand> --help" explain one.
//
// The command line is parsed whole before any work starts. Exit statuses:
// 0 for success and for --help, 1 when the work itself fails, 2 for a usage
// error (an unknown command or option, a missing argument, a bad value),
// which prints one line to standard error.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>

#include "framework/rynLog.h"
#include "framework/rynUtilities.h"
#include "hlcCommand.h"
#include "hlcDocs.h"
#include "platform/Platform.h"
#include "shell/Bootstrap.h"

namespace {

constexpr int kUsageError = 2;

struct mainState {
  std::vector<hlcCommand> commands;  // sorted by name
  std::map<const CLI::App*, std::function<int()>> works;
};

mainState& State() {
  static mainState state;
  return state;
}

// The whole command tree: the toolkit and every registered command.
std::unique_ptr<CLI::App> MakeApp() {
  auto app = std::make_unique<CLI::App>(
      "hlc: the Harbor Lane Casebook toolkit. Builds and inspects the game's data "
      "formats.",
      "hlc");
  app->set_version_flag("--version", "hlc " HL_VERSION, "print the version and exit");
  app->set_help_flag("-h,--help", "print this help and exit");
  app->get_formatter()->column_width(34);
  app->require_subcommand(1);
  for (const hlcCommand& c : State().commands) {
    CLI::App* command = app->add_subcommand(c.name, c.summary);
    c.define(*command);
    if (!HlcSubcommandsOf(*command).empty()) command->require_subcommand(1);
  }
  // Set last: subcommands inherit the footer of their parent.
  app->footer("\"hlc <command> --help\" describes a command.");
  return app;
}

// The command the parser got to: the last subcommand named on the line.
const CLI::App* Deepest(const CLI::App& app) {
  const CLI::App* at = &app;
  while (!at->get_subcommands().empty()) at = at->get_subcommands().back();
  return at;
}

std::string CommandPath(const CLI::App* command) {
  std::string path = command->get_name();
  for (const CLI::App* p = command->get_parent(); p; p = p->get_parent()) path = p->get_name() + " " + path;
  return path;
}

int UsageError(const CLI::App& app, const CLI::ParseError& e) {
  const CLI::App* command = Deepest(app);
  std::string path = CommandPath(command);
  std::string message = e.what();
  // A word where a subcommand belongs is named, rather than reported missing.
  std::vector<std::string> left = command->remaining();
  if (dynamic_cast<const CLI::RequiredError*>(&e) && !HlcSubcommandsOf(*command).empty())
    message = left.empty() ? "a subcommand is required" : "unknown subcommand \"" + left.front() + "\"";
  for (char& c : message)
    if (c == '\n') c = ' ';
  std::fprintf(stderr, "%s: %s (see \"%s --help\")\n", path.c_str(), message.c_str(), path.c_str());
  return kUsageError;
}

// The hidden generators the build uses: "hlc --man-page [FILE]" and
// "hlc --bash-completion [FILE]" write the manual page and the completion
// script from the command tree.
std::optional<int> Generate(int argc, char** argv, const CLI::App& app) {
  if (argc < 2 || argc > 3) return std::nullopt;
  std::string text;
  if (!std::strcmp(argv[1], "--man-page"))
    text = HlcManPage(app, HL_VERSION);
  else if (!std::strcmp(argv[1], "--bash-completion"))
    text = HlcBashCompletion(app);
  else
    return std::nullopt;
  if (argc == 2) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    return 0;
  }
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  if (!out) return HlcFail(argv[1] + 2, std::string("cannot write ") + argv[2]);
  return 0;
}

}  // namespace

hlcRegistration::hlcRegistration(hlcCommand command) {
  auto& table = State().commands;
  auto at = table.begin();
  while (at != table.end() && at->name < command.name) ++at;
  table.insert(at, std::move(command));
}

const std::vector<hlcCommand>& HlcCommands() { return State().commands; }

void HlcWork(CLI::App* command, std::function<int()> work) { State().works[command] = std::move(work); }

CLI::App* HlcSubcommand(CLI::App& parent, const std::string& name, const std::string& summary,
                        const std::string& details) {
  CLI::App* command = parent.add_subcommand(name, summary);
  if (!details.empty()) command->footer(details);
  return command;
}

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
  std::unique_ptr<CLI::App> app = MakeApp();
  if (std::optional<int> status = Generate(argc, argv, *app)) return *status;
  if (argc == 2 && !std::strcmp(argv[1], "help")) {
    std::string text = app->help() + "\n";
    std::fwrite(text.data(), 1, text.size(), stdout);
    return 0;
  }
  try {
    app->parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    // The help of the last command named; a footer ends without a newline.
    std::string text = app->help();
    if (!text.empty() && text.back() != '\n') text += '\n';
    std::fwrite(text.data(), 1, text.size(), stdout);
    return 0;
  } catch (const CLI::CallForVersion& e) {
    return app->exit(e);
  } catch (const CLI::ParseError& e) {
    return UsageError(*app, e);
  }
  const CLI::App* command = Deepest(*app);
  auto work = State().works.find(command);
  if (work == State().works.end()) {
    std::string path = CommandPath(command);
    std::fprintf(stderr, "%s: a subcommand is required (see \"%s --help\")\n", path.c_str(), path.c_str());
    return kUsageError;
  }
  UtilSetCommandLine(argc, argv);
  std::fflush(stdout);
  return work->second();
}
