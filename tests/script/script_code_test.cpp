// The code interpreter: values, instructions, calls, threads and events.
#include "ScriptFixtures.h"
#include "state/rynState.h"

namespace {

using namespace fixture;

// Runs small hand-assembled programs through the script interpreter and checks what they leave
// behind. A test builds code bytes, wraps them in a script file and opens it, which runs the start
// code at once; events, ticks and resumes then drive the code further. Results are read from the
// strings that the probe routine records, or from the stack that a thread still holds after it
// stops. Parameterized suites cover values, failures and long loops, and loose tests cover calls,
// threads, events and the instruction limit. Hooks, answers and limits must be set before the open
// or post that runs the code.
class ScriptCodeTest : public engineTest {};

// The example listener: calls routine 0 for code -4 with the name PLAY.
code PlayListener(int32_t version = 11) {
  // Offset 0 holds a lone return, so the start code ends at once and the listener proper begins at
  // address 1. Both compares are written with address 0 and patched once the target is known: the
  // first jumps from its operands to offset 17, just behind the return at 16, and the second to
  // 35. Argument 1 is the event code and argument 2 the name, because the code lies on top of the
  // stack.
  code c(version);
  c.Ret();
  size_t toClick = c.Compare(kOpJumpEqual, Arg(1), Int(-4));
  c.Ret();
  c.Patch(toClick, c.Here());
  size_t toPlay = c.Compare(kOpJumpEqual, Arg(2), Text("PLAY"));
  c.Ret();
  c.Patch(toPlay, c.Here());
  c.CallApp(0).Ret();
  return c;
}

TEST_F(ScriptCodeTest, ListenerSeesCodeAndUpperCasedName) {
  code c = PlayListener();
  // The example's bytes, offset for offset.
  const std::vector<uint8_t> example = {0x00, 0x4C, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0xFC, 0xFF, 0xFF, 0xFF, 0x11,
                                        0x00, 0x00, 0x00, 0x00, 0x4C, 0x01, 0x02, 0x00, 0x00, 0x00, 0x02, 0x04, 0x00,
                                        0x50, 0x4C, 0x41, 0x59, 0x23, 0x00, 0x00, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x00};
  EXPECT_EQ(c.Bytes(), example);
  // The listener address is 1, not 0: the return at offset 0 belongs to the start code, and a
  // listener placed there would end before its first compare.
  scriptId id = OpenCode(c, 1);
  ASSERT_NE(id, 0);
  ScriptEventPost(id, -4, "stop");
  EXPECT_TRUE(probes.empty());
  ScriptEventPost(id, -4, "play");
  ASSERT_EQ(probes.size(), 1u);
  // The probe prints bottom to top, so this also fixes the order in which an event places its
  // values: first the name, then the code. That is why the listener reads the code as argument 1.
  EXPECT_EQ(probes[0], "text:PLAY int:-4");
  // Exact posting keeps the case, so "play" no longer matches.
  ScriptEventPostExact(id, -4, "play");
  EXPECT_EQ(probes.size(), 1u);
  ScriptEventPost(id, -3, "PLAY");
  EXPECT_EQ(probes.size(), 1u);
  // The listener's arguments are gone after the event.
  EXPECT_TRUE(ScriptThreadFind(id, -1)->stack.empty());
}

TEST_F(ScriptCodeTest, ListenerFlagOtherThanOneDeliversNothing) {
  std::string bytes = ScriptBytes(11, {"Probe"}, {}, PlayListener().Bytes(), 1);
  // The index counts back from the end of the file: 39 is the length of the listener's code, the
  // same 39 bytes as in the example above, and the flag sits 9 bytes before that code. A change to
  // the length of PlayListener or to the fields ahead of the code moves it.
  bytes[bytes.size() - 39 - 9] = 2;  // listener flag
  scriptId id = Open(bytes);
  ASSERT_NE(id, 0);
  ScriptEventPost(id, -4, "PLAY");
  EXPECT_TRUE(probes.empty());
}

// Each case: code that leaves one value in slot 0 and then calls PROBE.
struct valueCase {
  const char* name;
  // Appends to a builder that is still empty, so the first value it pushes becomes slot 0. The
  // test adds the probe call and the return itself.
  std::function<void(code&)> build;
  std::string expected;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case's name on a
// failure instead of the raw bytes of the struct.
void PrintTo(const valueCase& c, std::ostream* os) { *os << c.name; }

class ScriptValueTest : public engineTest, public ::testing::WithParamInterface<valueCase> {};

TEST_P(ScriptValueTest, Computes) {
  code c;
  GetParam().build(c);
  c.CallApp(0).Ret();
  ASSERT_NE(OpenCode(c), 0);
  // The probe has already run here, because opening the script runs its start code. The recorded
  // line holds the whole stack, so a case that leaves a second value behind fails the comparison
  // below as well.
  ASSERT_EQ(probes.size(), 1u);
  EXPECT_EQ(probes[0], GetParam().expected);
}

// The operands come in reading order, B op A, the reverse of the builder's own method. B is pushed
// to become slot 0 and the instruction then writes its result there: "walking", subtract, "ing"
// leaves "walk" in slot 0.
void Arith(code& c, operand b, uint8_t op, operand a) {
  c.Push(b);
  c.Arith(op, a, Slot(0));
}

// Pushes A and B, then pushes the boolean result of a comparison jump.
void Compares(code& c, operand a, uint8_t op, operand b) {
  // The two values travel as operands of the compare itself and never reach the stack; only the
  // boolean does. If the jump is not taken, the code pushes false and jumps over the other push;
  // if taken, it lands on the push of true. With 3 >= 3 the jump is taken and slot 0 holds true.
  size_t to = c.Compare(op, a, b);
  c.Push(Bool(false));
  // One past the current position skips the jump's opcode byte and gives the place of its four
  // address bytes, which are patched once the end is known.
  size_t over = c.Here() + 1;
  c.Jump(0);
  c.Patch(to, c.Here());
  c.Push(Bool(true));
  c.Patch(over, c.Here());
}

// The type of B decides how A is read, and only a move changes it. For a boolean, false plus -1
// gives -1, which is not zero and so true, while true plus -1 gives 0, so false. Text that is no
// number counts as 0, which is why 5 plus "12a" stays 5. In comparisons the first operand decides:
// "10" is less than 9 as text, since '1' sorts before '9', but 10 is not less than "9" as
// integers. The names must be unique, because the last lambda turns them into test names.
INSTANTIATE_TEST_SUITE_P(
    Values, ScriptValueTest,
    ::testing::Values(
        valueCase{"TextMinusSuffix", [](code& c) { Arith(c, Text("walking"), kOpSubtract, Text("ing")); }, "text:walk"},
        valueCase{"TextMinusInner", [](code& c) { Arith(c, Text("walking"), kOpSubtract, Text("al")); },
                  "text:walking"},
        valueCase{"TextMinusCount", [](code& c) { Arith(c, Text("walking"), kOpSubtract, Int(2)); }, "text:walki"},
        valueCase{"TextMinusTooMany", [](code& c) { Arith(c, Text("walking"), kOpSubtract, Int(10)); }, "text:"},
        valueCase{"TextPlusInteger", [](code& c) { Arith(c, Text("n="), kOpAdd, Int(-7)); }, "text:n=-7"},
        valueCase{"TextPlusBoolean", [](code& c) { Arith(c, Text("b="), kOpAdd, Bool(true)); }, "text:b=true"},
        valueCase{"TextAnd", [](code& c) { Arith(c, Text("true"), kOpAnd, Int(5)); }, "text:TRUE"},
        valueCase{"TextOr", [](code& c) { Arith(c, Text("no"), kOpOr, Int(0)); }, "text:FALSE"},
        valueCase{"TextTimes", [](code& c) { Arith(c, Text("abc"), kOpMultiply, Int(3)); }, "text:"},
        valueCase{"IntegerDivideByZero", [](code& c) { Arith(c, Int(17), kOpDivide, Int(0)); }, "int:0"},
        valueCase{"IntegerRemainderByZero", [](code& c) { Arith(c, Int(17), kOpRemainder, Int(0)); }, "int:0"},
        valueCase{"IntegerDivideTruncates", [](code& c) { Arith(c, Int(-7), kOpDivide, Int(2)); }, "int:-3"},
        valueCase{"RemainderSignOfB", [](code& c) { Arith(c, Int(-7), kOpRemainder, Int(2)); }, "int:-1"},
        valueCase{"LowestByMinusOne", [](code& c) { Arith(c, Int(INT32_MIN), kOpDivide, Int(-1)); }, "int:-2147483648"},
        valueCase{"AddWraps", [](code& c) { Arith(c, Int(INT32_MAX), kOpAdd, Int(1)); }, "int:-2147483648"},
        valueCase{"MultiplyWraps", [](code& c) { Arith(c, Int(65536), kOpMultiply, Int(65536)); }, "int:0"},
        valueCase{"IntegerPlusText", [](code& c) { Arith(c, Int(5), kOpAdd, Text("-12")); }, "int:-7"},
        valueCase{"IntegerPlusBadText", [](code& c) { Arith(c, Int(5), kOpAdd, Text("12a")); }, "int:5"},
        valueCase{"IntegerPlusDash", [](code& c) { Arith(c, Int(5), kOpAdd, Text("-")); }, "int:5"},
        valueCase{"IntegerAndOr",
                  [](code& c) {
                    // 12 and 10 share only bit 3, so slot 0 becomes 8; the or with 1 on the next
                    // line then makes 9. The second step works on the result of the first, so both
                    // must write to slot 0.
                    Arith(c, Int(12), kOpAnd, Int(10));
                    c.Arith(kOpOr, Int(1), Slot(0));
                  },
                  "int:9"},
        valueCase{"BooleanAdd", [](code& c) { Arith(c, Bool(false), kOpAdd, Int(-1)); }, "bool:true"},
        valueCase{"BooleanAddToZero", [](code& c) { Arith(c, Bool(true), kOpAdd, Int(-1)); }, "bool:false"},
        valueCase{"BooleanSubtract", [](code& c) { Arith(c, Bool(true), kOpSubtract, Int(1)); }, "bool:false"},
        valueCase{"BooleanDivide", [](code& c) { Arith(c, Bool(true), kOpDivide, Int(3)); }, "bool:true"},
        valueCase{"BooleanAndText", [](code& c) { Arith(c, Bool(true), kOpAnd, Text("TrUe")); }, "bool:true"},
        valueCase{"MoveTakesType", [](code& c) { Arith(c, Int(3), kOpMove, Text("x")); }, "text:x"},
        valueCase{"NotInteger",
                  [](code& c) {
                    // An integer is inverted bit by bit, so 0 becomes -1, whereas the text and
                    // boolean cases below are negated as truth values.
                    c.Push(Int(0));
                    c.Not(Slot(0));
                  },
                  "int:-1"},
        valueCase{"NotText",
                  [](code& c) {
                    // The text is read as a truth value whatever its case, and the answer is
                    // written back as text in upper case.
                    c.Push(Text("true"));
                    c.Not(Slot(0));
                  },
                  "text:FALSE"},
        valueCase{"NotBoolean",
                  [](code& c) {
                    c.Push(Bool(false));
                    c.Not(Slot(0));
                  },
                  "bool:true"},
        valueCase{"TextFirstComparison", [](code& c) { Compares(c, Text("10"), kOpJumpLess, Int(9)); }, "bool:true"},
        valueCase{"IntegerFirstComparison", [](code& c) { Compares(c, Int(10), kOpJumpLess, Text("9")); },
                  "bool:false"},
        valueCase{"PrefixIsSmaller", [](code& c) { Compares(c, Text("ab"), kOpJumpLess, Text("abc")); }, "bool:true"},
        valueCase{"BytesCompareUnsigned", [](code& c) { Compares(c, Text("\xC3"), kOpJumpGreater, Text("z")); },
                  "bool:true"},
        valueCase{"BooleanComparison", [](code& c) { Compares(c, Bool(true), kOpJumpEqual, Text("TRUE")); },
                  "bool:true"},
        valueCase{"NotEqual", [](code& c) { Compares(c, Int(3), kOpJumpNotEqual, Int(3)); }, "bool:false"},
        valueCase{"GreaterOrEqual", [](code& c) { Compares(c, Int(3), kOpJumpGreaterEqual, Int(3)); }, "bool:true"},
        valueCase{"LessOrEqual", [](code& c) { Compares(c, Int(4), kOpJumpLessEqual, Int(3)); }, "bool:false"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScriptCodeTest, TextLiteralLengthFollowsVersion) {
  for (int32_t version : {8, 9}) {
    probes.clear();
    // The version goes in twice: here it chooses the width of the text length that the builder
    // writes, and in OpenCode below the version that the file states. They have to agree for the
    // interpreter to find the text where it starts. The program is 10 bytes long for version 8 and
    // 11 for version 9.
    code c(version);
    c.Push(Text("abc")).CallApp(0).Ret();
    std::vector<uint8_t> bytes = c.Bytes();
    // Version 8 writes one length byte, version 9 two.
    EXPECT_EQ(bytes.size(), version == 8 ? 1 + 1 + 1 + 3 + 3 + 1u : 1 + 1 + 2 + 3 + 3 + 1u);
    ASSERT_NE(OpenCode(c, -1, {}, version), 0);
    ASSERT_EQ(probes.size(), 1u) << "version " << version;
    EXPECT_EQ(probes[0], "text:abc");
  }
}

TEST_F(ScriptCodeTest, CallReturnArgumentsAndLocals) {
  // main: push 5, push 7, call f, callapp PROBE; f adds argument 1 to argument 2
  // through a local and returns.
  code c;
  c.Push(Int(5)).Push(Int(7));
  // Position of the call's address, one byte behind its opcode. Only its lowest byte is filled in
  // later, which works because the placeholder 0 leaves the other three bytes zero and f lies at
  // 21, well below 256.
  size_t callAt = size_t(c.Here()) + 1;
  c.Call(0).CallApp(0).Ret();
  int32_t f = c.Here();
  // Arguments count down from the top of the stack at the call, so argument 2 is the 5 pushed
  // first and argument 1 is the 7. Writing to argument 2 therefore changes slot 0 of the caller.
  c.Push(Arg(2));                      // local 0 := 5
  c.Arith(kOpAdd, Arg(1), Local(0));   // local 0 := 12
  c.Arith(kOpMove, Local(0), Arg(2));  // argument 2 := 12
  // The pop takes the local away before the return. The return leaves the arguments where they
  // are, so the probe sees both, with the sum in the lower one.
  c.Pop().Ret();
  std::vector<uint8_t> bytes = c.Bytes();
  bytes[callAt] = uint8_t(f);
  ASSERT_NE(Open(ScriptBytes(11, {"Probe"}, {}, bytes)), 0);
  ASSERT_EQ(probes.size(), 1u);
  EXPECT_EQ(probes[0], "int:12 int:7");
}

// Each case: code that must stop its thread before reaching PROBE.
struct failCase {
  const char* name;
  // Puts the failing instruction in front of the probe call that the test appends, so an empty
  // probe list shows that the run stopped there.
  std::function<void(code&)> build;
};

void PrintTo(const failCase& c, std::ostream* os) { *os << c.name; }

class ScriptFailureTest : public engineTest, public ::testing::WithParamInterface<failCase> {};

TEST_P(ScriptFailureTest, StopsTheThread) {
  code c;
  GetParam().build(c);
  c.CallApp(0).Ret();
  // The listener runs the same code after the failure: later events still work.
  scriptId id = OpenCode(c, 0);
  ASSERT_NE(id, 0) << "a failing start code does not fail the load";
  EXPECT_TRUE(probes.empty());
  // A failure must end the run completely: a script left busy or waiting would not take any
  // further event.
  EXPECT_FALSE(ScriptIsBusy(id));
  EXPECT_FALSE(ScriptIsWaiting(id));
}

// The failing compare checks 1 != 1, which does not jump, so the case shows that an address is
// checked even when the jump is not taken. The routine and object cases rely on what OpenCode
// supplies: a single routine name, which makes index 1 the first bad one, and no objects, which
// makes index 0 bad already.
INSTANTIATE_TEST_SUITE_P(Failures, ScriptFailureTest,
                         ::testing::Values(failCase{"PopOnEmptyStack", [](code& c) { c.Pop(); }},
                                           failCase{"BooleanByteTwo",
                                                    [](code& c) {
                                                      // Type 1 is a boolean, whose byte may only be 0 or
                                                      // 1.
                                                      c.Raw({kOpPush, 1, 2});
                                                    }},
                                           failCase{"UnknownLiteralType",
                                                    [](code& c) {
                                                      c.Raw({kOpPush, 3, 0, 0, 0, 0});
                                                    }},
                                           failCase{"TextPastTheEnd",
                                                    [](code& c) {
                                                      // The length bytes are little-endian and announce
                                                      // 255 bytes of text, but only the letter and the
                                                      // four bytes of the probe call and return follow.
                                                      c.Raw({kOpPush, 2, 0xFF, 0x00, 'a'});
                                                    }},
                                           failCase{"JumpOutOfRange", [](code& c) { c.Jump(100000); }},
                                           failCase{"JumpNegative", [](code& c) { c.Jump(-1); }},
                                           failCase{"CompareAddressOutOfRange",
                                                    [](code& c) { c.Compare(kOpJumpNotEqual, Int(1), Int(1), 5000); }},
                                           failCase{"SlotOutOfRange", [](code& c) { c.Push(Slot(3)); }},
                                           failCase{"ArgumentBelowStack", [](code& c) { c.Push(Arg(1)); }},
                                           failCase{"WriteToLiteral",
                                                    [](code& c) {
                                                      // The push is valid and only puts a value on the
                                                      // stack; the failure comes from the add, whose
                                                      // target B is a literal and so has no place to store
                                                      // the result.
                                                      c.Push(Int(1));
                                                      c.Arith(kOpAdd, Int(1), Int(0));
                                                    }},
                                           failCase{"NotOnLiteral",
                                                    [](code& c) {
                                                      // Written raw because the builder's Not sets the
                                                      // variable bit in every case. Without that bit the
                                                      // operand reads as the integer literal 1, which
                                                      // cannot be written to.
                                                      c.Raw({kOpNot, 0, 1, 0, 0, 0});
                                                    }},
                                           failCase{"Instruction2", [](code& c) { c.Op(2); }},
                                           failCase{"Instruction9", [](code& c) { c.Op(9); }},
                                           failCase{"Instruction27", [](code& c) { c.Op(27); }},
                                           failCase{"Instruction30", [](code& c) { c.Op(30); }},
                                           failCase{"Instruction38", [](code& c) { c.Op(38); }},
                                           failCase{"Instruction63", [](code& c) { c.Op(63); }},
                                           failCase{"AppRoutineBeyondNames", [](code& c) { c.CallApp(1); }},
                                           failCase{"ObjectIndexOutOfRange", [](code& c) { c.Get(0, 0); }}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScriptCodeTest, OperandCutByTheEndOfCodeEndsTheRun) {
  code c;
  // The second push has its type byte and just one of the four integer bytes. Nothing may be
  // appended behind it, or those bytes would complete the number. The first push stays on the
  // stack as proof that the run got that far.
  c.Push(Int(1)).Raw({kOpPush, 0, 1});
  scriptId id = OpenCode(c);
  ASSERT_NE(id, 0);
  EXPECT_EQ(ScriptThreadFind(id, -1)->stack.size(), 1u);
  EXPECT_FALSE(ScriptIsBusy(id));
}

TEST_F(ScriptCodeTest, FailureKeepsTheStack) {
  code c;
  c.Push(Int(1)).Push(Int(2)).Jump(9999);
  // Thread id -1 selects thread 0 of the script, the one that runs the start code and the
  // listener. It can be inspected after the failure because the script stays loaded.
  scriptId id = OpenCode(c);
  ASSERT_NE(id, 0);
  EXPECT_EQ(ScriptThreadFind(id, -1)->stack.size(), 2u);
}

TEST_F(ScriptCodeTest, UnregisteredRoutineLogsUpperCasedNameAndStops) {
  code c;
  // Index 1 is a valid entry of the file's name list, so unlike an index beyond the names this
  // call gets as far as looking for a registered routine. The probe call behind it would record a
  // line if the run went on.
  c.CallApp(1).CallApp(0).Ret();
  ASSERT_NE(Open(ScriptBytes(11, {"Probe", "appMissing"}, {}, c.Bytes())), 0);
  EXPECT_TRUE(probes.empty());
  EXPECT_TRUE(Logged("Error: ScriptAppRoutineRun - App routine \"APPMISSING\" has not been registered."));
}

TEST_F(ScriptCodeTest, RoutineAnsweringOtherThanOneStops) {
  // Must be set before the script is opened, since the start code calls the probe during the open.
  // The first call is still recorded, because the fixture stores the line before it returns the
  // answer.
  answer = 0;
  code c;
  c.CallApp(0).CallApp(0).Ret();
  ASSERT_NE(OpenCode(c), 0);
  EXPECT_EQ(probes.size(), 1u);
}

TEST_F(ScriptCodeTest, RoutineSeesArgumentsAndWritesResults) {
  // The hook runs for both probe calls, and the fixture has already stored the line of the current
  // call, so the size is 1 in the first and 2 in the second. The guard keeps the checks to the
  // first call; in the second, parameter 1 is text by then. Parameters count from the top: 1 is
  // the 40 pushed last, 2 is the "x".
  onProbe = [this](scriptId id, int32_t thread) {
    if (probes.size() > 1) return;
    EXPECT_EQ(ScriptParamGetInteger(id, thread, 1), 40);
    EXPECT_EQ(ScriptParamGetString(id, thread, 2), "x");
    EXPECT_TRUE(ScriptParamSetString(id, thread, 1, "done"));
    EXPECT_FALSE(ScriptParamSetInteger(id, thread, 3, 1));  // below the stack
  };
  code c;
  c.Push(Text("x")).Push(Int(40)).CallApp(0).CallApp(0).Ret();
  ASSERT_NE(OpenCode(c), 0);
  ASSERT_EQ(probes.size(), 2u);
  EXPECT_EQ(probes[1], "text:x text:done");
}

TEST_F(ScriptCodeTest, ForkedCodeStartsOnTheNextThreadPass) {
  // start: fork to main; the forked thread probes "forked" then yields and
  // probes again on the following pass; main probes "main" and returns.
  code c;
  // The fork sends the running thread to the given address, while the new thread goes on behind
  // the instruction. The address is patched through its lowest byte, as for a call, so main has to
  // lie below 256.
  size_t forkAt = size_t(c.Here()) + 1;
  c.Fork(0);
  c.Push(Text("forked")).CallApp(0).Yield().CallApp(0).Ret();
  int32_t main = c.Here();
  c.Push(Text("main")).CallApp(0).Ret();
  std::vector<uint8_t> bytes = c.Bytes();
  bytes[forkAt] = uint8_t(main);
  scriptId id = Open(ScriptBytes(11, {"Probe"}, {}, bytes));
  ASSERT_NE(id, 0);
  EXPECT_EQ(probes, std::vector<std::string>{"text:main"});
  ScriptTick(id);
  // The forked thread copied the stack at the fork (empty), so it sees only its own push.
  EXPECT_EQ(probes, (std::vector<std::string>{"text:main", "text:forked"}));
  // The new thread is still listed because it stopped at its yield. The next pass resumes it
  // behind the yield, it probes once more with "forked" still on its stack, and then it returns.
  EXPECT_EQ(ScriptFind(id)->threads.size(), 2u);
  ScriptTick(id);
  EXPECT_EQ(probes.size(), 3u);
  EXPECT_EQ(ScriptFind(id)->threads.size(), 1u) << "a finished thread is removed";
  ScriptTick(id);
  EXPECT_EQ(probes.size(), 3u);
}

TEST_F(ScriptCodeTest, ThreadsAreResumedByIdAcrossScripts) {
  // Each script forks one thread that probes when resumed.
  code c;
  // The running thread jumps to a bare return, so opening a script records nothing. Any probe seen
  // later comes from the forked thread.
  size_t forkAt = size_t(c.Here()) + 1;
  c.Fork(0).CallApp(0).Ret();
  int32_t main = c.Here();
  c.Ret();
  std::vector<uint8_t> bytes = c.Bytes();
  bytes[forkAt] = uint8_t(main);
  scriptId a = Open(ScriptBytes(11, {"Probe"}, {}, bytes), "a.vmc");
  scriptId b = Open(ScriptBytes(11, {"Probe"}, {}, bytes), "b.vmc");
  auto sa = ScriptFind(a), sb = ScriptFind(b);
  ASSERT_TRUE(sa && sb);
  ASSERT_EQ(sa->threads.size(), 2u);
  // Thread ids come from one counter: thread 0 of a, its fork, thread 0 of b, its fork.
  EXPECT_EQ(sa->threads[1]->id, sa->threads[0]->id + 1);
  EXPECT_EQ(sb->threads[0]->id, sa->threads[1]->id + 1);
  EXPECT_EQ(sb->threads[1]->id, sb->threads[0]->id + 1);
  // The fork in b has an id that is valid but belongs to the other script, so the first resume
  // below proves that the lookup stays within the script it is given. The next two cover an id
  // that no thread has and a thread that has finished.
  int32_t forked = sb->threads[1]->id;
  ScriptThreadResume(a, forked);  // not a thread of a
  ScriptThreadResume(b, 9999);
  ScriptThreadResume(b, -1);  // thread 0 is not paused
  EXPECT_TRUE(probes.empty());
  ScriptThreadResume(b, forked);
  EXPECT_EQ(probes.size(), 1u);
  ScriptTick(b);  // the finished thread is removed, not run again
  EXPECT_EQ(probes.size(), 1u);
  EXPECT_EQ(sb->threads.size(), 1u);
}

TEST_F(ScriptCodeTest, PausedStateHoldsTheThreadPass) {
  code c;
  size_t forkAt = size_t(c.Here()) + 1;
  c.Fork(0).CallApp(0).Ret();
  int32_t main = c.Here();
  c.Ret();
  std::vector<uint8_t> bytes = c.Bytes();
  bytes[forkAt] = uint8_t(main);
  scriptId id = Open(ScriptBytes(11, {"Probe"}, {}, bytes));
  // Gives state 3 an update function that does nothing, so that there is a current state to pause.
  // The assertion on the pause matters: without it, an empty probe list after the tick would not
  // show what held the thread back.
  StateSetUpdate(3, [] { return 0; });
  StateChange(3);
  StatePause();
  ASSERT_TRUE(StateIsPaused());
  ScriptTick(id);
  EXPECT_TRUE(probes.empty());
  StateResume();
  // The same tick that did nothing during the pause now runs the forked thread, so the pause
  // delays the thread and does not lose it.
  ScriptTick(id);
  EXPECT_EQ(probes.size(), 1u);
}

TEST_F(ScriptCodeTest, YieldingListenerBlocksEventsUntilResumed) {
  // listener: probe, yield, probe, return.
  code c;
  c.Ret();
  int32_t listener = c.Here();
  c.CallApp(0).Yield().CallApp(0).Ret();
  scriptId id = OpenCode(c, listener);
  ASSERT_NE(id, 0);
  ScriptEventPost(id, -4, "A");
  EXPECT_TRUE(ScriptIsWaiting(id));
  EXPECT_TRUE(ScriptIsBusy(id));
  // Posted while the listener waits at its yield, so the event is dropped and not queued: after
  // the resume there are two probes, both from A, and none shows B.
  ScriptEventPost(id, -4, "B");
  ScriptTick(id);  // the thread pass does not resume thread 0
  EXPECT_EQ(probes, std::vector<std::string>{"text:A int:-4"});
  // The arguments stay on the stack while it waits.
  EXPECT_EQ(ScriptThreadFind(id, -1)->stack.size(), 2u);
  ScriptThreadResume(id, -1);
  EXPECT_FALSE(ScriptIsWaiting(id));
  EXPECT_FALSE(ScriptIsBusy(id));
  EXPECT_EQ(probes.size(), 2u);
  // The line for C still begins with A and its code. A run that yields keeps its arguments, and
  // finishing it through a resume does not take them off, unlike an event that runs straight
  // through. Code that yields in a listener therefore finds its new arguments above the old ones,
  // where numbering from the top still reaches them.
  ScriptEventPost(id, -4, "C");
  EXPECT_EQ(probes.back(), "text:A int:-4 text:C int:-4");
}

TEST_F(ScriptCodeTest, StartCodeThatYieldsLeavesTheScriptWaiting) {
  code c;
  c.Yield().CallApp(0).Ret();
  scriptId id = OpenCode(c);
  ASSERT_NE(id, 0);
  EXPECT_TRUE(ScriptIsWaiting(id));
  // Start code that waits is continued through thread id -1, just like a waiting listener; the
  // probe behind the yield then runs.
  ScriptThreadResume(id, -1);
  EXPECT_EQ(probes.size(), 1u);
}

TEST_F(ScriptCodeTest, EventWhileRunningIsDropped) {
  code c;
  c.Ret();
  int32_t listener = c.Here();
  c.CallApp(0).Ret();
  scriptId id = OpenCode(c, listener);
  // Lets only the first probe post again. If the nested event were delivered, the second probe
  // would be recorded but would not post a third, so the test would fail on the count and not
  // recurse without end.
  int posts = 0;
  onProbe = [&](scriptId sid, int32_t) {
    EXPECT_TRUE(ScriptIsBusy(sid));
    if (posts++ == 0) ScriptEventPost(sid, 5, "AGAIN");
  };
  ScriptEventPost(id, 1, "FIRST");
  EXPECT_EQ(probes.size(), 1u);
}

TEST_F(ScriptCodeTest, RoutineMayReleaseTheRunningScript) {
  code c;
  c.Ret();
  int32_t listener = c.Here();
  c.CallApp(0).CallApp(0).Ret();
  scriptId id = OpenCode(c, listener);
  // The script is released from inside its own call. The routine still answers 1, which would
  // normally let the run go on to the second probe call, so the single probe shows that the
  // release ended it.
  onProbe = [](scriptId sid, int32_t) { ScriptRelease(sid); };
  ScriptEventPost(id, 1, "X");
  EXPECT_EQ(probes.size(), 1u) << "the run ends with its script";
  EXPECT_EQ(ScriptIndexOf(id), -1);
}

// Long loops: their instructions run from the decoded table after the first
// passes, with the same results as from the code bytes. Each case leaves its
// values on the stack and calls PROBE.
struct loopCase {
  const char* name;
  std::function<void(code&)> build;
  // The whole stack as the probe shows it, bottom to top with spaces between the values. A loop
  // that leaves a stray value behind therefore fails even when its counter is right.
  std::string expected;
};

void PrintTo(const loopCase& c, std::ostream* os) { *os << c.name; }

class ScriptLoopTest : public engineTest, public ::testing::WithParamInterface<loopCase> {};

TEST_P(ScriptLoopTest, Computes) {
  code c;
  GetParam().build(c);
  c.CallApp(0).Ret();
  // A limit far above what the loops need turns a loop that would never end
  // into a failure to reach PROBE.
  ScriptCodeSetInstructionLimit(10000000);
  scriptId id = OpenCode(c);
  // The limit is not tied to a script, so it is put back to 0, meaning none, before the
  // assertions. A failed ASSERT returns from the test at once and would otherwise carry the limit
  // into later tests.
  ScriptCodeSetInstructionLimit(0);
  ASSERT_NE(id, 0);
  ASSERT_EQ(probes.size(), 1u);
  EXPECT_EQ(probes[0], GetParam().expected);
}

// while (counter < limit) { body; counter += 1 }
void Loop(code& c, operand counter, operand limit, const std::function<void(code&)>& body = {}) {
  // The test stands at the top, so a counter that already reaches the limit gives no pass at all.
  // Counter and limit are read anew on every pass. A body may push values as long as the counter
  // is a slot, which is counted from the bottom; a counter taken as a local or an argument depends
  // on the frame instead.
  int32_t top = c.Here();
  size_t done = c.Compare(kOpJumpGreaterEqual, counter, limit);
  if (body) body(c);
  c.Arith(kOpAdd, Int(1), counter);
  c.Jump(top);
  c.Patch(done, c.Here());
}

// A routine placed at the code's current position behind a jump over it;
// returns its address.
int32_t Routine(code& c, const std::function<void(code&)>& body) {
  // The jump keeps the code around the routine from running into it. Its address is patched after
  // the body is written, because the body's length is not known before.
  size_t over = size_t(c.Here()) + 1;
  c.Jump(0);
  int32_t at = c.Here();
  body(c);
  c.Patch(over, c.Here());
  return at;
}

// slot 1 := slot 1 + 3 * slot 0 through a routine with two arguments and a local.
void CallWithArguments(code& c) {
  // Slot 0 is the counter and slot 1 the sum. For each counter i the routine sees i as argument 1
  // and the sum as argument 2, builds 3 * i in its local and adds it to argument 2. Over i from 0
  // to 199 that is 3 * 19900 = 59700.
  c.Push(Int(0)).Push(Int(0));
  int32_t f = Routine(c, [](code& b) {
    b.Push(Arg(1));
    b.Arith(kOpMultiply, Int(3), Local(0));
    b.Arith(kOpAdd, Local(0), Arg(2));
    b.Pop().Ret();
  });
  Loop(c, Slot(0), Int(200), [f](code& b) {
    // The sum is pushed first so that it becomes argument 2, in slot 2. After the return, the
    // first pop removes i, the move copies the new sum back to slot 1, and the second pop restores
    // the stack to two values.
    b.Push(Slot(1)).Push(Slot(0)).Call(f);
    b.Pop();
    b.Arith(kOpMove, Slot(2), Slot(1));
    b.Pop();
  });
}

// A routine that counts itself in slot 1 and calls itself with its argument
// less one until it is 0: each pass with argument 3 adds 4.
void RecursiveCalls(code& c) {
  c.Push(Int(0)).Push(Int(0));
  // The body calls itself, so its address is needed before Routine can return it. A jump takes one
  // opcode byte and four address bytes, hence 5.
  int32_t f = c.Here() + 5;  // behind the jump
  Routine(c, [f](code& b) {
    b.Arith(kOpAdd, Int(1), Slot(1));
    size_t done = b.Compare(kOpJumpLessEqual, Arg(1), Int(0));
    // The copy of the argument is the routine's first local; lowered by one and lying on top, it
    // becomes argument 1 of the inner call. The pop after that call removes it, so both ways to
    // the return leave the stack as it was at entry. Argument 3 leads to calls with 3, 2, 1 and 0,
    // and 150 passes give 600.
    b.Push(Arg(1));
    b.Arith(kOpSubtract, Int(1), Local(0));
    b.Call(f).Pop();
    b.Patch(done, b.Here());
    b.Ret();
  });
  Loop(c, Slot(0), Int(150), [f](code& b) { b.Push(Int(3)).Call(f).Pop(); });
}

std::string PowerOfTwo(int passes, int32_t modulus) {
  int32_t v = 1;
  // Follows the loop step by step: double, then take the remainder. The product is formed in 64
  // bits, so doubling cannot overflow whatever the modulus.
  for (int i = 0; i < passes; ++i) v = int32_t(int64_t(v) * 2 % modulus);
  return "int:" + std::to_string(v);
}

INSTANTIATE_TEST_SUITE_P(
    Loops, ScriptLoopTest,
    ::testing::Values(loopCase{"CountsUp",
                               [](code& c) {
                                 c.Push(Int(0));
                                 Loop(c, Slot(0), Int(1000));
                               },
                               "int:1000"},
                      loopCase{"IntegerAgainstText",
                               [](code& c) {
                                 // The limit is text but the counter comes first in the compare,
                                 // so the text is read as a number. Compared as text, the loop
                                 // would end at 4, because "4" sorts after "300".
                                 c.Push(Int(0)).Push(Text("300"));
                                 Loop(c, Slot(0), Slot(1));
                               },
                               "int:300 text:300"},
                      loopCase{"TextGrows",
                               [](code& c) {
                                 c.Push(Int(0)).Push(Text(""));
                                 Loop(c, Slot(0), Int(200), [](code& b) { b.Arith(kOpAdd, Int(1), Slot(1)); });
                               },
                               "int:200 text:" + std::string(200, '1')},
                      loopCase{"SlotAddedToItself",
                               [](code& c) {
                                 c.Push(Int(1)).Push(Int(0));
                                 Loop(c, Slot(1), Int(200), [](code& b) {
                                   // Source and target are the same slot, so the add has to read
                                   // both operands before it writes. The remainder keeps the value
                                   // below 1000007, and so the doubled value far from overflow.
                                   b.Arith(kOpAdd, Slot(0), Slot(0));
                                   b.Arith(kOpRemainder, Int(1000007), Slot(0));
                                 });
                               },
                               PowerOfTwo(200, 1000007) + " int:200"},
                      loopCase{"BooleanToggles",
                               [](code& c) {
                                 c.Push(Bool(true)).Push(Int(0));
                                 // True less 1 is 0 and so false; false less 1 is -1, which is not
                                 // zero and so true. The odd count of 301 passes ends on false,
                                 // where an even one would end on the starting value.
                                 Loop(c, Slot(1), Int(301), [](code& b) { b.Arith(kOpSubtract, Int(1), Slot(0)); });
                               },
                               "bool:false int:301"},
                      loopCase{"TextLiteralInTheBody",
                               [](code& c) {
                                 c.Push(Int(0)).Push(Int(0));
                                 Loop(c, Slot(0), Int(150), [](code& b) {
                                   // The move replaces the text, including what the last pass
                                   // appended, so only the final counter shows: in the last pass
                                   // it is 149, giving "ab149".
                                   b.Arith(kOpMove, Text("ab"), Slot(1));
                                   b.Arith(kOpAdd, Slot(0), Slot(1));
                                 });
                               },
                               "int:150 text:ab149"},
                      loopCase{"CallsWithArgumentsAndLocals", CallWithArguments, "int:200 int:59700"},
                      loopCase{"CallsRecursively", RecursiveCalls, "int:150 int:600"},
                      // The stack grows while the values pushed are its own slots.
                      loopCase{"PushesItsOwnSlots",
                               [](code& c) {
                                 c.Push(Int(0)).Push(Text("walk")).Push(Bool(true));
                                 Loop(c, Slot(0), Int(200),
                                      [](code& b) { b.Push(Slot(1)).Push(Slot(2)).Push(Slot(0)); });
                               },
                               [] {
                                 std::string s = "int:200 text:walk bool:true";
                                 for (int i = 0; i < 200; ++i) s += " text:walk bool:true int:" + std::to_string(i);
                                 return s;
                               }()},
                      loopCase{"PopsTextsItPushed",
                               [](code& c) {
                                 c.Push(Int(0)).Push(Text("harbor"));
                                 Loop(c, Slot(0), Int(200), [](code& b) {
                                   // The copies land in slots 2 and 3. Slot 3 becomes "harbor0" in
                                   // the first pass and is moved over slot 1, then slot 2, still
                                   // "harbor", is moved back. If a copy shared its text with
                                   // another slot, the appended number would remain in the result.
                                   b.Push(Slot(1)).Push(Slot(1));
                                   b.Arith(kOpAdd, Slot(0), Slot(3));
                                   b.Arith(kOpMove, Slot(3), Slot(1));
                                   b.Pop();
                                   b.Arith(kOpMove, Slot(2), Slot(1));
                                   b.Pop();
                                 });
                               },
                               "int:200 text:harbor"},
                      loopCase{"PushesOverwrittenSlots",
                               [](code& c) {
                                 c.Push(Int(0)).Push(Int(0));
                                 Loop(c, Slot(0), Int(150), [](code& b) {
                                   // Slot 2 goes from a long text to the integer 2, is popped, and
                                   // is then filled with a boolean that is copied once more. A
                                   // slot must carry nothing over from its earlier type. Each pass
                                   // adds 2 to slot 1, so 150 passes give 300.
                                   b.Push(Text("long enough to leave the small buffer"));
                                   b.Arith(kOpMove, Int(2), Slot(2));
                                   b.Arith(kOpAdd, Slot(2), Slot(1));
                                   b.Pop().Push(Bool(false)).Push(Slot(2));
                                   b.Pop().Pop();
                                 });
                               },
                               "int:150 int:300"},
                      loopCase{"BodyLongerThanTheTable",
                               [](code& c) {
                                 c.Push(Int(0));
                                 Loop(c, Slot(0), Int(300), [](code& b) {
                                   for (int i = 0; i < 700; ++i) b.Op(kOpNop);
                                 });
                               },
                               "int:300"},
                      loopCase{"EveryConditionAndOperation",
                               [](code& c) {
                                 // slot 1 collects the comparisons that jumped, slot 2 mixes the operations.
                                 c.Push(Int(0)).Push(Int(0)).Push(Int(7));
                                 Loop(c, Slot(0), Int(256), [](code& b) {
                                   for (uint8_t op : {kOpJumpNotEqual, kOpJumpEqual, kOpJumpGreaterEqual, kOpJumpLess,
                                                      kOpJumpGreater, kOpJumpLessEqual}) {
                                     // A taken jump lands on the add to slot 1 and an untaken one
                                     // reaches the jump over it. For every counter exactly three
                                     // of the six conditions hold: at 0 they are not equal, less
                                     // and less or equal; at 128 equal and both inclusive ones.
                                     // The total is 256 * 3 = 768.
                                     size_t to = b.Compare(op, Slot(0), Int(128));
                                     size_t over = size_t(b.Here()) + 1;
                                     b.Jump(0);
                                     b.Patch(to, b.Here());
                                     b.Arith(kOpAdd, Int(1), Slot(1));
                                     b.Patch(over, b.Here());
                                   }
                                   b.Arith(kOpMultiply, Int(31), Slot(2));
                                   b.Arith(kOpSubtract, Slot(0), Slot(2));
                                   b.Arith(kOpOr, Int(5), Slot(2));
                                   // Clears the sign bit and the bits above the low 23, so the
                                   // division below works on a value from 0 to 8388607 and
                                   // rounding toward zero does not depend on a sign.
                                   b.Arith(kOpAnd, Int(0x7FFFFF), Slot(2));
                                   b.Arith(kOpDivide, Int(3), Slot(2));
                                 });
                               },
                               [] {
                                 int32_t jumps = 0, mixed = 7;
                                 // Repeats the script's loop in C++, in the same order of
                                 // operations. The product and the difference are computed
                                 // unsigned, where wrapping is defined, to match the interpreter's
                                 // wrapping integers.
                                 for (int32_t i = 0; i < 256; ++i) {
                                   jumps += (i != 128) + (i == 128) + (i >= 128) + (i < 128) + (i > 128) + (i <= 128);
                                   mixed = int32_t(uint32_t(mixed) * 31u);
                                   mixed = int32_t(uint32_t(mixed) - uint32_t(i));
                                   mixed = ((mixed | 5) & 0x7FFFFF) / 3;
                                 }
                                 return "int:256 int:" + std::to_string(jumps) + " int:" + std::to_string(mixed);
                               }()}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScriptCodeTest, LoopInACalledRoutineUsesItsArgumentsAndLocals) {
  // main: push 250, call f, PROBE; f counts a local up by 3 to its argument
  // and writes the local back into the argument.
  code c;
  c.Push(Int(250));
  size_t callAt = size_t(c.Here()) + 1;
  c.Call(0).CallApp(0).Ret();
  int32_t f = c.Here();
  c.Push(Int(0));
  int32_t top = c.Here();
  // The local starts at 0 and grows by 3, so it never equals 250: it is 249 at the last compare
  // that fails and 252 at the one that ends the loop. The move then stores 252 in argument 1,
  // which is slot 0 of the caller.
  size_t done = c.Compare(kOpJumpGreaterEqual, Local(0), Arg(1));
  c.Arith(kOpAdd, Int(3), Local(0));
  c.Jump(top);
  c.Patch(done, c.Here());
  c.Arith(kOpMove, Local(0), Arg(1));
  c.Pop().Ret();
  std::vector<uint8_t> bytes = c.Bytes();
  bytes[callAt] = uint8_t(f);
  ASSERT_NE(Open(ScriptBytes(11, {"Probe"}, {}, bytes)), 0);
  ASSERT_EQ(probes.size(), 1u);
  EXPECT_EQ(probes[0], "int:252");
}

TEST_F(ScriptCodeTest, LoopEndsWhenItsVariableLeavesTheStack) {
  // Pushes 300 values, then pops one per pass while adding to slot 250: the
  // pass after the stack shrinks to 250 values fails and keeps the stack.
  code c;
  c.Push(Int(0));
  Loop(c, Slot(0), Int(300), [](code& b) { b.Push(Int(1)); });
  int32_t top = c.Here();
  // The first loop leaves 301 values, the counter and 300 ones. Slot 250 needs at least 251
  // values, so the add works for 50 passes, while the stack shrinks from 300 to 251. The 51st pop
  // leaves 250 and the add fails. Slot 249 still holds 1, which shows that the failed add touched
  // no neighbor.
  c.Pop();
  c.Arith(kOpAdd, Int(1), Slot(250));
  c.Jump(top);
  c.CallApp(0).Ret();
  scriptId id = OpenCode(c);
  ASSERT_NE(id, 0);
  EXPECT_TRUE(probes.empty());
  EXPECT_FALSE(ScriptIsBusy(id));
  auto t = ScriptThreadFind(id, -1);
  ASSERT_EQ(t->stack.size(), 250u);
  EXPECT_EQ(Show(t->stack[0]), "int:300");
  EXPECT_EQ(Show(t->stack[249]), "int:1");
}

TEST_F(ScriptCodeTest, LoopCountsEveryInstructionAgainstTheLimit) {
  // The push costs 2 units, each pass 3 (compare, add, jump): a limit of
  // 1000 leaves 332 full passes, then the compare and the add of the next.
  code c;
  c.Push(Int(0));
  // The loop's own bound lies far beyond what 1000 units can pay for, so only the limit can end
  // it, and the probe call behind it stays out of reach.
  Loop(c, Slot(0), Int(1000000));
  c.CallApp(0).Ret();
  ScriptCodeSetInstructionLimit(1000);
  scriptId id = OpenCode(c);
  ScriptCodeSetInstructionLimit(0);
  ASSERT_NE(id, 0);
  EXPECT_TRUE(probes.empty());
  auto t = ScriptThreadFind(id, -1);
  ASSERT_EQ(t->stack.size(), 1u);
  // 332 full passes plus the add of the next one, whose jump finds no unit left. A jump or a
  // compare that went uncounted would show up here as a higher number.
  EXPECT_EQ(Show(t->stack[0]), "int:333");
}

TEST_F(ScriptCodeTest, LoopCountsCallsAndPushesAgainstTheLimit) {
  // The jump over the routine costs 1, the push 2. Each pass costs 9: the
  // compare, the call (2), the routine's push (2), pop and return, the add and
  // the jump. 997 units leave 110 passes and 7 units, which the next pass
  // spends up to the routine's return: its add fails.
  code c;
  // The pop balances the push, so wherever the limit falls after it the stack holds just the
  // counter, as the size check below expects.
  int32_t f = Routine(c, [](code& b) { b.Push(Int(5)).Pop().Ret(); });
  c.Push(Int(0));
  Loop(c, Slot(0), Int(1000000), [f](code& b) { b.Call(f); });
  c.CallApp(0).Ret();
  ScriptCodeSetInstructionLimit(1000);
  scriptId id = OpenCode(c);
  ScriptCodeSetInstructionLimit(0);
  ASSERT_NE(id, 0);
  EXPECT_TRUE(probes.empty());
  auto t = ScriptThreadFind(id, -1);
  ASSERT_EQ(t->stack.size(), 1u);
  EXPECT_EQ(Show(t->stack[0]), "int:110");
}

TEST_F(ScriptCodeTest, CallInALoopFailsWhenTheLimitLeavesItsOwnUnitOut) {
  // The jump over the routine and two pushes cost 5. Each pass costs 7: the
  // compare, the call (2), the routine's add and return, the add and the
  // jump. 997 units leave 142 passes and 3 units: the compare and the call
  // take them all, so the routine's add is not reached.
  code c;
  int32_t f = Routine(c, [](code& b) { b.Arith(kOpAdd, Int(1), Slot(1)).Ret(); });
  c.Push(Int(0)).Push(Int(0));
  Loop(c, Slot(0), Int(1000000), [f](code& b) { b.Call(f); });
  c.CallApp(0).Ret();
  // Chosen so that the units run out exactly on the call. If the call cost one unit less, the
  // routine's add would still run and slot 1 would read 143 beside a counter of 142.
  ScriptCodeSetInstructionLimit(1002);
  scriptId id = OpenCode(c);
  ScriptCodeSetInstructionLimit(0);
  ASSERT_NE(id, 0);
  EXPECT_TRUE(probes.empty());
  auto t = ScriptThreadFind(id, -1);
  ASSERT_EQ(t->stack.size(), 2u);
  EXPECT_EQ(Show(t->stack[0]), "int:142");
  EXPECT_EQ(Show(t->stack[1]), "int:142");
}

TEST_F(ScriptCodeTest, LoopPoppingPastTheBottomEndsTheRun) {
  // 300 values pushed, then popped one per pass until the pop on the empty
  // stack fails; the run ends there and does not reach PROBE.
  code c;
  c.Push(Int(0));
  Loop(c, Slot(0), Int(300), [](code& b) { b.Push(Int(1)); });
  int32_t top = c.Here();
  // The stack starts at 301 values here, counter included, so 301 pops succeed and the next one
  // fails. The counter is popped too, which is why the stack ends up empty.
  c.Pop();
  c.Jump(top);
  c.CallApp(0).Ret();
  scriptId id = OpenCode(c);
  ASSERT_NE(id, 0);
  EXPECT_TRUE(probes.empty());
  EXPECT_FALSE(ScriptIsBusy(id));
  EXPECT_TRUE(ScriptThreadFind(id, -1)->stack.empty());
}

TEST_F(ScriptCodeTest, ReturnAfterALoopEndsTheRunAndKeepsItsValues) {
  // The outermost return right behind a loop in the listener ends the run
  // before PROBE.
  code c;
  c.Ret();
  int32_t listener = c.Here();
  c.Push(Int(0));
  // Argument 1 is the event code, so the 400 posted below is also the number of passes. The local
  // is deliberately left on the stack: after the return it holds the name, the code and the local,
  // and the two values taken off at the end are the upper two.
  Loop(c, Local(0), Arg(1));
  c.Ret();
  c.CallApp(0).Ret();
  scriptId id = OpenCode(c, listener);
  ASSERT_NE(id, 0);
  ScriptEventPost(id, 400, "A");
  EXPECT_TRUE(probes.empty());
  EXPECT_FALSE(ScriptIsBusy(id));
  auto t = ScriptThreadFind(id, -1);
  ASSERT_EQ(t->stack.size(), 1u) << "the deliverer's two pops take the local and the code";
  EXPECT_EQ(Show(t->stack[0]), "text:A");
}

TEST_F(ScriptCodeTest, EndlessLoopEndsAtTheLimitWhenOneIsSet) {
  code c;
  // A jump to itself, so the limit is the only thing that ends it. Running out of units ends the
  // run like any other failure: the script still opens and is not left busy.
  c.Jump(0);
  ScriptCodeSetInstructionLimit(1000);
  scriptId id = OpenCode(c);
  ScriptCodeSetInstructionLimit(0);
  EXPECT_NE(id, 0);
  EXPECT_FALSE(ScriptIsBusy(id));
}

}  // namespace
