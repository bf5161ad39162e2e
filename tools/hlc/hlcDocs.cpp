/*
 * Turns the CLI11 command tree into text: a one-line synopsis, a roff manual page and a bash
 * completion script. The small helpers read names, switches and paths from the tree, and both
 * large outputs walk it with Visit and concatenate strings. The manual builds each section from
 * HlcSynopsis and ArgumentList and passes text from the definitions through Roff. The completion
 * script uses the same paths as keys for its shell case patterns. Nothing is kept between calls.
 */
#include "hlcDocs.h"

#include <sstream>

namespace {

// Walks up the parents and prepends each name, so the root comes first: "convert" under "image"
// under "hlc" gives "hlc image convert".
std::string PathOf(const CLI::App& command) {
  std::string path = command.get_name();
  for (const CLI::App* p = command.get_parent(); p; p = p->get_parent()) path = p->get_name() + " " + path;
  return path;
}

std::vector<const CLI::Option*> Positionals(const CLI::App& command) {
  return command.get_options([](const CLI::Option* o) { return o->get_positional(); });
}

std::vector<const CLI::Option*> Switches(const CLI::App& command) {
  return command.get_options([](const CLI::Option* o) { return o->nonpositional(); });
}

bool IsHelpOrVersion(const CLI::App& command, const CLI::Option* o) {
  return o == command.get_help_ptr() || o == command.get_version_ptr();
}

// "--first N", "--loop", "--event CODE NAME".
std::string SwitchUsage(const CLI::Option* o) {
  std::string text = o->get_name(false, false);
  // A plain flag expects no values, so it shows its name alone; an option that takes a value adds
  // its type name, as in "--frame N".
  if (o->get_expected_max() > 0 && !o->get_type_name().empty()) text += " " + o->get_type_name();
  return text;
}

// CLI11 gives an option without an upper limit on its values this expected maximum or more.
bool Repeats(const CLI::Option* o) { return o->get_expected_max() >= CLI::detail::expected_max_vector_size; }

// Every name of a switch: "-h", "--help".
std::vector<std::string> SwitchNames(const CLI::Option* o) {
  std::vector<std::string> names;
  std::stringstream all(o->get_name(false, true));
  // CLI11 joins the names with commas, so "-h,--help" splits into two.
  for (std::string name; std::getline(all, name, ',');) names.push_back(name);
  return names;
}

// Text for roff: backslashes and hyphens escaped, no line read as a request.
std::string Roff(const std::string& text) {
  std::string out;
  bool lineStart = true;
  for (char c : text) {
    // The zero-width \& keeps a leading dot or quote from starting a roff request: ".ani" becomes
    // "\&.ani". The first character of the text counts as a line start too.
    if (lineStart && (c == '.' || c == '\'')) out += "\\&";
    if (c == '\\')
      out += "\\e";
    else if (c == '-')
      out += "\\-";
    else
      out += c;
    lineStart = c == '\n';
  }
  return out;
}

// Parents come before their subcommands, depth first, so a command's section is followed directly
// by those of its subcommands.
void Visit(const CLI::App& command, const std::function<void(const CLI::App&)>& visit) {
  visit(command);
  for (const CLI::App* sub : HlcSubcommandsOf(command)) Visit(*sub, visit);
}

// The arguments and options of a command, one per line, for the manual.
std::string ArgumentList(const CLI::App& command) {
  std::string out;
  auto line = [&out](const std::string& name, const std::string& help) {
    // Pads names to 22 columns: "FILE" gets 18 spaces. A name of 22 characters or more gets one
    // space, which also keeps the unsigned subtraction from wrapping around.
    out += "  " + name + std::string(name.size() < 22 ? 22 - name.size() : 1, ' ') + help + "\n";
  };
  for (const CLI::Option* o : Positionals(command)) line(o->get_name(true, false), o->get_description());
  for (const CLI::Option* o : Switches(command))
    if (!IsHelpOrVersion(command, o)) line(SwitchUsage(o), o->get_description());
  return out;
}

}  // namespace

std::vector<const CLI::App*> HlcSubcommandsOf(const CLI::App& command) {
  return command.get_subcommands([](const CLI::App*) { return true; });
}

std::string HlcSynopsis(const CLI::App& command) {
  std::string text = PathOf(command);
  // For the image converter the result is "hlc image convert FILE OUT [--frame N]": required
  // positionals stand bare, optional ones go in brackets, and the help switch is left out.
  for (const CLI::Option* o : Positionals(command)) {
    std::string name = o->get_name(true, false);
    text += " " + (o->get_required() ? name : "[" + name + "]");
  }
  for (const CLI::Option* o : Switches(command)) {
    if (IsHelpOrVersion(command, o)) continue;
    text += " [" + SwitchUsage(o) + "]" + (Repeats(o) ? "..." : "");
  }
  std::vector<const CLI::App*> subs = HlcSubcommandsOf(command);
  if (!subs.empty()) {
    text += " (";
    for (size_t i = 0; i < subs.size(); ++i) text += (i ? " | " : "") + subs[i]->get_name();
    text += ")";
  }
  return text;
}

std::string HlcManPage(const CLI::App& app, const std::string& version) {
  std::string page = ".TH \"HLC\" \"1\" \"\" \"hlc " + version + "\" \"Harbor Lane Casebook\"\n";
  page += ".SH NAME\nhlc \\- build and inspect the data files of Harbor Lane Casebook\n";
  // Between .nf and .fi roff keeps line breaks as written; filled text would run the usage lines
  // together.
  page += ".SH SYNOPSIS\n.nf\n" +
          Roff(
              "hlc COMMAND [SUBCOMMAND] [ARGUMENTS]\nhlc [COMMAND [SUBCOMMAND]] --help\n"
              "hlc --version\n") +
          ".fi\n";
  page += ".SH DESCRIPTION\n" + Roff(app.get_description()) + "\n.PP\n" +
          Roff(
              "Every command and subcommand explains itself with --help. The exit status is 0 on success, 1 when "
              "the work fails, 2 for a usage error (an unknown command or option, a missing argument, a bad "
              "value).") +
          "\n";
  page += ".SH COMMANDS\n";
  // Starts below the root, so the program itself gets no .SS section; its description is already
  // in DESCRIPTION.
  for (const CLI::App* command : HlcSubcommandsOf(app)) {
    Visit(*command, [&page](const CLI::App& c) {
      page += ".SS " + Roff(PathOf(c)) + "\n" + Roff(c.get_description()) + "\n";
      // No-fill mode lasts until the .fi below, so the padded argument columns and the footer's
      // own line breaks survive.
      page += ".PP\n.nf\n" + Roff(HlcSynopsis(c)) + "\n";
      std::string arguments = ArgumentList(c);
      // ArgumentList ends each line with a newline, so none is added here, unlike for the footer.
      if (!arguments.empty()) page += "\n" + Roff(arguments);
      if (!c.get_footer().empty()) page += "\n" + Roff(c.get_footer()) + "\n";
      page += ".fi\n";
    });
  }
  return page;
}

// The script rebuilds the command path from the words before the cursor. For "hlc image convert
// --fr" it goes from "hlc" to "hlc image" to "hlc image convert"; a word that extends no known
// path, such as a file name, leaves it unchanged. The final path selects the candidates: switches
// after a dash, else subcommands, else files. The script starts at the literal "hlc", so the root
// app must have that name for its own entry to match.
std::string HlcBashCompletion(const CLI::App& app) {
  std::string paths, cases;
  Visit(app, [&](const CLI::App& c) {
    std::string path = PathOf(c), commands, options;
    // The root is left out of the alternatives because the script's path already starts there. The
    // quotes make the shell take the spaces in a path literally.
    if (c.get_parent()) paths += std::string(paths.empty() ? "" : "|") + "'" + path + "'";
    for (const CLI::App* sub : HlcSubcommandsOf(c)) commands += (commands.empty() ? "" : " ") + sub->get_name();
    for (const CLI::Option* o : Switches(c))
      for (const std::string& name : SwitchNames(o)) options += (options.empty() ? "" : " ") + name;
    cases += "    '" + path + "') commands='" + commands + "'; options='" + options + "' ;;\n";
  });
  return "# bash completion for hlc, written by \"hlc --bash-completion\" from the\n"
         "# toolkit's own command definitions.\n"
         "_hlc() {\n"
         "  local cur=${COMP_WORDS[COMP_CWORD]} path=hlc commands= options= i\n"
         "  for ((i = 1; i < COMP_CWORD; i++)); do\n"
         "    case \"$path ${COMP_WORDS[i]}\" in\n"
         "      " +
         paths +
         ") path=\"$path ${COMP_WORDS[i]}\" ;;\n"
         "    esac\n"
         "  done\n"
         "  case \"$path\" in\n" +
         cases +
         "  esac\n"
         "  if [[ $cur == -* ]]; then\n"
         "    COMPREPLY=($(compgen -W \"$options\" -- \"$cur\"))\n"
         "  elif [ -n \"$commands\" ]; then\n"
         "    COMPREPLY=($(compgen -W \"$commands\" -- \"$cur\"))\n"
         "  else\n"
         "    COMPREPLY=($(compgen -f -- \"$cur\"))\n"
         "  fi\n"
         "}\n"
         "complete -o filenames -F _hlc hlc\n";
}
