// Agents: exposure sheets, cycles loaded as image models, the special
// animation with its repeats, walking steps and the cycles they leave, turning,
// scaling, hit-testing, depth and tint, and the mouth shapes of lip sync.
#include <gtest/gtest.h>

#include "game/GameActions.h"
#include "game/GameAgents.h"
#include "game/GameFixture.h"
#include "game/GameRoom.h"
#include "graphics/rynModel.h"
#include "state/rynState.h"
#include "support/BmpFile.h"

namespace {

constexpr int32_t kGame = 6;

struct frameSpec {
  std::string file;
  std::vector<std::string> keys;
};

std::string Sheet(const std::string& version, const std::vector<frameSpec>& frames) {
  std::string s = version + "\r\n" + std::to_string(frames.size()) + "\r\n";
  for (const frameSpec& f : frames) {
    s += f.file + "\r\n" + std::to_string(f.keys.size()) + "\r\n";
    for (const std::string& k : f.keys) s += k + "\r\n";
  }
  return s;
}

// A walk cycle of n frames whose points make a step of (sx, sy) per frame.
cycle WalkCycle(int n, int32_t sx, int32_t sy) {
  cycle c(static_cast<size_t>(n));
  for (agentFrame& f : c) {
    f.nextX = sx;
    f.nextY = sy;
  }
  return c;
}

class AgentsTest : public gamefixture::gameTest {
 protected:
  void SetUp() override {
    gameTest::SetUp();
    Menu("Bin\\Menus\\Main\\mainmenu.vmc", {"main", {}});
    File("Bin\\Agents\\red.bmp", test::Bmp24(20, 40, [](int, int) { return 0xFF0000u; }));
    File("Bin\\Agents\\green.bmp", test::Bmp24(10, 10, [](int, int) { return 0x00FF00u; }));
  }
  void At(int32_t t) { StateSetTime(kGame, t); }
  // Runs the agent's update once per animation tick from time t on.
  void Tick(int32_t index, int32_t& t, int n = 1) {
    for (int i = 0; i < n; ++i) {
      t += 100;
      At(t);
      AgentUpdate(index);
    }
  }
  int32_t Hero() {
    int32_t index = AgentAdd("Hero");
    EXPECT_EQ(index, 0);
    return index;
  }
};

TEST_F(AgentsTest, ExposureSheetsTheirVersionsKeysAndChainedAnchors) {
  File("Bin\\Agents\\walk.txt", Sheet("1.0", {{"a.bmp", {"sprite=50,100", "next=40,0", "head=30,5"}},
                                              {"b.bmp", {"prev=10,0", "repeat=3", "junk", "colour=1,2", "head=7"}},
                                              {"c.bmp", {"prev=x,4", "next=,", "repeat=lots"}}}));
  ASSERT_TRUE(Start());
  cycle frames;
  ASSERT_TRUE(AnimationOpen("Bin\\Agents\\walk.txt", frames));
  ASSERT_EQ(frames.size(), 3u);
  EXPECT_EQ(frames[0].file, "Bin\\Agents\\a.bmp");
  EXPECT_EQ(frames[0].anchorX, 50);
  EXPECT_EQ(frames[0].anchorY, 100);
  EXPECT_TRUE(frames[0].hasHead);
  EXPECT_EQ(frames[0].headX, 30);
  // Frame 1: anchor = (50, 100) + prev (10, 0) - next of frame 0 (40, 0).
  EXPECT_EQ(frames[1].anchorX, 20);
  EXPECT_EQ(frames[1].anchorY, 100);
  EXPECT_EQ(frames[1].repeat, 3);
  EXPECT_TRUE(frames[1].hasHead);  // a head without a comma still counts
  EXPECT_EQ(frames[1].headX, 0);
  // Text where a number belongs is 0.
  EXPECT_EQ(frames[2].prevX, 0);
  EXPECT_EQ(frames[2].prevY, 4);
  EXPECT_EQ(frames[2].repeat, 0);
  EXPECT_EQ(frames[2].anchorY, 104);

  struct badSheet {
    std::string text, message;
  };
  const std::string f = "\"Bin\\Agents\\bad.txt\".";
  const badSheet bad[] = {
      {Sheet("2.0", {{"a.bmp", {}}}), "AnimationOpen - Unsupported major version \"2\" in exposure sheet " + f},
      {Sheet("1.1", {{"a.bmp", {}}}), "AnimationOpen - Unsupported minor version \"1\" in exposure sheet " + f},
      {Sheet("x.0", {{"a.bmp", {}}}), "AnimationOpen - Unsupported major version \"x\" in exposure sheet " + f},
      {Sheet("10", {{"a.bmp", {}}}), "AnimationOpen - No major/minor version separator in exposure sheet " + f},
      {"1.0\r\n0\r\n", "AnimationOpen - Invalid frame count \"0\" in exposure sheet " + f},
      {"1.0\r\nthree\r\n", "AnimationOpen - Invalid frame count \"three\" in exposure sheet " + f},
      {"1.0\r\n2000000000\r\na.bmp\r\n0\r\n",
       "AnimationOpen - Invalid frame count \"2000000000\" in exposure sheet " + f},
  };
  for (const badSheet& b : bad) {
    File("Bin\\Agents\\bad.txt", b.text);
    cycle out(2);
    EXPECT_FALSE(AnimationOpen("Bin\\Agents\\bad.txt", out)) << b.message;
    EXPECT_TRUE(out.empty());
    EXPECT_TRUE(Logged(b.message)) << b.message;
  }
  // A key count far beyond the file ends with the file.
  File("Bin\\Agents\\keys.txt", "1.0\r\n1\r\na.bmp\r\n2000000000\r\nsprite=1,2\r\n");
  ASSERT_TRUE(AnimationOpen("Bin\\Agents\\keys.txt", frames));
  EXPECT_EQ(frames[0].anchorX, 1);
  EXPECT_FALSE(AnimationOpen("Bin\\Agents\\none.txt", frames));
  EXPECT_TRUE(Logged("AnimationOpen - Unable to open animation exposure sheet \"Bin\\Agents\\none.txt\"."));
}

TEST_F(AgentsTest, CyclesLoadAsModelsAtTheFeetAndFollowMovesScaleAndHits) {
  File("Bin\\Agents\\stand.txt", Sheet("1.0", {{"red.bmp", {"sprite=10,40", "head=10,2"}}}));
  File("Bin\\Agents\\head.txt", Sheet("1.0", {{"green.bmp", {"head=5,9"}}}));
  File("Bin\\Agents\\missing.txt", Sheet("1.0", {{"gone.bmp", {}}}));
  ASSERT_TRUE(Start());
  int32_t hero = Hero();
  AgentMove(hero, 100, 200);
  AgentSetAnimation(hero, 3, "Bin\\Agents\\stand.txt");
  AgentSetAnimation(hero, 9, "Bin\\Agents\\head.txt");
  AgentSetAnimation(hero, 11, "Bin\\Agents\\stand.txt");  // no such cycle
  AgentSetAnimation(-1, 3, "Bin\\Agents\\stand.txt");
  agent* a = AgentAt(hero);
  ASSERT_EQ(a->cycles.size(), 10u);
  const agentFrame& body = a->cycles[3][0];
  ASSERT_GT(body.model, 0);
  EXPECT_EQ(body.width, 20);
  EXPECT_EQ(body.height, 40);
  EXPECT_EQ(body.headX, 0);  // the head point is relative to the feet
  EXPECT_EQ(body.headY, -38);
  // The feet point is the model's origin, placed at the agent's feet.
  EXPECT_FLOAT_EQ(ModelGetPosition(body.model).x, 100);
  EXPECT_FLOAT_EQ(ModelGetPosition(body.model).y, 200);
  EXPECT_FLOAT_EQ(ModelGetVertex(body.model, 0).x, -10);
  EXPECT_FLOAT_EQ(ModelGetVertex(body.model, 0).y, -40);
  AgentMove(hero, 5, -10);
  EXPECT_FLOAT_EQ(ModelGetPosition(body.model).x, 105);
  EXPECT_FLOAT_EQ(ModelGetPosition(a->cycles[9][0].model).y, 190);
  // Hits: the frame's box around the feet, scaled.
  EXPECT_TRUE(AgentHitTest(hero, 95, 150));
  EXPECT_TRUE(AgentHitTest(hero, 115, 190));
  EXPECT_FALSE(AgentHitTest(hero, 116, 190));
  AgentSetScalePercent(hero, 200);
  EXPECT_TRUE(a->fixedScale);
  EXPECT_FLOAT_EQ(ModelGetWidth(body.model), 40);
  EXPECT_FLOAT_EQ(ModelGetVertex(body.model, 0).x, -20);
  EXPECT_TRUE(AgentHitTest(hero, 86, 110));
  EXPECT_FALSE(AgentHitTest(hero, 84, 110));
  AgentUpdate(hero);  // a fixed scale does not follow the room
  EXPECT_FLOAT_EQ(a->scale, 2.0f);
  RoomSetScale({0, 50, 800, 50});
  AgentSetScalePercent(hero, 0);
  EXPECT_FLOAT_EQ(a->scale, 0.5f);
  EXPECT_FLOAT_EQ(ModelGetWidth(body.model), 10);
  RoomSetScale({0, 100, 800, 100});
  AgentUpdate(hero);
  EXPECT_FLOAT_EQ(ModelGetWidth(body.model), 20);
  // Depth and tint come from the maps at the feet.
  AgentRender(hero);
  EXPECT_FLOAT_EQ(ModelGetPosition(body.model).z, -5);
  // A missing image leaves a frame without a model: no hit, no crash.
  AgentSetAnimation(hero, 2, "Bin\\Agents\\missing.txt");
  AgentSetDirection(hero, 2);
  EXPECT_FALSE(AgentHitTest(hero, 105, 190));
  AgentRender(hero);
  EXPECT_FALSE(AgentHitTest(-1, 0, 0));
}

TEST_F(AgentsTest, ASpecialAnimationHoldsFramesForTheirRepeatsAndEndsItsWait) {
  File("Bin\\Agents\\wave.txt", Sheet("1.0", {{"red.bmp", {"sprite=10,40", "repeat=3"}}, {"green.bmp", {"prev=0,0"}}}));
  File("Bin\\Agents\\hold.txt", Sheet("1.0", {{"red.bmp", {"sprite=10,40"}}, {"green.bmp", {"repeat=-1"}}}));
  ASSERT_TRUE(Start());
  int32_t hero = Hero();
  int32_t t = 5000;
  At(t);
  AgentAnimate(1, 1, "hero", "Bin\\Agents\\wave.txt");
  agent* a = AgentAt(hero);
  EXPECT_EQ(a->currentCycle, 10);
  EXPECT_EQ(a->frameIndex, 0);  // shown at once
  EXPECT_GT(a->cycles[10][0].model, 0);
  EXPECT_TRUE(ActionsPending(1, 1));
  std::vector<int32_t> frames;
  for (int i = 0; i < 5; ++i) {
    At(t + 50);
    AgentUpdate(hero);  // not a whole tick yet
    Tick(hero, t);
    frames.push_back(a->currentCycle == 10 ? a->frameIndex : -a->currentCycle);
  }
  // Frame 0 stays three ticks, frame 1 one, then the standing cycle (3).
  EXPECT_EQ(frames, (std::vector<int32_t>{0, 0, 1, -3, -3}));
  EXPECT_FALSE(ActionsPending(1, 1));
  EXPECT_TRUE(a->cycles[10].empty());

  AgentAnimate(1, 2, "HERO", "Bin\\Agents\\hold.txt");
  Tick(hero, t, 5);
  EXPECT_EQ(a->currentCycle, 10);
  EXPECT_EQ(a->frameIndex, 1);  // held for good, and the wait is over
  EXPECT_FALSE(ActionsPending(1, 2));
  // Turning ends a special animation without completing anything more.
  AgentSetDirection(hero, 1);
  EXPECT_EQ(a->currentCycle, 1);
  EXPECT_EQ(a->standingCycle, 1);
  EXPECT_TRUE(a->cycles[10].empty());
  AgentAnimate(1, 3, "HERO", "Bin\\Agents\\none.txt");
  EXPECT_FALSE(ActionsPending(1, 3));
  EXPECT_EQ(a->currentCycle, 1);
  AgentAnimate(1, 3, "NOBODY", "Bin\\Agents\\wave.txt");
}

TEST_F(AgentsTest, WalkingPicksCyclesByDirectionAndEndsStanding) {
  ASSERT_TRUE(Start());
  int32_t hero = Hero();
  agent* a = AgentAt(hero);
  a->cycles.resize(11);
  a->cycles[4] = WalkCycle(3, 10, 0);
  a->cycles[7] = WalkCycle(3, -10, 0);
  a->cycles[5] = WalkCycle(2, 0, -10);
  a->cycles[6] = WalkCycle(2, 0, 10);
  struct walkCase {
    agentPoint from, to;
    int32_t walking, standing;
  };
  const walkCase cases[] = {
      {{100, 100}, {300, 150}, 4, 2},
      {{100, 100}, {100, 400}, 6, 2},
      {{300, 150}, {105, 103}, 7, 3},
      {{100, 400}, {90, 100}, 5, 2},
  };
  int32_t t = 0;
  int thread = 1;
  for (const walkCase& c : cases) {
    AgentMove(hero, c.from.x - a->x, c.from.y - a->y);
    a->path = {c.from, c.to};
    a->pathIndex = 1;
    a->walkAction = ActionAdd(1, thread, "HERO", "", kActionWalk);
    Tick(hero, t);
    EXPECT_EQ(a->currentCycle, c.walking) << c.to.x << "," << c.to.y;
    for (int i = 0; i < 100 && !a->path.empty(); ++i) {
      EXPECT_EQ(a->currentCycle, c.walking);
      Tick(hero, t);
    }
    EXPECT_EQ(a->x, c.to.x);
    EXPECT_EQ(a->y, c.to.y);
    EXPECT_EQ(a->currentCycle, c.standing);
    EXPECT_EQ(a->standingCycle, c.standing);
    EXPECT_EQ(a->frameIndex, 0);
    EXPECT_FALSE(ActionsPending(1, thread++));
  }
  // Turning is ignored while walking.
  a->path = {{90, 100}, {300, 100}};
  a->pathIndex = 1;
  Tick(hero, t);
  int32_t x = a->x;
  AgentSetDirection(hero, 0);
  EXPECT_EQ(a->currentCycle, 4);
  // A walk cycle whose points make no step never arrives.
  a->cycles[4] = WalkCycle(3, 0, 0);
  a->walkAction = ActionAdd(1, thread, "HERO", "", kActionWalk);
  Tick(hero, t, 50);
  EXPECT_EQ(a->x, x);
  EXPECT_EQ(a->currentCycle, 4);
  EXPECT_TRUE(ActionsPending(1, thread));
}

TEST_F(AgentsTest, TheMouthFollowsTheLipSyncTextAndTheSpeechEnds) {
  ASSERT_TRUE(Start());
  int32_t hero = Hero();
  agent* a = AgentAt(hero);
  a->speech.lipSyncText = "BOB";
  a->speech.start = 0;
  a->speech.end = 3000;
  a->speech.action = ActionAdd(1, 1, "HERO", "", kActionSpeech);
  struct mouthCase {
    int32_t t, mouth;
  };
  for (mouthCase c : {mouthCase{0, 8}, {1499, 8}, {1500, 2}, {2999, 2}, {3000, 8}}) {
    At(c.t);
    AgentUpdate(hero);
    EXPECT_EQ(a->mouthFrame, c.mouth) << c.t;
  }
  EXPECT_EQ(a->headCycle, 9);
  EXPECT_TRUE(ActionsPending(1, 1));
  At(3001);  // over, and no voice plays
  AgentUpdate(hero);
  EXPECT_EQ(a->speech.end, 0u);
  EXPECT_EQ(a->mouthFrame, 0);
  EXPECT_FALSE(ActionsPending(1, 1));
  AgentSetDirection(hero, 2);
  a->speech = {};
  a->speech.lipSyncText = "BOB";
  a->speech.start = a->speech.end = 4000;
  a->speech.lipSync = false;
  At(4000);
  AgentUpdate(hero);
  EXPECT_EQ(a->mouthFrame, 0);
  EXPECT_EQ(a->headCycle, 8);
  a->speech.lipSync = true;
  AgentUpdate(hero);
  EXPECT_EQ(a->mouthFrame, 8);  // start = end: the first character
}

}  // namespace
