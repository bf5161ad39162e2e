/*
 * Checks the variables kept with each state and the save files that carry them, against a fully
 * started engine in a temporary folder. Saves are compared byte for byte with hand-built text,
 * then loaded again whole, damaged and cut at every length. A save file is a 32-bit 1 followed by
 * chunks, each a three-letter tag, a 32-bit size and its content: STA holds state records, APP
 * whatever the caller's callback writes. Saving goes through a file named with .tmp, so a failed
 * save leaves the earlier one as it was.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <optional>

#include "framework/rynBytes.h"
#include "framework/rynDataFile.h"
#include "state/rynState.h"
#include "state/rynStateData.h"
#include "support/EngineStart.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

constexpr stateId kGame = 6;
constexpr stateId kOther = 3;

class StateDataTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::StartEngine(folder_.folder());
    // The game registers its states; only some of them carry a save name.
    StateSetUpdate(2, [] { return 0; });
    StateSetUpdate(kGame, [] { return 0; });
    StateSetUpdate(kOther, [] { return 0; });
    ASSERT_TRUE(StateSetSaveName(kGame, "Game"));
  }
  void TearDown() override { test::StopEngine(); }

  std::string Path(const std::string& name) const { return (folder_.path() / name).string(); }
  std::vector<std::string> LogLines() const { return test::ReadLines(folder_.path() / "results.log"); }

  test::TempDir folder_;
};

TEST_F(StateDataTest, TypedReadsConvertWhateverIsStored) {
  StateVariableSetInteger(kGame, "Score", 5);
  EXPECT_EQ(StateVariableGetString(kGame, "SCORE"), "5");
  EXPECT_EQ(StateVariableGetInteger(kGame, "score"), 5);
  EXPECT_TRUE(StateVariableGetBoolean(kGame, "score"));

  // Only the word true, in whatever case, reads as a true boolean, so "12" is false although the
  // stored integer 5 is true. An integer needs the whole text to be a number, which makes "12a" 0,
  // and a value too large stops at INT_MAX.
  struct {
    const char* text;
    bool asBoolean;
    int32_t asInteger;
  } strings[] = {
      {"TRUE", true, 0},
      {"tRuE", true, 0},
      {"yes", false, 0},
      {"12", false, 12},
      {"12a", false, 0},
      {"-7", false, -7},
      {"99999999999", false, INT_MAX},
      {"", false, 0},
  };
  for (const auto& c : strings) {
    StateVariableSetString(kGame, "Text", c.text);
    EXPECT_EQ(StateVariableGetBoolean(kGame, "text"), c.asBoolean) << c.text;
    EXPECT_EQ(StateVariableGetInteger(kGame, "text"), c.asInteger) << c.text;
    EXPECT_EQ(StateVariableGetString(kGame, "text"), c.text);
  }
  StateVariableSetBoolean(kGame, "Flag", true);
  EXPECT_EQ(StateVariableGetString(kGame, "flag"), "true");
  EXPECT_EQ(StateVariableGetInteger(kGame, "flag"), 1);
  StateVariableSetBoolean(kGame, "Flag", false);
  EXPECT_EQ(StateVariableGetString(kGame, "flag"), "false");
  StateVariableSetInteger(kGame, "Zero", 0);
  EXPECT_FALSE(StateVariableGetBoolean(kGame, "zero"));
}

TEST_F(StateDataTest, SettingANameAgainReplacesTheWholeVariable) {
  StateVariableSetBoolean(kGame, "a", true);
  StateVariableSetInteger(kGame, "b", 1);
  StateVariableSetString(kGame, "A", "text");
  // Names are stored in upper case, so "A" finds the slot of "a" and turns it from type 1,
  // boolean, to type 3, string. The order of the variables stays.
  const auto& vars = StateFind(kGame)->variables;
  ASSERT_EQ(vars.size(), 2u);
  EXPECT_EQ(vars[0].name, "A");
  EXPECT_EQ(vars[0].type, 3);
  EXPECT_EQ(vars[0].stringValue, "text");
  EXPECT_EQ(vars[1].name, "B");
}

TEST_F(StateDataTest, MissingVariablesAreLoggedAndReadAsNeutralValues) {
  EXPECT_EQ(StateVariableGet(kGame, "Nothing").type, 0);
  EXPECT_FALSE(StateVariableGetBoolean(kGame, "Nothing"));
  EXPECT_EQ(StateVariableGetInteger(kGame, "Nothing"), 0);
  EXPECT_EQ(StateVariableGetString(kGame, "Nothing"), "");
  // Four reads above, four lines: the typed getters log once each, as StateVariableGet does. The
  // lines are kept to show below that state 99 adds none.
  auto lines = LogLines();
  EXPECT_EQ(
      std::count(lines.begin(), lines.end(), "Error: StateVariableGet - Variable \"Nothing\" doesn't exist for state."),
      4);
  // A state without a record: silent, and setting does nothing.
  StateVariableSetInteger(99, "x", 1);
  EXPECT_EQ(StateVariableGet(99, "x").type, 0);
  EXPECT_EQ(LogLines().size(), lines.size());
}

TEST_F(StateDataTest, SaveFileLayoutAndSizeFields) {
  std::string path = Path("a.sav");
  // The callback writes no length of its own; the save puts the size, here 3, in front of what it
  // wrote.
  ASSERT_TRUE(StateDataSave(path, [](int32_t file, const std::string&) { DataFileRawWrite(file, "xyz", 3); }));
  byteWriter expected;
  expected.I32(1);
  expected.Text("STA");
  expected.I32(16);  // the one record: its size field and 12 bytes
  expected.I32(12);  // name length, "GAME", variable count
  expected.I32(4);
  expected.Text("GAME");
  expected.I32(0);
  expected.Text("APP");
  expected.I32(3);
  expected.Text("xyz");
  EXPECT_EQ(test::ReadFile(path), expected.AsString());
  EXPECT_FALSE(fs::exists(path + ".tmp"));

  StateVariableSetBoolean(kGame, "b", true);
  StateVariableSetInteger(kGame, "i", -2);
  StateVariableSetString(kGame, "s", "hi");
  ASSERT_TRUE(StateDataSave(path, nullptr));
  byteWriter vars;
  vars.I32(1);
  vars.Text("STA");
  vars.I32(4 + 12 + 7 + 10 + 12);
  vars.I32(12 + 7 + 10 + 12);  // name, count, then B, I and S
  vars.I32(4);
  vars.Text("GAME");
  vars.I32(3);
  vars.I32(1), vars.Text("B"), vars.U8(1), vars.U8(1);
  vars.I32(1), vars.Text("I"), vars.U8(2), vars.I32(-2);
  vars.I32(1), vars.Text("S"), vars.U8(3), vars.I32(2), vars.Text("hi");
  // Without a callback the APP chunk is still written, with size 0.
  vars.Text("APP");
  vars.I32(0);
  EXPECT_EQ(test::ReadFile(path), vars.AsString());
}

TEST_F(StateDataTest, SaveAndLoadRoundTripWithTheAppChunk) {
  StateVariableSetBoolean(kGame, "Seen", true);
  StateVariableSetInteger(kGame, "Score", 42);
  StateVariableSetString(kGame, "Script Room File", "Bin\\Rooms\\Pier");
  std::string path = Path("savegame1.sav");
  std::string writtenFor;
  ASSERT_TRUE(StateDataSave(path, [&](int32_t file, const std::string& p) {
    writtenFor = p;
    DataFileRawWrite(file, "app data", 8);
  }));
  EXPECT_EQ(writtenFor, path);  // the final name, not the temporary one

  StateVariableSetInteger(kGame, "Score", 0);
  StateVariableSetString(kGame, "Script Room File", "");
  StateVariableSetInteger(kGame, "Unsaved", 7);
  std::string app;
  ASSERT_TRUE(StateDataLoad(path, [&](int32_t file, const std::string& p) {
    EXPECT_EQ(p, path);
    char buffer[8];
    bool ok = DataFileRawRead(file, buffer, 8);
    app.assign(buffer, 8);
    return ok;
  }));
  EXPECT_EQ(app, "app data");
  EXPECT_TRUE(StateVariableGetBoolean(kGame, "seen"));
  EXPECT_EQ(StateVariableGetInteger(kGame, "score"), 42);
  EXPECT_EQ(StateVariableGetString(kGame, "script room file"), "Bin\\Rooms\\Pier");
  EXPECT_EQ(StateVariableGetInteger(kGame, "unsaved"), 7);  // loading does not clear
  EXPECT_FALSE(StateDataLoad(Path("none.sav"), nullptr));
}

TEST_F(StateDataTest, OnlyTheFirstStateRecordOfAChunkIsLoaded) {
  ASSERT_TRUE(StateSetSaveName(kOther, "Other"));  // registered after 6: its record comes second
  StateVariableSetInteger(kGame, "g", 1);
  StateVariableSetInteger(kOther, "o", 1);
  std::string path = Path("two.sav");
  // Both states end up in one STA chunk. The loader applies the first record and passes over the
  // rest, so kOther keeps the 0 set below.
  ASSERT_TRUE(StateDataSave(path, nullptr));
  StateVariableSetInteger(kGame, "g", 0);
  StateVariableSetInteger(kOther, "o", 0);
  ASSERT_TRUE(StateDataLoad(path, nullptr));
  EXPECT_EQ(StateVariableGetInteger(kGame, "g"), 1);
  EXPECT_EQ(StateVariableGetInteger(kOther, "o"), 0);
}

// Builds a save file by hand.
struct saveBuilder {
  byteWriter w;
  saveBuilder() { w.I32(1); }
  // A given size is written in place of the real one, so a chunk can claim more or less than it
  // holds. The content is still written whole.
  void Chunk(const std::string& tag, const std::string& content, std::optional<int32_t> size = {}) {
    w.Text(tag);
    w.I32(size ? *size : int32_t(content.size()));
    w.Text(content);
  }
};

std::string Record(const std::string& name, const std::vector<std::string>& variables) {
  byteWriter w;
  // The record's size field is left at 0, and the loads below read the variables all the same. For
  // "GAME" the name length is at byte 4, the name at 8 and the variable count at 12.
  w.I32(0);
  w.I32(int32_t(name.size()));
  w.Text(name);
  w.I32(int32_t(variables.size()));
  for (const std::string& v : variables) w.Text(v);
  return w.AsString();
}

std::string IntegerVariable(const std::string& name, int32_t value) {
  byteWriter w;
  w.I32(int32_t(name.size()));
  w.Text(name);
  // Type byte 2 marks an integer, followed by four bytes of value.
  w.U8(2);
  w.I32(value);
  return w.AsString();
}

TEST_F(StateDataTest, ChunksAreWalkedBySizeAndUnknownOnesSkipped) {
  saveBuilder b;
  // The loader has no use for this tag, so the walk passes over its 19 bytes by size.
  b.Chunk("XYZ", "whatever is in here");
  // No state has this save name, so LOST must neither end up in kGame nor stop the walk.
  b.Chunk("STA", Record("NOBODY", {IntegerVariable("LOST", 1)}));
  // The length 7 is given because the text has zero bytes in it; without it the string would end
  // after the first byte.
  const std::string booleanByte2("\x01\0\0\0B\x01\x02", 7);  // B, boolean, byte 2
  // The record name matches without regard to case, and the bytes after the record are passed over
  // with the chunk. C after B shows that the boolean was read at its right length.
  b.Chunk("STA", Record("game", {IntegerVariable("a", 1), booleanByte2, IntegerVariable("C", 3)}) + "trailing");
  bool appCalled = false;
  b.Chunk("APP", "ignored", 3);  // the reader reads less than the chunk holds
  b.w.Text("STA");               // a chunk cut off inside its size field
  std::string path = Path("walk.sav");
  test::WriteFile(path, b.w.AsString());
  ASSERT_TRUE(StateDataLoad(path, [&](int32_t, const std::string&) { return appCalled = true; }));
  EXPECT_TRUE(appCalled);
  EXPECT_EQ(StateVariableGetInteger(kGame, "a"), 1);
  EXPECT_EQ(StateVariableGet(kGame, "b").type, 1);
  EXPECT_FALSE(StateVariableGetBoolean(kGame, "b"));  // only the byte 1 is true
  EXPECT_EQ(StateVariableGetInteger(kGame, "c"), 3);
  EXPECT_EQ(StateVariableGet(kGame, "LOST").type, 0);
}

TEST_F(StateDataTest, HostileSizesNeitherHangNorAllocate) {
  struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"negative chunk size",
       [] {
         saveBuilder b;
         // -7 undoes the 3 bytes of tag and 4 of size, so a walk that simply added it would land
         // on this chunk again and never end.
         b.Chunk("STA", Record("GAME", {IntegerVariable("A", 1)}), -7);
         return b.w.AsString();
       }()},
      {"chunk size beyond the file",
       [] {
         saveBuilder b;
         b.Chunk("STA", Record("GAME", {IntegerVariable("A", 1)}), INT_MAX);
         b.Chunk("STA", Record("GAME", {IntegerVariable("B", 1)}));
         return b.w.AsString();
       }()},
      {"huge name length",
       [] {
         saveBuilder b;
         b.Chunk("STA", std::string("\0\0\0\0\xff\xff\xff\x7f", 8) + "GAME");
         return b.w.AsString();
       }()},
      {"negative string length",
       [] {
         saveBuilder b;
         b.Chunk("STA", Record("GAME", {std::string("\x01\0\0\0X\x03\xfe\xff\xff\xff", 10), IntegerVariable("A", 1)}));
         return b.w.AsString();
       }()},
      {"huge variable count",
       [] {
         saveBuilder b;
         std::string record = Record("GAME", {IntegerVariable("A", 1)});
         // Byte 12 is the count, after 4 bytes of size, 4 of name length and "GAME". It now
         // promises 0x7FFFFFFF variables where one exists.
         record.replace(12, 4, "\xff\xff\xff\x7f");
         b.Chunk("STA", record);
         return b.w.AsString();
       }()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string path = Path("hostile.sav");
    test::WriteFile(path, c.bytes);
    // A damaged file still counts as loaded, unlike the missing one in the round-trip test.
    EXPECT_TRUE(StateDataLoad(path, nullptr));
  }
  // Where a variable was complete before the damage, it was applied.
  EXPECT_EQ(StateVariableGetInteger(kGame, "a"), 1);
}

TEST_F(StateDataTest, TruncatedAnywhereLoadsWhatCameBeforeTheCut) {
  for (int i = 0; i < 6; ++i) StateVariableSetInteger(kGame, "v" + std::to_string(i), 100 + i);
  StateVariableSetString(kGame, "text", "a longer text value");
  std::string path = Path("full.sav");
  ASSERT_TRUE(StateDataSave(path, [](int32_t file, const std::string&) { DataFileRawWrite(file, "APPDATA!", 8); }));
  const std::string full = test::ReadFile(path);
  std::string cut = Path("cut.sav");
  size_t before = 0;
  for (size_t length = 0; length <= full.size(); ++length) {
    test::WriteFile(cut, full.substr(0, length));
    // Variables left from the previous length would otherwise be counted as loaded from this one.
    StateFind(kGame)->variables.clear();
    int appCalls = 0;
    ASSERT_TRUE(StateDataLoad(cut, [&](int32_t file, const std::string&) {
      char buffer[8];
      ++appCalls;
      return DataFileRawRead(file, buffer, 8);
    }));
    size_t loaded = StateFind(kGame)->variables.size();
    EXPECT_GE(loaded, before) << "length " << length;  // a longer file never loads less
    before = loaded;
    EXPECT_LE(appCalls, 1);
  }
  EXPECT_EQ(before, 7u);
  EXPECT_EQ(StateVariableGetString(kGame, "text"), "a longer text value");
}

// ---- Saving never destroys the previous save -------------------------------

TEST_F(StateDataTest, AFailedWriteLeavesThePreviousSaveAsItWas) {
  std::string path = Path("savegame1.sav");
  StateVariableSetInteger(kGame, "Score", 1);
  ASSERT_TRUE(StateDataSave(path, nullptr));
  const std::string previous = test::ReadFile(path);

  // In a child process whose files may not grow past 16 KiB, a save whose
  // app chunk is 64 KiB fails part-way through its writes.
  StateVariableSetInteger(kGame, "Score", 2);
  // The limit and the ignored signal hold for a whole process, and a lowered hard limit can't
  // normally be raised again, so only a child gets them. Score is already 2 in both processes.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // By default SIGXFSZ ends the process at the limit; ignored, it lets the write fail with an
    // error that StateDataSave can report.
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit{16384, 16384};
    setrlimit(RLIMIT_FSIZE, &limit);
    std::string big(65536, 'x');
    bool saved = StateDataSave(
        path, [&](int32_t file, const std::string&) { DataFileRawWrite(file, big.data(), int32_t(big.size())); });
    // The code is 0 when the save failed, as the test expects. _exit leaves at once, so the child
    // runs none of the fixture's teardown and the parent keeps its folder.
    _exit(saved ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the save should have reported failure";
  EXPECT_EQ(test::ReadFile(path), previous);
  EXPECT_FALSE(fs::exists(path + ".tmp"));
  // The child wrote its error to the same log file, so the parent can find it there.
  auto lines = LogLines();
  EXPECT_NE(
      std::find(lines.begin(), lines.end(), "Error: StateDataSave - Unable to write the save file \"" + path + "\"."),
      lines.end());

  // The same save without the limit replaces the file.
  ASSERT_TRUE(StateDataSave(path, nullptr));
  EXPECT_NE(test::ReadFile(path), previous);
  ASSERT_TRUE(StateDataLoad(path, nullptr));
  EXPECT_EQ(StateVariableGetInteger(kGame, "score"), 2);
}

TEST_F(StateDataTest, ASaveThatCannotBeCreatedChangesNothing) {
  std::string path = Path("autosave.sav");
  ASSERT_TRUE(StateDataSave(path, nullptr));
  const std::string previous = test::ReadFile(path);
  // Opening the temporary file for writing fails on a folder of that name, before the real save is
  // touched.
  fs::create_directory(path + ".tmp");  // something in the way of the temporary file
  StateVariableSetInteger(kGame, "Score", 9);
  EXPECT_FALSE(StateDataSave(path, nullptr));
  EXPECT_EQ(test::ReadFile(path), previous);
  EXPECT_FALSE(StateDataSave(Path("no/such/folder/x.sav"), nullptr));
}

}  // namespace
