// "hlc sheet info", "hlc path check" and "hlc path find" on rooms and sheets
// written here.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "game/GameFixture.h"
#include "support/BmpFile.h"
#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using gamefixture::matRunSpec;

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A 200 x 100 walk area: floor (0x10) with a wall (0x20) from x 80 to 119,
// y 20 to 79, and a patch of neither (0x30) at x 0..9 of row 99.
std::string WalkArea() {
  // Each run is a length and an index into the colour table passed below: 0 is floor 0x10, 1 is
  // wall 0x20, 2 is 0x30. The runs of a row must add up to the width of 200, as in 80 + 40 + 80 or
  // 10 + 190, or the rows after it would shift sideways.
  std::vector<matRunSpec> runs;
  for (int y = 0; y < 100; ++y) {
    if (y >= 20 && y < 80)
      runs.insert(runs.end(), {{80, 0}, {40, 1}, {80, 0}});
    else if (y == 99)
      runs.insert(runs.end(), {{10, 2}, {190, 0}});
    else
      runs.push_back({200, 0});
  }
  return gamefixture::MatFile(200, 100, {0x10, 0x20, 0x30}, runs);
}

// SetUp writes the map but no path tree, so a test that runs a path command calls Tree first. A
// later Tree call replaces the file, which lets one test go through several trees in the same
// room.
class HlcPathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(room / "Background");
    test::WriteFile(room / "Background" / "Walk Area.mat", WalkArea());
  }
  void Tree(const std::string& nodes) {
    test::WriteFile(room / "Background" / "Path Tree.pth", "Path File 1.0\r\n16\r\n32\r\n" + nodes);
  }
  test::runResult Hlc(const std::vector<std::string>& args) {
    std::vector<std::string> argv{test::HlcPath()};
    argv.insert(argv.end(), args.begin(), args.end());
    return test::Run(argv);
  }
  test::TempDir dir;
  // Built from dir, so it must stay declared after it: members are initialised in declaration
  // order.
  fs::path room = dir.path() / "Bin" / "Rooms" / "Yard";
};

// Two-way links around the wall's top: 0 (60, 10) - 1 (140, 10).
const char kGoodTree[] = "2\r\n60\r\n10\r\n1\r\n1\r\n140\r\n10\r\n1\r\n0\r\n";

TEST_F(HlcPathTest, CheckReportsEveryKindOfProblemAndDrawsThem) {
  Tree(kGoodTree);
  test::runResult r = Hlc({"path", "check", room.string()});
  EXPECT_EQ(r.status, 0) << r.err;
  // A link counts once per direction, so the single pair 0 - 1 gives 2.
  EXPECT_EQ(r.out, "2 nodes, 2 links, 0 problems\n");
  // 2 in the wall, 3 outside the map, 4 on a pixel of neither kind; 0 names
  // node 9 and a word, and its links to 2 and 3 cross the wall or leave the
  // map; nobody links to 1 or 4.
  Tree(
      "5\r\n60\r\n10\r\n4\r\n9\r\nten\r\n2\r\n3\r\n"
      "60\r\n50\r\n1\r\n0\r\n"
      "100\r\n50\r\n1\r\n0\r\n"
      "300\r\n10\r\n1\r\n0\r\n"
      "5\r\n99\r\n0\r\n");
  fs::path pam = dir.path() / "tree.pam";
  r = Hlc({"path", "check", room.string(), "--picture", pam.string()});
  EXPECT_EQ(r.status, 1) << r.err;
  for (const char* line :
       {"node 2 at (100, 50) is not on the floor\n", "node 3 at (300, 10) is outside the 200 x 100 map\n",
        "node 4 at (5, 99) is not on the floor\n", "node 0: the link line \"9\" names no node\n",
        "node 0: the link line \"ten\" names no node\n", "node 1 at (60, 50) is reached by no other node\n",
        "node 4 at (5, 99) is reached by no other node\n", "nodes 0 and 2 are linked but cannot see each other\n",
        "nodes 0 and 3 are linked but cannot see each other\n"})
    EXPECT_TRUE(Has(r.out, line)) << line << r.out;
  // The tree has 4 + 1 + 1 + 1 = 7 link lines, and "9" and "ten" name no node, which leaves 5
  // links. Nodes 0 and 2 link to each other both ways, yet the blocked pair is one problem, not
  // two.
  EXPECT_TRUE(Has(r.out, "5 nodes, 5 links, 9 problems\n")) << r.out;
  // Node 1 links to 0 straight up x = 60, clear of the wall, so this pair must not be reported.
  EXPECT_FALSE(Has(r.out, "nodes 0 and 1")) << r.out;
  // The picture: floor grey, wall dark red, pixels of neither kind black,
  // good links blue, problems yellow.
  const std::string bytes = test::ReadFile(pam);
  const std::string header = "P7\nWIDTH 200\nHEIGHT 100\nDEPTH 3\nMAXVAL 255\nTUPLTYPE RGB\nENDHDR\n";
  ASSERT_EQ(bytes.substr(0, header.size()), header);
  // Three bytes per pixel, row by row: (60, 30) starts (30 * 200 + 60) * 3 = 18180 bytes after the
  // header. The uint8_t casts keep a byte such as 0xFF from turning negative where char is signed
  // and spoiling the higher bits.
  auto pixel = [&](int x, int y) {
    size_t at = header.size() + size_t(y * 200 + x) * 3;
    return uint32_t(uint8_t(bytes[at])) << 16 | uint32_t(uint8_t(bytes[at + 1])) << 8 | uint8_t(bytes[at + 2]);
  };
  EXPECT_EQ(pixel(190, 90), 0x808080u);
  EXPECT_EQ(pixel(110, 30), 0x600000u);
  EXPECT_EQ(pixel(9, 99), 0x000000u);
  EXPECT_EQ(pixel(60, 30), 0x2040FFu);   // the link 1 - 0
  // The link runs diagonally from (60, 10) to (100, 50) and meets the wall at (80, 30). This point
  // is still on floor, so a blocked link is yellow outside the wall too.
  EXPECT_EQ(pixel(70, 20), 0xFFFF00u);   // the blocked link 0 - 2
  EXPECT_EQ(pixel(100, 50), 0xFFFF00u);  // node 2
  // PNG: a picture other programs read.
  Tree(kGoodTree);
  fs::path png = dir.path() / "tree.png";
  r = Hlc({"path", "check", room.string(), "--picture", png.string()});
  EXPECT_EQ(r.status, 0) << r.err;
  // Cropping to one pixel makes ImageMagick's text output name a single colour, here that of node
  // 0, a node without problems.
  test::runResult shown = test::Run({"/usr/bin/convert", png.string(), "-crop", "1x1+60+10", "txt:-"});
  EXPECT_TRUE(Has(shown.out, "#00C000")) << shown.out << shown.err;
  // Halfway along the link from (60, 10) to (140, 10).
  shown = test::Run({"/usr/bin/convert", png.string(), "-crop", "1x1+100+10", "txt:-"});
  EXPECT_TRUE(Has(shown.out, "#2040FF")) << shown.out << shown.err;
  // Trees the game refuses, and missing maps.
  test::WriteFile(room / "Background" / "Path Tree.pth", "Path File 2.0\r\n");
  r = Hlc({"path", "check", room.string()});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(Has(r.err, "first line is not \"Path File 1.0\"")) << r.err;
  r = Hlc({"path", "check", (dir.path() / "nowhere").string()});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(Hlc({"path", "check", room.string(), "--picture", "x.gif"}).status, 1);
}

TEST_F(HlcPathTest, FindPrintsTheWalkOrTheGamesMessage) {
  Tree(kGoodTree);
  // The wall covers row 50 between the two points, so the walk goes over its top through both
  // nodes.
  test::runResult r = Hlc({"path", "find", room.string(), "20", "50", "180", "50"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "20 50\n60 10\n140 10\n180 50\n");
  // From (100, 75) the floor is 5 pixels down at y 80, but 20 to the right and 21 to the left. The
  // straight line to (100, 80) stays below the wall, so no node is used.
  r = Hlc({"path", "find", room.string(), "20", "90", "100", "75"});  // inside the wall
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "nearest floor: 100 80\n20 90\n100 80\n");
  // A start inside the wall is an error, whereas a destination there is moved to the nearest
  // floor. Pixel=32 is the wall's 0x20.
  r = Hlc({"path", "find", room.string(), "100", "50", "20", "50"});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(Has(r.err,
                  "The walker is not standing on the floor.  Please move the walker to the floor and try "
                  "again.  X=100 Y=50 Pixel=32"))
      << r.err;
  r = Hlc({"path", "find", room.string(), "20", "50", "500", "50"});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(Has(r.err, "outside the walk area map")) << r.err;
  // The start still sees the lone node, but the line from (180, 50) to (60, 10) passes through the
  // wall between x 119 and 90, so the destination sees none.
  Tree("1\r\n60\r\n10\r\n0\r\n");
  r = Hlc({"path", "find", room.string(), "20", "50", "180", "50"});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(Has(r.err, "The click position is in a place that cannot see any nodes in the path tree.")) << r.err;
  EXPECT_EQ(Hlc({"path", "find", room.string(), "a", "50", "180", "50"}).status, 2);  // a usage error
}

TEST_F(HlcPathTest, SheetInfoPrintsFramesAnchorsAndTheGamesMessages) {
  fs::path agents = dir.path() / "Agents";
  fs::create_directories(agents);
  test::WriteFile(agents / "a.bmp", test::Bmp24(20, 40, [](int, int) { return 0xFFFFFFu; }));
  // After the version and the frame count, each frame gives its picture, the number of settings
  // and that many lines.
  test::WriteFile(agents / "walk.txt",
                  "1.0\r\n2\r\na.bmp\r\n3\r\nsprite=50,100\r\nnext=40,0\r\nhead=3,4\r\nb.bmp\r\n2\r\nprev=10,0\r\n"
                  "repeat=-1\r\n");
  test::runResult r = Hlc({"sheet", "info", (agents / "walk.txt").string()});
  EXPECT_EQ(r.status, 1);  // b.bmp is missing
  EXPECT_TRUE(Has(r.out, "frames: 2\n")) << r.out;
  EXPECT_TRUE(Has(r.out, "frame 0: a.bmp (20x40)\n  prev 0,0 next 40,0 head 3,4 anchor 50,100 repeat 0\n")) << r.out;
  // This frame has no sprite line, and its anchor agrees with frame 0's anchor less its next plus
  // this frame's prev: 50 - 40 + 10 = 20 across, 100 - 0 + 0 = 100 down. Unset next and repeat
  // print as 0, while an unset head is left out.
  EXPECT_TRUE(Has(r.out, "frame 1: b.bmp (missing)\n  prev 10,0 next 0,0 anchor 20,100 repeat -1\n")) << r.out;
  EXPECT_TRUE(Has(r.err, "frame 1: the image \"b.bmp\" is missing")) << r.err;
  test::WriteFile(agents / "b.bmp", test::Bmp24(4, 4, [](int, int) { return 0u; }));
  EXPECT_EQ(Hlc({"sheet", "info", (agents / "walk.txt").string()}).status, 0);
  // Reading a sheet and its pictures is a file command: no media library is loaded.
  r = test::Run({test::HlcPath(), "sheet", "info", (agents / "walk.txt").string()}, 60, {"LD_DEBUG=files"});
  EXPECT_EQ(r.status, 0);
  // Without this the checks below would pass on an empty trace.
  ASSERT_TRUE(Has(r.err, "file=")) << "the loader wrote no trace";
  for (const char* library : {"libSDL2", "libopenal", "libX11", "libGL"})
    EXPECT_FALSE(Has(r.err, std::string("file=") + library)) << library;
  test::WriteFile(agents / "bad.txt", "1.1\r\n1\r\na.bmp\r\n0\r\n");
  r = Hlc({"sheet", "info", (agents / "bad.txt").string()});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(Has(r.err, "AnimationOpen - Unsupported minor version \"1\" in exposure sheet \"bad.txt\".")) << r.err;
  EXPECT_EQ(Hlc({"sheet", "info", (agents / "none.txt").string()}).status, 1);
}

}  // namespace
