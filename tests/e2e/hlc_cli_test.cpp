// hlc's command line: every command and subcommand answers --help with its
// usage, usage errors exit with status 2 and one line on standard error,
// and the bash completion script, written from the same definitions,
// completes what the parser accepts.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>
#include <string>

#include "support/TestSupport.h"

namespace {

test::runResult Hlc(std::vector<std::string> args) {
  args.insert(args.begin(), test::HlcPath());
  return test::Run(args);
}

std::vector<std::string> Words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// Every command and subcommand of the toolkit.
const std::vector<std::string> kCommands = {
    "displays",
    "font",
    "font build",
    "font info",
    "game",
    "game check",
    "game usage",
    "image",
    "image info",
    "image convert",
    "input",
    "mat",
    "mat build",
    "mat info",
    "path",
    "path check",
    "path find",
    "save",
    "save info",
    "save list",
    "script",
    "script build",
    "script routines",
    "sheet",
    "sheet info",
    "sound",
    "sound info",
    "sound play",
    "view",
    "vmc",
    "vmc asm",
    "vmc dis",
    "vmc run",
    "vpa",
    "vpa pack",
    "vpa list",
    "vpa extract",
};

// The command paths the completion script knows: its "'hlc ...')" cases.
std::set<std::string> CompletedCommands(const std::string& script) {
  std::set<std::string> paths;
  std::istringstream in(script);
  for (std::string line; std::getline(in, line);) {
    size_t at = line.find("'hlc ");
    size_t end = line.find("') commands=");
    if (at != std::string::npos && end != std::string::npos && at < end)
      paths.insert(line.substr(at + 5, end - at - 5));
  }
  return paths;
}

TEST(HlcCli, EveryCommandAnswersHelpWithItsUsage) {
  for (const std::string& command : kCommands) {
    std::vector<std::string> args = Words(command);
    args.push_back("--help");
    test::runResult r = Hlc(args);
    EXPECT_EQ(r.status, 0) << command << ": " << r.err;
    EXPECT_NE(r.out.find("Usage: hlc " + command + " "), std::string::npos) << command << ":\n" << r.out;
    EXPECT_EQ(r.err, "") << command;
  }
  // The table above is the whole tree: the completion script lists the same.
  test::runResult completion = Hlc({"--bash-completion"});
  ASSERT_EQ(completion.status, 0);
  EXPECT_EQ(CompletedCommands(completion.out), std::set<std::string>(kCommands.begin(), kCommands.end()));
}

TEST(HlcCli, UsageErrorsExitWithStatusTwoAndOneLine) {
  struct usageCase {
    std::vector<std::string> args;
    const char* line;  // the start of the line on standard error
  };
  const usageCase cases[] = {
      {{}, "hlc: a subcommand is required"},
      {{"frobnicate"}, "hlc: unknown subcommand \"frobnicate\""},
      {{"vmc"}, "hlc vmc: a subcommand is required"},
      {{"vmc", "link", "a.vmc"}, "hlc vmc: unknown subcommand \"link\""},
      {{"vpa", "pack", "dir"}, "hlc vpa pack: OUT.vpa is required"},
      {{"vpa", "list", "a.vpa", "--verbose"}, "hlc vpa list: "},
      {{"vpa", "list", "a.vpa", "b.vpa"}, "hlc vpa list: "},
      {{"vmc", "run", "a.vmc", "--ticks", "many"}, "hlc vmc run: --ticks"},
      {{"vmc", "run", "a.vmc", "--ticks", "-1"}, "hlc vmc run: --ticks"},
      {{"vmc", "run", "a.vmc", "--event", "4"}, "hlc vmc run: --event"},
      {{"view", "a.vmc", "--size", "12"}, "hlc view: --size"},
      {{"font", "build", "a.ttf", "0", "a.fot"}, "hlc font build: PIXELS"},
      {{"script", "build"}, "hlc script build: IN.hls is required"},
      {{"displays", "now"}, "hlc displays: "},
  };
  for (const usageCase& c : cases) {
    test::runResult r = Hlc(c.args);
    std::string what = c.args.empty() ? "(nothing)" : c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : "");
    EXPECT_EQ(r.status, 2) << what << ": " << r.err;
    EXPECT_TRUE(r.err.starts_with(c.line)) << what << ": " << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << what << ": " << r.err;
    EXPECT_EQ(r.out, "") << what;
  }
}

TEST(HlcCli, VersionAndTopLevelHelp) {
  test::runResult version = Hlc({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_TRUE(version.out.starts_with("hlc ")) << version.out;
  for (const char* help : {"--help", "-h", "help"}) {
    test::runResult r = Hlc({help});
    EXPECT_EQ(r.status, 0) << help;
    EXPECT_NE(r.out.find("Usage: hlc"), std::string::npos) << help;
    EXPECT_NE(r.out.find("vpa"), std::string::npos) << help;
  }
}

// The completion script, sourced by bash, offers the subcommands after a
// command, the options of a subcommand after "-", and files elsewhere.
TEST(HlcCli, BashCompletionCompletesTheCommandTree) {
  test::TempDir dir;
  const std::string script = (dir.path() / "hlc").string();
  ASSERT_EQ(Hlc({"--bash-completion", script}).status, 0);
  struct completionCase {
    std::string words;  // the command line so far; the last word is completed
    std::string expected;
  };
  const completionCase cases[] = {
      {"hlc vp", "vpa"},
      {"hlc vpa ''", "pack list extract"},
      {"hlc vmc run a.vmc --", "--help --event --ticks"},
      {"hlc script build a.hls --l", "--listing"},
      {"hlc sound play --game g x.ogg --l", "--loop"},
  };
  for (const completionCase& c : cases) {
    std::string command = "source " + script + "; COMP_WORDS=(" + c.words +
                          "); COMP_CWORD=$((${#COMP_WORDS[@]} - 1));" + " _hlc; echo \"${COMPREPLY[*]}\"";
    test::runResult r = test::Run({"/bin/bash", "-c", command});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, c.expected + "\n") << c.words;
  }
}

TEST(HlcCli, ManualPageHasASectionPerCommand) {
  test::runResult r = Hlc({"--man-page"});
  ASSERT_EQ(r.status, 0);
  for (const std::string& command : kCommands) {
    std::string section = ".SS hlc " + command + "\n";
    EXPECT_NE(r.out.find(section), std::string::npos) << command;
  }
}

}  // namespace
