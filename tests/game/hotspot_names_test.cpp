// Hotspot names: which hotspots of a room are named and where, how a name
// reads, and that the labels are drawn only while the "Show Hotspots"
// action is held or the setting shows them always (pixels read back).
#include <gtest/gtest.h>

#include <GL/gl.h>

#include "framework/rynBytes.h"
#include "game/GameAgents.h"
#include "game/GameFixture.h"
#include "game/GameHotspotNames.h"
#include "game/GameOptions.h"
#include "game/GamePlay.h"
#include "game/GameRoom.h"
#include "input/rynInput.h"
#include "shell/GameMain.h"
#include "support/BmpFile.h"

namespace {

// A 1280 x 800 region map of named entries: entry 0 everywhere but one
// rectangle per further entry (x0, y0, x1, y1 inclusive, not overlapping
// in rows, listed top to bottom).
struct region {
  std::string name;
  int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};
// Writes the map as run lengths: a header, the entries, then each row as pairs of a 16-bit length
// and an entry index. The position x only moves right within a row, so regions that share a row
// would have to be listed from left to right.
std::string NamedMap(const std::string& background, const std::vector<region>& regions) {
  byteWriter w;
  w.Text("MAT");
  w.U8(1);
  w.U8(0);
  w.I32(1280);
  w.I32(800);
  // The count includes the background, hence the + 1. It is one byte, as is the length of each
  // name, so neither can pass 255.
  w.U8(uint8_t(regions.size() + 1));
  auto entry = [&](const std::string& name, uint32_t colour) {
    w.U32(colour);
    w.U8(uint8_t(name.size()));
    w.Text(name);
  };
  entry(background, 0);
  // The colour is the entry's index, which keeps the entries distinct from each other and from the
  // background's 0.
  for (size_t i = 0; i < regions.size(); ++i) entry(regions[i].name, uint32_t(i + 1));
  for (int32_t y = 0; y < 800; ++y) {
    int32_t x = 0;
    for (size_t i = 0; i < regions.size(); ++i) {
      const region& r = regions[i];
      if (y < r.y0 || y > r.y1) continue;
      // The gap before a region belongs to entry 0. For DOOR (100..199), row 100 becomes 100
      // pixels of entry 0, 100 of entry 1 and, after the loop, 1080 of entry 0.
      if (r.x0 > x) w.U16(uint16_t(r.x0 - x)), w.U8(0);
      w.U16(uint16_t(r.x1 - r.x0 + 1));
      w.U8(uint8_t(i + 1));
      x = r.x1 + 1;
    }
    // Fills the row up to 1280, so the lengths of each row add up to the map's width. A region
    // that ends at column 1279 leaves nothing to fill, and no run of length 0 is written.
    if (x < 1280) w.U16(uint16_t(1280 - x)), w.U8(0);
  }
  return w.AsString();
}

class HotspotNamesTest : public gamefixture::gameTest {
 protected:
  // Each kind of hotspot comes as a pair, one enabled and one disabled: the Mats hot.mat and
  // off.mat, and the agents Hero and Sam. The disabled ones must stay unnamed. The files are
  // written before the game starts and the room that refers to them is loaded.
  void SetUp() override {
    gameTest::SetUp();
    Menu("Bin\\Menus\\Main\\mainmenu.vmc", {"main", {}});
    File("hot.mat", NamedMap("Transparent", {{"DOOR", 100, 100, 199, 199}, {"old desk", 400, 300, 599, 399}}));
    File("off.mat", NamedMap("Transparent", {{"HIDDEN", 700, 500, 799, 599}}));
    File("white.bmp", test::Bmp24(20, 40, [](int, int) { return 0xFFFFFFu; }));
    File("stand.txt", "1.0\r\n1\r\nwhite.bmp\r\n1\r\nsprite=10,40\r\n");
    Menu("Bin\\Rooms\\Test\\Scripts\\Test.vmc",
         {"room",
          {},
          {},
          "object Color \"BACK\" display 1 order 0\n  left 0\n  top 0\n  width 1280\n  height 800\n"
          "  color 0x000000\n  alpha 255\n  visible 1\n  enabled 0\nend\n"
          "object Mat \"HOTSPOTS\" display 1 order 1\n  left 0\n  top 0\n  enabled 1\n  fileName \"hot.mat\"\nend\n"
          "object Mat \"OFF\" display 1 order 1\n  left 0\n  top 0\n  enabled 0\n  fileName \"off.mat\"\nend\n"
          "object AppObj \"AGENTHERO\" display 1 order 2\n  enabled 1\n  visible 1\n"
          "  scriptInObject \"AppInObjectAgents\"\nend\n"
          "object AppObj \"AGENTSAM\" display 1 order 2\n  enabled 0\n  visible 1\n"
          "  scriptInObject \"AppInObjectAgents\"\nend\n"
          "object Render \"NAMES\" display 1 order 3\n  appRoutineName \"AppRenderHotspotNames\"\nend\n"});
    ASSERT_TRUE(Start());
    for (const char* name : {"Hero", "Sam"}) {
      const int32_t a = AgentAdd(name);
      AgentSetAnimation(a, 3, "stand.txt");
    }
    // The frame is the 20 x 40 picture placed by "sprite=10,40": 900 - 10 = 890 on the left and
    // 600 - 40 = 560 at the top.
    AgentSetPosition(AgentFind("Hero"), 900, 600);  // its frame: x 890..910, y 560..600
    AgentSetPosition(AgentFind("Sam"), 300, 600);
    ASSERT_TRUE(RoomLoad("Test"));
  }
  // The brightest pixel (the sum of its channels) in a box around a point.
  static int Brightest(int x, int y) {
    // Draws a new frame on each call, so the result reflects the keys and settings as they are
    // now.
    GameRender(false);
    glFinish();
    int best = 0;
    std::vector<uint8_t> p(size_t(60 * 20 * 4));
    // OpenGL counts rows from the bottom, so the box starts at its lowest row, y + 10, and reaches
    // up to y - 9.
    glReadPixels(x - 30, 799 - (y + 10), 60, 20, GL_RGBA, GL_UNSIGNED_BYTE, p.data());
    // Alpha is left out, so the sum runs from 0 to 765. The tests take more than 600 as a drawn
    // label and less than 100 as the bare black room.
    for (size_t i = 0; i < p.size(); i += 4) best = std::max(best, p[i] + p[i + 1] + p[i + 2]);
    return best;
  }
};

// Regions come first in map order, then agents, each at its middle rounded down: (100 + 199) / 2 =
// 149 for the door, (560 + 600) / 2 = 580 for Hero.
TEST_F(HotspotNamesTest, NamedRegionsAndClickableAgentsAreNamed) {
  const std::vector<hotspotName> names = HotspotNamesList();
  ASSERT_EQ(names.size(), 3u);
  EXPECT_EQ(names[0].text, "Door");
  EXPECT_EQ(names[0].x, 149);
  EXPECT_EQ(names[0].y, 149);
  EXPECT_EQ(names[1].text, "old desk");
  EXPECT_EQ(names[1].x, 499);
  EXPECT_EQ(names[1].y, 349);
  EXPECT_EQ(names[2].text, "Hero");
  EXPECT_EQ(names[2].x, 900);
  EXPECT_EQ(names[2].y, 580);
}

// A name with any lower-case letter is kept as written. In one of capitals only, the first letter
// and those after a space or hyphen stay capital.
TEST(HotspotNameText, CapitalsBecomeWordsAndOtherNamesStay) {
  const std::pair<const char*, const char*> cases[] = {
      {"DOOR", "Door"},         {"OFFICE DOOR", "Office Door"}, {"X-RAY", "X-Ray"},
      {"old desk", "old desk"}, {"McGuffin", "McGuffin"},       {"", ""},
      {"LAMP 2", "Lamp 2"},
  };
  for (const auto& [name, text] : cases) EXPECT_EQ(HotspotNameText(name), text) << name;
}

TEST_F(HotspotNamesTest, LabelsShowWhileTheKeyIsHeldOrTheSettingIsOn) {
  const int32_t menu = InputControlSetMenu();
  EXPECT_LT(Brightest(149, 149), 100) << "shown with no key held";
  InputFeed(menu, 106, 100);  // Tab down
  EXPECT_TRUE(HotspotNamesShown());
  EXPECT_GT(Brightest(149, 149), 600);
  EXPECT_GT(Brightest(499, 349), 600);
  EXPECT_GT(Brightest(900, 580), 600);
  EXPECT_LT(Brightest(749, 549), 100) << "a disabled Mat's region";
  // Sam stands at (300, 600) with the same picture as Hero, so a label would be centred at y =
  // 580.
  EXPECT_LT(Brightest(300, 580), 100) << "an agent the pointer cannot click";
  InputFeed(menu, 106, 0);  // let go
  EXPECT_LT(Brightest(149, 149), 100);
  GameOptions().showHotspotNames = true;
  EXPECT_GT(Brightest(149, 149), 600);
  GameOptions().showHotspotNames = false;
  // Without a room nothing is named, and drawing names nothing.
  GameScriptSet(kScriptRoom, 0);
  EXPECT_TRUE(HotspotNamesList().empty());
  // Nothing is checked after this call; the test only needs it to return with no room open.
  HotspotNamesRender();
}

}  // namespace
