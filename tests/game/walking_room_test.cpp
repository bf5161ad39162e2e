// A room played in a real window: its script places an agent with walk
// cycles, a click sends it to a point inside a wall; it walks around the
// wall through the path tree one frame per 100 ms, stops on the floor pixel
// nearest the point, and the room script hears the walk's event (code 10).
// Standing there it is hidden by a nearer depth layer, drawn over a farther
// one, and tinted by the light map (pixels read back).
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <algorithm>
#include <limits>

#include "game/GameAgents.h"
#include "game/GameDialog.h"
#include "game/GameFixture.h"
#include "game/GamePlay.h"
#include "game/GameRoom.h"
#include "game/GameSaves.h"
#include "game/GameScripts.h"
#include "input/rynInput.h"
#include "script/rynScriptCode.h"
#include "state/rynState.h"
#include "support/BmpFile.h"

namespace {

using gamefixture::MatFile;
using gamefixture::matRunSpec;

constexpr uint32_t kTint = 0x40C080;

// A 1280 x 800 map of entry 0 with rectangles of other entries, row by row.
struct rect {
  int32_t x0, y0, x1, y1, entry;  // inclusive
};
std::string Picture(const std::vector<uint32_t>& colours, const std::vector<rect>& rects) {
  std::vector<matRunSpec> runs;
  for (int32_t y = 0; y < 800; ++y) {
    int32_t x = 0;
    for (const rect& r : rects) {
      if (y < r.y0 || y > r.y1) continue;
      if (r.x0 > x) runs.push_back({r.x0 - x, 0});
      runs.push_back({r.x1 - r.x0 + 1, r.entry});
      x = r.x1 + 1;
    }
    if (x < 1280) runs.push_back({1280 - x, 0});
  }
  return MatFile(1280, 800, colours, runs);
}

std::string Sheet(const std::string& next) {
  return "1.0\r\n2\r\nwhite.bmp\r\n2\r\nsprite=10,40\r\nnext=" + next +
         "\r\nwhite.bmp\r\n2\r\nprev=0,0\r\nnext=" + next + "\r\n";
}

// An event named HOSTILE hands its code, any value, to every routine that
// takes a position, an offset or a scale, then makes the agent speak.
std::string HostileHandler() {
  const std::string v = "  push %a1\n";
  return "hostile:\n" + v + v + "  push \"HERO\"\n  callapp \"AppAgentSetPosition\"\n  pop\n  pop\n  pop\n" + v + v +
         "  push \"HERO\"\n  callapp \"AppAgentSetDialogOffset\"\n  pop\n  pop\n  pop\n" + v + v +
         "  callapp \"AppDialogSetOffset\"\n  pop\n  pop\n" + v +
         "  push \"HERO\"\n  callapp \"AppAgentSetScale\"\n  pop\n  pop\n" + v + v +
         "  push 0\n  callapp \"AppSaveSetPosition\"\n  pop\n  pop\n  pop\n" + v + "  push 0\n" + v + v +
         "  callapp \"AppRoomSetScale\"\n  pop\n  pop\n  pop\n  pop\n"
         "  push false\n  push 0\n  push true\n  push 1\n  push \"\"\n  push \"Words from anywhere\"\n  push \"\"\n"
         "  push \"HERO\"\n  callapp \"AppAgentSay\"\n  pop\n  pop\n  pop\n  pop\n  pop\n  pop\n  pop\n  pop\n"
         "  push \"hostile done\"\n  callapp \"AppLog\"\n  pop\n  ret\n";
}

// An event named SCENE makes the agent speak and waits until the line is
// over, as a scene does: the script's first thread waits meanwhile.
std::string SceneHandler() {
  return "scene:\n  push false\n  push 0\n  push true\n  push 1\n  push \"\"\n  push \"A line to be cut short\"\n"
         "  push \"\"\n  push \"HERO\"\n  callapp \"AppAgentSay\"\n  pop\n  pop\n  pop\n  pop\n  pop\n  pop\n  pop\n  "
         "pop\n"
         "scenewait:\n  yield\n  push false\n  callapp \"AppActionsDone\"\n  jeq %l0, false, sceneagain\n  pop\n"
         "  push \"scene done\"\n  callapp \"AppLog\"\n  pop\n  ret\n"
         "sceneagain:\n  pop\n  jmp scenewait\n";
}

class WalkingRoomTest : public gamefixture::gameTest {
 protected:
  void SetUp() override {
    gameTest::SetUp();
    Menu("Bin\\Menus\\Main\\mainmenu.vmc", {"main", {}});
    const std::string bg = "Bin\\Rooms\\Test\\Background\\";
    // Floor (0) everywhere but a wall (0xFF0000) from (500, 300) to (699, 599).
    File(bg + "Walk Area.mat", Picture({0x000000, 0xFF0000}, {{500, 300, 699, 599, 1}}));
    File(bg + "Path Tree.pth",
         "Path File 1.0\r\n0\r\n16711680\r\n2\r\n450\r\n250\r\n1\r\n1\r\n750\r\n250\r\n1\r\n0\r\n");
    File(bg + "Depth Agent.mat", Picture({0x000064}, {}));
    File(bg + "Light Agent.mat", Picture({kTint}, {}));
    // Layers: far (255) behind everything, a near one (50) left of x 700
    // and a far one (150) right of it where the agent stops.
    File(bg + "Depth Layers.mat",
         Picture({0x0000FF, 0x000032, 0x000096}, {{680, 380, 699, 470, 1}, {700, 380, 720, 470, 2}}));
    File("Bin\\Agents\\white.bmp", test::Bmp24(20, 40, [](int, int) { return 0xFFFFFFu; }));
    File("Bin\\Agents\\right.txt", Sheet("25,0"));
    File("Bin\\Agents\\left.txt", Sheet("-25,0"));
    File("Bin\\Agents\\up.txt", Sheet("0,-25"));
    File("Bin\\Agents\\down.txt", Sheet("0,25"));
    File("Bin\\Agents\\stand.txt", "1.0\r\n1\r\nwhite.bmp\r\n1\r\nsprite=10,40\r\n");
    std::string start = "  push \"HERO\"\n  callapp \"AppAgentAdd\"\n  pop\n";
    const std::pair<int, const char*> cycles[] = {{2, "stand"}, {3, "stand"}, {4, "right"},
                                                  {5, "up"},    {6, "down"},  {7, "left"}};
    for (auto [number, sheet] : cycles)
      start += "  push \"Bin\\\\Agents\\\\" + std::string(sheet) + ".txt\"\n  push " + std::to_string(number) +
               "\n  push \"HERO\"\n  callapp \"AppAgentSetAnimation\"\n  pop\n  pop\n  pop\n";
    start += "  push 450\n  push 300\n  push \"HERO\"\n  callapp \"AppAgentSetPosition\"\n  pop\n  pop\n  pop\n";
    start += "  push \"Test\"\n";
    for (const char* r : {"AppRoomSetFloorMat", "AppRoomSetWalkPath", "AppRoomSetDepthMat", "AppRoomSetLightMat",
                          "AppRoomSetDepthBuffer"})
      start += "  callapp \"" + std::string(r) + "\"\n";
    start += "  pop\n";
    Menu("Bin\\Rooms\\Test\\Scripts\\Test.vmc",
         {"room",
          {},
          {"AppAgentAdd", "AppAgentSetAnimation", "AppAgentSetPosition", "AppRoomSetFloorMat", "AppRoomSetWalkPath",
           "AppRoomSetDepthMat", "AppRoomSetLightMat", "AppRoomSetDepthBuffer", "AppWalkTo", "AppAgentSetDialogOffset",
           "AppDialogSetOffset", "AppAgentSetScale", "AppSaveSetPosition", "AppRoomSetScale", "AppAgentSay",
           "AppActionsDone"},
          "object Color \"BACK\" display 1 order 0\n  left 0\n  top 0\n  width 1280\n  height 800\n"
          "  color 0x000000\n  alpha 255\n  visible 1\n  enabled 0\nend\n"
          "object Render \"LAYERS\" display 1 order 1\n  appRoutineName \"AppRenderDepthBuffer\"\nend\n"
          "object AppObj \"AgentHERO\" display 1 order 2\n  enabled 1\n  visible 1\n"
          "  scriptRender \"AppRenderAgents\"\n  scriptInObject \"AppInObjectAgents\"\nend\n",
          start,
          "  jne %a2, \"HOSTILE\", nothostile\n  call hostile\n  ret\nnothostile:\n"
          "  jne %a2, \"SCENE\", notscene\n  call scene\n  ret\nnotscene:\n"
          "  jne %a1, -4, notclick\n  call click\nnotclick:\n",
          // A click sends the agent to (695, 450), inside the wall.
          "click:\n  push \"ARRIVED\"\n  push 450\n  push 695\n  push \"HERO\"\n  callapp \"AppWalkTo\"\n"
          "  pop\n  pop\n  pop\n  pop\n  ret\n" +
              HostileHandler() + SceneHandler()});
    StateSetTickSource([this] { return now; });
  }
  void TearDown() override {
    StateSetTickSource(nullptr);
    gameTest::TearDown();
  }
  uint32_t now = 10000;
};

uint32_t ColourAt(int x, int y) {
  uint8_t p[4] = {0, 0, 0, 0};
  glReadPixels(x, 799 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
  return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
}

TEST_F(WalkingRoomTest, AClickedAgentWalksAroundTheWallAndIsDrawnInDepthAndTinted) {
  ASSERT_TRUE(Start());
  ASSERT_TRUE(RoomLoad("Test"));
  StateChange(6);
  StateUpdate();
  const agent* hero = AgentAt(AgentFind("hero"));
  ASSERT_NE(hero, nullptr);
  EXPECT_EQ(hero->x, 300);
  InputFeed(InputControlSetMenu(), 114, 100);
  InputFeed(InputControlSetMenu(), 114, 0);
  // Ticks of 20 ms until the walk's event is heard.
  struct sample {
    uint32_t t;
    int32_t x, y, cycle;
  };
  std::vector<sample> moves;
  std::vector<agentPoint> path;
  for (int i = 0; i < 400 && !Logged("room ARRIVED 10"); ++i) {
    now += 20;
    StateUpdate();
    hero = AgentAt(AgentFind("hero"));
    if (path.empty()) path = hero->path;
    if (moves.empty() ? hero->x != 300 : (hero->x != moves.back().x || hero->y != moves.back().y))
      moves.push_back({now, hero->x, hero->y, hero->currentCycle});
  }
  ASSERT_TRUE(Logged("room ARRIVED 10"));
  // Each tick the room heard the agent's depth order: depth 100 at y 450
  // before the walk, at y 250 on the way.
  EXPECT_TRUE(Logged("room HERO 1550451"));
  EXPECT_TRUE(Logged("room HERO 1550251"));
  // The way: up to node 0, right to node 1, down to the floor pixel nearest
  // (695, 450), which is (700, 450) right of the wall.
  ASSERT_EQ(path.size(), 4u);
  const agentPoint way[] = {{300, 450}, {450, 250}, {750, 250}, {700, 450}};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(path[i].x, way[i].x) << i;
    EXPECT_EQ(path[i].y, way[i].y) << i;
  }
  // 8 steps up, 12 right, 8 down, one frame per 100 ms.
  ASSERT_EQ(moves.size(), 28u);
  for (size_t i = 1; i < moves.size(); ++i) EXPECT_EQ(moves[i].t - moves[i - 1].t, 100u) << i;
  EXPECT_EQ(moves[0].cycle, 5);
  EXPECT_EQ(moves[10].cycle, 4);
  EXPECT_EQ(moves[25].cycle, 6);
  EXPECT_EQ(moves[7].x, 450);
  EXPECT_EQ(moves[7].y, 250);
  EXPECT_EQ(hero->x, 700);
  EXPECT_EQ(hero->y, 450);
  EXPECT_EQ(hero->currentCycle, 2);
  // Standing at (700, 450): the frame covers x 690..709, y 410..449.
  GameRender(false);
  glFinish();
  EXPECT_EQ(ColourAt(695, 430), 0x000000u);  // behind the near layer
  EXPECT_EQ(ColourAt(705, 430), kTint);      // over the far layer, tinted
  EXPECT_EQ(ColourAt(705, 405), 0x000000u);  // above the frame
  EXPECT_EQ(ColourAt(712, 430), 0x000000u);  // beside it
}

// Any value a script or a saved game gives a position, an offset or a scale
// keeps the game going: the agent is put there in the middle of a walk, which
// goes on, its bubble stays on the picture, it is drawn, and a save made with
// it there loads it back at the same place.
TEST_F(WalkingRoomTest, ExtremePositionsOffsetsAndScalesFromScriptsAndSavesNeverOverflow) {
  ASSERT_TRUE(Start());
  const int32_t values[] = {std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::min() + 1, -1, 1 << 30,
                            std::numeric_limits<int32_t>::max()};
  for (int32_t v : values) {
    SCOPED_TRACE(v);
    ASSERT_TRUE(RoomLoad("Test"));
    StateChange(6);
    StateUpdate();
    BubbleTypeOpen(1, "Bubbles\\Plain");  // no pieces: the bubble still lays out
    const int32_t hero = AgentFind("hero");
    ASSERT_GE(hero, 0);
    // A walk under way, then everything set to v.
    InputFeed(InputControlSetMenu(), 114, 100);
    InputFeed(InputControlSetMenu(), 114, 0);
    now += 120;
    StateUpdate();
    ASSERT_FALSE(AgentAt(hero)->path.empty());
    const int before = Count("hostile done");
    ScriptEventPostExact(GameScriptGet(kScriptRoom), v, "HOSTILE");
    now += 1;
    StateUpdate();
    // The walk went on in the same tick, from v towards its next point.
    ASSERT_EQ(Count("hostile done"), before + 1);
    const dialog& d = AgentAt(hero)->speech;
    const int32_t w = std::max(1, BubbleTypeGet(1)->pieceWidth) * (d.columns + 2);
    EXPECT_EQ(std::clamp(d.x + DialogOffsetX(), 0, 1280 - w), d.x + DialogOffsetX());
    GameRender(false);
    // A save made with the agent at v holds the place and loads it back.
    AgentSetPosition(hero, v, v);
    SaveGame("hostile.sav", "hostile", 0);
    const std::vector<saveData>& list = SaveList();
    const auto saved =
        std::find_if(list.begin(), list.end(), [](const saveData& s) { return s.fileName.ends_with("hostile.sav"); });
    ASSERT_NE(saved, list.end());
    AgentSetPosition(hero, 1024, 600);
    LoadGame(int32_t(saved - list.begin()));
    ASSERT_GE(AgentFind("hero"), 0);
    EXPECT_EQ(AgentAt(AgentFind("hero"))->x, v);
    EXPECT_EQ(AgentAt(AgentFind("hero"))->y, v);
    // Walking on from there, ticks later.
    for (int i = 0; i < 5; ++i) {
      now += 100;
      StateUpdate();
    }
  }
}

// A double click (a second click within 500 ms at the same place) makes a
// walk under way go at the agent's hurry pace: frames, and so steps, come
// that much more often. Without a hurry, or with clicks too far apart in
// time, the walk keeps its pace; a pace out of range is logged and bounded.
TEST_F(WalkingRoomTest, ADoubleClickHurriesTheWalkUnderWay) {
  struct paceCase {
    int32_t hurry;
    uint32_t secondClickAfter;  // ms after the first; 0 for none
    uint32_t interval;          // ms between steps after the second click
  };
  const paceCase cases[] = {
      {250, 0, 100}, {250, 120, 40}, {250, 600, 100}, {100, 120, 100}, {5000, 120, 10},
  };
  ASSERT_TRUE(Start());
  for (const paceCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "hurry " << c.hurry << ", second click after " << c.secondClickAfter);
    ASSERT_TRUE(RoomLoad("Test"));
    StateChange(6);
    StateUpdate();
    const int32_t hero = AgentFind("hero");
    AgentSetHurry(hero, c.hurry);
    auto click = [] {
      InputFeed(InputControlSetMenu(), 114, 100);
      InputFeed(InputControlSetMenu(), 114, 0);
    };
    click();
    now += 1;
    StateUpdate();
    ASSERT_FALSE(AgentAt(hero)->path.empty());
    for (uint32_t t = 0; c.secondClickAfter && t < c.secondClickAfter; t += 5) {
      now += 5;
      StateUpdate();
    }
    if (c.secondClickAfter) {
      click();
      now += 1;
      StateUpdate();
    }
    std::vector<uint32_t> steps;
    for (int i = 0; i < 400 && steps.size() < 5; ++i) {
      const int32_t x = AgentAt(hero)->x, y = AgentAt(hero)->y;
      now += 5;
      StateUpdate();
      if (AgentAt(hero)->x != x || AgentAt(hero)->y != y) steps.push_back(now);
    }
    ASSERT_EQ(steps.size(), 5u);
    for (size_t i = 1; i < steps.size(); ++i) EXPECT_NEAR(double(steps[i] - steps[i - 1]), c.interval, 5.0) << i;
    // The next walk starts at the normal pace again (a click long after,
    // which is no double click).
    now += 1000;
    click();
    now += 1;
    StateUpdate();
    EXPECT_EQ(AgentAt(hero)->walkPace, 100);
    now += 1000;
  }
  EXPECT_TRUE(Logged("AppAgentSetHurry - A pace of 5000% is outside 100 to 1000%; HERO hurries at 1000%."));
}

// While a scene plays (the room script waits for its line to end), the
// script takes no clicks: a right-click then cuts the line short, and the
// scene goes on. A double click meanwhile, with nobody walking, changes
// nothing and nothing waits for it.
TEST_F(WalkingRoomTest, ARightClickDuringASceneCutsTheLineShort) {
  ASSERT_TRUE(Start());
  ASSERT_TRUE(RoomLoad("Test"));
  StateChange(6);
  StateUpdate();
  BubbleTypeOpen(1, "Bubbles\\Plain");
  ScriptEventPostExact(GameScriptGet(kScriptRoom), 50, "SCENE");
  const int32_t hero = AgentFind("hero");
  ASSERT_NE(AgentAt(hero)->speech.end, 0u);
  for (int i = 0; i < 3; ++i) {
    now += 20;
    StateUpdate();
  }
  ASSERT_TRUE(ScriptIsWaiting(GameScriptGet(kScriptRoom)));
  for (int i = 0; i < 2; ++i) {  // a double click: dropped with the scene
    InputFeed(InputControlSetMenu(), 114, 100);
    InputFeed(InputControlSetMenu(), 114, 0);
    now += 20;
    StateUpdate();
  }
  EXPECT_TRUE(AgentAt(hero)->path.empty());
  EXPECT_FALSE(Logged("scene done"));
  InputFeed(InputControlSetMenu(), 116, 100);
  InputFeed(InputControlSetMenu(), 116, 0);
  for (int i = 0; i < 5 && !Logged("scene done"); ++i) {
    now += 20;
    StateUpdate();
  }
  EXPECT_TRUE(Logged("scene done"));
  EXPECT_EQ(AgentAt(hero)->speech.end, 0u);
  EXPECT_FALSE(Logged("room RIGHTCLICK -9"));
}

}  // namespace
