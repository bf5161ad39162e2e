// hlc script build: programs in the script language compiled and run with
// hlc vmc run (the stand-ins print each app routine call with the calling
// thread's stack), wrong sources and their diagnostics, round trips through
// the text form, and the routine table.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <regex>
#include <sstream>

#include "script/hlsCompiler.h"
#include "script/hlsRoutines.h"
#include "script/rynScriptFile.h"
#include "support/TestSupport.h"

namespace {

// Each test gets its own instance and so its own temporary folder. Sources, compiled files and
// text forms go there, and hlc is started as a separate process on them, so a test sees what a
// user sees: exit status, stdout, stderr and the files left behind.
class ScriptLanguageTest : public ::testing::Test {
 protected:
  // Puts the path of the hlc binary in front of the arguments. The variable ALSOFT_DRIVERS=null
  // makes OpenAL Soft use its null output, so no sound device is needed where the tests run.
  test::runResult Hlc(const std::vector<std::string>& args) {
    std::vector<std::string> argv{test::HlcPath()};
    argv.insert(argv.end(), args.begin(), args.end());
    return test::Run(argv, 60, {"ALSOFT_DRIVERS=null"});
  }
  std::string Path(const std::string& name) { return (dir.path() / name).string(); }
  // Compiles a source; answers hlc's result.
  test::runResult Build(const std::string& source, const std::string& name = "a", std::vector<std::string> extra = {}) {
    // Writing the source again under the same name replaces the earlier one, which the loops over
    // tables rely on. Without -o in extra, the result lands beside the source: name "p" gives
    // p.hls and p.vmc. The status is left to the caller, since many tests expect a failure.
    test::WriteFile(Path(name + ".hls"), source);
    std::vector<std::string> args{"script", "build", Path(name + ".hls")};
    args.insert(args.end(), extra.begin(), extra.end());
    return Hlc(args);
  }
  // Runs a compiled file from inside the temporary folder, so name is relative to it, unlike the
  // full paths the other helpers pass. Because of the change of folder, the hlc path has to be
  // valid from there too.
  test::runResult RunScript(const std::string& name, std::vector<std::string> extra) {
    std::vector<std::string> argv{test::HlcPath(), "vmc", "run", name};
    argv.insert(argv.end(), extra.begin(), extra.end());
    // After sh -c and its command, the next word becomes $0 and the rest become "$@". Here $0 is
    // the folder and "$@" is the hlc command line, so no argument has to be quoted by hand. The
    // exec replaces the shell, so the status that comes back is hlc's own.
    std::vector<std::string> shell{"/bin/sh", "-c", "cd \"$0\" && exec \"$@\"", dir.path().string()};
    shell.insert(shell.end(), argv.begin(), argv.end());
    return test::Run(shell, 60, {"ALSOFT_DRIVERS=null"});
  }
  // dis, then asm of what dis printed: answers the rebuilt bytes.
  std::string RoundTrip(const std::string& vmc) {
    // The checks here are EXPECT and not ASSERT because gtest's ASSERT macros return without a
    // value and so work only in void functions. The caller compares the answered bytes with the
    // original file.
    test::runResult dis = Hlc({"vmc", "dis", vmc});
    EXPECT_EQ(dis.status, 0) << dis.err;
    test::WriteFile(Path("again.vms"), dis.out);
    test::runResult again = Hlc({"vmc", "asm", Path("again.vms"), Path("again.vmc")});
    EXPECT_EQ(again.status, 0) << again.err << "\n" << dis.out;
    return test::ReadFile(Path("again.vmc"));
  }
  // Lives as long as one test. The cases of a loop inside a test share it, so files of an earlier
  // case are still there unless the loop overwrites or removes them.
  test::TempDir dir;
};

// One script with the exact output its run must give. The calls are compared as one whole text, so
// a missing, additional or reordered call fails as well as a wrong value.
struct program {
  const char* name;
  std::string source;
  std::vector<std::string> run;  // hlc vmc run arguments after the file
  std::string calls;             // the stand-ins' lines
};

// The table serves two tests: one runs every program against its expected calls, the other damages
// copies of the sources. A program added here takes part in both, so it has to compile without
// warnings and survive the round trip.
const std::vector<program>& Programs() {
  // A call line shows the stack from the bottom up, with the first argument of an app routine on
  // top. In the first program's first line, 1 3 1 3 are i, its limit, j and its limit, and 11 is
  // the argument. Out(n, t) therefore ends with t, then n. A script function has its result slot
  // first and its arguments in written order: check("c", true) shows false, "c", true, and then
  // Out's own "c".
  static const std::vector<program> table = {
      {"nested loops with break and continue",
       R"(routine Out(...)
on load
  for i = 1 to 3
    for j = 1 to 3
      if j == 2
        continue
      end
      if i == 3
        break
      end
      Out(i * 10 + j)
    end
  end
  var n = 0
  while true
    n += 1
    if n < 3
      continue
    end
    break
  end
  Out(n)
  for k = 3 to 1 step -2
    Out(k)
  end
end
)",
       {},
       "call OUT int:1 int:3 int:1 int:3 int:11\n"
       "call OUT int:1 int:3 int:3 int:3 int:13\n"
       "call OUT int:2 int:3 int:1 int:3 int:21\n"
       "call OUT int:2 int:3 int:3 int:3 int:23\n"
       "call OUT int:3 int:3\n"
       "call OUT int:3 int:3 int:1 int:3\n"
       "call OUT int:3 int:1 int:1 int:1\n"},
      {"recursion",
       R"(routine Out(...)
func fib(n: int): int
  if n < 2
    return n
  end
  return fib(n - 1) + fib(n - 2)
end
on load
  Out(fib(10))
end
)",
       {},
       "call OUT int:55\n"},
      {"out parameters and the routine table",
       R"(routine Out(...)
routine Pair(text, out int, out text)
on load
  var n = 5
  var t = "old"
  Pair("in", out n, out t)
  Out(n, t)
  var id = -7
  AppSoundPlayNoWait("x.wav", out id)
  AppWalkTo("ANN", 10, 20, "ARRIVED")
  Out(id)
end
)",
       {},
       "call PAIR int:5 text:\"old\" text:\"\" int:0 text:\"in\"\n"
       "call OUT int:0 text:\"\" text:\"\" int:0\n"
       "call APPSOUNDPLAYNOWAIT int:0 text:\"\" int:-7 int:0 int:0 text:\"x.wav\"\n"
       "call APPWALKTO int:0 text:\"\" int:0 text:\"ARRIVED\" int:20 int:10 text:\"ANN\"\n"
       "call OUT int:0 text:\"\" int:0 int:0\n"},
      {"short-circuit evaluation with side effects",
       R"(routine Out(...)
func check(tag: text, result: bool): bool
  Out(tag)
  return result
end
on load
  if check("a", false) and check("b", true)
    Out("and")
  end
  if check("c", true) or check("d", true)
    Out("or")
  end
  var both = check("e", true) and not check("f", false)
  Out(both)
end
)",
       {},
       "call OUT bool:false text:\"a\" bool:false text:\"a\"\n"
       "call OUT bool:false text:\"c\" bool:true text:\"c\"\n"
       "call OUT text:\"or\"\n"
       "call OUT bool:false bool:false text:\"e\" bool:true text:\"e\"\n"
       "call OUT bool:false bool:false text:\"f\" bool:false text:\"f\"\n"
       "call OUT bool:true bool:true\n"},
      {"text conversions and built-ins",
       R"(routine Out(...)
on load
  var t = "walk" + 1 + true
  var n = int("-12") + int("12a") + int(true)
  var b = bool("true") and not bool(0)
  Out(t, n, b, text(-5) + "|" + text(false))
end
on click *
  Out(Length("walking"), Mid("abcdef", 3, 2), Contains("cd", "abcdef"), Char(65))
end
)",
       {"--event", "-4", "X"},
       "call OUT text:\"walk1true\" int:-11 bool:true text:\"-5|false\" bool:true int:-11 text:\"walk1true\"\n"
       "call OUT text:\"X\" int:-4 text:\"A\" bool:true text:\"cd\" int:7\n"},
      {"handlers, wildcards and script variables",
       R"(routine Out(...)
var clicks = 0
on click "Play"
  clicks += 1
  Out(event.name, clicks)
end
on * "STOP"
  Out("stop", event.code)
end
on depth "ANN"
  Out("depth", event.code)
end
on *
  Out("other")
end
)",
       {"--event", "-4", "PLAY", "--event", "-4", "play", "--event", "7", "stop", "--event", "2550001", "ann",
        "--event", "-5", "PLAY"},
       "call OUT int:1 text:\"PLAY\" int:-4 int:1 text:\"PLAY\"\n"
       "call OUT int:2 text:\"PLAY\" int:-4 int:2 text:\"PLAY\"\n"
       "call OUT int:2 text:\"STOP\" int:7 int:7 text:\"stop\"\n"
       "call OUT int:2 text:\"ANN\" int:2550001 int:2550001 text:\"depth\"\n"
       "call OUT int:2 text:\"PLAY\" int:-5 text:\"other\"\n"},
      {"typed keys keep their case",
       R"(routine Out(...)
on key "a"
  Out("small a")
end
on key "A"
  Out("capital A")
end
)",
       {"--event", "2", "a", "--event", "2", "A"},
       "call OUT text:\"a\" int:2 text:\"small a\"\n"
       "call OUT text:\"A\" int:2 text:\"capital A\"\n"},
      {"texts in Windows-1252",
       "routine Out(...)\n"
       "// Comments hold anything: \xE6\x97\xA5 \xFF\n"
       "object Button \"CAF\xC3\x89\" display 0\n  text \"No\xC3\xABl\"\nend\n"
       "on load\n"
       "  var t = \"Caf\xC3\xA9 No\xC3\xABl \xE2\x80\x93 5 \xE2\x82\xAC\"\n"
       "  Out(Length(t), \"Caf\\xE9\" == \"Caf\xC3\xA9\", t, \"\\x81\")\n"
       "end\n",
       {},
       "call OUT text:\"Caf\xC3\xA9 No\xC3\xABl \xE2\x80\x93 5 \xE2\x82\xAC\" text:\"\\x81\" "
       "text:\"Caf\xC3\xA9 No\xC3\xABl \xE2\x80\x93 5 \xE2\x82\xAC\" bool:true int:15\n"},
      {"fork and the waits",
       R"(routine Out(...)
object Camera "CAM" display 0
end
func count(from: int)
  for n = from to from + 2
    Out("count", n)
    CAM.viewLeft += 1
    yield
  end
end
func later()
  wait until CAM.viewLeft >= 2
  Out("seen", CAM.viewLeft)
end
func blocked()
  wait actions
  Out("never")
end
func timed()
  wait 0 ms
  Out("no wait")
  wait 1000 ms
  Out("never")
end
on load
  fork count(5)
  fork later()
  fork blocked()
  fork timed()
  Out("forked")
end
)",
       {"--ticks", "3"},
       "call OUT text:\"forked\"\n"
       "call OUT int:0 int:5 int:5 int:7 int:5 text:\"count\"\n"
       "call APPACTIONSDONE int:0 bool:false\n"
       "call OUT int:0 text:\"no wait\"\n"
       "call OUT int:0 int:5 int:6 int:7 int:6 text:\"count\"\n"
       "call OUT int:0 int:2 text:\"seen\"\n"
       "call APPACTIONSDONE int:0 bool:false\n"
       "call OUT int:0 int:5 int:7 int:7 int:7 text:\"count\"\n"
       "call APPACTIONSDONE int:0 bool:false\n"},
      {"attributes, constants and state variables",
       R"(routine Out(...)
const BASE = 10
const GREETING = "Hello, " + "world"
object Camera "CAM" display 0
  viewLeft 5
end
object List "SAVES" display 0
  kind "vertical"
end
on load
  CAM.viewLeft += BASE * 2
  CAM.order = -3
  SAVES.itemText[1] = GREETING
  SAVES.itemValue[0] = 7
  var v: int = SAVES.itemValue[0]
  var i = 1
  state.int[15, "Visits"] += 2
  Out(CAM.viewLeft, CAM.order, SAVES.itemText[i], v * 2)
end
)",
       {},
       "call OUT int:7 int:1 int:14 text:\"Hello, world\" int:-3 int:25\n"},  // Arithmetic computed straight into its
                                                                              // variable: wrap-around at the
      // limits, a variable on both sides, and calls on the right that change
      // the variable give what computing into a temporary gave.
      {"arithmetic into its own variable",
       R"(routine Out(...)
var g = 5
func bump(): int
  g += 1
  return g
end
func twice(n: int): int
  return n * 2 + n
end
on load
  var x = 2147483647
  x = x + 1
  var y = -2147483648
  y = y * -1 - 1
  var z = 2147483647
  z = z + z
  var w = 3
  w = 2147483647 + w
  var a = 7
  var b = 2
  a = b + a
  b = a - b - a
  var c = 10
  c = c + c + c
  g = g + bump()
  var h = 0
  h = bump() + g
  var t = "7"
  t = t + t + 1
  var u = "<"
  u = "a" + u + t
  Out(x, y, z, w, a, b, c, g, h, t, u, twice(-5))
end
)",
       {},
       "call OUT int:12 int:-2147483648 int:2147483647 int:-2 int:-2147483646 int:9 int:-2 int:30 int:24 "
       "text:\"771\" text:\"a<771\" int:-15 text:\"a<771\" text:\"771\" int:24 int:12 int:30 int:-2 int:9 "
       "int:-2147483646 int:-2 int:2147483647 int:-2147483648\n"},
      // Loops test their condition at the bottom: the condition runs as often
      // and in the same order, continue and break leave as before, a loop
      // that never runs and a counter at the limit stay so.
      {"loops tested at the bottom",
       R"(routine Out(...)
func check(tag: text, result: bool): bool
  Out(tag)
  return result
end
on load
  var n = 0
  var odd = ""
  while n < 10
    n += 1
    if n % 2 == 0
      continue
    end
    if n > 7
      break
    end
    odd = odd + n
  end
  while check("w", n < 11) and n != 0
    n = n + 1
  end
  while false
    Out("never")
  end
  for i = 5 to 1
    Out("never")
  end
  var pairs = ""
  for i = -3 to 3 step 3
    for j = i to i + 1
      if j == 0
        continue
      end
      pairs = pairs + i + ":" + j + " "
    end
  end
  var last = 0
  for i = 2147483646 to 2147483647
    last = i
    if i == 2147483647
      break
    end
  end
  for i = 3 to 1 step -1
    last += i
  end
  var t = "1"
  while t < "1111"
    t += "1"
  end
  Out(n, odd, pairs, last, t)
end
)",
       {},
       "call OUT int:9 text:\"1357\" bool:false text:\"w\" bool:true text:\"w\"\n"
       "call OUT int:10 text:\"1357\" bool:false text:\"w\" bool:true text:\"w\"\n"
       "call OUT int:11 text:\"1357\" bool:false text:\"w\" bool:false text:\"w\"\n"
       "call OUT int:11 text:\"1357\" text:\"-3:-3 -3:-2 0:1 3:3 3:4 \" int:-2147483643 text:\"1111\" text:\"1111\" "
       "int:-2147483643 text:\"-3:-3 -3:-2 0:1 3:3 3:4 \" text:\"1357\" int:11\n"},
  };
  // The table is built at the first call and lasts until the program ends, so the reference stays
  // valid. It is const: a caller that wants to change a source has to copy it.
  return table;
}

// Takes every program through four steps: a build, a run, a trip through dis and asm, and an
// assembly of the build's own listing. The last two must give the very bytes the build wrote.
TEST_F(ScriptLanguageTest, ProgramsRunWithTheirExpectedCallsAndRoundTrip) {
  for (const program& p : Programs()) {
    SCOPED_TRACE(p.name);
    // The name "p" is used for every program, so each build replaces the p.vmc of the one before.
    // The listing arrives on stdout, while p.vmc is written as usual.
    test::runResult built = Build(p.source, "p", {"--listing"});
    // A failed build ends the test here, because the steps below would otherwise run the p.vmc
    // left by the previous program and report misleading differences.
    ASSERT_EQ(built.status, 0) << built.err;
    // Warnings go to stderr with status 0, so this line is what keeps the programs free of them.
    EXPECT_EQ(built.err, "");
    std::vector<std::string> args = p.run;
    test::runResult run = RunScript("p.vmc", args);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, p.calls);
    // Read once as the reference for both comparisons below.
    const std::string bytes = test::ReadFile(Path("p.vmc"));
    EXPECT_EQ(RoundTrip(Path("p.vmc")), bytes);
    // The listing is the text form with the source as comments: it
    // assembles to the same file.
    EXPECT_NE(built.out.find("\n  ; "), std::string::npos) << built.out;
    test::WriteFile(Path("listing.vms"), built.out);
    // Must stop the test on failure, since listing.vmc may still hold the result of an earlier
    // program.
    ASSERT_EQ(Hlc({"vmc", "asm", Path("listing.vms"), Path("listing.vmc")}).status, 0);
    EXPECT_EQ(test::ReadFile(Path("listing.vmc")), bytes);
  }
}

// The code of short forms, as hlc vmc dis prints it with the label numbers
// left out: a counting loop takes two instructions a pass, a for loop's
// step and test two, arithmetic on plain operands goes straight into its
// variable or the function's result, and a value that reads its variable
// after the first write, or calls a function, keeps its temporary.
TEST_F(ScriptLanguageTest, LoopsAndPlainArithmeticCompileToShortForms) {
  // The body is put inside "on load", and code is a run of instructions that must appear in the
  // disassembly in this order, with nothing in between.
  struct form {
    const char* name;
    std::string body;
    std::vector<std::string> code;
  };
  // g is slot 0, so the locals of "on load" start at %l1.
  const std::string head = "var g = 0\nfunc f(n: int): int\n  return n + 1\nend\non load\n";
  // The second operand is the target. In the for loop the limit is copied to %l3 on entry, so n +=
  // i does not move it. In a = b + a, writing b into a first would lose the old a: with a 1 and b
  // 2 it would give 4 and not 3, so %l3 takes the sum. In x = y * 3 + 1 the target is not read, so
  // x is used directly: 5, 15, 16.
  const form forms[] = {
      {"counting loop",
       "  var i = 0\n  while i < 10000000\n    i = i + 1\n  end\n",
       {"jge %l1, 10000000, L", "L:", "add 1, %l1", "jlt %l1, 10000000, L", "L:", "pop"}},
      {"for loop",
       "  var n = 4\n  for i = 1 to n\n    n += i\n  end\n",
       {"push 1", "push %l1", "jgt %l2, %l3, L", "L:", "add %l2, %l1", "add 1, %l2", "jle %l2, %l3, L", "L:", "pop"}},
      {"function result", "", {"mov %a1, %a2", "add 1, %a2", "ret"}},
      {"joining a text",
       "  var s = \"\"\n  var i = 3\n  s = s + \",\" + i\n",
       {"push 3", "add \",\", %l1", "add %l2, %l1", "pop"}},
      {"into another variable",
       "  var x = 0\n  var y = 5\n  x = y * 3 + 1\n",
       {"push 5", "mov %l2, %l1", "mul 3, %l1", "add 1, %l1", "pop"}},
      {"own value first on the right", "  var x = 5\n  x = x + x\n", {"push 5", "add %l1, %l1", "pop"}},
      {"own value after the first write",
       "  var a = 1\n  var b = 2\n  a = b + a\n",
       {"push %l2", "add %l1, %l3", "mov %l3, %l1", "pop"}},
      {"a call on the right",
       "  g = g + f(g)\n",
       {"push %s0", "push 0", "push %s0", "call L", "pop", "add %l2, %l1", "pop", "mov %l1, %s0", "pop"}},
  };
  for (const form& f : forms) {
    SCOPED_TRACE(f.name);
    // The closing "end" for "on load" is added here, so a body holds only the handler's
    // statements.
    ASSERT_EQ(Build(head + f.body + "end\n", "form").status, 0);
    test::runResult dis = Hlc({"vmc", "dis", Path("form.vmc")});
    ASSERT_EQ(dis.status, 0) << dis.err;
    // The instructions after "code", without comments, labels as "L".
    std::vector<std::string> code;
    // The 6 is the length of "\ncode\n", so reading starts at the first instruction line and the
    // parts before the code cannot match by chance.
    std::istringstream lines(dis.out.substr(dis.out.find("\ncode\n") + 6));
    for (std::string line; std::getline(lines, line);) {
      // Removes leading spaces and a trailing comment, which starts with two spaces and a
      // semicolon. What remains is the bare instruction as the table spells it.
      line = std::regex_replace(line, std::regex("  ; .*$|^ +"), "");
      // Replaces L followed by digits with a plain L, so "L12:" becomes "L:" and a form does not
      // depend on how many labels come before it. The match is case-sensitive, so operands such as
      // %l1 keep their numbers.
      code.push_back(std::regex_replace(line, std::regex("\\bL[0-9]+\\b"), "L"));
    }
    // std::search needs the instructions next to each other, so an additional one inside a loop
    // fails the case, while other code before or after the form does not matter.
    EXPECT_NE(std::search(code.begin(), code.end(), f.code.begin(), f.code.end()), code.end()) << dis.out;
  }
}

// Compares the whole of stderr for each source, so an error that brings a second, follow-up
// message with it fails as well as a wrong text or position.
TEST_F(ScriptLanguageTest, WrongSourcesGiveTheirDiagnostics) {
  // The diagnostics are written without the file name, one to a line. The loop below puts the path
  // in front, because the temporary folder is known only at run time.
  struct bad {
    std::string source, diagnostics;
  };
  const std::string head = "var count = 0\nobject Button \"PLAY\" display 1\nend\n";  // lines 1 to 3
  // Lines and columns count from 1. In the case with the snowman the opening quote is at column 11
  // and the two-byte \xC3\xA9 at 12, so the next character is reported at 13 and the snowman at
  // 15. Counting bytes would give higher numbers.
  const bad cases[] = {
      {head + "on load\n  AppNoSuch(1)\nend\n",
       "5:3: error: unknown routine 'AppNoSuch' (declare routines outside the table with 'routine')"},
      {head + "on load\n  AppAgentSetPosition(\"ANN\", \"10\", 20)\nend\n",
       "5:30: error: argument 2 of AppAgentSetPosition must be int, not text"},
      {head + "on load\n  var x = 0\n  AppAgentGetPosition(\"ANN\", out 5, out x)\nend\n",
       "6:34: error: argument 2 of AppAgentGetPosition is an out parameter and needs a variable"},
      {head + "on load\n  var x = 0\n  AppAgentGetPosition(\"ANN\", x, out x)\nend\n",
       "6:30: error: argument 2 of AppAgentGetPosition is an out parameter: write out and a variable"},
      {head + "on load\n  var shown = false\n  AppConfigShowTipsGet(out count)\nend\n",
       "6:28: error: argument 1 of AppConfigShowTipsGet gives bool, but 'count' is int"},
      {head + "on load\n  AppRenderDialog()\nend\n",
       "5:3: error: 'AppRenderDialog' is a render procedure; a Render object names it"},
      {head + "on load\n  NOBODY.left = 3\nend\n", "5:3: error: unknown object 'NOBODY'"},
      {head + "on load\n  PLAY.colour = 3\nend\n", "5:8: error: object PLAY (Button) has no attribute 'colour'"},
      {head + "on load\n  PLAY.height = 3\nend\n", "5:8: error: attribute 'height' of PLAY cannot be written"},
      {"object Button \"B\" display 0\n  colour 3\nend\n", "2:3: error: object type Button has no attribute 'colour'"},
      {head + "on load\n  PLAY.left = \"12\"\nend\n", "5:15: error: cannot assign text to int"},
      {head + "on load\n  count = \"5\"\nend\n", "5:11: error: cannot assign text to int"},
      {head + "on load\n  var t = 1 + \"a\"\nend\n",
       "5:13: error: '+' between int and text; to join texts, start with the text or write text(x)"},
      {head + "on load\n  if \"10\" < 9\n  end\nend\n",
       "5:11: error: '<' between text and int; the machine would compare them as texts, convert one side first"},
      {head + "on load\n  if count\n  end\nend\n", "5:6: error: a condition must be bool, not int"},
      {head + "on load\n  var t = \"open\nend\n", "5:11: error: unterminated text"},
      {head + "func bump()\n  count += 1\nend\non load\n  fork bump()\nend\n",
       "8:3: error: forked function 'bump' writes script variable 'count', but a forked thread works on its own "
       "copy of the script variables"},
      {head + "func bump()\n  count = 2\nend\nfunc outer()\n  bump()\nend\non load\n  fork outer()\nend\n",
       "11:3: error: forked function 'outer' writes script variable 'count' (through 'bump'), but a forked thread "
       "works on its own copy of the script variables"},
      {head + "on load\n  break\nend\n", "5:3: error: break outside a loop"},
      {head + "func f(a: int): int\n  return a\nend\non load\n  count = f(1, 2)\nend\n",
       "8:11: error: 'f' takes 1 argument(s), not 2"},
      {head + "func f(): int\n  return event.code\nend\n", "5:10: error: event is known only in handlers (on ...)"},
      {head + "on load\n  while true\n    yield\nend\n", "4:1: error: 'on' without 'end' (the file ends at line 7)\n"},
      {head + "on load\n  AppLog(\"x\")\nfunc f()\nend\n",
       "4:1: error: 'on' without 'end' ('func' at line 6 comes first)\n"},
      // Texts are Windows-1252: a character it cannot hold, or bytes that are
      // not UTF-8, are errors where they stand; columns count characters.
      {head + "on load\n  var t = \"\xC3\xA9\xE6\x97\xA5 \xE2\x98\x83\"\n  AppLog(t)\nend\n",
       "5:13: error: '\xE6\x97\xA5' (U+65E5) cannot be written in the game's texts, which hold the characters of "
       "Windows-1252\n"
       "5:15: error: '\xE2\x98\x83' (U+2603) cannot be written in the game's texts, which hold the characters of "
       "Windows-1252"},
      {head + "on load\n  AppLog(\"caf\xC3(\")\nend\n", "5:14: error: invalid UTF-8 in a text (sources are UTF-8)"},
      {head + "on load\n  AppLog(\"x\") \xE6\x97\xA5\nend\n",
       "5:15: error: unexpected character '\xE6\x97\xA5' (U+65E5)"},
      {head + "on load\n  count + 1\nend\n",
       "5:9: error: this line computes a value and drops it; assign it or call a routine"},
      {head + "on load\n  var state = 1\nend\n", "5:3: error: 'state' is a word of the language and cannot be a name"},
      {head + "on load\n  if count ==\n  end\nend\n", "5:14: error: expected an expression, found the end of the line"},
      {"object List \"L\" display 0\n  kind \"diagonal\"\nend\n",
       "2:8: error: a List's kind is \"horizontal\" or \"vertical\""},
      // Every error of a file in one run, in order.
      {head + "on load\n  count = true\n  AppLog(1)\n  x = 2\nend\n",
       "5:11: error: cannot assign bool to int\n"
       "6:10: error: argument 1 of AppLog must be text, not int\n"
       "7:3: error: unknown name 'x'"},
  };
  for (const bad& b : cases) {
    std::error_code ec;
    // The file must be gone before the build, or the last check of the loop could not tell an old
    // bad.vmc from one written by this case. The error_code form reports a failure through ec and
    // does not throw.
    std::filesystem::remove(Path("bad.vmc"), ec);
    test::runResult r = Build(b.source, "bad");
    EXPECT_EQ(r.status, 1) << b.source;
    std::string expected;
    // Cuts the diagnostics at each newline and gives every piece the path and a newline. Empty
    // pieces are skipped, so it makes no difference whether a case's text ends in a newline:
    // without one, end is the size of the text and at moves past it, which ends the loop.
    for (size_t at = 0; at < b.diagnostics.size();) {
      size_t end = b.diagnostics.find('\n', at);
      if (end == std::string::npos) end = b.diagnostics.size();
      if (end > at) expected += Path("bad.hls") + ":" + b.diagnostics.substr(at, end - at) + "\n";
      at = end + 1;
    }
    EXPECT_EQ(r.err, expected) << b.source;
    // A source with errors must leave no output at all, not even a partial one.
    EXPECT_FALSE(std::filesystem::exists(Path("bad.vmc"))) << b.source;
  }
}

// First a working chain of two includes, then sources whose error must be reported at the file and
// line where it arises, not at the include that led there.
TEST_F(ScriptLanguageTest, IncludedFilesShareTheirItemsAndNameTheirOwnErrors) {
  // The folder has to exist before the two files are written into it. It also serves below as an
  // include that names a folder and not a file.
  std::filesystem::create_directories(dir.path() / "common");
  // The include says "words.hls" without its folder, and the file exists only under common. The
  // build can succeed only if the name is looked up beside the including file, not beside the main
  // source.
  test::WriteFile(Path("common/speech.hls"),
                  "include \"words.hls\"\nfunc greet(who: text)\n  AppLog(HELLO + who)\nend\n");
  test::WriteFile(Path("common/words.hls"), "const HELLO = \"Hello, \"\n");
  test::runResult built =
      Build("include \"common/speech.hls\"\non load\n  greet(\"Ann\")\nend\n", "room", {"--listing"});
  ASSERT_EQ(built.status, 0) << built.err;
  EXPECT_NE(built.out.find("; speech.hls:3:   AppLog(HELLO + who)"), std::string::npos) << built.out;
  test::runResult run = RunScript("room.vmc", {});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("Hello, Ann"), std::string::npos) << run.out;

  // The text of included becomes inc.hls and the text of main becomes main.hls. Cases that do not
  // include inc.hls leave the first text empty.
  struct bad {
    std::string included, main, diagnostic;
  };
  const bad cases[] = {
      // An error inside the included file names that file and its line.
      {"func f()\n  AppNoSuch()\nend\n", "include \"inc.hls\"\n", "inc.hls:2:3: error: unknown routine 'AppNoSuch'"},
      {"include \"inc.hls\"\n", "include \"inc.hls\"\n", "inc.hls:1:1: error: 'inc.hls' includes itself"},
      {"include \"main.hls\"\n", "include \"inc.hls\"\n", "inc.hls:1:1: error: 'main.hls' includes itself"},
      {"", "on load\nend\ninclude \"missing.hls\"\n",
       "main.hls:3:1: error: cannot read the included file 'missing.hls'"},
      {"", "include \"common\"\n", "main.hls:1:1: error: cannot read the included file 'common'"},
  };
  for (const bad& b : cases) {
    SCOPED_TRACE(b.main);
    // Written for every case, even when empty, so that no case sees the inc.hls of the one before.
    test::WriteFile(Path("inc.hls"), b.included);
    test::runResult r = Build(b.main, "main");
    EXPECT_EQ(r.status, 1);
    // Searches for the message and does not compare all of stderr, so the folder in front of the
    // file name does not have to be spelled out.
    EXPECT_NE(r.err.find(b.diagnostic), std::string::npos) << r.err;
  }
}

// Separates what is only reported from what is refused: a warning leaves status 0 and an output
// file, an error gives status 1.
TEST_F(ScriptLanguageTest, WarningsDoNotStopTheBuild) {
  // The name is unknown to the routine table, which is accepted with a warning. The position is
  // that of the opening quote: two spaces, 14 letters and a space put it at column 18.
  test::runResult r = Build("object Render \"SCENE\" display 0\n  appRoutineName \"AppRenderScene\"\nend\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, Path("a.hls") + ":2:18: warning: 'AppRenderScene' is not a routine the game registers\n");
  EXPECT_TRUE(std::filesystem::exists(Path("a.vmc")));
  // A local or a parameter that hides a script variable is likely a slip.
  r = Build("var count = 0\nfunc f(count: int)\nend\non load\n  var count = 1\n  AppLog(\"x\")\nend\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, Path("a.hls") + ":2:8: warning: 'count' hides the script variable of that name (line 1)\n" +
                       Path("a.hls") + ":5:3: warning: 'count' hides the script variable of that name (line 1)\n");
  // This name is in the table but belongs to a routine of another kind, so it is an error and not
  // a warning like the unknown name above.
  r = Build("object Render \"SCENE\" display 0\n  appRoutineName \"AppLog\"\nend\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, Path("a.hls") + ":2:18: error: 'AppLog' is not a render procedure\n");
}

// Builds to an existing output file, first from a wrong source, which must not touch it, and then
// from a good one, which must replace it.
TEST_F(ScriptLanguageTest, AFailedBuildLeavesTheOutputAsItWas) {
  test::WriteFile(Path("out.vmc"), "previous");
  test::WriteFile(Path("bad.hls"), "on load\n  AppLog(\n");
  test::runResult r = Hlc({"script", "build", Path("bad.hls"), "-o", Path("out.vmc")});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(test::ReadFile(Path("out.vmc")), "previous");
  // A good build replaces it whole, through a temporary file that is gone afterwards.
  test::WriteFile(Path("good.hls"), "on load\n  AppLog(\"hi\")\nend\n");
  r = Hlc({"script", "build", Path("good.hls"), "-o", Path("out.vmc")});
  EXPECT_EQ(r.status, 0) << r.err;
  // The length 4 is given to std::string because the expected bytes contain zeros. Without it the
  // text would end at the first zero and hold one byte.
  EXPECT_EQ(test::ReadFile(Path("out.vmc")).substr(0, 4), std::string("\x0B\0\0\0", 4));
  // Counts whatever is not a source. With bad.hls and good.hls left out, out.vmc must be the only
  // entry; a temporary file left in the folder would make it 2.
  size_t files = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) files += e.path().extension() != ".hls";
  EXPECT_EQ(files, 1u);
  // An output in a folder that does not exist is refused.
  r = Hlc({"script", "build", Path("good.hls"), "-o", Path("missing/out.vmc")});
  EXPECT_EQ(r.status, 1);
  // The missing folder must not be created as a side effect of the refused build.
  EXPECT_FALSE(std::filesystem::exists(Path("missing")));
  // For a missing source argument and for a source that does not exist, only a non-zero status is
  // required, not a particular one.
  EXPECT_NE(Hlc({"script", "build"}).status, 0);
  EXPECT_NE(Hlc({"script", "build", Path("nothing.hls")}).status, 0);
}

// An output that is not a plain file is written into, never replaced: a
// FIFO stays a FIFO and its reader gets the whole script file.
TEST_F(ScriptLanguageTest, AnOutputThatIsNotAPlainFileIsWrittenIntoAndKept) {
  test::WriteFile(Path("good.hls"), "on load\n  AppLog(\"hi\")\nend\n");
  // The same source is built into a plain file first, to have the bytes that the reader of the
  // FIFO must receive.
  ASSERT_EQ(Hlc({"script", "build", Path("good.hls"), "-o", Path("plain.vmc")}).status, 0);
  const std::string fifo = Path("pipe.vmc");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // The cat runs in the background because opening a FIFO for writing waits until somebody opens
  // it for reading. The status of hlc is kept in s before wait, which would overwrite $?. The wait
  // lets cat reach the end of the data; without it copy.vmc could be compared while still
  // incomplete. The word "sh" only fills $0, so the FIFO is $1.
  test::runResult r =
      test::Run({"/bin/sh", "-c", "cat \"$1\" > \"$2\" & \"$3\" script build \"$4\" -o \"$1\"; s=$?; wait; exit $s",
                 "sh", fifo, Path("copy.vmc"), test::HlcPath(), Path("good.hls")},
                30);
  EXPECT_EQ(r.status, 0) << r.err;
  // Had the output been renamed over the path, there would be a regular file here now.
  EXPECT_TRUE(std::filesystem::is_fifo(fifo));
  EXPECT_EQ(test::ReadFile(Path("copy.vmc")), test::ReadFile(Path("plain.vmc")));
}

// Keeps the manual honest: its first hls block must compile without warnings, run with the calls
// expected here and survive the round trip. A change to that example may need a change to the
// expected call below.
TEST_F(ScriptLanguageTest, DocumentedExampleBuildsAndRuns) {
  std::string doc = test::ReadFile(std::string(HL_SOURCE_DIR) + "/tools/hlc/SCRIPT.md");
  size_t start = doc.find("```hls\n");
  ASSERT_NE(start, std::string::npos);
  // Steps over the 7 characters of the opening fence and its newline, so that the search for the
  // closing fence starts inside the block and cannot find the opening one again.
  start += 7;
  test::runResult r = Build(doc.substr(start, doc.find("```", start) - start), "menu");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // Two events go in, but the expected output has a single line, so entering the script must make
  // no app call. The name given as "play" appears as PLAY on the stack.
  test::runResult run = RunScript("menu.vmc", {"--event", "1", "AppScriptEnter", "--event", "-4", "play"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "call APPNEWGAME int:1 text:\"PLAY\" int:-4\n");
  EXPECT_EQ(RoundTrip(Path("menu.vmc")), test::ReadFile(Path("menu.vmc")));
}

// Pins the size, the order and some signatures of the routine tables, so an entry added, dropped
// or moved by accident is noticed. A deliberate addition needs the numbers here changed as well.
TEST(ScriptLanguageRoutines, TheTableHoldsEveryRoutineWithItsParameters) {
  const auto& app = HlsAppRoutines();
  // The game's first 100 routines, then the players' aids.
  ASSERT_EQ(app.size(), 107u);
  // Indexed by the value of the kind, so it has room for four kinds. The expected counts add up to
  // the whole table: 97 + 3 + 6 + 1 = 107.
  int counts[4] = {};
  for (const hlsRoutine& r : app) ++counts[int(r.kind)];
  EXPECT_EQ(counts[int(kRoutineFunction)], 97);
  EXPECT_EQ(counts[int(kRoutineRenderProcedure)], 3);
  EXPECT_EQ(counts[int(kRoutineObjectRender)], 6);
  EXPECT_EQ(counts[int(kRoutineObjectHitTest)], 1);
  EXPECT_EQ(app.front().name, "AppRenderAgents");
  // Index 99 is the 100th entry, the last of the first group. An insertion before it would move it
  // and fail here, even if the total were corrected.
  EXPECT_EQ(app[99].name, "AppWalkTo");
  EXPECT_EQ(app.back().name, "AppRenderHotspotNames");
  const auto& builtins = HlsBuiltins();
  ASSERT_EQ(builtins.size(), 40u);
  // The number of a built-in is its place in the table, 0 to 39, so an entry can be added only at
  // the end without renumbering others.
  for (size_t i = 0; i < builtins.size(); ++i) EXPECT_EQ(builtins[i].number, int32_t(i));
  // The name is spelled in lower case on purpose: the search must ignore case.
  const hlsRoutine* say = HlsRoutineFind("appagentsay");
  ASSERT_NE(say, nullptr);
  ASSERT_EQ(say->params.size(), 8u);
  EXPECT_EQ(say->params[5].type, hlsType::kBool);
  EXPECT_EQ(say->params[6].type, hlsType::kInt);
  const hlsRoutine* noWait = HlsRoutineFind("AppSoundPlayNoWait");
  ASSERT_NE(noWait, nullptr);
  ASSERT_EQ(noWait->params.size(), 3u);
  // The script call writes no argument for an unused parameter. AppSoundPlayNoWait("x.wav", out
  // id) in the programs above has two arguments, yet three values are on the stack for it.
  EXPECT_EQ(noWait->params[1].direction, hlsDirection::kUnused);
  EXPECT_EQ(noWait->params[2].direction, hlsDirection::kOut);
  const hlsRoutine* mid = HlsRoutineFind("Mid");
  ASSERT_NE(mid, nullptr);
  EXPECT_EQ(mid->number, 25);
  // The last parameter of Mid carries its result. A script writes only the three inputs and uses
  // the call as a value: Mid("abcdef", 3, 2) gives "cd", counting from 1.
  EXPECT_EQ(mid->params.back().direction, hlsDirection::kOut);
  EXPECT_EQ(HlsRoutineFind("AppNoSuch"), nullptr);
}

// Broken variants of a good program (cut short, bytes changed): diagnostics
// or a file the loader reads, never a crash.
TEST(ScriptLanguageInput, BrokenSourcesGiveDiagnosticsOrLoadableFiles) {
  // The fixed seed gives the same sequence on every run, so a failing round can be repeated.
  std::mt19937 random(16);
  size_t accepted = 0;
  for (int round = 0; round < 300; ++round) {
    // Works on a copy, since the table is shared. The rounds go through the programs in turn, and
    // with twelve programs each comes up 25 times.
    std::string text = Programs()[size_t(round) % Programs().size()].source;
    // The new length is between 0 and one less than the old, so a cut removes at least one
    // character and may leave nothing.
    if (round % 3 == 0) text.resize(random() % text.size());
    // Changes between 0 and 5 bytes, each to a value from 0 to 127, so control characters and zero
    // bytes occur too. The check for an empty text prevents a remainder by zero after a cut to
    // length 0.
    for (int k = int(random() % 6); k > 0 && !text.empty(); --k) text[random() % text.size()] = char(random() % 128);
    hlsResult r = HlsCompile(text, true);
    if (r.ok) {
      ++accepted;
      // Being accepted is not enough: the bytes must also be readable by the script file parser.
      EXPECT_TRUE(ScriptFileParse(r.bytes).has_value());
    } else {
      // A refusal must say why, and at a real line, because lines count from 1.
      EXPECT_FALSE(r.diagnostics.empty());
      for (const hlsDiagnostic& d : r.diagnostics) EXPECT_GE(d.at.line, 1);
    }
  }
  // Makes sure that the branch for accepted sources was taken at least once. If every variant were
  // refused, the check of the output would never have run.
  EXPECT_GT(accepted, 0u);
  // Nesting deep enough to exhaust the stack of a recursive compiler is refused.
  for (const std::string& deep : {std::string(100000, '(') + "1" + std::string(100000, ')'),
                                  std::string(100000, '-') + "1", "1" + std::string(5000, '+') + "1"}) {
    hlsResult r = HlsCompile("on load\n  var x = " + deep + "\nend\n");
    EXPECT_FALSE(r.ok);
    // Has to stop the test when it fails, because the next line reads the first element.
    ASSERT_FALSE(r.diagnostics.empty());
    EXPECT_EQ(r.diagnostics[0].at.line, 2);
  }
  // Names and texts beyond what the file's length fields hold are refused.
  hlsResult longText = HlsCompile("on load\n  AppLog(\"" + std::string(65536, 'x') + "\")\nend\n");
  ASSERT_FALSE(longText.ok);
  EXPECT_EQ(longText.diagnostics[0].text, "text longer than 65535 bytes");
  EXPECT_TRUE(HlsCompile("on load\n  AppLog(\"" + std::string(65535, 'x') + "\")\nend\n").ok);
  // One byte over the limit of 255 for a routine name.
  hlsResult longName = HlsCompile("routine " + std::string(256, 'A') + "()\n");
  ASSERT_FALSE(longName.ok);
  EXPECT_EQ(longName.diagnostics[0].text, "routine name longer than 255 bytes");
  std::string chain = "on load\n  var x = 1";
  // A sum of 5001 ones has no brackets, yet it must be refused as nested too deeply: a long chain
  // of operators counts towards the depth like brackets do.
  for (int i = 0; i < 5000; ++i) chain += " + 1";
  hlsResult r = HlsCompile(chain + "\nend\n");
  ASSERT_FALSE(r.ok);
  EXPECT_EQ(r.diagnostics[0].text, "expression nested too deeply");
}

}  // namespace
