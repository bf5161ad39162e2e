// Inventories: items by name, the selection as items come and go, the
// location variables, and the bar as drawn.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include "game/GameAgents.h"
#include "game/GameFixture.h"
#include "game/GameInventory.h"
#include "game/GameMenuStates.h"
#include "game/GamePlay.h"
#include "game/GameRoom.h"
#include "game/GameSaves.h"
#include "graphics/rynModel.h"
#include "input/rynInput.h"
#include "shell/GameMain.h"
#include "shell/UntMain.h"
#include "state/rynStateData.h"

namespace {

class InventoryTest : public gamefixture::gameTest {
 protected:
  void SetUp() override {
    gameTest::SetUp();
    Menu("Bin\\Menus\\Main\\mainmenu.vmc", {"main", {}});
    for (auto [name, colour, size] : {std::tuple{"red", "#FF0000", "40x30"},
                                      {"green", "#00FF00", "40x30"},
                                      {"blue", "#0000FF", "40x30"},
                                      {"white", "#FFFFFF", "40x30"},
                                      {"yellow", "#FFFF00", "60x50"}})
      ASSERT_EQ(test::Run({"/usr/bin/convert", "-size", size, std::string("xc:") + colour,
                           "BMP3:" + (dir.path() / (std::string(name) + ".bmp")).string()})
                    .status,
                0);
    ASSERT_TRUE(Start());
    AgentAdd("Sam");
  }
  std::vector<std::string> Names() {
    std::vector<std::string> out;
    for (int32_t i = 0; i < InventoryCount("sam"); ++i) out.push_back(InventoryName("SAM", i));
    return out;
  }
  int32_t Location(const std::string& item) { return StateVariableGetInteger(kStateGame, item + " location"); }
};

TEST_F(InventoryTest, ItemsKeepTheirPlaceAndTheSelectionFollowsItsItem) {
  InventoryAdd("Sam", "Key", "red.bmp");
  InventoryAdd("Sam", "Letter", "green.bmp");
  InventoryAdd("sam", "KEY", "blue.bmp");  // the same item, a new image
  EXPECT_EQ(Names(), (std::vector<std::string>{"KEY", "LETTER"}));
  EXPECT_EQ(AgentAt(0)->inventory[0].image, "blue.bmp");
  EXPECT_EQ(Location("Letter"), 1);

  InventoryAdd("Sam", "Map", "white.bmp");
  InventoryAdd("Sam", "Coin", "red.bmp");
  // Selected: MAP (2). Removing an item before it keeps MAP selected.
  InventorySelect("Sam", 2);
  InventoryRemove("Sam", "key");
  EXPECT_EQ(InventorySelectedIndex("Sam"), 1);
  EXPECT_EQ(InventorySelectedName("Sam"), "MAP");
  EXPECT_EQ(Location("Key"), 0);
  // Removing one after it changes nothing; removing it clears the selection.
  InventoryRemove("Sam", "Coin");
  EXPECT_EQ(InventorySelectedName("Sam"), "MAP");
  InventoryRemove("Sam", "Map");
  EXPECT_EQ(InventorySelectedIndex("Sam"), -1);
  EXPECT_EQ(InventorySelectedName("Sam"), "");
  // An index outside the list clears the selection.
  InventoryAdd("Sam", "Map", "white.bmp");
  InventoryAdd("Sam", "Coin", "red.bmp");
  InventorySelect("Sam", 1);
  InventorySelect("Sam", 5);
  EXPECT_EQ(InventorySelectedIndex("Sam"), -1);
  InventorySelect("Sam", -1);
  EXPECT_EQ(InventorySelectedIndex("Sam"), -1);

  // Unknown agents and items change nothing and answer neutral values.
  InventoryAdd("Nobody", "Key", "red.bmp");
  InventoryRemove("Sam", "Nothing");
  EXPECT_EQ(InventoryCount("Nobody"), 0);
  EXPECT_EQ(InventorySelectedIndex("Nobody"), -1);
  EXPECT_EQ(InventoryName("Sam", 7), "");
  EXPECT_EQ(InventoryName("Sam", -1), "");
  EXPECT_EQ(Names(), (std::vector<std::string>{"LETTER", "MAP", "COIN"}));

  // Clearing the game removes the items, so nothing is carried any more.
  GameClear();
  for (const char* item : {"Letter", "Map", "Coin"}) EXPECT_EQ(Location(item), 0) << item;
}

TEST_F(InventoryTest, TheBarDrawsItemsFromTheLeftAndTheHighlightUnderTheSelection) {
  Menu("Bin\\Rooms\\Test\\Scripts\\Test.vmc",
       {"room",
        {},
        {},
        "object Color \"BACK\" display 1 order 0\n  left 0\n  top 0\n  width 1280\n  height 800\n"
        "  color 0x000000\n  alpha 255\n  visible 1\n  enabled 0\nend\n"
        "object AppObj \"APPINVENTORYSAM\" display 1 order 1\n  enabled 1\n  visible 1\n"
        "  scriptRender \"AppRenderInventory\"\nend\n"});
  ASSERT_TRUE(RoomLoad("Test"));
  InventoryAdd("Sam", "Key", "red.bmp");
  InventoryAdd("Sam", "Letter", "green.bmp");
  InventoryAdd("Sam", "Ghost", "missing.bmp");  // no image: kept, not drawn
  InventoryAdd("Sam", "Map", "white.bmp");
  InventoryAdd("Sam", "Coin", "blue.bmp");
  InventorySetHighlight("Sam", "yellow.bmp");
  InventorySelect("Sam", 1);
  EXPECT_EQ(InventoryCount("Sam"), 5);
  GameRender(false);
  glFinish();
  auto colourAt = [](int x, int y) {
    uint8_t p[4] = {0, 0, 0, 0};
    glReadPixels(x, 799 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
  };
  EXPECT_EQ(colourAt(55, 725), 0xFF0000u);
  EXPECT_EQ(colourAt(49, 725), 0x000000u);
  EXPECT_EQ(colourAt(165, 725), 0x00FF00u);
  EXPECT_EQ(colourAt(161 + 50, 760), 0xFFFF00u);  // the highlight around the selected item
  EXPECT_EQ(colourAt(275, 725), 0x000000u);       // the item without an image
  EXPECT_EQ(colourAt(381 + 4, 725), 0xFFFFFFu);   // the fourth item at x = 381
  EXPECT_EQ(colourAt(379, 725), 0x000000u);
  EXPECT_EQ(colourAt(491 + 4, 749), 0x0000FFu);
  EXPECT_EQ(colourAt(491 + 4, 751), 0x000000u);
}

// The item in hand is drawn beside the room's pointer, over the room, so the
// player sees what a click will use; with nothing in hand nothing is drawn.
TEST_F(InventoryTest, TheHeldItemIsDrawnBesideThePointer) {
  Menu("Bin\\Rooms\\Test\\Scripts\\Test.vmc",
       {"room",
        {},
        {},
        "object Color \"BACK\" display 1 order 0\n  left 0\n  top 0\n  width 1280\n  height 800\n"
        "  color 0x000000\n  alpha 255\n  visible 1\n  enabled 0\nend\n"
        "object AppObj \"HELDITEMSAM\" display 1 order 1\n  enabled 0\n  visible 1\n"
        "  scriptRender \"AppRenderHeldItem\"\nend\n"
        "object AppObj \"HELDITEMNOBODY\" display 1 order 1\n  enabled 0\n  visible 1\n"
        "  scriptRender \"AppRenderHeldItem\"\nend\n"});
  ASSERT_TRUE(RoomLoad("Test"));
  InventoryAdd("Sam", "Key", "red.bmp");
  InventoryAdd("Sam", "Letter", "green.bmp");
  const int32_t menu = InputControlSetMenu();
  InputControlSetActivate(menu);
  platformEvent motion;
  motion.type = platformEventType::MouseMotion;
  motion.windowId = MainDisplayWindow(GamePrimaryDisplay());
  motion.x = 600;
  motion.y = 300;
  InputReadMessage(motion);
  auto colourAt = [](int x, int y) {
    uint8_t p[4] = {0, 0, 0, 0};
    glReadPixels(x, 799 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
  };
  const int x = 600 + kHeldItemOffset, y = 300 + kHeldItemOffset;  // the item's top-left corner
  GameRender(false);
  glFinish();
  EXPECT_EQ(colourAt(x + 5, y + 5), 0x000000u) << "nothing in hand";
  InventorySelect("Sam", 1);
  GameRender(false);
  glFinish();
  EXPECT_EQ(colourAt(x + 1, y + 1), 0x00FF00u);
  EXPECT_EQ(colourAt(x + 38, y + 28), 0x00FF00u);
  EXPECT_EQ(colourAt(x - 2, y + 5), 0x000000u);
  EXPECT_EQ(colourAt(x + 41, y + 5), 0x000000u);
  EXPECT_EQ(colourAt(x + 5, y + 31), 0x000000u);
  // It follows the pointer.
  motion.x = 100;
  motion.y = 500;
  InputReadMessage(motion);
  GameRender(false);
  glFinish();
  EXPECT_EQ(colourAt(x + 5, y + 5), 0x000000u);
  EXPECT_EQ(colourAt(100 + kHeldItemOffset + 5, 500 + kHeldItemOffset + 5), 0x00FF00u);
  // Put back: nothing drawn.
  InventorySelect("Sam", -1);
  GameRender(false);
  glFinish();
  EXPECT_EQ(colourAt(100 + kHeldItemOffset + 5, 500 + kHeldItemOffset + 5), 0x000000u);
}

}  // namespace
