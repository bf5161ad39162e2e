/*
 * Builds small map files byte by byte, opens them through the engine's file lookup and compares
 * the decoded cells, entries and logged errors with values worked out by hand. MatFile makes the
 * bytes, the MatTest fixture writes them into a temporary game folder and loads them, and the last
 * log line tells which check refused a damaged file. The region test needs no file: it feeds a map
 * drawn as text to the centre search. The build test runs external programs to turn pictures into
 * maps, and starts the engine itself just around the load.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "framework/rynBytes.h"
#include "framework/rynLog.h"
#include "graphics/rynMat.h"
#include "support/EngineStart.h"
#include "support/TestSupport.h"

namespace {

// Both values are narrowed on writing, length to 16 bits and index to 8, so a length up to 65535
// reaches the file intact.
struct runSpec {
  int length;
  int index;
};

// A map file: header, entries named "e0", "e1", ... (entry 2 unnamed), runs.
std::string MatFile(int32_t width, int32_t height, int entries, const std::vector<runSpec>& runs, uint8_t major = 1,
                    uint8_t minor = 0) {
  byteWriter w;
  w.Text("MAT");
  w.U8(major);
  w.U8(minor);
  w.I32(width);
  w.I32(height);
  w.U8(uint8_t(entries));
  for (int i = 0; i < entries; ++i) {
    // Colours step by 0x10 per entry, which makes entry 1 0xFF000010 and tells neighbouring
    // entries apart.
    w.U32(0xFF000000u | uint32_t(i * 0x10));
    std::string name = i == 2 ? "" : "e" + std::to_string(i);
    w.U8(uint8_t(name.size()));
    w.Text(name);
  }
  for (const runSpec& r : runs) {
    w.U16(uint16_t(r.length));
    w.U8(uint8_t(r.index));
  }
  return w.AsString();
}

class MatTest : public ::testing::Test {
 protected:
  void SetUp() override { test::StartEngine(dir.path().string()); }
  void TearDown() override { test::StopEngine(); }
  // Written as Maps/m.mat but opened with a backslash and different letter case, so loads through
  // here also depend on the lookup ignoring both differences.
  matData Open(const std::string& bytes) {
    test::WriteFile(dir.path() / "Maps" / "m.mat", bytes);
    return MatOpen("maps\\M.MAT");
  }
  std::string LastLogLine() {
    auto lines = test::ReadLines(LogGetFilePath());
    return lines.empty() ? "" : lines.back();
  }
  test::TempDir dir;
};

// Runs of 3 and 5 make up the 8 cells of a 4x2 map. The 5 starts in the last column of row 0 and
// carries on into row 1, so a run may cross a row end.
TEST_F(MatTest, RunsFillRowsInOrder) {
  matData m = Open(MatFile(4, 2, 2, {{3, 1}, {5, 0}}));
  ASSERT_TRUE(MatValid(m));
  EXPECT_EQ(m.cells, (std::vector<uint8_t>{1, 1, 1, 0, 0, 0, 0, 0}));
  EXPECT_EQ(m.entries[1].name, "e1");
  EXPECT_EQ(m.entries[1].colour, 0xFF000010u);
}

TEST_F(MatTest, ShortAndLongRunTotals) {
  // One run of 2 covers 2 of 8 cells; the other 6 stay at entry 0 and the map still counts as
  // valid.
  matData shortRuns = Open(MatFile(4, 2, 3, {{2, 2}}));
  ASSERT_TRUE(MatValid(shortRuns));
  EXPECT_EQ(shortRuns.cells, (std::vector<uint8_t>{2, 2, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(shortRuns.entries[2].name, "");
  // The first run takes 6 cells, the second is clipped from 65535 to the 2 left, and the third
  // finds no room and changes nothing.
  matData longRuns = Open(MatFile(4, 2, 2, {{6, 1}, {65535, 0}, {9, 1}}));
  EXPECT_EQ(longRuns.cells, (std::vector<uint8_t>{1, 1, 1, 1, 1, 1, 0, 0}));
}

// 65535 is the largest 16-bit length and would read back as -1 if taken as signed. The 300x300 map
// has 90000 cells, so the run fits without clipping.
TEST_F(MatTest, RunLengthIsUnsigned) {
  matRaw raw;
  test::WriteFile(dir.path() / "big.mat", MatFile(300, 300, 1, {{65535, 0}}));
  raw = MatOpenRaw("big.mat");
  ASSERT_EQ(raw.runs.size(), 1u);
  EXPECT_EQ(raw.runs[0].length, 65535);
}

TEST_F(MatTest, DamagedFilesAreRefusedWithTheirMessage) {
  // Offsets in these 34 bytes: "MAT" at 0, version at 3 and 4, width at 5, height at 9, entry
  // count at 13, then two 7-byte entries from 14 and two 3-byte runs from 28. Each cut below ends
  // inside or just before the field its message names: 16 bytes stop halfway through the first
  // colour, 20 bytes leave one of the two name letters.
  std::string good = MatFile(4, 2, 2, {{3, 1}, {5, 0}});
  // Entry numbers in the messages count from 1, while run indexes count from 0, so index 2 is
  // already past the end of two entries.
  struct {
    std::string bytes;
    std::string message;
  } cases[] = {
      {"MA", "MatOpenRaw - Unable to read mat header."},
      {"MAP" + good.substr(3), "MatOpenRaw - Unrecognized mat header."},
      {MatFile(4, 2, 2, {}, 2, 0), "MatOpenRaw - Unsupported mat major version \"2\"."},
      {MatFile(4, 2, 2, {}, 1, 1), "MatOpenRaw - Unsupported mat minor version \"1\"."},
      {good.substr(0, 7), "MatOpenRaw - Unable to read mat width."},
      {MatFile(0, 2, 2, {}), "MatOpenRaw - No mat width."},
      {MatFile(4, 0, 2, {}), "MatOpenRaw - No mat height."},
      {good.substr(0, 13), "MatOpenRaw - Unable to read mat entry count."},
      {MatFile(4, 2, 0, {}), "MatOpenRaw - No mat entries."},
      {good.substr(0, 16), "MatOpenRaw - Unable to read mat color for entry \"1\"."},
      {good.substr(0, 18), "MatOpenRaw - Unable to read mat name length for entry \"1\"."},
      {good.substr(0, 20), "MatOpenRaw - Unable to read mat name for entry \"1\"."},
      {good.substr(0, good.size() - 1), "MatOpenRaw - Unable to read mat run index."},
      {good.substr(0, good.size() - 2), "MatOpenRaw - Unable to read mat run length."},
      {MatFile(4, 2, 2, {{3, 2}}), "MatOpenRaw - Invalid mat run index \"2\"."},
      {MatFile(-4, 2, 2, {{3, 1}}), "MatOpenRaw - Unsupported mat size -4 x 2 in \"maps\\M.MAT\"."},
      {MatFile(100000, 100000, 1, {{3, 0}}), "MatOpenRaw - Unsupported mat size 100000 x 100000 in \"maps\\M.MAT\"."},
  };
  for (const auto& c : cases) {
    matData m = Open(c.bytes);
    EXPECT_FALSE(MatValid(m)) << c.message;
    EXPECT_TRUE(m.cells.empty());
    EXPECT_EQ(LastLogLine(), "Error: " + c.message);
  }
  EXPECT_FALSE(MatValid(MatOpen("missing.mat")));
  EXPECT_EQ(LastLogLine(), "Error: MatOpenRaw - Unable to open \"missing.mat\".");
}

TEST_F(MatTest, AMapWithoutRunsIsNotValid) {
  matRaw raw;
  test::WriteFile(dir.path() / "empty.mat", MatFile(4, 2, 1, {}));
  raw = MatOpenRaw("empty.mat");
  // The entry was read, yet the raw map is not valid: at least one run is needed.
  EXPECT_EQ(raw.entries.size(), 1u);
  EXPECT_FALSE(MatRawValid(raw));
  EXPECT_FALSE(MatValid(MatOpen("empty.mat")));
  EXPECT_FALSE(MatValid(MatNew()));
}

}  // namespace

namespace {

// A map drawn as text: one row per string, a digit per cell naming its entry.
matData MapOf(const std::vector<std::string>& rows, size_t entries) {
  // Digits limit such a map to ten entries, and the rows must be equally long, since the width
  // comes from the first one alone.
  matData m;
  m.width = int32_t(rows[0].size());
  m.height = int32_t(rows.size());
  for (size_t e = 0; e < entries; ++e) m.entries.push_back({"e" + std::to_string(e), uint32_t(e)});
  for (const std::string& row : rows)
    for (char c : row) m.cells.push_back(uint8_t(c - '0'));
  return m;
}

// Where a region is named: its centre, or the region's cell nearest to it
// when the centre lies outside (a ring, an L). Entries without cells get no
// centre; an empty map none at all.
TEST(MatRegionCentres, TheCentreOrTheNearestCellInsideTheRegion) {
  const matData map = MapOf({"1110000000", "1110022222", "1110020002", "0000020302", "3000020002", "3333322222"}, 5);
  const std::vector<matRegionCentre> centres = MatRegionCentres(map);
  ASSERT_EQ(centres.size(), 4u);  // entry 4 has no cells
  // Columns are entry, x, y. Entry 3 shows that the centre is the mean of the cells: its seven x
  // values add up to 17 and its y values to 32, giving about 2.4, 4.6 and so cell 2,5. The middle
  // of its bounding box would be 3.5, 4.
  const int32_t expected[][3] = {{0, 4, 2}, {1, 1, 1}, {2, 7, 3}, {3, 2, 5}};
  for (size_t i = 0; i < centres.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(centres[i].entry, expected[i][0]);
    const int32_t x = centres[i].x, y = centres[i].y;
    EXPECT_EQ(map.cells[size_t(y * map.width + x)], uint8_t(centres[i].entry)) << "outside its region";
    // The ring is symmetrical, so several of its cells are equally near the middle and no single
    // one is required. The distance limit of 3 below still rules out its corners, which are 4
    // steps away.
    if (i != 2) {
      EXPECT_EQ(x, expected[i][1]);
      EXPECT_EQ(y, expected[i][2]);
    }
  }
  // The ring (entry 2) is named on the ring, near its middle (7.5, 3.5).
  EXPECT_LE(std::abs(centres[2].x - 7) + std::abs(centres[2].y - 3), 3);
  EXPECT_TRUE(MatRegionCentres(matData{}).empty());
}

TEST(MatBuild, IndexedPicturesBecomeMapsThatExpandToTheirRegions) {
  test::TempDir dir;
  for (std::string format : {"BMP3", "PCX"}) {
    std::string picture = (dir.path() / ("rooms." + std::string(format == "PCX" ? "pcx" : "bmp"))).string();
    // Red floor with a blue box at columns 10..29, rows 5..14.
    auto made = test::Run({"/usr/bin/convert", "-size", "40x20", "xc:red", "-fill", "blue", "-draw",
                           "rectangle 10,5 29,14", "-colors", "2", "-type", "Palette", format + ":" + picture});
    ASSERT_EQ(made.status, 0) << made.err;
    test::WriteFile(dir.path() / "names.txt", "0 floor\n1 wall\n");
    std::string map = (dir.path() / "room.mat").string();
    auto built =
        test::Run({test::HlcPath(), "mat", "build", picture, map, "--names", (dir.path() / "names.txt").string()});
    ASSERT_EQ(built.status, 0) << built.err;

    test::StartEngine(dir.path().string());
    matData m = MatOpen("room.mat");
    // Stopped before the assertions, because a failing ASSERT leaves the function at once and
    // would skip the stop.
    test::StopEngine();
    ASSERT_TRUE(MatValid(m)) << format;
    ASSERT_EQ(m.entries.size(), 2u);
    // The palette order is left to the converter, so the floor's index is found by its colour
    // instead of being taken as 0.
    int floor = m.entries[0].colour == 0xFF0000u ? 0 : 1;
    EXPECT_EQ(m.entries[size_t(floor)].colour, 0xFF0000u);
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 40; ++x) {
        bool box = x >= 10 && x <= 29 && y >= 5 && y <= 14;
        ASSERT_EQ(m.cells[size_t(y * 40 + x)] == floor, !box) << format << " " << x << "," << y;
      }
  }
  auto refused = test::Run({test::HlcPath(), "mat", "build", "/nonexistent.jpg", (dir.path() / "x.mat").string()});
  EXPECT_EQ(refused.status, 1);
}

}  // namespace
