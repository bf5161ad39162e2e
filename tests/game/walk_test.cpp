// Walking: the nearest floor pixel, the line of sight, the path tree file,
// the way through the tree with its ties and failures, the walk's start, and
// the bounded tree search giving the same ways as the full one.
#include <gtest/gtest.h>

#include <random>

#include "game/GameActions.h"
#include "game/GameAgents.h"
#include "game/GameFixture.h"
#include "game/GameRoom.h"
#include "game/GameWalk.h"

namespace {

constexpr int32_t kFloor = 7, kWall = -2, kOther = 99;

// Rows of a walk area map: '.' floor, '#' wall, anything else neither.
matData Map(const std::vector<std::string>& rows) {
  matData map;
  map.width = int32_t(rows[0].size());
  map.height = int32_t(rows.size());
  map.entries = {{"floor", uint32_t(kFloor)}, {"wall", uint32_t(kWall)}, {"other", uint32_t(kOther)}};
  for (const std::string& row : rows)
    for (char c : row) map.cells.push_back(c == '.' ? 0 : c == '#' ? 1 : 2);
  return map;
}

// An open map of w x h floor with a wall block.
matData OpenMap(int32_t w, int32_t h, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  std::vector<std::string> rows(size_t(h), std::string(size_t(w), '.'));
  for (int32_t y = y0; y <= y1; ++y)
    for (int32_t x = x0; x <= x1; ++x) rows[size_t(y)][size_t(x)] = '#';
  return Map(rows);
}

struct nodeSpec {
  int32_t x, y;
  std::vector<int32_t> links;
};

std::string TreeFile(const std::vector<nodeSpec>& nodes, const std::string& first = "Path File 1.0") {
  std::string s = first + "\r\n" + std::to_string(kFloor) + "\r\n" + std::to_string(kWall) + "\r\n" +
                  std::to_string(nodes.size()) + "\r\n";
  for (const nodeSpec& n : nodes) {
    s += std::to_string(n.x) + "\r\n" + std::to_string(n.y) + "\r\n" + std::to_string(n.links.size()) + "\r\n";
    for (int32_t l : n.links) s += std::to_string(l) + "\r\n";
  }
  return s;
}

std::vector<walkNode> Nodes(const std::vector<nodeSpec>& specs) {
  std::vector<walkNode> out;
  for (const nodeSpec& n : specs) out.push_back({n.x, n.y, n.links, false});
  return out;
}

bool operator==(agentPoint a, agentPoint b) { return a.x == b.x && a.y == b.y; }
using points = std::vector<agentPoint>;

std::string Show(const points& p) {
  std::string s;
  for (agentPoint q : p) s += "(" + std::to_string(q.x) + "," + std::to_string(q.y) + ")";
  return s;
}

class WalkTest : public gamefixture::gameTest {
 protected:
  void SetUp() override {
    gameTest::SetUp();
    test::StartEngine(dir.path().string(), {"-quiet"});
    RoomReset();
    ActionsReset();
    AgentsReset();
    RoomFloor().floorValue = kFloor;
    RoomFloor().wallValue = kWall;
  }
  void Tree(const std::vector<nodeSpec>& nodes) { RoomFloor().nodes = Nodes(nodes); }
};

TEST_F(WalkTest, NearestFloorSearchesDownRightUpLeftInRings) {
  struct nearestCase {
    std::vector<std::string> rows;
    agentPoint click, expected;
  };
  const nearestCase cases[] = {
      {{"#####", "##.##", "#.#.#", "##.##", "#####"}, {2, 2}, {2, 3}},  // down first
      {{"#####", "##.##", "#.##.", "#####", "#####"}, {2, 2}, {2, 1}},  // then right: none; up
      {{"#####", "#####", "#.#.#", "#####", "#####"}, {2, 2}, {3, 2}},  // right before left
      {{"#####", "#####", "#.###", "#####", "#####"}, {2, 2}, {1, 2}},
      // Second ring: the down neighbour's children come first, so (3, 3)
      // before (4, 2) and (1, 1).
      {{"#####", "#.###", "####.", "###.#", "#####"}, {2, 2}, {3, 3}},
      {{"#####", "#####", "#####", "#####", "#####"}, {2, 2}, {2, 2}},  // no floor at all
      {{"#####", "#.###", "#####"}, {1, 1}, {1, 1}},                    // floor itself
      {{"#####", "#.###", "#####"}, {9, 1}, {9, 1}},                    // outside the map
      {{"   ..", "     ", "     "}, {0, 2}, {3, 0}},                    // "other" pixels are searched through
  };
  for (const nearestCase& c : cases) {
    RoomFloor().map = Map(c.rows);
    agentPoint got = NearestFloor(c.click);
    EXPECT_TRUE(got == c.expected) << c.rows[1] << " -> " << got.x << "," << got.y;
  }
  RoomFloor().map = MatNew();
  EXPECT_TRUE(NearestFloor({3, 4}) == (agentPoint{3, 4}));
}

TEST_F(WalkTest, LineOfSightStopsAtWallsAndTheMapEdgeOnly) {
  RoomFloor().map = Map({"..........", "....#.....", "...   ....", ".........."});
  EXPECT_TRUE(LineClear({0, 2}, {9, 2}));   // through "other" pixels
  EXPECT_FALSE(LineClear({0, 1}, {9, 1}));  // through the wall
  EXPECT_FALSE(LineClear({4, 1}, {4, 1}));  // starts on a wall
  EXPECT_TRUE(LineClear({5, 1}, {5, 1}));
  EXPECT_FALSE(LineClear({0, 0}, {12, 0}));  // leaves the map
  EXPECT_FALSE(LineClear({-1, 0}, {3, 0}));
  // Every line over an open map reaches its end.
  RoomFloor().map = OpenMap(64, 48, 0, 0, -1, -1);
  std::mt19937 random(5);
  for (int i = 0; i < 2000; ++i) {
    agentPoint a{int32_t(random() % 64), int32_t(random() % 48)}, b{int32_t(random() % 64), int32_t(random() % 48)};
    ASSERT_TRUE(LineClear(a, b)) << a.x << "," << a.y << " " << b.x << "," << b.y;
  }
  EXPECT_EQ(PathDistance({0, 0}, {3, 4}), 5);
  EXPECT_EQ(PathDistance({0, 0}, {2, 1}), 2);
  EXPECT_EQ(PathDistance({10, 10}, {11, 12}), 2);
  EXPECT_EQ(PathDistance({0, 0}, {2000000000, 2000000000}), INT32_MAX);
}

TEST_F(WalkTest, ThePathTreeFileSkipsBadLinksAndAWrongFirstLineKeepsTheOldTree) {
  const std::string file = "Bin\\Rooms\\R\\Background\\Path Tree.pth";
  File(file,
       "Path File 1.0\r\n-5\r\n12\r\n5\r\n"
       "10\r\n20\r\n3\r\n7\r\nabc\r\n1\r\n"  // node 7 of 5 and a word are skipped
       "-4\r\nx\r\n1\r\n0\r\n"               // positions that are not positive are 0
       "1\r\n1\r\n0\r\n"
       "2\r\n2\r\nnone\r\n"
       "3\r\n3\r\n2\r\n4\r\n-1\r\n");
  PathTreeLoad("R");
  const floorData& f = RoomFloor();
  EXPECT_EQ(f.floorValue, -5);
  EXPECT_EQ(f.wallValue, 12);
  ASSERT_EQ(f.nodes.size(), 5u);
  EXPECT_EQ(f.nodes[0].x, 10);
  EXPECT_EQ(f.nodes[0].links, (std::vector<int32_t>{1}));
  EXPECT_EQ(f.nodes[1].x, 0);
  EXPECT_EQ(f.nodes[1].y, 0);
  EXPECT_EQ(f.nodes[1].links, (std::vector<int32_t>{0}));
  EXPECT_TRUE(f.nodes[3].links.empty());
  EXPECT_EQ(f.nodes[4].links, (std::vector<int32_t>{4}));
  // A first line that differs in any way changes nothing; a value line that
  // is not a number keeps the old value.
  for (const char* first : {"Path File 1.1", "Path File 1.0 ", "path file 1.0", ""}) {
    File(file, TreeFile({{1, 1, {}}}, first));
    PathTreeLoad("R");
    EXPECT_EQ(RoomFloor().nodes.size(), 5u) << first;
    EXPECT_EQ(RoomFloor().floorValue, -5) << first;
  }
  File(file, "Path File 1.0\r\nfloor\r\n3\r\n1\r\n5\r\n6\r\n0\r\n");
  PathTreeLoad("R");
  EXPECT_EQ(RoomFloor().floorValue, -5);
  EXPECT_EQ(RoomFloor().wallValue, 3);
  EXPECT_EQ(RoomFloor().nodes.size(), 1u);
  // A count far beyond the file, and link counts beyond it, end at its end.
  File(file, "Path File 1.0\r\n1\r\n2\r\n2000000000\r\n5\r\n6\r\n2000000000\r\n0\r\n");
  PathTreeLoad("R");
  EXPECT_LE(RoomFloor().nodes.size(), 10u);
  EXPECT_TRUE(Logged("PathTreeLoad - Node count 2000000000 is more than \"" + file + "\" holds."));
  PathTreeLoad("Missing");
  EXPECT_TRUE(RoomFloor().nodes.empty());
  Tree({{1, 1, {}}});
  PathTreeLoad("");
  EXPECT_TRUE(RoomFloor().nodes.empty());
}

// A 100 x 60 room with a wall from x 40 to 59 and y 10 to 49: the ways
// around run above (y 5) or below (y 55) it.
class WalkAroundTest : public WalkTest {
 protected:
  void SetUp() override {
    WalkTest::SetUp();
    RoomFloor().map = OpenMap(100, 60, 40, 10, 59, 49);
  }
};

TEST_F(WalkAroundTest, AVisibleTargetIsTwoPointsAndTheTreeLeadsAroundWalls) {
  Tree({{30, 5, {1}}, {70, 5, {0}}});
  EXPECT_EQ(Show(PathFindPoints({10, 30}, {35, 50})), "(10,30)(35,50)");
  RoomFloor().nodes.clear();
  EXPECT_EQ(Show(PathFindPoints({10, 30}, {35, 50})), "(10,30)(35,50)");  // no tree needed
  Tree({{30, 5, {1}}, {70, 5, {0}}});
  EXPECT_EQ(Show(PathFindPoints({10, 30}, {90, 30})), "(10,30)(30,5)(70,5)(90,30)");
  // One-way links: the way back does not exist.
  Tree({{30, 5, {1}}, {70, 5, {}}});
  EXPECT_TRUE(PathFindPoints({90, 30}, {10, 30}).empty());
  EXPECT_TRUE(Logged("No path exists between the walker and the click point.  The tree may be incomplete."));
  Tree({{30, 5, {1}}});
  RoomFloor().nodes.push_back({45, 30, {}, false});  // inside the wall: seen by nobody
  EXPECT_TRUE(PathFindPoints({90, 30}, {10, 30}).empty());
  EXPECT_TRUE(Logged("The walker is standing in a place that cannot see any nodes in the path tree.  No path exists."));
  Tree({{70, 5, {}}});
  EXPECT_TRUE(PathFindPoints({90, 30}, {10, 30}).empty());
  EXPECT_TRUE(Logged("The click position is in a place that cannot see any nodes in the path tree.  No path exists."));
}

TEST_F(WalkAroundTest, EqualWaysGoToTheLowerStartNodeThenTheEarlierLinks) {
  // Above and below are equally long; node 0 (below) is the lower start.
  Tree({{30, 55, {1}}, {30, 5, {2}}, {70, 5, {}}, {70, 55, {}}});
  RoomFloor().nodes[0].links = {3};
  RoomFloor().nodes[1].links = {2};
  EXPECT_EQ(Show(PathFindPoints({10, 30}, {90, 30})), "(10,30)(30,55)(70,55)(90,30)");
  // From the one start node the agent sees, two equal ways to the one end
  // node the target sees: the earlier link wins.
  matData pockets = OpenMap(100, 60, 25, 10, 74, 49);
  for (int32_t y = 0; y < 60; ++y)
    if (y < 28 || y > 32)
      for (int32_t x : {10, 90}) pockets.cells[size_t(y * 100 + x)] = 1;
  RoomFloor().map = pockets;
  Tree({{15, 30, {2, 1}}, {30, 5, {3}}, {30, 55, {4}}, {70, 5, {5}}, {70, 55, {5}}, {85, 30, {}}});
  for (int64_t budget : {kPathSearchBudget, int64_t(0)})
    EXPECT_EQ(Show(PathFindPoints({5, 30}, {95, 30}, budget)), "(5,30)(15,30)(30,55)(70,55)(85,30)(95,30)");
  RoomFloor().nodes[0].links = {1, 2};
  for (int64_t budget : {kPathSearchBudget, int64_t(0)})
    EXPECT_EQ(Show(PathFindPoints({5, 30}, {95, 30}, budget)), "(5,30)(15,30)(30,5)(70,5)(85,30)(95,30)");
}

TEST_F(WalkAroundTest, TheBoundedSearchGivesTheFullSearchsWays) {
  // Random two-way trees over the room: the answer with the search's budget
  // spent at once must equal the full depth-first answer.
  std::mt19937 random(11);
  for (int tree = 0; tree < 40; ++tree) {
    std::vector<nodeSpec> nodes;
    const int count = 6 + int(random() % 10);
    for (int i = 0; i < count; ++i) {
      int32_t x = int32_t(random() % 100), y = int32_t(random() % 60);
      if (x >= 40 && x <= 59 && y >= 10 && y <= 49) y = random() % 2 ? 5 : 55;
      nodes.push_back({x, y, {}});
    }
    for (int i = 0; i < count * 2; ++i) {
      int32_t a = int32_t(random() % count), b = int32_t(random() % count);
      if (a == b) continue;
      nodes[size_t(a)].links.push_back(b);
      nodes[size_t(b)].links.push_back(a);
    }
    Tree(nodes);
    for (int walk = 0; walk < 5; ++walk) {
      agentPoint from{int32_t(random() % 40), int32_t(random() % 60)},
          to{60 + int32_t(random() % 40), int32_t(random() % 60)};
      EXPECT_EQ(Show(PathFindPoints(from, to, INT64_MAX)), Show(PathFindPoints(from, to, 0))) << tree << " " << walk;
    }
  }
}

TEST_F(WalkAroundTest, ADenseTreeStillAnswersWithTheShortestWay) {
  // 400 nodes, all linked to all: the depth-first search alone would explore
  // more paths than can be counted.
  std::vector<nodeSpec> nodes;
  std::mt19937 random(3);
  for (int i = 0; i < 400; ++i) {
    int32_t x = int32_t(random() % 100), y = int32_t(random() % 60);
    if (x >= 40 && x <= 59 && y >= 10 && y <= 49) y = 5;
    nodes.push_back({x, y, {}});
  }
  for (int i = 0; i < 400; ++i)
    for (int j = 0; j < 400; ++j)
      if (i != j) nodes[size_t(i)].links.push_back(j);
  Tree(nodes);
  points way = PathFindPoints({10, 30}, {90, 30});
  ASSERT_GE(way.size(), 3u);
  EXPECT_EQ(Show(way), Show(PathFindPoints({10, 30}, {90, 30}, 0)));
  int64_t length = 0;
  for (size_t i = 1; i < way.size(); ++i) length += PathDistance(way[i - 1], way[i]);
  EXPECT_LE(length, 2 * PathDistance({10, 30}, {50, 5}) + 1);  // over the wall's top at best
}

TEST_F(WalkAroundTest, AWalkStartsOnTheFloorTowardsTheNearestFloorPixel) {
  ASSERT_GE(AgentAdd("Hero"), 0);
  AgentMove(0, 10, 55);
  Tree({{30, 5, {1}}, {70, 5, {0}}});
  WalkTo(1, 1, "hero", "ARRIVED", 50, 45);  // a click inside the wall
  agent* a = AgentAt(0);
  // The nearest floor to (50, 45) is (50, 50) below, and the agent sees it.
  EXPECT_EQ(Show(a->path), "(10,55)(50,50)");
  AgentMove(0, 0, -25);
  EXPECT_EQ(a->pathIndex, 1);
  EXPECT_TRUE(ActionsPending(1, 1));
  // A new walk replaces the walk under way, whose action ends with it (a
  // thread waiting for it would otherwise wait for good). A walk to the
  // agent's own position ends at the next update.
  WalkTo(1, 2, "HERO", "", 10, 30);
  EXPECT_FALSE(ActionsPending(1, 1));
  EXPECT_EQ(Show(a->path), "(10,30)(10,30)");
  AgentUpdate(0);
  EXPECT_TRUE(a->path.empty());
  EXPECT_FALSE(ActionsPending(1, 2));
  // Clicks outside the map do nothing; an agent off the floor is told so.
  WalkTo(1, 3, "HERO", "", 500, 30);
  EXPECT_FALSE(ActionsPending(1, 3));
  AgentMove(0, 35, 0);
  WalkTo(1, 3, "HERO", "", 10, 30);
  EXPECT_TRUE(a->path.empty());
  EXPECT_TRUE(
      Logged("The walker is not standing on the floor.  Please move the walker to the floor and try "
             "again.  X=45 Y=30 Pixel=-2"));
  AgentMove(0, 1000, 0);
  WalkTo(1, 3, "HERO", "", 10, 30);
  EXPECT_TRUE(
      Logged("The walker is not standing on the floor.  Please move the walker to the floor and try "
             "again.  X=1045 Y=30 Pixel=-1"));
  WalkTo(1, 3, "NOBODY", "", 10, 30);
}

}  // namespace
