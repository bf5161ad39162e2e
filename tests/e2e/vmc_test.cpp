// hlc vmc: assembling, printing and running script files.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

using namespace std::string_literals;

#include "framework/rynBytes.h"
#include "script/rynScriptFile.h"
#include "support/TestSupport.h"

namespace {

// Google Test builds a new fixture object for each test, so every test starts with its own folder
// and no script carries over from another. The helpers run hlc as a child process and pass data to
// it through files in that folder. Within one test the names are reused: a second Asm with the
// same name replaces the first file.
class VmcTest : public ::testing::Test {
 protected:
  // This runs in the test process's own current folder, so callers pass full paths built by Path.
  // Only RunScript changes the folder.
  test::runResult Hlc(const std::vector<std::string>& args) {
    std::vector<std::string> argv{test::HlcPath(), "vmc"};
    argv.insert(argv.end(), args.begin(), args.end());
    return test::Run(argv);
  }
  std::string Path(const std::string& name) { return (dir.path() / name).string(); }
  // Assembles a text; answers the file's bytes (empty when asm failed).
  std::string Asm(const std::string& text, const std::string& name = "a") {
    test::WriteFile(Path(name + ".vms"), text);
    test::runResult r = Hlc({"asm", Path(name + ".vms"), Path(name + ".vmc")});
    // EXPECT rather than ASSERT: Google Test's ASSERT macros return without a value and so cannot
    // stand in a function that returns a string. Callers that need the bytes check for an empty
    // result themselves.
    EXPECT_EQ(r.status, 0) << r.err;
    return r.status == 0 ? test::ReadFile(Path(name + ".vmc")) : std::string();
  }
  // dis, then asm of what dis printed: answers the rebuilt bytes.
  std::string RoundTrip(const std::string& bytes) {
    test::WriteFile(Path("in.vmc"), bytes);
    test::runResult dis = Hlc({"dis", Path("in.vmc")});
    EXPECT_EQ(dis.status, 0) << dis.err;
    // dis prints its text on standard output, so the captured output is saved unchanged as the
    // source for asm.
    test::WriteFile(Path("out.vms"), dis.out);
    test::runResult again = Hlc({"asm", Path("out.vms"), Path("out.vmc")});
    // The disassembly joins the message because it is the very text asm refused, and the folder is
    // gone once the test ends.
    EXPECT_EQ(again.status, 0) << again.err << "\n" << dis.out;
    return test::ReadFile(Path("out.vmc"));
  }
  test::runResult RunScript(const std::string& name, std::vector<std::string> extra) {
    std::vector<std::string> argv{test::HlcPath(), "vmc", "run", name};
    argv.insert(argv.end(), extra.begin(), extra.end());
    // Scripts are found from the current folder, as the game finds them.
    std::vector<std::string> shell{"/bin/sh", "-c", "cd \"$0\" && exec \"$@\"", dir.path().string()};
    // The words after the -c text become $0 and then $@: the folder is $0 and the hlc command is
    // the rest. Passed this way, spaces and quotes in an argument such as "PLAY" need no escaping,
    // and exec makes the status that comes back hlc's own.
    shell.insert(shell.end(), argv.begin(), argv.end());
    return test::Run(shell);
  }
  test::TempDir dir;
};

// Jumps fall through when the values differ, so each test is followed by a ret for the case that
// does not match. The routine is called by its index, 0, the first one declared.
const char* const kPlay = R"(; calls AppPlay when PLAY is clicked
version 11
routine "AppPlay"
listener 1 listen
code
  ret
listen:
  jeq %a1, -4, click
  ret
click:
  jeq %a2, "PLAY", play
  ret
play:
  callapp 0
  ret
)";

TEST_F(VmcTest, ClickExampleCallsItsRoutineOnlyForPlay) {
  std::string bytes = Asm(kPlay, "play");
  // The s suffix keeps the zero bytes. A plain literal would end at its first byte, which is zero,
  // and the comparison below would then be of two empty strings and hold for whatever asm wrote.
  const std::string code =
      "\x00\x4C\x01\x01\x00\x00\x00\x00\xFC\xFF\xFF\xFF\x11\x00\x00\x00\x00\x4C\x01\x02\x00\x00"
      "\x00\x02\x04\x00\x50\x4C\x41\x59\x23\x00\x00\x00\x00\x1F\x00\x00\x00"s;
  // Must precede the subtraction below: with fewer bytes than the code, the unsigned difference
  // would wrap and substr would throw. It also catches the empty string of a failed Asm.
  ASSERT_GE(bytes.size(), code.size());
  EXPECT_EQ(bytes.substr(bytes.size() - code.size()), code);
  test::runResult play = RunScript("play.vmc", {"--event", "-4", "PLAY"});
  EXPECT_EQ(play.status, 0) << play.err;
  EXPECT_EQ(play.out, "call APPPLAY text:\"PLAY\" int:-4\n");
  // The event number still matches, but "STOP" fails the second comparison and the listener
  // reaches ret without a call.
  test::runResult stop = RunScript("play.vmc", {"--event", "-4", "STOP"});
  EXPECT_EQ(stop.status, 0) << stop.err;
  EXPECT_EQ(stop.out, "");
}

TEST_F(VmcTest, TicksRunForkedThreads) {
  // The 0 pushed before the loop stays on the stack as %l0, the counter. Each pass pushes true for
  // the call and pops it again, so the stack does not grow and %l0 stays in place over the yield.
  // The routine is named here in another case than its declaration.
  std::string bytes = Asm(R"(version 11
routine "AppTick"
code
  fork main
  push 0
again:
  add 1, %l0
  push true
  callapp "apptick"
  pop
  yield
  jmp again
main:
  ret
)",
                          "tick");
  ASSERT_FALSE(bytes.empty());
  test::runResult r = RunScript("tick.vmc", {"--ticks", "3"});
  EXPECT_EQ(r.status, 0) << r.err;
  // One pass for each tick: %l0 goes from 0 to 1, 2 and 3, and each call lists the counter before
  // the true pushed after it.
  EXPECT_EQ(r.out, "call APPTICK int:1 bool:true\ncall APPTICK int:2 bool:true\ncall APPTICK int:3 bool:true\n");
}

TEST_F(VmcTest, RunReportsALoadFailureOnStandardError) {
  std::string bytes = Asm("version 11\n", "ok");
  // The version is the file's first number, low byte first, so this turns 11 into 12. It has to be
  // patched in, as asm itself refuses a text that says version 12.
  bytes[0] = 12;
  test::WriteFile(Path("new.vmc"), bytes);
  test::runResult r = RunScript("new.vmc", {});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("Error: ScriptFileLoad - Script uses unsupported features.  Script requires version 12.  "
                       "Module supports up to 11."),
            std::string::npos)
      << r.err;
}

TEST_F(VmcTest, DocumentedExampleAssemblesRunsAndRoundTrips) {
  std::string doc = test::ReadFile(std::string(HL_SOURCE_DIR) + "/tools/hlc/VMS.md");
  size_t start = doc.find("```vms\n");
  ASSERT_NE(start, std::string::npos);
  // Skips the opening fence, whose three backquotes, "vms" and line break make 7 characters. The
  // text then runs up to the next fence.
  start += 7;
  std::string text = doc.substr(start, doc.find("```", start) - start);
  std::string bytes = Asm(text, "menu");
  ASSERT_FALSE(bytes.empty());
  // Done on the whole example, before the two objects are cut out below, so their attributes are
  // round-tripped as well.
  EXPECT_EQ(RoundTrip(bytes), bytes);
  // Loading compiles the objects: a Mat needs its map and an Atex a texture on
  // a display, which a run without a window has not; the run leaves those two
  // objects out (the code names objects when it is assembled).
  for (const char* object : {"object Mat \"MAP\"", "object Atex \"WATER\""}) {
    size_t at = text.find(object);
    ASSERT_NE(at, std::string::npos) << object;
    // Erases from the object's first line through its "end" line; the 4 counts "end" and its line
    // break. With the object at 100 and its end at 150, 54 characters go. The first "end" found
    // must be the object's own, so a nested block in either object would break this cut.
    text.erase(at, text.find("end\n", at) + 4 - at);
  }
  ASSERT_FALSE(Asm(text, "menu").empty());
  // Uses the menu.vmc just rewritten without the two objects. The first event is sent in lower
  // case, yet the call is expected to show "PLAY".
  test::runResult r = RunScript("menu.vmc", {"--event", "-4", "play", "--event", "-4", "SAVES", "--ticks", "2"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "call APPNEWGAME text:\"PLAY\" int:-4\ncall APPQUIT text:\"SAVES\" int:-4 int:0 text:\"Load Monday\"\n");
}

// Objects of every type with every field set, at a version.
scriptFileData EveryType(int32_t version, std::mt19937& random) {
  scriptFileData d;
  d.version = version;
  d.appRoutineNames = {"AppOne", "app \"two\"\n"};
  // Type -1 has to come without values: the loop below would otherwise use size_t(-1) as an index
  // into the type table.
  for (int32_t type = -1; type <= 13; ++type) {
    scriptFileObject o = ScriptFileObjectNew(type, version);
    o.name = type == kObjImage ? "two words" : "Obj" + std::to_string(type);
    o.display = uint8_t(type & 3);
    // Gives -3 to 3. The remainder is made signed before the subtraction, as an unsigned one would
    // wrap below zero.
    if (version >= 4) o.order = int32_t(random() % 7) - 3;
    for (size_t f = 0; f < o.values.size(); ++f) {
      scriptFileValue& v = o.values[f];
      v.present = ScriptFileFieldPresent(ScriptFileTypes()[size_t(type)].fields[f], version);
      v.number = ScriptFileTypes()[size_t(type)].fields[f].kind == scriptFieldKind::u8 ? int32_t(random() % 256)
                                                                                       : int32_t(random());
      // A control byte, a byte outside ASCII, a backslash and a quote make dis escape the text and
      // asm undo it. The field's index keeps the texts of one object apart.
      v.text = type == kObjList ? "Vertical" : std::string("t\x01\xFF\\\"") + std::to_string(f);
      v.frames.blend = version >= 2 ? uint8_t(random()) : 0;
      v.frames.memory = version >= 3 ? uint8_t(random()) : 0;
      v.frames.frames = {{version >= 8 ? "a.mat" : "", {"x.bmp", ""}}, {"", {}}};
      // INT32_MIN is the edge for reading numbers: its magnitude, 2147483648, does not fit in a
      // signed 32-bit integer.
      v.triangles = {{1, -2, 3, 4, 5, 6, 7, 8, 9, 10, 11, INT32_MIN}};
      v.names = {"Obj0", "two words"};
    }
    d.objects.push_back(o);
  }
  d.listenerFlag = uint8_t(random());
  return d;
}

TEST_F(VmcTest, DisThenAsmGivesBackEveryFileByteForByte) {
  // A fixed seed gives the same sequence on every run, so a failing version can be reproduced.
  std::mt19937 random(7);
  for (int32_t version = 1; version <= 11; ++version) {
    scriptFileData d = EveryType(version, random);
    // Well-formed code for every instruction shape, then noise.
    byteWriter c;
    const uint8_t program[] = {0x19, 0x00, 0x05, 0x00, 0x00, 0x00,  // push 5
                               0x59, 0x01, 0x02, 0x00, 0x00, 0x00,  // push %a2
                               0x19, 0x02, 0x02, 0x00, 'h',  'i',   // push "hi" (version 9 on)
                               0x19, 0x01, 0x01,                    // push true
                               0xD2, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // add %l0, %s0
                               0x45, 0x07, 0x03, 0x00, 0x00, 0x00,                                // not %m7:3
                               0x0C, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x01, 0x00, 0x00, 0x00,
                               0x00,                                                  // jeq 1, true, 0
                               0x0A, 0xFF, 0xFF, 0x00, 0x00,                          // jmp @65535
                               0x01, 0x00, 0x00, 0x00, 0x00,                          // call 0
                               0x25, 0x03, 0x00, 0x00, 0x00,                          // fork 3
                               0x1F, 0x01, 0x00, 0x20, 0x27, 0x00,                    // callapp 1, builtin 39
                               0x22, 0x06, 0x00, 0x05, 0x03, 0x02, 0x00, 0x00, 0x00,  // get List.itemText[2]
                               0x21, 0x06, 0x00, 0x0B, 0x00, 0x02, 0x00, 0x00, 0x00,  // set List.kind, 2
                               0x22, 0x63, 0x00, 0xC8,                                // get #99.#200
                               0x22, 0x01, 0x00, 0xFF,                                // get Obj0.order
                               0x1A, 0x23, 0x24, 0x00, 0x02, 0x1B, 0xC0, 0x80};       // pop nop yield ret, junk
    for (uint8_t b : program) c.U8(b);
    for (int i = 0; i < 300; ++i) c.U8(uint8_t(random()));
    d.code = c.Take();
    // 6 is where the second instruction starts, since "push 5" takes six bytes. 100000 lies far
    // past the few hundred bytes of code, so version 5 tries a listener address outside it.
    d.listenerAddress = version == 5 ? 100000 : 6;
    if (version == 11) d.trailing = {0, 1, 2};
    // The file is written by the library and not by asm, so a mistake asm makes cannot also be in
    // the bytes it is compared with.
    std::vector<uint8_t> file = ScriptFileWrite(d);
    std::string bytes(file.begin(), file.end());
    ASSERT_EQ(RoundTrip(bytes), bytes) << "version " << version;
  }
  // Pure noise as code, and empty code.
  for (size_t length : {0, 1, 64, 1000}) {
    scriptFileData d;
    d.version = 11;
    for (size_t i = 0; i < length; ++i) d.code.push_back(uint8_t(random()));
    std::vector<uint8_t> file = ScriptFileWrite(d);
    std::string bytes(file.begin(), file.end());
    ASSERT_EQ(RoundTrip(bytes), bytes) << length << " bytes";
  }
}

TEST_F(VmcTest, FuzzCorpusFilesThatLoadRoundTrip) {
  size_t loaded = 0;
  for (const auto& entry :
       std::filesystem::directory_iterator(std::string(HL_SOURCE_DIR) + "/fuzz/corpus/script_fuzz")) {
    std::string bytes = test::ReadFile(entry.path());
    test::WriteFile(Path("in.vmc"), bytes);
    // Files that dis refuses are passed over, as the corpus may hold broken ones.
    if (Hlc({"dis", Path("in.vmc")}).status != 0) continue;
    ++loaded;
    EXPECT_EQ(RoundTrip(bytes), bytes) << entry.path();
  }
  // Without this floor the test would pass even if dis refused every file.
  EXPECT_GE(loaded, 4u);
}

TEST_F(VmcTest, AsmErrorsNameTheLine) {
  struct bad {
    std::string text, message;
  };
  // Each message starts with the line number, counted from 1, and is joined to the file name
  // below, as in "bad.vms:1: version 12 is newer than 11". Some are only the beginning of the
  // message. Limits are tried one step outside: 256 characters against 255, and 4294967296, one
  // more than 32 bits can hold.
  const bad cases[] = {
      {"version 12\n", ":1: version 12 is newer than 11"},
      {"routine \"A\"\n", ":1: the file must start with \"version N\""},
      {"version 3\nobject Display \"D\" display 0 order 1\nend\n", ":2: order is absent from version 3"},
      {"version 8\nobject Label \"L\" display 0\n  alpha 5\nend\n", ":3: attribute alpha is absent from version 8"},
      {"version 10\nobject Button \"B\" display 0 order 0\n  text \"x\"\nend\n", ":3: attribute text is absent"},
      {"version 7\nobject Image \"I\" display 0 order 0\n  frames\n    frame mat \"m\" \"a\"\n  end\nend\n",
       ":4: mat is absent from version 7"},
      {"version 1\nobject Image \"I\" display 0\n  frames blend 1\n  end\nend\n", ":3: blend is absent"},
      {"version 11\nobject Button \"B\" display 0 order 0\n  colour 3\nend\n",
       ":3: object type Button has no attribute"},
      {"version 11\nobject Blob \"B\" display 0\nend\n", ":2: unknown object type"},
      {"version 11\ncode\n  ret\n  jmp nowhere\n", ":4: unknown label \"nowhere\""},
      {"version 11\ncode\n  frob 1\n", ":3: unknown instruction \"frob\""},
      {"version 11\ncode\n  push\n", ":3: push takes 1 operand"},
      {"version 11\ncode\n  add 1, 2\n", ":3: expected a variable"},
      {"version 11\ncode\n  get NOBODY.left\n", ":3: no object named \"NOBODY\""},
      {"version 11\nobject List \"L\" display 0 order 0\nend\ncode\n  get L.itemText\n",
       ":5: attribute itemText needs an [index]"},
      {"version 8\ncode\n  push \"" + std::string(256, 'x') + "\"\n", ":3: text literal longer than 255 bytes"},
      {"version 11\ncode\n  push 4294967296\n", ":3: expected a 32-bit integer"},
      {"version 11\ncode\n  push \"open\n", ":3: text without closing quote"},
  };
  for (const bad& b : cases) {
    test::WriteFile(Path("bad.vms"), b.text);
    test::runResult r = Hlc({"asm", Path("bad.vms"), Path("bad.vmc")});
    EXPECT_EQ(r.status, 1) << b.text;
    EXPECT_NE(r.err.find("bad.vms" + b.message), std::string::npos) << r.err;
  }
}

TEST_F(VmcTest, DisRefusesWhatTheLoaderRefuses) {
  // The length is given because the bytes contain zeros: without it the string would end after the
  // first byte.
  test::WriteFile(Path("short.vmc"), std::string("\x0B\x00\x00\x00\x01\x00\x00\x00", 8));
  test::runResult r = Hlc({"dis", Path("short.vmc")});
  EXPECT_EQ(r.status, 1);
  // The same "Error: ScriptFileLoad" form that vmc run prints when a script fails to load.
  EXPECT_NE(r.err.find("Error: ScriptFileLoad - Unable to read app routine 0."), std::string::npos) << r.err;
}

}  // namespace
