// App routine registries and the engine's built-in routines, called from
// script code.
#include "ScriptFixtures.h"
#include "audio/rynAudio.h"
#include "script/rynScriptContract.h"
#include "state/rynState.h"
#include "state/rynStateData.h"

namespace {

using namespace fixture;

// Builds small programs as byte code with the code helper, opens them, and checks what the
// engine's routines leave behind. Opening runs the start code at once, so a result is often ready
// before the test calls anything else. PROBE notes the stack it is called with as one line in
// probes; a thread that was stopped earlier never reaches it, and the missing line shows that.
// Arguments are pushed in reverse, with argument 1 last and a result slot below them.
class ScriptRoutinesTest : public engineTest {};

TEST_F(ScriptRoutinesTest, NamesAreUniquePerRegistryRegardlessOfCase) {
  EXPECT_FALSE(ScriptAppRoutineRegister("pRoBe", [](scriptId, int32_t) { return 1; }));
  // Function routines and render procedures share one registry.
  EXPECT_FALSE(ScriptAppRenderRoutineRegister("PROBE", [](int32_t, const std::string&) {}));
  EXPECT_TRUE(ScriptAppRenderRoutineRegister("Scene", [](int32_t, const std::string&) {}));
  EXPECT_FALSE(ScriptAppRoutineRegister("scene", [](scriptId, int32_t) { return 1; }));
  auto hit = [](const std::string&, int32_t, int32_t) { return true; };
  // "Clock" is accepted here and again by the object render registry below, so a name is taken
  // only within its own registry.
  EXPECT_TRUE(ScriptAppObjInObjectRegister("Clock", hit));
  EXPECT_FALSE(ScriptAppObjInObjectRegister("CLOCK", hit));
  auto draw = [](const std::string&) {};
  EXPECT_TRUE(ScriptAppObjRenderRegister("clock", draw));
  EXPECT_FALSE(ScriptAppObjRenderRegister("Clock", draw));
}

TEST_F(ScriptRoutinesTest, UnregisteredRoutineStopsOnlyItsThread) {
  // Start code: fork a thread that calls PROBE each tick; thread 0 calls the
  // routine nobody registered, then PROBE (never reached).
  code c;
  // Keeps the position of the fork instruction, whose target is not known until the code after it
  // has been written. Thread 0 goes on at the target, and the new thread runs the code that
  // follows the fork.
  size_t toMain = c.Here();
  c.Fork(0);
  c.Push(Text("forked")).CallApp(0).Pop().Yield().Push(Text("again")).CallApp(0).Pop().Ret();
  int32_t main = c.Here();
  c.CallApp(1).Push(Text("after")).CallApp(0).Ret();
  int32_t listener = c.Here();
  c.CallApp(0).Ret();
  std::vector<uint8_t> bytes = c.Bytes();
  // Fills in the fork target: one byte of opcode, then four bytes with the lowest first, so a
  // target of 0x123 is stored as 23 01 00 00.
  for (int i = 0; i < 4; ++i) bytes[toMain + 1 + size_t(i)] = uint8_t(main >> (8 * i));
  scriptId id = Open(ScriptBytes(11, {"Probe", "NeverRegistered"}, {}, bytes, listener));
  ASSERT_NE(id, 0);
  EXPECT_TRUE(Logged("Error: ScriptAppRoutineRun - App routine \"NEVERREGISTERED\" has not been registered."));
  // During opening only thread 0 ran, and it stopped before its own PROBE call. The forked thread
  // gets its first turn in ScriptThreadsRun, once up to its yield and once after it.
  EXPECT_TRUE(probes.empty());
  ScriptThreadsRun(id);
  ScriptThreadsRun(id);
  ScriptEventPost(id, 9, "later");
  ASSERT_EQ(probes.size(), 3u);
  EXPECT_EQ(probes[0], "text:forked");
  EXPECT_EQ(probes[1], "text:again");
  // The listener still answers although thread 0 was stopped, and the event's text arrives in
  // capitals.
  EXPECT_EQ(probes[2], "text:LATER int:9");
}

// Each case pushes the arguments (result slots first, argument 1 last),
// calls the built-in and hands the whole stack to PROBE.
struct builtinCase {
  // Becomes part of the test's name, so it must be unique and made of letters and digits only.
  const char* name;
  uint16_t number;
  std::vector<operand> pushed;  // bottom to top
  // The whole stack after the call, so it also shows that the built-in left its arguments in
  // place.
  std::string expected;
};

class BuiltinTable : public engineTest, public ::testing::WithParamInterface<builtinCase> {};

// CallApp comes right after the built-in with nothing popped. If the built-in stops the thread,
// probes stays empty and the size check fails before the text is compared.
TEST_P(BuiltinTable, GivesItsResult) {
  const builtinCase& k = GetParam();
  code c;
  for (const operand& o : k.pushed) c.Push(o);
  c.Builtin(k.number).CallApp(0).Ret();
  ASSERT_NE(OpenCode(c), 0);
  ASSERT_EQ(probes.size(), 1u) << "the built-in stopped the thread";
  EXPECT_EQ(probes[0], k.expected);
}

// Result slots start with a value other than the expected one, so a built-in that writes nothing
// is noticed. Positions count from 1: two characters from position 3 of "abcdef" are "cd", and a
// start of -4 is treated as 1 and gives "ab". A character code keeps only its low byte, so 0x141
// (321) becomes 0x41, "A".
INSTANTIATE_TEST_SUITE_P(
    Builtins, BuiltinTable,
    ::testing::Values(
        builtinCase{"PartFromThird",
                    kBuiltinMid,
                    {Text(""), Int(2), Int(3), Text("abcdef")},
                    "text:cd int:2 int:3 text:abcdef"},
        builtinCase{
            "PartBeyondEnd", kBuiltinMid, {Text("x"), Int(2), Int(7), Text("abcdef")}, "text: int:2 int:7 text:abcdef"},
        builtinCase{"PartStartBelowOne",
                    kBuiltinMid,
                    {Text("x"), Int(2), Int(-4), Text("abcdef")},
                    "text:ab int:2 int:-4 text:abcdef"},
        builtinCase{
            "PartNoCount", kBuiltinMid, {Text("x"), Int(0), Int(1), Text("abcdef")}, "text: int:0 int:1 text:abcdef"},
        builtinCase{
            "Contains", kBuiltinContains, {Bool(false), Text("abcdef"), Text("cd")}, "bool:true text:abcdef text:cd"},
        builtinCase{"ContainsIsCaseSensitive",
                    kBuiltinContains,
                    {Bool(true), Text("abcdef"), Text("CD")},
                    "bool:false text:abcdef text:CD"},
        builtinCase{"Length", kBuiltinLength, {Int(0), Text("walking")}, "int:7 text:walking"},
        builtinCase{"Character", kBuiltinChar, {Text(""), Int(0x141)}, "text:A int:321"},
        builtinCase{"RandomBelowOne", kBuiltinRandom, {Int(9), Int(1)}, "int:0 int:1"},
        builtinCase{"MissingResultSlotIsNotWritten", kBuiltinLength, {Text("abc")}, "text:abc"},
        builtinCase{
            "ControlSetFind", kBuiltinControlSetFind, {Int(0), Text("menu controls")}, "int:1 text:menu controls"}),
    [](const auto& info) { return std::string(info.param.name); });

// Every number the contract's table names is one the machine runs: called
// with no arguments, none stops the thread (missing slots read as neutral
// values and are not written).
TEST_F(ScriptRoutinesTest, EveryBuiltinOfTheTableIsOneTheMachineRuns) {
  for (const scriptBuiltinInfo& builtin : ScriptBuiltins()) {
    SCOPED_TRACE(builtin.name);
    // Each round opens a new script, and without this the lines of earlier rounds would be counted
    // too.
    probes.clear();
    code c;
    c.Builtin(uint16_t(builtin.number)).CallApp(0).Ret();
    ASSERT_NE(OpenCode(c), 0);
    EXPECT_EQ(probes.size(), 1u) << "the built-in stopped the thread";
  }
}

TEST_F(ScriptRoutinesTest, NumbersBeyondTheFortyStopTheThread) {
  code c;
  // The built-ins are numbered from 0, so the count itself is the first number outside the table.
  // The script still opens, because the number is checked only when the call runs.
  c.Builtin(kScriptBuiltinCount).CallApp(0).Ret();
  ASSERT_NE(OpenCode(c), 0);
  EXPECT_TRUE(probes.empty());
}

TEST_F(ScriptRoutinesTest, VolumesAreReadAndWrittenAsPercent) {
  if (AudioVolumeGetApp() == 0) GTEST_SKIP() << "no sound output (set ALSOFT_DRIVERS=null)";
  code c;
  c.Push(Int(55)).Builtin(kBuiltinSetMusicVolume).Pop();
  c.Push(Int(20)).Builtin(kBuiltinSetSoundVolume).Pop();
  c.Push(Int(75)).Builtin(kBuiltinSetVoiceVolume).Pop();
  // The slots start at -1, which is no percentage, so an unwritten result cannot pass for a
  // volume. Scripts see whole percents while the audio side keeps fractions, so 55 is stored as
  // 0.55 and has to come back as 55.
  c.Push(Int(-1)).Builtin(kBuiltinMusicVolume);
  c.Push(Int(-1)).Builtin(kBuiltinSoundVolume);
  c.Push(Int(-1)).Builtin(kBuiltinVoiceVolume);
  c.CallApp(0).Ret();
  ASSERT_NE(OpenCode(c), 0);
  EXPECT_NEAR(AudioVolumeGetMusic(), 0.55, 1e-6);
  EXPECT_NEAR(AudioVolumeGetSound(), 0.20, 1e-6);
  ASSERT_EQ(probes.size(), 1u);
  EXPECT_EQ(probes[0], "int:55 int:20 int:75");
}

TEST_F(ScriptRoutinesTest, StateVariablesThroughBuiltins) {
  StateSetUpdate(6, [] { return 0; });
  code c;
  // SetInt has no result, so three pops empty the stack. GetText leaves its result below two
  // arguments, and the 42 stored as an integer is read back as text. The name is written in three
  // ways, Count, count and COUNT, and means the same variable each time.
  c.Push(Int(42)).Push(Text("Count")).Push(Int(6)).Builtin(kBuiltinStateSetInt).Pop().Pop().Pop();
  c.Push(Text("")).Push(Text("count")).Push(Int(6)).Builtin(kBuiltinStateGetText).Pop().Pop();
  c.CallApp(0).Ret();
  ASSERT_NE(OpenCode(c), 0);
  ASSERT_EQ(probes.size(), 1u);
  EXPECT_EQ(probes[0], "text:42");
  EXPECT_EQ(StateVariableGetInteger(6, "COUNT"), 42);
}

TEST_F(ScriptRoutinesTest, PostsToAnotherScriptByFileName) {
  // b.vmc hands every event to PROBE; a.vmc posts to it and to itself.
  code listener;
  listener.CallApp(0).Ret();
  // The listener address is 0, the same place where the start code begins.
  test::WriteFile(dir.path() / "Sub" / "b.vmc", ScriptBytes(11, {"Probe"}, {}, listener.Bytes(), 0));
  ASSERT_NE(ScriptOpen("Sub\\b.vmc"), 0);
  // The folder part ("Sub\") is ignored; the name is compared without case.
  code poster;
  poster.Push(Text("hello")).Push(Int(7)).Push(Text("B")).Builtin(kBuiltinPostEvent).Pop().Pop().Pop();
  poster.Push(Text("self")).Push(Int(8)).Push(Text("a")).Builtin(kBuiltinPostEvent).Pop().Pop().Pop().Ret();
  // Taken after the Ret, so the start code ends before it and cannot run into the listener.
  int32_t selfListener = poster.Here();
  poster.CallApp(0).Ret();
  // Opening b.vmc ran the shared code at 0 as start code and so called PROBE once already; that
  // line has to go before the posts are counted.
  probes.clear();
  ASSERT_NE(Open(ScriptBytes(11, {"Probe"}, {}, poster.Bytes(), selfListener), "a.vmc"), 0);
  // Only the post to b.vmc is answered. The one a.vmc sends to itself from its start code adds no
  // line.
  ASSERT_EQ(probes.size(), 1u);
  EXPECT_EQ(probes[0], "text:HELLO int:7");
}

TEST_F(ScriptRoutinesTest, ParametersOfAPausedOrMissingThreadCannotBeReached) {
  EXPECT_EQ(ScriptParamGetInteger(99, -1, 1), 0);
  EXPECT_FALSE(ScriptParamSetString(99, -1, 1, "x"));
  code c;
  c.Push(Int(5)).Yield().Ret();
  scriptId id = OpenCode(c);
  ASSERT_NE(id, 0);
  ASSERT_TRUE(ScriptIsWaiting(id));
  // The yield keeps the thread and its 5 on the stack, yet slot 0 can be neither written nor read:
  // reading gives 0, the same answer as for script 99, which does not exist.
  EXPECT_FALSE(ScriptParamSetInteger(id, -1, 0, 1));
  EXPECT_EQ(ScriptParamGetInteger(id, -1, 0), 0);
}

}  // namespace
