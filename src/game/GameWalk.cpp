/*
 * Turns a walk request into a list of points for the agent and an action that scripts can wait
 * for. WalkTo ends the old walk, moves the target onto floor and calls PathFind, which stores what
 * PathFindPoints returns: the straight line if it is clear, else the best way PathSearch finds
 * between the visible nodes, or ShortestWay's answer when the budget runs out. Everything works on
 * the shared RoomFloor() data, so the path tree and map must be loaded first. The search also
 * keeps its visited marks in those nodes, so two searches must not run at once.
 */
#include "game/GameWalk.h"

#include <cmath>
#include <deque>
#include <limits>
#include <queue>

#include "framework/rynDataFile.h"
#include "framework/rynLog.h"
#include "framework/rynUtilities.h"
#include "game/GameActions.h"

namespace {

// Marks a node as unreachable. It is a quarter of the largest value so that adding a link or an
// end leg to it cannot overflow.
constexpr int64_t kFar = std::numeric_limits<int64_t>::max() / 4;

const std::string kPathFileHeader = "Path File 1.0";

// Colours are compared as signed numbers because the path file's values are signed: a floor value
// of -1 matches the colour 0xFFFFFFFF.
bool IsFloorColour(uint32_t colour) { return int32_t(colour) == RoomFloor().floorValue; }
bool IsWallColour(uint32_t colour) { return int32_t(colour) == RoomFloor().wallValue; }

// Outside the map nothing is floor and everything blocks the line of sight.
bool WallAt(int32_t x, int32_t y) {
  uint32_t colour = 0;
  return !RoomMapColourAt(RoomFloor().map, x, y, colour) || IsWallColour(colour);
}

bool InMap(const matData& map, agentPoint p) {
  return MatValid(map) && p.x >= 0 && p.y >= 0 && p.x < map.width && p.y < map.height;
}

// A line that is no positive integer counts as 0, so a damaged count reads as an empty list.
int32_t PositiveOrZero(const std::string& line) { return UtilIsPositiveInteger(line) ? UtilIntegerValue(line) : 0; }

agentPoint NodePoint(const walkNode& n) { return {n.x, n.y}; }

int64_t LinkLength(const std::vector<walkNode>& nodes, int32_t from, int32_t to) {
  return PathDistance(NodePoint(nodes[size_t(from)]), NodePoint(nodes[size_t(to)]));
}

// The tree's links backwards, in one block: the nodes that link to node n
// are from[offset[n]] to from[offset[n + 1] - 1].
struct backLinks {
  std::vector<int32_t> offset, from;
};

// Counts the links into each node, turns the counts into running sums and then fills the block.
// With links 0 to 1, 0 to 2 and 1 to 2, offset becomes 0, 0, 1, 3 and from becomes 0, 0, 1: node 2
// is reached from nodes 0 and 1.
backLinks Reverse(const std::vector<walkNode>& nodes) {
  backLinks b;
  b.offset.assign(nodes.size() + 1, 0);
  for (const walkNode& n : nodes)
    for (int32_t m : n.links) ++b.offset[size_t(m) + 1];
  for (size_t i = 0; i < nodes.size(); ++i) b.offset[i + 1] += b.offset[i];
  b.from.resize(size_t(b.offset.back()));
  // The next write position for each node; it is a copy because offset itself must keep the
  // starts.
  std::vector<int32_t> fill(b.offset.begin(), b.offset.end() - 1);
  for (size_t i = 0; i < nodes.size(); ++i)
    for (int32_t m : nodes[i].links) b.from[size_t(fill[size_t(m)]++)] = int32_t(i);
  return b;
}

// Shortest lengths from the seeds (node, starting length) over the links,
// forwards, or backwards when back is given (lengths to the seeds).
std::vector<int64_t> Dijkstra(const std::vector<walkNode>& nodes, const backLinks* back,
                              const std::vector<std::pair<int32_t, int64_t>>& seeds) {
  std::vector<int64_t> dist(nodes.size(), kFar);
  using item = std::pair<int64_t, int32_t>;
  std::priority_queue<item, std::vector<item>, std::greater<item>> queue;
  // A node given twice as a seed keeps its smaller starting length.
  for (auto [node, length] : seeds)
    if (length < dist[size_t(node)]) {
      dist[size_t(node)] = length;
      queue.push({length, node});
    }
  auto relax = [&](int64_t d, int32_t node, int32_t m) {
    // LinkLength is the same in both directions, so the backward search can pass the two nodes in
    // either order.
    const int64_t c = d + LinkLength(nodes, node, m);
    if (c < dist[size_t(m)]) {
      dist[size_t(m)] = c;
      queue.push({c, m});
    }
  };
  while (!queue.empty()) {
    auto [d, node] = queue.top();
    queue.pop();
    // A node is queued again whenever its length improves; older queue entries no longer match
    // dist and are skipped here.
    if (d != dist[size_t(node)]) continue;
    if (back) {
      for (int32_t k = back->offset[size_t(node)]; k < back->offset[size_t(node) + 1]; ++k)
        relax(d, node, back->from[size_t(k)]);
    } else {
      for (int32_t m : nodes[size_t(node)].links) relax(d, node, m);
    }
  }
  return dist;
}

// The first way in link order among the shortest ones from s to e, given
// every node's shortest length to e.
std::vector<int32_t> FirstShortestWay(const std::vector<walkNode>& nodes, int32_t s, int32_t e,
                                      const std::vector<int64_t>& toEnd) {
  std::vector<int32_t> way{s};
  std::vector<bool> onWay(nodes.size(), false);
  onWay[size_t(s)] = true;
  for (int32_t n = s; n != e;) {
    int32_t chosen = -1;
    // A link lies on a shortest way exactly when its length plus the rest from its far node equals
    // the rest from here. With 10 left, a link of 4 to a node with 6 left qualifies; a link of 3
    // to a node with 8 left does not. Lengths are whole numbers, so the test for equality is
    // exact. The onWay marks keep links of length 0 from leading round in a circle.
    for (int32_t m : nodes[size_t(n)].links)
      if (!onWay[size_t(m)] && toEnd[size_t(m)] < kFar &&
          toEnd[size_t(n)] == LinkLength(nodes, n, m) + toEnd[size_t(m)]) {
        chosen = m;
        break;
      }
    if (chosen < 0) return {};  // only through nodes of no length: no simple first way
    way.push_back(chosen);
    onWay[size_t(chosen)] = true;
    n = chosen;
  }
  return way;
}

// The way the depth-first search settles on, found without it: the least
// total length over the start and end pairs in order, then the first way in
// link order.
void ShortestWay(agentPoint from, agentPoint to, const std::vector<int32_t>& starts, const std::vector<int32_t>& ends,
                 std::vector<int32_t>& bestPath, int64_t& best) {
  const std::vector<walkNode>& nodes = RoomFloor().nodes;
  bestPath.clear();
  best = -1;
  const backLinks back = Reverse(nodes);
  std::vector<std::pair<int32_t, int64_t>> seeds;
  for (int32_t e : ends) seeds.push_back({e, PathDistance(to, NodePoint(nodes[size_t(e)]))});
  // One backward search seeded with all end nodes gives every node's length to the target, the
  // last leg included, so each start needs just one addition below.
  const std::vector<int64_t> viaEnds = Dijkstra(nodes, &back, seeds);
  int64_t least = kFar;
  int32_t s = -1;
  for (int32_t candidate : starts) {
    int64_t total = PathDistance(from, NodePoint(nodes[size_t(candidate)])) + viaEnds[size_t(candidate)];
    // The strict comparison leaves a tie with the earlier start node.
    if (viaEnds[size_t(candidate)] < kFar && total < least) {
      least = total;
      s = candidate;
    }
  }
  if (s < 0) return;
  const int64_t ds = PathDistance(from, NodePoint(nodes[size_t(s)]));
  // The search above does not tell which end node gave the least length. A forward search from the
  // chosen start finds the first end whose total equals it.
  const std::vector<int64_t> fromStart = Dijkstra(nodes, nullptr, {{s, 0}});
  for (int32_t e : ends) {
    if (fromStart[size_t(e)] >= kFar ||
        ds + fromStart[size_t(e)] + PathDistance(to, NodePoint(nodes[size_t(e)])) != least)
      continue;
    bestPath = FirstShortestWay(nodes, s, e, Dijkstra(nodes, &back, {{e, 0}}));
    if (!bestPath.empty()) best = least;
    return;
  }
}

// Finds the next link position after k of node n whose node is not marked.
int32_t NextFreeLink(const std::vector<walkNode>& nodes, int32_t n, int32_t k, int64_t& budget) {
  // Each link looked at costs one budget step, whether its node is free or not. The budget may
  // drop below zero here; PathSearch tests it afterwards.
  const std::vector<int32_t>& links = nodes[size_t(n)].links;
  for (size_t j = size_t(k) + 1; j < links.size(); ++j) {
    --budget;
    if (!nodes[size_t(links[j])].visited) return int32_t(j);
  }
  return -1;
}

}  // namespace

bool PathTreeRead(const std::string& file, floorData& floor) {
  const int32_t handle = DataFileOpen(file);
  if (handle <= 0) {
    floor.nodes.clear();
    return false;
  }
  if (DataFileReadLine(handle) != kPathFileHeader) {
    DataFileClose(handle);
    return false;
  }
  const std::string floorLine = DataFileReadLine(handle);
  // A line that is not an integer leaves the value the floor data already had.
  if (UtilIsInteger(floorLine)) floor.floorValue = UtilIntegerValue(floorLine);
  const std::string wallLine = DataFileReadLine(handle);
  if (UtilIsInteger(wallLine)) floor.wallValue = UtilIntegerValue(wallLine);
  int64_t count = PositiveOrZero(DataFileReadLine(handle));
  // A node takes at least three lines: a count beyond what the file can
  // hold is cut to that, rather than filling memory with empty nodes.
  const int64_t room = (int64_t(DataFileSize(handle)) - DataFilePosition(handle)) / 3;
  if (count > room) {
    LogError("PathTreeLoad - Node count " + std::to_string(count) + " is more than \"" + file + "\" holds.");
    count = std::max<int64_t>(room, 0);
  }
  std::vector<walkNode> nodes(static_cast<size_t>(count));
  for (walkNode& node : nodes) {
    node.x = PositiveOrZero(DataFileReadLine(handle));
    node.y = PositiveOrZero(DataFileReadLine(handle));
    const int32_t links = PositiveOrZero(DataFileReadLine(handle));
    // The end-of-file test stops a link count that is larger than the rest of the file.
    for (int32_t k = 0; k < links && !DataFileEof(handle); ++k) {
      const std::string line = DataFileReadLine(handle);
      if (!UtilIsInteger(line)) continue;
      const int32_t target = UtilIntegerValue(line);
      // Links to nodes that do not exist are dropped here. The searches index the node list with
      // link numbers without checking them again, so code that fills nodes elsewhere must keep
      // this rule.
      if (target >= 0 && target < count) node.links.push_back(target);
    }
  }
  DataFileClose(handle);
  // The nodes are replaced only after the whole list has been read; until then the floor keeps its
  // old ones.
  floor.nodes = std::move(nodes);
  return true;
}

void PathTreeLoad(const std::string& room) {
  if (room.empty()) {
    RoomFloor().nodes.clear();
    return;
  }
  PathTreeRead("Bin\\Rooms\\" + room + "\\Background\\Path Tree.pth", RoomFloor());
}

bool FloorAt(int32_t x, int32_t y) {
  uint32_t colour = 0;
  return RoomMapColourAt(RoomFloor().map, x, y, colour) && IsFloorColour(colour);
}

void WalkTo(scriptId script, int32_t thread, const std::string& agentName, const std::string& event, int32_t x,
            int32_t y) {
  const int32_t index = AgentFind(agentName);
  agent* a = AgentAt(index);
  if (!a) return;
  // A walk under way stops here; its action ends with it, so that whoever
  // waits for it is not left waiting for a walk that will never arrive.
  a->path.clear();
  a->pathIndex = 0;
  a->walkPace = 100;
  ActionCancel(a->walkAction);
  const matData& map = RoomFloor().map;
  // A click outside the map still ends the old walk, since that was done above, but starts no new
  // one.
  if (!InMap(map, {x, y})) return;
  uint32_t colour = 0;
  const bool inMap = RoomMapColourAt(map, a->x, a->y, colour);
  if (!inMap || !IsFloorColour(colour)) {
    LogError("The walker is not standing on the floor.  Please move the walker to the floor and try again.  X=" +
             std::to_string(a->x) + " Y=" + std::to_string(a->y) +
             " Pixel=" + (inMap ? std::to_string(int32_t(colour)) : std::string("-1")));
    return;
  }
  const agentPoint target = NearestFloor({x, y});
  PathFind(index, {a->x, a->y}, target);
  if (a->path.empty()) return;
  // Point 0 is where the agent already stands, so the walk heads for point 1. A path that is not
  // empty has at least two points, the start and the target.
  a->pathIndex = 1;
  // The action is added only once a path exists; with no way to the target there is nothing for a
  // script to wait for.
  a->walkAction = ActionAdd(script, thread, a->name, event, kActionWalk);
}

agentPoint NearestFloor(agentPoint p) {
  const matData& map = RoomFloor().map;
  if (!InMap(map, p) || FloorAt(p.x, p.y)) return p;
  std::vector<bool> floorEntry(map.entries.size());
  bool anyFloor = false;
  // Floor is decided once per map entry, so the flood below needs only a table lookup for each
  // pixel.
  for (size_t i = 0; i < map.entries.size(); ++i) anyFloor |= (floorEntry[i] = IsFloorColour(map.entries[i].colour));
  // Without any floor entry the flood would cross the whole map for nothing.
  if (!anyFloor) return p;
  const uint32_t width = uint32_t(map.width), height = uint32_t(map.height);
  std::vector<bool> visited(size_t(width) * height, false);
  std::deque<uint32_t> queue;
  auto visit = [&](uint32_t cell) {
    if (visited[cell]) return;
    // Cells are marked when queued, not when taken out, so each enters the queue at most once.
    visited[cell] = true;
    queue.push_back(cell);
  };
  // Cells are numbered row by row: x 3, y 2 in a map 100 wide is cell 203.
  visit(uint32_t(p.y) * width + uint32_t(p.x));
  while (!queue.empty()) {
    const uint32_t cell = queue.front();
    queue.pop_front();
    const uint8_t entry = cell < map.cells.size() ? map.cells[cell] : 0;
    const uint32_t px = cell % width, py = cell / width;
    if (entry < floorEntry.size() && floorEntry[entry]) return {int32_t(px), int32_t(py)};
    // The spread passes through walls and counts steps along the axes, not straight-line distance.
    // The order of these four lines decides between floor pixels equally many steps away.
    if (py + 1 < height) visit(cell + width);
    if (px + 1 < width) visit(cell + 1);
    if (py > 0) visit(cell - width);
    if (px > 0) visit(cell - 1);
  }
  return p;
}

// Walks pixel by pixel from one point to the other and fails at the first wall, testing both end
// pixels too. The error is (cx - from.x) * dy - (cy - from.y) * dx, which is 0 exactly on the
// line; each turn takes the step along x, along y or along both that leaves it smallest. From
// (0,0) to (4,2) the pixels are (1,1), (2,1), (3,2) and (4,2).
bool LineClear(agentPoint from, agentPoint to) {
  if (WallAt(from.x, from.y)) return false;
  const int64_t dx = int64_t(to.x) - from.x, dy = int64_t(to.y) - from.y;
  const int64_t sx = dx < 0 ? -1 : 1, sy = dy < 0 ? -1 : 1;
  int64_t cx = from.x, cy = from.y, error = 0;
  // Every step moves towards the end on at least one axis.
  for (int64_t steps = std::llabs(dx) + std::llabs(dy); cx != to.x || cy != to.y; --steps) {
    if (steps <= 0) return false;
    const int64_t ex = error + dy * sx, ey = error - dx * sy, exy = error + dy * sx - dx * sy;
    bool stepX = true, stepY = true;
    // On a tie the diagonal step wins over a single one, and x wins over y.
    if (std::llabs(ex) < std::llabs(exy)) {
      stepX = std::llabs(ey) >= std::llabs(ex);
      stepY = !stepX;
    } else {
      stepX = std::llabs(ey) >= std::llabs(exy);
    }
    error = stepX && stepY ? exy : stepX ? ex : ey;
    if (stepX) cx += sx;
    if (stepY) cy += sy;
    if (cx < 0 || cy < 0 || cx > std::numeric_limits<int32_t>::max() || cy > std::numeric_limits<int32_t>::max() ||
        WallAt(int32_t(cx), int32_t(cy)))
      return false;
  }
  return true;
}

std::vector<int32_t> VisibleNodes(agentPoint p) {
  std::vector<int32_t> out;
  const std::vector<walkNode>& nodes = RoomFloor().nodes;
  // The nodes come out in ascending number, which PathFindPoints relies on for its order among
  // equal lengths.
  for (size_t i = 0; i < nodes.size(); ++i)
    if (LineClear(p, NodePoint(nodes[i]))) out.push_back(int32_t(i));
  return out;
}

// Rounds to whole pixels, so (0,0) to (1,1) is 1 and two nodes on different pixels can be no less
// than 1 apart. Doubles keep the differences and squares from overflowing, and the result is
// capped at the largest int32_t.
int32_t PathDistance(agentPoint a, agentPoint b) {
  const double dx = double(a.x) - b.x, dy = double(a.y) - b.y;
  const double d = std::nearbyint(std::sqrt(dx * dx + dy * dy));
  return d >= double(std::numeric_limits<int32_t>::max()) ? std::numeric_limits<int32_t>::max() : int32_t(d);
}

bool PathSearch(int64_t a, int32_t s, int32_t e, std::vector<int32_t>& bestPath, int64_t& best, int64_t& budget) {
  std::vector<walkNode>& nodes = RoomFloor().nodes;
  const int32_t count = int32_t(nodes.size());
  if (s < 0 || e < 0 || s >= count || e >= count) return true;
  // The start node also sees the target: the way is that single node and a, which already holds
  // both end legs, is its whole length.
  if (s == e) {
    if (best == -1 || a < best) {
      best = a;
      bestPath = {s};
    }
    return true;
  }
  // Marks left by an earlier search would hide nodes, so all are cleared; the budget pays for this
  // pass as well.
  for (walkNode& n : nodes) n.visited = false;
  budget -= count;
  nodes[size_t(s)].visited = true;
  if (nodes[size_t(s)].links.empty()) return true;
  struct entry {
    int32_t node, link;
    int64_t length;
  };
  // Each entry holds a node on the current way, the position of the link being followed out of it
  // and the length up to the node, without that link. The nodes on the stack plus the end node
  // therefore make up a complete way.
  std::vector<entry> stack{{s, 0, a}};
  while (!stack.empty()) {
    if (--budget < 0) return false;
    const entry top = stack.back();
    const int32_t m = nodes[size_t(top.node)].links[size_t(top.link)];
    nodes[size_t(m)].visited = true;
    const int64_t c = top.length + LinkLength(nodes, top.node, m);
    if (m == e) {
      if (best == -1 || c < best) {
        best = c;
        bestPath.clear();
        for (const entry& x : stack) bestPath.push_back(x.node);
        bestPath.push_back(e);
      }
    } else {
      const std::vector<int32_t>& links = nodes[size_t(m)].links;
      bool pushed = false;
      for (size_t j = 0; j < links.size() && !pushed; ++j) {
        --budget;
        const int32_t next = links[j];
        // Pruning also drops a way that would only equal the best, so the first one found stays.
        // With best at 50 and c at 40, a link of 10 is not followed.
        if (nodes[size_t(next)].visited || (best != -1 && c + LinkLength(nodes, m, next) >= best)) continue;
        stack.push_back({m, int32_t(j), c});
        pushed = true;
      }
      if (pushed) continue;
    }
    // Backtrack to the next unmarked link of the deepest entry that has one.
    while (!stack.empty()) {
      entry& t = stack.back();
      // The node behind the link just finished leaves the current way and may be used again by
      // another branch.
      nodes[size_t(nodes[size_t(t.node)].links[size_t(t.link)])].visited = false;
      const int32_t next = NextFreeLink(nodes, t.node, t.link, budget);
      if (next >= 0) {
        t.link = next;
        break;
      }
      stack.pop_back();
    }
  }
  // The last backtracking can overdraw the budget after the loop's own test, so it is tested once
  // more.
  return budget >= 0;
}

std::vector<agentPoint> PathFindPoints(agentPoint from, agentPoint to, int64_t budget) {
  if (LineClear(from, to)) return {from, to};
  const std::vector<int32_t> starts = VisibleNodes(from);
  if (starts.empty()) {
    LogError("The walker is standing in a place that cannot see any nodes in the path tree.  No path exists.");
    return {};
  }
  const std::vector<int32_t> ends = VisibleNodes(to);
  if (ends.empty()) {
    LogError("The click position is in a place that cannot see any nodes in the path tree.  No path exists.");
    return {};
  }
  const std::vector<walkNode>& nodes = RoomFloor().nodes;
  std::vector<int32_t> bestPath;
  int64_t best = -1;
  // With a budget of 0 both loops are skipped and ShortestWay does all the work.
  bool complete = budget > 0;
  for (size_t i = 0; i < starts.size() && complete; ++i)
    for (size_t j = 0; j < ends.size() && complete; ++j) {
      const int64_t ds = PathDistance(from, NodePoint(nodes[size_t(starts[i])]));
      const int64_t de = PathDistance(to, NodePoint(nodes[size_t(ends[j])]));
      // The two end legs alone are a lower bound for the pair, so a pair that already reaches best
      // cannot improve it. Best carries over from pair to pair, and a later pair must be strictly
      // shorter to win.
      if (best == -1 || ds + de < best) complete = PathSearch(ds + de, starts[i], ends[j], bestPath, best, budget);
      if (--budget < 0) complete = false;
    }
  // Whatever the unfinished search had found is thrown away: ShortestWay clears bestPath and best
  // before it starts.
  if (!complete) ShortestWay(from, to, starts, ends, bestPath, best);
  if (bestPath.empty()) {
    LogError("No path exists between the walker and the click point.  The tree may be incomplete.");
    return {};
  }
  std::vector<agentPoint> points{from};
  for (int32_t n : bestPath) points.push_back(NodePoint(nodes[size_t(n)]));
  points.push_back(to);
  return points;
}

void PathFind(int32_t agentIndex, agentPoint from, agentPoint to) {
  agent* a = AgentAt(agentIndex);
  if (!a) return;
  a->path.clear();
  // Only the path is replaced; resetting pathIndex and the walk action is left to the caller, as
  // WalkTo does.
  a->path = PathFindPoints(from, to);
}
