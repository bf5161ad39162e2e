// hlc game check on a small game folder made here: a folder with everything
// in place passes, and each kind of fault gives its line, a picture the game
// will not show the decoder's reason; the demo game, when it is built,
// passes too. hlc game usage counts the scripts using each
// object type and app routine; the demo game uses every one of them.
#include <gtest/gtest.h>

#include <filesystem>

#include "../game/GameFixture.h"
#include "e2e/RefusedPictures.h"
#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

class HlcGameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Every fixed script is the same small menu; the main menu also names
    // a picture, a sound and the room in its code.
    const std::string menu = "object Display \"SCREEN\" display 1\n  width 1280\n  height 800\nend\n";
    for (const char* name :
         {"gameStart", "Menus/Credits/credits", "Menus/Credits/investigations", "Menus/Credits/rating",
          "Menus/Credits/special", "Menus/Journal/journal", "Menus/Journal/Hints", "Menus/Journal/Investigations",
          "Menus/Journal/options", "Menus/Journal/special", "Menus/Journal/Suspects", "Menus/Main/special",
          "Menus/Options/options", "Menus/Quit/quit"})
      Script(std::string("Bin/") + name + ".vmc", menu);
    Script("Bin/Menus/Main/mainmenu.vmc", MainMenu("Bin\\\\Common\\\\tile.bmp"));
    Script("Bin/Rooms/Yard/Scripts/Yard.vmc", menu);
    File("Bin/Common/tile.bmp", Bitmap());
    File("Bin/Sounds/bell.wav", gamefixture::WavFile(2000));
    File("Bin/Rooms/Yard/Background/Walk Area.mat",
         gamefixture::MatFile(1280, 800, {0x000000, 0xFFFFFF}, {{30000, 1}, {30000, 1}}));
    File("Bin/Rooms/Yard/Background/Path Tree.pth",
         "Path File 1.0\r\n16777215\r\n0\r\n2\r\n10\r\n10\r\n1\r\n1\r\n40\r\n10\r\n1\r\n0\r\n");
    File("Bin/Common/walk.xsh", "1.0\r\n1\r\ntile.bmp\r\n1\r\nsprite=1,1\r\n");
  }

  static std::string MainMenu(const std::string& picture) {
    return "object Image \"LOGO\" display 1\n  frames\n    frame \"" + picture +
           "\"\n  end\nend\n"
           "var room = \"Yard\"\n"
           "on load\n  AppMusicPlay(\"Bin\\\\Sounds\\\\bell.wav\", 0)\nend\n";
  }

  // A 2 x 2 24-bit bitmap.
  static std::string Bitmap() {
    byteWriter w;
    w.Text("BM");
    w.U32(70);
    w.U32(0);
    w.U32(54);
    w.U32(40);
    w.U32(2);
    w.U32(2);
    w.U16(1);
    w.U16(24);
    for (int i = 0; i < 6; ++i) w.U32(0);
    for (int i = 0; i < 16; ++i) w.U8(0x80);
    return w.AsString();
  }

  void Script(const std::string& name, const std::string& source) {
    fs::path out = dir.path() / name;
    fs::create_directories(out.parent_path());
    test::WriteFile(dir.path() / "source.hls", source);
    test::runResult r =
        test::Run({test::HlcPath(), "script", "build", (dir.path() / "source.hls").string(), "-o", out.string()});
    ASSERT_EQ(r.status, 0) << r.err;
  }
  void File(const std::string& name, const std::string& bytes) {
    fs::create_directories((dir.path() / name).parent_path());
    test::WriteFile(dir.path() / name, bytes);
  }
  test::runResult Check(const fs::path& folder) {
    return test::Run({test::HlcPath(), "game", "check", folder.string()}, 120, {"ALSOFT_DRIVERS=null"});
  }

  test::runResult Usage(const fs::path& folder) {
    return test::Run({test::HlcPath(), "game", "usage", folder.string()}, 120, {"ALSOFT_DRIVERS=null"});
  }

  test::TempDir dir;
};

TEST_F(HlcGameTest, AFolderWithEverythingInPlacePasses) {
  test::runResult r = Check(dir.path());
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find(" 0 problems"), std::string::npos) << r.out;
}

TEST_F(HlcGameTest, EachFaultGivesItsLine) {
  fs::remove(dir.path() / "Bin/Menus/Quit/quit.vmc");
  Script("Bin/Menus/Main/mainmenu.vmc", MainMenu("Bin\\\\Common\\\\gone.bmp"));
  Script("Bin/Rooms/Yard/Scripts/Yard.vmc", "on load\n  AppMusicPlay(\"Bin\\\\Music\\\\none.ogg\", 0)\nend\n");
  File("Bin/Common/broken.bmp", "BM not a picture");
  File("Bin/Common/flipped.tga", std::string("\0\0\x02\0\0\0\0\0\0\0\0\0\x01\0\x01\0\x18\0\x10\x20\x30", 21));
  File("Bin/Rooms/Yard/Background/Sound.mat", gamefixture::MatFile(100, 80, {0}, {{8000, 0}}));
  File("Bin/Rooms/Yard/Background/Path Tree.pth",
       "Path File 1.0\r\n16777215\r\n0\r\n2\r\n10\r\n10\r\n1\r\n1\r\n2000\r\n10\r\n1\r\n0\r\n");
  File("Bin/Common/walk.xsh", "2.0\r\n1\r\n");
  File("Bin/Common/run.xsh", "1.0\r\n1\r\nmissing.tga\r\n0\r\n");
  File("Bin/Common/jump.xsh", "1.0\r\n1\r\nflipped.tga\r\n0\r\n");
  test::runResult r = Check(dir.path());
  EXPECT_EQ(r.status, 1);
  for (const char* line : {
           "script Bin\\Menus\\Quit\\quit.vmc is not there",
           "Bin\\Menus\\Main\\mainmenu.vmc: object LOGO's picture Bin\\Common\\gone.bmp is not there",
           "Bin\\Rooms\\Yard\\Scripts\\Yard.vmc: file Bin\\Music\\none.ogg is not there",
           "picture Bin\\Common\\broken.bmp will not show: file cut short",
           "room Yard: Sound.mat is 100 x 80, not 1280 x 800",
           "room Yard: node 1 at (2000, 10) is outside the 1280 x 800 map",
           "exposure sheet Bin\\Common\\walk.xsh cannot be read",
           "exposure sheet Bin\\Common\\run.xsh names Bin\\Common\\missing.tga, which is not there",
           "exposure sheet Bin\\Common\\jump.xsh names Bin\\Common\\flipped.tga, which will not show: Targa not "
           "stored from the top-left corner (shown flipped)",
       })
    EXPECT_NE(r.out.find(std::string(line) + "\n"), std::string::npos) << line << "\n" << r.out;
  // A picture reported with the sheet that names it gets no second line.
  EXPECT_EQ(r.out.find("picture Bin\\Common\\flipped.tga"), std::string::npos) << r.out;
}

// A game whose main menu names one picture the game will not show fails,
// with the reason and the script that names it as its only problem.
TEST_F(HlcGameTest, EachPictureThatWillNotShowFailsTheCheck) {
  test::TempDir made;
  for (const test::refusedPicture& p : test::MakeRefusedPictures(made.path())) {
    const fs::path picture = dir.path() / "Bin/Common" / p.file;
    fs::copy_file(made.path() / p.file, picture);
    Script("Bin/Menus/Main/mainmenu.vmc", MainMenu("Bin\\\\Common\\\\" + p.file));
    test::runResult r = Check(dir.path());
    EXPECT_EQ(r.status, 1) << p.file;
    EXPECT_NE(r.out.find("Bin\\Menus\\Main\\mainmenu.vmc: object LOGO's picture Bin\\Common\\" + p.file +
                         " will not show: " + p.reason + "\n"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find(" 1 problems\n"), std::string::npos) << r.out;
    fs::remove(picture);
  }
}

TEST_F(HlcGameTest, UsageCountsScriptsPerTypeAndRoutine) {
  // The room calls a routine from code and names another through an AppObj.
  Script("Bin/Rooms/Yard/Scripts/Yard.vmc",
         "object AppObj \"AGENTS\" display 1\n  scriptRender \"AppRenderAgents\"\nend\n"
         "on load\n  AppMusicPlay(\"Bin\\\\Sounds\\\\bell.wav\", 0)\nend\n");
  test::runResult r = Usage(dir.path());
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  for (const char* line : {
           "object Display                      14",  // every fixed script but the main menu
           "object AppObj                       1",
           "routine AppMusicPlay                2",  // the main menu and the room
           "routine AppRenderAgents             1",
           "routine AppWalkTo                   0",
           "unused object Button",
           "unused routine AppWalkTo",
       })
    EXPECT_NE(r.out.find(std::string(line) + "\n"), std::string::npos) << line << "\n" << r.out;
  EXPECT_EQ(r.out.find("unused routine AppMusicPlay"), std::string::npos) << r.out;
}

// An agent whose pictures reach 2 pixels left and right of its feet and 4
// above them (a 2 x 2 body, and a 2 x 2 head hung from its neck) on a floor
// that stops 20 pixels short of every side: whole at 100 %, and the check
// reports each side it leaves at the scale the room script sets.
TEST_F(HlcGameTest, AnAgentThatWouldLeaveThePictureOnTheFloorFailsTheCheck) {
  File("Bin/Agents/Walker/body.bmp", Bitmap());
  File("Bin/Agents/Walker/stand.xsh", "1.0\r\n1\r\nbody.bmp\r\n2\r\nsprite=1,2\r\nhead=1,0\r\n");
  File("Bin/Agents/Walker/head.xsh", "1.0\r\n1\r\nbody.bmp\r\n1\r\nhead=1,2\r\n");
  std::vector<gamefixture::matRunSpec> runs;
  for (int y = 0; y < 800; ++y) {
    if (y < 20 || y >= 780) {
      runs.push_back({1280, 0});
      continue;
    }
    runs.push_back({20, 0});
    runs.push_back({1240, 1});
    runs.push_back({20, 0});
  }
  File("Bin/Rooms/Yard/Background/Walk Area.mat", gamefixture::MatFile(1280, 800, {0x000000, 0xFFFFFF}, runs));
  File("Bin/Rooms/Yard/Background/Path Tree.pth",
       "Path File 1.0\r\n16777215\r\n0\r\n2\r\n100\r\n100\r\n1\r\n1\r\n200\r\n100\r\n1\r\n0\r\n");
  struct scaleCase {
    const char* code;                // the room script's code
    std::vector<std::string> lines;  // the problems reported
  };
  const scaleCase cases[] = {
      {"", {}},
      {"on load\n  AppRoomSetScale(1, 1000, 1, 1000)\nend\n",
       {"room Yard: Walker standing on the floor at (20, 20) sticks out of the picture's top side by 20 pixels "
        "(scale 1000 %)"}},
      // Thirty times as large at the bottom row of the floor: the first
      // floor point (from the top) where it sticks out farthest is named.
      {"on load\n  AppRoomSetScale(20, 100, 779, 3000)\nend\n",
       {"room Yard: Walker standing on the floor at (20, 766) sticks out of the picture's left side by 10 pixels "
        "(scale 2950 %)",
        "room Yard: Walker standing on the floor at (1259, 766) sticks out of the picture's right side by 9 pixels "
        "(scale 2950 %)"}},
      // Far beyond any sensible scale: reported, nothing overflows.
      {"on load\n  AppRoomSetScale(1, 2000000000, 1, 2000000000)\nend\n",
       {"room Yard: Walker standing on the floor at (20, 20) sticks out of the picture's left side by 19999980 "
        "pixels (scale 2000000000 %)",
        "room Yard: Walker standing on the floor at (20, 20) sticks out of the picture's top side by 79999980 "
        "pixels (scale 2000000000 %)",
        "room Yard: Walker standing on the floor at (1259, 20) sticks out of the picture's right side by 19999979 "
        "pixels (scale 2000000000 %)"}},
  };
  for (const scaleCase& c : cases) {
    Script("Bin/Rooms/Yard/Scripts/Yard.vmc", std::string("object Display \"SCREEN\" display 1\nend\n") + c.code);
    test::runResult r = Check(dir.path());
    EXPECT_EQ(r.status, c.lines.empty() ? 0 : 1) << c.code << r.out;
    for (const std::string& line : c.lines)
      EXPECT_NE(r.out.find(line + "\n"), std::string::npos) << line << "\n" << r.out;
    EXPECT_NE(r.out.find(" " + std::to_string(c.lines.size()) + " problems\n"), std::string::npos) << r.out;
  }
}

TEST_F(HlcGameTest, TheDemoGamePassesAndUsesEverything) {
  fs::path demo = fs::path(HL_BUILD_DIR) / "demo-game";
  if (!fs::is_directory(demo)) GTEST_SKIP() << "the demo game is not built";
  test::runResult r = Check(demo);
  EXPECT_EQ(r.status, 0) << r.out;
  r = Usage(demo);
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("13 object types, 107 app routines, 0 unused\n"), std::string::npos) << r.out;
}

}  // namespace
