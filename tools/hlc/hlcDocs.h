// What a user reads about the toolkit besides --help, made from the same
// command tree as the parser: the manual page hlc(1) and the bash
// completion script. The build writes both with the hidden switches
// "hlc --man-page FILE" and "hlc --bash-completion FILE".
#pragma once

#include <CLI/CLI.hpp>
#include <string>
#include <vector>

// Every subcommand of a command, in the order they were defined.
std::vector<const CLI::App*> HlcSubcommandsOf(const CLI::App& command);

// The synopsis of a command: "hlc vpa pack DIR OUT.vpa", with its options as
// "[--first N]" and its subcommands as "(pack | list | extract)".
std::string HlcSynopsis(const CLI::App& command);

// The manual page in roff.
std::string HlcManPage(const CLI::App& app, const std::string& version);

// A bash script defining the completion function of hlc.
std::string HlcBashCompletion(const CLI::App& app);
