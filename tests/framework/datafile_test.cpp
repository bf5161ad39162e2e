/*
 * Checks how game files are found and read, by writing files and hand-built archives into a
 * temporary game folder and opening them through a running engine. Tests on the fixture write
 * their files, call Start, and call it again after changing archives or patch folders. Archive
 * builds well-formed archives, while Header and Entry let a test state counts, offsets and lengths
 * that do not fit the bytes. One group of tests runs the same reads on a loose file, an archive
 * entry and a cached copy. Others cover the directory parser and raw files, which have handles and
 * calls of their own.
 */
#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <climits>
#include <numeric>

#include "framework/rynBytes.h"
#include "framework/rynDataFile.h"
#include "support/EngineStart.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

struct entrySpec {
  std::string name;
  std::string data;
  // Number of bytes between the length byte and the name. Offset, size and name length take 10;
  // whatever is above that becomes filler.
  uint8_t headerLength = 10;
};

// An archive as the game's tools write it: header, directory, then the data.
std::string Archive(const std::vector<entrySpec>& entries) {
  // Starts from the 11 header bytes and adds each entry's full length, so the first data offset is
  // known before writing. {"A.TXT", "first", 12} takes 1 + 12 + 5 = 18 bytes.
  size_t directory = 11;
  for (const entrySpec& e : entries) directory += 1 + e.headerLength + e.name.size();
  byteWriter w;
  w.Text("VOLPA");
  w.U16(1);
  w.I32(int32_t(entries.size()));
  size_t offset = directory;
  for (const entrySpec& e : entries) {
    w.U8(e.headerLength);
    w.I32(int32_t(offset));
    w.I32(int32_t(e.data.size()));
    w.U16(uint16_t(e.name.size()));
    // The filler goes before the name and is not zero, so a reader that ignores the header length
    // would get a visibly wrong name.
    for (int i = 10; i < e.headerLength; ++i) w.U8(0xEE);
    w.Text(e.name);
    offset += e.data.size();
  }
  // Must follow the order of the directory loop, because the offsets there were added up in that
  // order.
  for (const entrySpec& e : entries) w.Text(e.data);
  return w.AsString();
}

// The same size and seed give the same bytes, so a test can call it again for the expected content
// instead of keeping a copy. The unsigned arithmetic may wrap. Bits 16 to 23 are taken because the
// lowest bits of such a generator repeat after few steps.
std::string Pattern(size_t size, unsigned seed = 1) {
  std::string s(size, '\0');
  uint32_t x = seed * 2654435761u + 1;
  for (char& c : s) {
    x = x * 1103515245u + 12345u;
    c = char(x >> 16);
  }
  return s;
}

// Opens a name and reads it whole; "<none>" when it is found nowhere.
std::string ReadAll(const std::string& name) {
  int32_t h = DataFileOpen(name);
  if (!h) return "<none>";
  std::string data(size_t(DataFileSize(h)), '\0');
  int32_t n = DataFileRead(h, data.data(), int32_t(data.size()));
  data.resize(size_t(std::max(n, 0)));
  DataFileClose(h);
  return data;
}

// The engine is not started in a SetUp, since each test has to fill the game folder first.
// GoogleTest makes a new fixture object for each test, so no test sees another's folder.
class DataFileTest : public ::testing::Test {
 protected:
  // Also runs after a failed ASSERT, and before game_ is destroyed, so the engine is stopped while
  // its folder still exists.
  void TearDown() override {
    if (started_) test::StopEngine();
  }
  void Start(const std::vector<std::string>& switches = {}) {
    // Lets a test change the folder and call Start again to have it looked at afresh.
    if (started_) test::StopEngine();
    test::StartEngine(game_.folder(), switches);
    started_ = true;
  }
  void Write(const std::string& relative, const std::string& bytes) { test::WriteFile(game_.path() / relative, bytes); }

  test::TempDir game_;
  bool started_ = false;
};

TEST_F(DataFileTest, ResolvesPatchFoldersArchivesAndLooseFilesInOrder) {
  // Among archives the one whose upper-cased name sorts first wins, and an
  // archive's copy wins over a loose file.
  Write("B.vpa", Archive({{"BIN\\X.TXT", "from B"}, {"Bin\\y.txt", "y from B"}}));
  // Upper-cased, A.VPA sorts before B.VPA. Compared as written, "B" (66) would come before "a"
  // (97) and the wrong archive would win.
  Write("a.vpa", Archive({{"bin\\x.txt", "from a"}}));
  Write("Bin/x.txt", "loose");
  Write("Bin/y.txt", "loose y");
  Write("Bin/z.txt", "loose z");
  Start();
  EXPECT_EQ(ReadAll("Bin\\x.txt"), "from a");
  // a.vpa has no such entry, so the search has to go on to B.vpa before it tries the loose file.
  EXPECT_EQ(ReadAll("BIN\\Y.TXT"), "y from B");
  EXPECT_EQ(ReadAll("Bin\\z.txt"), "loose z");
  // Archive names keep their separators: "/" is not "\".
  EXPECT_EQ(ReadAll("bin/y.txt"), "loose y");
  EXPECT_EQ(ReadAll("Bin\\missing.txt"), "<none>");
}

TEST_F(DataFileTest, PatchFolderWinsOverPatchedArchiveEntryAndNewestPatchFirst) {
  Write("Data.vpa", Archive({{"BIN\\X.TXT", "base"}, {"PATCH000001\\BIN\\X.TXT", "archive patch 1"}}));
  Write("Patch000002/Bin/x.txt", "folder patch 2");
  Write("Patch000002/Bin/only2.txt", "only in 2");
  Start();
  EXPECT_EQ(ReadAll("Bin\\x.txt"), "folder patch 2");
  EXPECT_EQ(ReadAll("Bin\\only2.txt"), "only in 2");

  // With folder 2 gone, the patch entry inside the archive must still win over the plain entry of
  // the same archive.
  fs::remove_all(game_.path() / "Patch000002");
  Start();
  EXPECT_EQ(ReadAll("Bin\\x.txt"), "archive patch 1");
}

TEST_F(DataFileTest, OnlyPatchPlusSixDigitsOfAPositiveNumberIsAPatchFolder) {
  Write("Bin/x.txt", "base");
  // Each name breaks one part of the rule: too few digits, the number zero, a letter, seven
  // digits. The last two have six characters after "Patch" that a lenient number parser would read
  // as -1 and 1.
  for (const char* folder : {"Patch1", "Patch000000", "Patch00000a", "Patch0000001", "Patch-00001", "Patch+00001"})
    Write(std::string(folder) + "/Bin/x.txt", folder);
  Start();
  EXPECT_EQ(ReadAll("Bin\\x.txt"), "base");

  Write("pAtCh000007/bin/X.TXT", "lower-case patch folder");
  Start();
  EXPECT_EQ(ReadAll("Bin\\x.txt"), "lower-case patch folder");
}

TEST_F(DataFileTest, PatchEntriesInArchivesNeedASeparatorAfterTheNumber) {
  // Without the check for a separator, the number 3 would be read and the X taken as part of the
  // path.
  Write("Data.vpa", Archive({{"BIN\\X.TXT", "base"}, {"PATCH000003X\\BIN\\X.TXT", "no separator"}}));
  Start();
  EXPECT_EQ(ReadAll("Bin\\x.txt"), "base");
}

TEST_F(DataFileTest, LooseFilesMatchEachComponentIgnoringCaseButExactFirst) {
  Write("bin/menus/MAIN/MainMenu.VMC", "menu");
  // Two names that differ only in case need a file system that tells them apart. There the exact
  // spelling has to decide, whichever of the two the folder lists first.
  Write("Bin2/x.txt", "lower");
  Write("Bin2/X.TXT", "upper");
  Start();
  EXPECT_EQ(ReadAll("Bin\\Menus\\Main\\mainmenu.vmc"), "menu");
  EXPECT_EQ(ReadAll("bin/menus/main/MAINMENU.vmc"), "menu");
  EXPECT_EQ(ReadAll("Bin2\\X.TXT"), "upper");
  EXPECT_EQ(ReadAll("Bin2\\x.txt"), "lower");
  EXPECT_EQ(ReadAll("Bin\\Menus"), "<none>");  // a folder is not a file
  // Returns the spelling found on disk with forward slashes, and accepts a folder, which opening
  // as a file does not.
  EXPECT_EQ(DataFileFindOnDisk(game_.folder(), "BIN\\MENUS\\main"), game_.folder() + "bin/menus/MAIN");

  // A file added while running is still found, whatever the case asked for.
  Write("bin/menus/MAIN/Later.TXT", "later");
  EXPECT_EQ(ReadAll("Bin\\Menus\\Main\\later.txt"), "later");
}

TEST_F(DataFileTest, AbsoluteNamesAreNotUnderTheGameFolder) {
  test::TempDir elsewhere;
  test::WriteFile(elsewhere.path() / "Abs.txt", "absolute");
  Start();
  // The folder part is given as it is on disk; only the file name differs in case.
  EXPECT_EQ(ReadAll(elsewhere.folder() + "abs.TXT"), "absolute");
}

TEST_F(DataFileTest, EntryHeaderLengthAboveTenSkipsExtraBytes) {
  // 12 adds 2 bytes of filler, and 255, the most one byte can hold, adds 245. The entries after
  // the first are only found if exactly that many are skipped.
  Write("Data.vpa", Archive({{"A.TXT", "first", 12}, {"B.TXT", "second", 10}, {"C.TXT", "third", 255}}));
  Start();
  EXPECT_EQ(ReadAll("a.txt"), "first");
  EXPECT_EQ(ReadAll("b.txt"), "second");
  EXPECT_EQ(ReadAll("c.txt"), "third");
}

TEST_F(DataFileTest, ReadLineEndsAtCarriageReturnAndDropsLineFeeds) {
  Write("lines.txt", std::string("a\nb\r\nc"));
  Start();
  int32_t h = DataFileOpen("lines.txt");
  ASSERT_GT(h, 0);
  // The line feed after "a" is dropped and the carriage return ends the line. The line feed behind
  // it is still unread, which is why the end is not yet reached; the next call drops it before
  // "c".
  EXPECT_EQ(DataFileReadLine(h), "ab");
  EXPECT_FALSE(DataFileEof(h));
  EXPECT_EQ(DataFileReadLine(h), "c");
  EXPECT_TRUE(DataFileEof(h));
  EXPECT_EQ(DataFileReadLine(h), "");
  EXPECT_TRUE(DataFileEof(h));
  DataFileClose(h);
}

// The same reads must give the same bytes from every kind of source.
enum class sourceKind { loose, archive, cached };

// Runs each TEST_P below once for every kind of source, so a difference between them shows as a
// failure of that one variant.
class DataFileSources : public DataFileTest, public ::testing::WithParamInterface<sourceKind> {
 protected:
  // Puts the content under the name "Bin\data.bin" in the kind of source.
  void Provide(const std::string& content) {
    // PAD puts the content at offset 63 + 333 = 396, so reads that forget the entry's offset fail.
    // TAIL follows directly, so reads that run past the entry's end would deliver its bytes.
    if (GetParam() == sourceKind::archive)
      Write("Data.vpa", Archive({{"PAD", Pattern(333, 9)}, {"BIN\\DATA.BIN", content}, {"TAIL", "tail bytes"}}));
    else
      Write("Bin/data.bin", content);
    Start();
    if (GetParam() == sourceKind::cached) {
      // Has to come before the file is removed, since the copy is made from it.
      ASSERT_TRUE(DataFileCache("Bin\\data.bin"));
      fs::remove(game_.path() / "Bin/data.bin");  // from now on only the memory copy exists
    }
  }
};

TEST_P(DataFileSources, ReadAtTheEndIsShortAndReadBlockFails) {
  Provide(Pattern(100));
  int32_t h = DataFileOpen("Bin\\data.bin");
  ASSERT_GT(h, 0);
  EXPECT_EQ(DataFileSize(h), 100);
  char buffer[16];
  ASSERT_TRUE(DataFileSeek(h, 95));
  // Only 5 of the 10 bytes are left from 95. A plain read returns that count, while the block read
  // further down asks for 98 + 3 = 101 bytes of 100 and fails.
  EXPECT_EQ(DataFileRead(h, buffer, 10), 5);
  EXPECT_EQ(std::string(buffer, 5), Pattern(100).substr(95));
  EXPECT_EQ(DataFilePosition(h), 100);
  EXPECT_TRUE(DataFileEof(h));
  EXPECT_EQ(DataFileRead(h, buffer, 10), 0);
  ASSERT_TRUE(DataFileSeek(h, 98));
  EXPECT_FALSE(DataFileReadBlock(h, buffer, 3));
  ASSERT_TRUE(DataFileSeek(h, 500));  // past the end: allowed, nothing to read
  EXPECT_EQ(DataFileRead(h, buffer, 10), 0);
  EXPECT_FALSE(DataFileSeek(h, -1));
  ASSERT_TRUE(DataFileSeek(h, 0));
  // The end is judged by the position, so seeking back clears it.
  EXPECT_FALSE(DataFileEof(h));
  EXPECT_TRUE(DataFileReadBlock(h, buffer, 16));
  EXPECT_EQ(std::string(buffer, 16), Pattern(100).substr(0, 16));
  DataFileClose(h);
}

TEST_P(DataFileSources, RequestsOfAnySizeAcrossBufferRefillsDeliverTheSameBytes) {
  const std::string content = Pattern(3 * 4096 * 4 + 123, 4);
  Provide(content);
  // The sizes lie around 2048 and 4096, so requests end just before, on and just after such steps.
  // The first ten add up to 26396 bytes; the eleventh asks for 65536 and gets the remaining 22879
  // of 49275.
  const int32_t sizes[] = {1, 7, 2047, 2049, 4095, 4096, 4097, 10000, 1, 3, 65536};
  int32_t h = DataFileOpen("Bin\\data.bin");
  ASSERT_GT(h, 0);
  std::string got;
  for (size_t i = 0; !DataFileEof(h); ++i) {
    std::string chunk(size_t(sizes[i % std::size(sizes)]), '\0');
    int32_t n = DataFileRead(h, chunk.data(), int32_t(chunk.size()));
    ASSERT_GE(n, 0);
    got.append(chunk, 0, size_t(n));
    // The position must count the bytes handed out, not those already fetched into a buffer.
    ASSERT_EQ(DataFilePosition(h), int32_t(got.size()));
    // Ends the test if reads stop advancing without ever reporting the end.
    ASSERT_LT(i, 10000u);
  }
  EXPECT_EQ(got.size(), content.size());
  EXPECT_TRUE(got == content);

  // A seek into the middle after buffered reads starts at exactly that byte.
  ASSERT_TRUE(DataFileSeek(h, 5000));
  char two[2];
  ASSERT_TRUE(DataFileReadBlock(h, two, 2));
  EXPECT_EQ(std::string(two, 2), content.substr(5000, 2));
  // Starts one byte past 4096 and runs to 13097, so a single request crosses 8192 and 12288.
  ASSERT_TRUE(DataFileSeek(h, 4097));
  std::string big(9000, '\0');
  ASSERT_TRUE(DataFileReadBlock(h, big.data(), 9000));
  EXPECT_TRUE(big == content.substr(4097, 9000));
  DataFileClose(h);
}

TEST_P(DataFileSources, TwoHandlesOnTheSameFileReadIndependently) {
  const std::string content = Pattern(20000, 5);
  Provide(content);
  int32_t a = DataFileOpen("Bin\\data.bin");
  int32_t b = DataFileOpen("Bin\\data.bin");
  ASSERT_GT(a, 0);
  ASSERT_GT(b, a);
  std::string fromA, fromB;
  char chunk[3000];
  while (!DataFileEof(a) || !DataFileEof(b)) {
    // The read is an argument of append, so chunk is filled before it is copied, and both handles
    // can share it.
    fromA.append(chunk, size_t(DataFileRead(a, chunk, 3000)));
    fromB.append(chunk, size_t(DataFileRead(b, chunk, 1000)));
    // Reached after five rounds, when the first handle has read 15000 bytes. Handle 0 then reports
    // the end and reads nothing, so the loop carries on for the second one alone.
    if (fromB.size() == 5000) DataFileClose(a), a = 0;  // the other stays readable
    ASSERT_LE(fromB.size(), content.size());
  }
  EXPECT_TRUE(fromB == content);
  EXPECT_TRUE(fromA == content.substr(0, fromA.size()));
  DataFileClose(b);
}

INSTANTIATE_TEST_SUITE_P(All, DataFileSources,
                         ::testing::Values(sourceKind::loose, sourceKind::archive, sourceKind::cached),
                         [](const auto& info) {
                           // The returned word becomes part of the test's name, so GoogleTest
                           // needs it to be unique and made of letters, digits or underscores.
                           switch (info.param) {
                             case sourceKind::loose: return "Loose";
                             case sourceKind::archive: return "Archive";
                             default: return "Cached";
                           }
                         });

TEST_F(DataFileTest, CacheKeepsAFileInMemoryUntilUncached) {
  Write("one.txt", "one");
  Write("two.txt", "two");
  Start();
  EXPECT_FALSE(DataFileCache("none.txt"));
  ASSERT_TRUE(DataFileCache("one.txt"));
  ASSERT_TRUE(DataFileCache("two.txt"));
  EXPECT_TRUE(DataFileCache("one.txt"));  // already there
  // With both files gone from disk, whatever is read below can only come from memory.
  fs::remove(game_.path() / "one.txt");
  fs::remove(game_.path() / "two.txt");
  int32_t one = DataFileOpen("one.txt");
  int32_t two = DataFileOpen("two.txt");
  ASSERT_GT(one, 0);
  ASSERT_GT(two, 0);
  // Cached names compare exactly: another spelling is looked for elsewhere.
  EXPECT_EQ(DataFileOpen("ONE.TXT"), 0);

  DataFileUncache("one.txt");
  char c[3];
  EXPECT_EQ(DataFileRead(one, c, 3), 0);  // its handle was closed
  EXPECT_EQ(DataFilePosition(one), -1);
  EXPECT_EQ(DataFileRead(two, c, 3), 3);  // a later cached file keeps working
  EXPECT_EQ(std::string(c, 3), "two");
  EXPECT_EQ(DataFileOpen("one.txt"), 0);
  DataFileClose(two);
}

TEST_F(DataFileTest, HandlesAreNeverReusedAndUnknownHandlesGiveNeutralValues) {
  Write("x.txt", "x");
  Start();
  int32_t first = DataFileOpen("x.txt");
  DataFileClose(first);
  int32_t second = DataFileOpen("x.txt");
  EXPECT_GT(second, first);
  DataFileClose(second);
  char c;
  // Stands for the kinds of bad handle: zero, negative, closed, and never given out. The end is
  // reported as reached for all of them, so a loop that reads until the end stops at once.
  for (int32_t h : {0, -1, first, 999}) {
    EXPECT_EQ(DataFileRead(h, &c, 1), 0);
    EXPECT_FALSE(DataFileReadBlock(h, &c, 1));
    EXPECT_EQ(DataFileReadLine(h), "");
    EXPECT_FALSE(DataFileSeek(h, 0));
    EXPECT_EQ(DataFilePosition(h), -1);
    EXPECT_EQ(DataFileSize(h), 0);
    EXPECT_TRUE(DataFileEof(h));
    DataFileClose(h);
    EXPECT_FALSE(DataFileRawRead(h, &c, 1));
    EXPECT_FALSE(DataFileRawWrite(h, &c, 1));
    EXPECT_EQ(DataFileRawPosition(h), -1);
    EXPECT_EQ(DataFileRawSize(h), 0);
    EXPECT_TRUE(DataFileRawEof(h));
  }
}

TEST_F(DataFileTest, LowLevelSwitchLogsReadsFromDisk) {
  Write("Data.vpa", Archive({{"IN.TXT", "archived"}}));
  Write("Bin/Loose.txt", "loose");
  Start({"-logLow"});
  ReadAll("Bin\\loose.txt");
  ReadAll("in.txt");
  // The log is read while the engine is still running, so the line must have been written out by
  // then. It carries the name as it was asked for, not "Loose.txt" as on disk.
  auto lines = test::ReadLines(game_.path() / "results.log");
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "File \"Bin\\loose.txt\" read from disk."), 1);
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](auto& l) { return l.find("in.txt") != l.npos; }), 0);
}

// ---- Damaged archives ------------------------------------------------------

struct damageCase {
  const char* what;
  std::string bytes;
  std::vector<std::string> kept;  // entries still found
};

// A header followed by hand-made entries.
std::string Header(uint16_t version, int32_t count) {
  byteWriter w;
  w.Text("VOLPA");
  w.U16(version);
  w.I32(count);
  return w.AsString();
}

// The name length is given apart from the name, so an entry can announce more characters than
// follow.
std::string Entry(int32_t offset, int32_t size, const std::string& name, uint16_t nameLength,
                  uint8_t headerLength = 10) {
  byteWriter w;
  w.U8(headerLength);
  w.I32(offset);
  w.I32(size);
  w.U16(nameLength);
  for (int i = 10; i < headerLength; ++i) w.U8(0);
  w.Text(name);
  return w.AsString();
}

TEST_F(DataFileTest, DamagedArchivesKeepTheEntriesBeforeTheDamage) {
  std::string good = Archive({{"A.TXT", "aaaa"}, {"B.TXT", "bbbb"}});
  std::string wrongMagic = good;
  // Differs only in case, which shows that the magic is compared exactly, unlike file names.
  wrongMagic[0] = 'v';
  std::string version511 = good;
  // The version is stored low byte first at bytes 5 and 6: 255 + 1 * 256 = 511, and below 0 + 2 *
  // 256 = 512.
  version511[5] = char(0xFF), version511[6] = 1;
  std::string version512 = good;
  version512[5] = 0, version512[6] = 2;
  std::string shortExtra = Entry(0, 1, "AB", 5);
  shortExtra[0] = char(255);  // 245 extra bytes announced, 2 present
  const damageCase cases[] = {
      {"intact", good, {"A.TXT", "B.TXT"}},
      {"wrong magic", wrongMagic, {}},
      {"version 511 accepted", version511, {"A.TXT", "B.TXT"}},
      {"version 512", version512, {}},
      {"negative count", Header(1, -5) + Entry(0, 1, "A.TXT", 5), {}},
      {"huge count", Header(1, INT_MAX) + Entry(0, 1, "A.TXT", 5) + Entry(0, 1, "B.TXT", 5), {"A.TXT", "B.TXT"}},
      {"name ends early", Header(1, 2) + Entry(0, 1, "A.TXT", 5) + Entry(0, 1, "B.TXT", 60000), {"A.TXT"}},
      {"extra bytes end early", Header(1, 2) + Entry(0, 1, "A.TXT", 5) + shortExtra, {"A.TXT"}},
      {"header ends early", Header(1, 2) + Entry(0, 1, "A.TXT", 5) + "\x0a\x01", {"A.TXT"}},
      {"count ends early", good.substr(0, 9), {}},
      {"empty file", "", {}},
  };
  for (const damageCase& c : cases) {
    SCOPED_TRACE(c.what);
    Write("Data.vpa", c.bytes);
    // Restarts the engine for each case, so that it reads the archive just written.
    Start();
    for (const char* name : {"A.TXT", "B.TXT"}) {
      bool expected = std::find(c.kept.begin(), c.kept.end(), name) != c.kept.end();
      int32_t h = DataFileOpen(name);
      EXPECT_EQ(h > 0, expected) << name;
      DataFileClose(h);
    }
    // The parser is also given the bytes directly and must keep as many entries as the engine
    // finds. With the count INT_MAX it has to stop where the bytes end, not trust the number.
    archiveDirectory dir = DataFileParseArchiveDirectory(c.bytes.data(), c.bytes.size());
    EXPECT_EQ(dir.entries.size(), c.kept.size());
    EXPECT_EQ(dir.complete, dir.problem.empty());
  }
}

TEST_F(DataFileTest, EntriesPointingOutsideTheArchiveReadShortAndNeverCache) {
  std::string bytes = Header(1, 4) + Entry(40000, 10, "FAR.TXT", 7) + Entry(0, INT_MAX, "HUGE.TXT", 8) +
                      Entry(-1000, 100, "NEG.TXT", 7) + Entry(5, -10, "NEGSIZE.TXT", 11);
  Write("Data.vpa", bytes);
  Start();
  char buffer[64];
  int32_t far = DataFileOpen("far.txt");
  ASSERT_GT(far, 0);
  EXPECT_EQ(DataFileRead(far, buffer, 10), 0);
  int32_t huge = DataFileOpen("huge.txt");
  ASSERT_GT(huge, 0);
  // The size is the one the directory declares. The archive has only 88 bytes, so reading from 85
  // gives 3.
  EXPECT_EQ(DataFileSize(huge), INT_MAX);
  EXPECT_EQ(DataFileRead(huge, buffer, 64), 64);  // the archive's own first bytes
  EXPECT_EQ(std::string(buffer, 5), "VOLPA");
  ASSERT_TRUE(DataFileSeek(huge, int32_t(bytes.size()) - 3));
  EXPECT_EQ(DataFileRead(huge, buffer, 64), 3);
  int32_t neg = DataFileOpen("neg.txt");
  EXPECT_EQ(DataFileRead(neg, buffer, 10), 0);
  int32_t negSize = DataFileOpen("negsize.txt");
  EXPECT_EQ(DataFileSize(negSize), 0);
  EXPECT_TRUE(DataFileEof(negSize));
  EXPECT_EQ(DataFileRead(negSize, buffer, 10), 0);
  for (int32_t h : {far, huge, neg, negSize}) DataFileClose(h);
  // Caching must not allocate for data that is not there.
  EXPECT_FALSE(DataFileCache("huge.txt"));
  EXPECT_FALSE(DataFileCache("far.txt"));
  EXPECT_FALSE(DataFileCache("neg.txt"));
  // A negative size counts as 0, so nothing is missing and caching succeeds.
  EXPECT_TRUE(DataFileCache("negsize.txt"));
}

TEST(ArchiveDirectory, ReportsWhereReadingStopped) {
  // The second entry announces 4 characters and has 1. Reading stops at that entry's start, 11 +
  // 16 = 27, while the declared count stays 3.
  std::string bytes = Header(1, 3) + Entry(0, 1, "A.TXT", 5) + Entry(0, 1, "B", 4);
  archiveDirectory dir = DataFileParseArchiveDirectory(bytes.data(), bytes.size());
  ASSERT_EQ(dir.entries.size(), 1u);
  EXPECT_EQ(dir.entries[0].name, "A.TXT");
  EXPECT_FALSE(dir.complete);
  EXPECT_EQ(dir.declaredCount, 3);
  EXPECT_EQ(dir.stoppedAt, 11 + 16);
  EXPECT_NE(dir.problem.find("entry 2 of 3"), std::string::npos) << dir.problem;

  test::TempDir folder;
  test::WriteFile(folder.path() / "x.vpa", bytes);
  archiveDirectory fromFile = DataFileReadArchiveDirectory((folder.path() / "x.vpa").string());
  EXPECT_EQ(fromFile.entries.size(), 1u);
  EXPECT_EQ(fromFile.stoppedAt, dir.stoppedAt);
  EXPECT_EQ(fromFile.problem, dir.problem);
  // A file that cannot be opened is reported through the same problem text.
  EXPECT_FALSE(DataFileReadArchiveDirectory((folder.path() / "none.vpa").string()).problem.empty());
}

// ---- Raw files -------------------------------------------------------------

TEST_F(DataFileTest, RawFilesReadThroughABufferAndReportShortReads) {
  Start();
  std::string path = (game_.path() / "raw.bin").string();
  const std::string content = Pattern(10000, 3);
  int32_t w = DataFileRawCreate(path);
  ASSERT_GT(w, 0);
  EXPECT_TRUE(DataFileRawWrite(w, content.data(), 6000));
  EXPECT_TRUE(DataFileRawWrite(w, content.data() + 6000, 4000));
  // The size has to include both writes while the file is still open.
  EXPECT_EQ(DataFileRawSize(w), 10000);
  EXPECT_FALSE(DataFileRawWriteFailed(w));
  EXPECT_TRUE(DataFileRawSync(w));
  DataFileRawClose(w);
  EXPECT_TRUE(test::ReadFile(path) == content);

  int32_t r = DataFileRawOpen(path);
  ASSERT_GT(r, 0);
  char small[10];
  ASSERT_TRUE(DataFileRawRead(r, small, 10));
  EXPECT_EQ(DataFileRawPosition(r), 10);  // not where the buffered file stands
  // 10 + 9985 leaves exactly 5 bytes, so the end is not reached yet and the next request for 10
  // falls short.
  std::string rest(9985, '\0');
  ASSERT_TRUE(DataFileRawRead(r, rest.data(), 9985));
  EXPECT_TRUE(rest == content.substr(10, 9985));
  EXPECT_FALSE(DataFileRawEof(r));
  // Asking for more than is left: false, but the last bytes are delivered.
  EXPECT_FALSE(DataFileRawRead(r, small, 10));
  EXPECT_EQ(std::string(small, 5), content.substr(9995));
  EXPECT_TRUE(DataFileRawEof(r));
  ASSERT_TRUE(DataFileRawSeek(r, 4096));
  ASSERT_TRUE(DataFileRawRead(r, small, 3));
  EXPECT_EQ(std::string(small, 3), content.substr(4096, 3));
  DataFileRawClose(r);

  EXPECT_EQ(DataFileRawOpen((game_.path() / "missing").string()), 0);
  EXPECT_EQ(DataFileRawOpen(game_.path().string()), 0);  // a folder
  EXPECT_EQ(DataFileRawCreate((game_.path() / "no/such/folder").string()), 0);
}

TEST_F(DataFileTest, RawCreateEmptiesAnExistingFile) {
  Start();
  std::string path = (game_.path() / "raw.bin").string();
  // Longer than what is written next; if the file were not emptied, "new content" would remain.
  test::WriteFile(path, "old content");
  int32_t w = DataFileRawCreate(path);
  ASSERT_GT(w, 0);
  EXPECT_TRUE(DataFileRawWrite(w, "new", 3));
  DataFileRawClose(w);
  EXPECT_EQ(test::ReadFile(path), "new");
}

TEST_F(DataFileTest, ArchiveFilesAreOpenOnlyWhileAnEntryIsOpen) {
  Write("Data.vpa", Archive({{"A", "a"}, {"B", "b"}}));
  Start();
  auto openFiles = [] {
    int n = 0;
    // The count includes "." and ".." and the descriptor opendir itself uses. They are there at
    // each call, so only differences between counts mean anything.
    if (DIR* d = opendir("/proc/self/fd")) {
      while (readdir(d)) ++n;
      closedir(d);
    }
    return n;
  };
  int before = openFiles();
  int32_t a = DataFileOpen("A");
  int32_t b = DataFileOpen("B");
  EXPECT_EQ(openFiles(), before + 1);  // one descriptor shared by both entries
  DataFileClose(a);
  EXPECT_EQ(openFiles(), before + 1);
  DataFileClose(b);
  EXPECT_EQ(openFiles(), before);
}

TEST(DataFileSearchPath, FindsInstalledLibrariesOnly) {
  // The C library's name on Linux systems with glibc, where it can be expected to be installed.
  EXPECT_TRUE(DataFileFindInSearchPath("libc.so.6"));
  EXPECT_FALSE(DataFileFindInSearchPath("libno-such-library-here.so.1"));
}

}  // namespace
