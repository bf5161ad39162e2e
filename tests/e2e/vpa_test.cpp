// hlc vpa, run as a program: pack, list, extract, and the engine reading
// what pack wrote.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "framework/rynBytes.h"
#include "framework/rynDataFile.h"
#include "support/EngineStart.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

// Gives the same bytes for the same size and seed. The term i >> 8 moves the pattern on by one
// every 256 bytes; without it i * 131 would repeat exactly and a block put back at the wrong
// 256-byte step would go unnoticed. With seed 1 the first byte is 7 and byte 256 is 8.
std::string Bytes(size_t size, unsigned seed) {
  std::string s(size, '\0');
  for (size_t i = 0; i < size; ++i) s[i] = char((i * 131 + seed * 7 + (i >> 8)) & 0xFF);
  return s;
}

// The order differs from the sorted order the archive must have, so the list test can tell sorting
// from copying. The entries also cover a file above 65536 bytes, an empty file, a carriage return
// that must survive, and a space in a name.
const std::vector<std::pair<std::string, std::string>> kTree = {
    {"Bin/Menus/Main/mainmenu.vmc", Bytes(5000, 1)},
    {"Bin/Fonts/Cubes.fot", Bytes(70000, 2)},
    {"Bin/empty.txt", ""},
    {"readme.txt", "hello\r\n"},
    {"Bin/Menus/a b.txt", "space in name"},
};

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(HlcVpa, PackListExtractRoundTripByteForByte) {
  test::TempDir work;
  for (const auto& [name, data] : kTree) test::WriteFile(work.path() / "src" / name, data);
  std::string archive = (work.path() / "game" / "Data.vpa").string();
  // The archive gets a folder apart from src, so the engine started there later has no loose
  // copies to fall back on.
  fs::create_directories(work.path() / "game");

  test::runResult pack = test::Run({test::HlcPath(), "vpa", "pack", (work.path() / "src").string(), archive});
  ASSERT_EQ(pack.status, 0) << pack.err;

  test::runResult list = test::Run({test::HlcPath(), "vpa", "list", archive});
  ASSERT_EQ(list.status, 0) << list.err;
  EXPECT_EQ(list.err, "");
  std::vector<std::string> lines = Lines(list.out);
  ASSERT_EQ(lines.size(), kTree.size());
  // Sorted by name, backslash separators, data right after the directory.
  const std::vector<std::string> names = {"Bin\\Fonts\\Cubes.fot", "Bin\\Menus\\Main\\mainmenu.vmc",
                                          "Bin\\Menus\\a b.txt", "Bin\\empty.txt", "readme.txt"};
  // The header takes 11 bytes: 5 for the magic, 2 for the version, 4 for the count. Each entry
  // adds 1 length byte, 10 fixed bytes and its name. The five names have 86 characters, so the
  // first data byte is at 11 + 55 + 86 = 152.
  size_t directoryEnd = 11;
  for (const std::string& n : names) directoryEnd += 11 + n.size();
  int64_t expectedOffset = int64_t(directoryEnd);
  for (size_t i = 0; i < lines.size(); ++i) {
    std::istringstream fields(lines[i]);
    int64_t offset = 0, size = 0;
    fields >> offset >> size;
    // Drops the one space after the size, so that getline takes the rest of the line and "a b.txt"
    // keeps its own space.
    fields.get();
    std::string name;
    std::getline(fields, name);
    EXPECT_EQ(name, names[i]);
    EXPECT_EQ(offset, expectedOffset) << name;
    expectedOffset += size;
  }
  // The last entry has to end where the file ends, which rules out gaps as well as bytes left
  // over.
  EXPECT_EQ(uint64_t(expectedOffset), fs::file_size(archive));

  fs::path out = work.path() / "out";
  test::runResult extract = test::Run({test::HlcPath(), "vpa", "extract", archive, out.string()});
  ASSERT_EQ(extract.status, 0) << extract.err;
  size_t files = 0;
  // Counts what is there, because the loop below would not notice files that were extracted in
  // addition.
  for (const auto& entry : fs::recursive_directory_iterator(out)) files += entry.is_regular_file();
  EXPECT_EQ(files, kTree.size());
  for (const auto& [name, data] : kTree) {
    ASSERT_TRUE(fs::exists(out / name)) << name;
    EXPECT_TRUE(test::ReadFile(out / name) == data) << name;
  }

  // The engine finds the packed files by their game names.
  test::StartEngine((work.path() / "game").string());
  for (const auto& [name, data] : kTree) {
    std::string gameName = name;
    std::replace(gameName.begin(), gameName.end(), '/', '\\');
    int32_t h = DataFileOpen(gameName);
    ASSERT_GT(h, 0) << gameName;
    std::string read(data.size(), '\0');
    // For the empty file this asks for 0 bytes, which must count as a success.
    EXPECT_TRUE(DataFileReadBlock(h, read.data(), int32_t(read.size())));
    EXPECT_TRUE(read == data) << gameName;
    DataFileClose(h);
  }
  test::StopEngine();
}

// Builds a well-formed archive without using pack, so a test can put any name in it. Offsets are
// settled before anything is written: three entries with five-letter names give a directory of 11
// + 3 * 16 = 59 bytes, so their data starts at 59.
std::string Archive(const std::vector<std::pair<std::string, std::string>>& entries) {
  size_t offset = 11;
  for (const auto& e : entries) offset += 11 + e.first.size();
  byteWriter w;
  w.Text("VOLPA");
  w.U16(1);
  w.I32(int32_t(entries.size()));
  for (const auto& [name, data] : entries) {
    // Counts the bytes from here to the name: 4 for the offset, 4 for the size and 2 for the name
    // length.
    w.U8(10);
    w.I32(int32_t(offset));
    w.I32(int32_t(data.size()));
    w.U16(uint16_t(name.size()));
    w.Text(name);
    offset += data.size();
  }
  for (const auto& e : entries) w.Text(e.second);
  return w.AsString();
}

TEST(HlcVpa, ListOfADamagedArchiveShowsTheEntriesBeforeTheDamage) {
  test::TempDir work;
  std::string whole = Archive({{"A.TXT", "a"}, {"B.TXT", "b"}, {"C.TXT", "c"}});
  std::string archive = (work.path() / "cut.vpa").string();
  // Cut inside the third entry's name: 11 + 16 + 16 + 11 + 2 bytes.
  test::WriteFile(archive, whole.substr(0, 11 + 16 + 16 + 11 + 2));
  test::runResult list = test::Run({test::HlcPath(), "vpa", "list", archive});
  EXPECT_EQ(list.status, 1);
  EXPECT_EQ(Lines(list.out), (std::vector<std::string>{"59 1 A.TXT", "60 1 B.TXT"}));
  // 43 is 11 + 16 + 16, the start of the third entry, not byte 56 where the file runs out. The two
  // listed offsets, 59 and 60, lie beyond the cut and are still shown, since list goes by the
  // directory.
  EXPECT_NE(list.err.find("reading stopped at byte 43"), std::string::npos) << list.err;
  EXPECT_NE(list.err.find("entry 3 of 3"), std::string::npos) << list.err;

  test::WriteFile(archive, "VOLPX" + whole.substr(5));
  list = test::Run({test::HlcPath(), "vpa", "list", archive});
  EXPECT_EQ(list.status, 1);
  EXPECT_EQ(list.out, "");
  EXPECT_NE(list.err.find("magic"), std::string::npos) << list.err;
}

TEST(HlcVpa, ExtractRefusesNamesThatWouldLeaveTheFolder) {
  test::TempDir work;
  const std::vector<std::string> hostile = {
      "..\\escaped.txt", "\\rooted.txt",        "/rooted2.txt",      "C:\\drive.txt",
      "c:drive2.txt",    "Bin\\..\\..\\up.txt", "Bin/../../up2.txt", ""};
  std::vector<std::pair<std::string, std::string>> entries = {{"Bin\\good.txt", "good"}};
  for (const std::string& h : hostile) entries.push_back({h, "evil"});
  // Stands after the refused entries, so it also shows that extracting goes on past them. "..x"
  // only begins with two dots and is an ordinary folder name.
  entries.push_back({"Bin\\..x\\fine.txt", "dots in a name are fine"});
  std::string archive = (work.path() / "hostile.vpa").string();
  test::WriteFile(archive, Archive(entries));
  // Lies three levels down, so that a name climbing out by ".." would still land under work, where
  // the count at the end finds it.
  fs::path out = work.path() / "a" / "b" / "out";

  test::runResult extract = test::Run({test::HlcPath(), "vpa", "extract", archive, out.string()});
  EXPECT_EQ(extract.status, 1);
  for (const std::string& h : hostile)
    EXPECT_NE(extract.err.find("refused entry \"" + h + "\""), std::string::npos) << h << "\n" << extract.err;
  EXPECT_EQ(test::ReadFile(out / "Bin" / "good.txt"), "good");
  EXPECT_EQ(test::ReadFile(out / "Bin" / "..x" / "fine.txt"), "dots in a name are fine");
  size_t written = 0;
  for (const auto& entry : fs::recursive_directory_iterator(work.path())) written += entry.is_regular_file();
  EXPECT_EQ(written, 3u);  // the archive and the two good entries, nothing anywhere else
}

TEST(HlcVpa, BadArgumentsPrintUsage) {
  // Status 2 is for a wrong call, as against 1 for trouble with an archive. Help that was asked
  // for goes to the normal output with status 0.
  test::runResult r = test::Run({test::HlcPath(), "vpa", "frobnicate"});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("unknown subcommand \"frobnicate\""), std::string::npos) << r.err;
  r = test::Run({test::HlcPath(), "vpa", "--help"});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("extract"), std::string::npos);
}

}  // namespace
