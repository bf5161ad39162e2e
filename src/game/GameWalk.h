// Walking: an agent walks to a point over the room's walk area map, straight
// when it can see the point, else through the room's path tree.
//
// Pixels of the walk area map whose entry colour is the floor value are
// floor, those with the wall value block the line of sight, others are
// neither; pixels outside the map block it too. The path tree file
// "Path Tree.pth" lists the floor and wall values and the nodes with their
// one-way links.
//
// A walk goes to the floor pixel nearest the click (breadth first: down,
// right, up, left). When the agent cannot see it, the way runs from a node
// the agent sees, through the tree, to a node that sees the target; the
// shortest such way counts, ties going to the lower-numbered start node,
// then end node, then the earlier links. The tree search is a depth-first
// search over simple paths, pruned by the best length found; since a dense
// tree can make that explore exponentially many paths, it has a budget of
// link steps per walk (kPathSearchBudget). A walk that exhausts it is
// answered by shortest-path searches (Dijkstra) over the same weights that
// pick the same way: the minimum length, and among equal lengths the first
// start node, end node and links in the depth-first order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game/GameAgents.h"
#include "game/GameRoom.h"
#include "script/rynScript.h"

// Link steps the depth-first tree search may take during one PathFind.
constexpr int64_t kPathSearchBudget = 50000;

// Loads the room's path tree into the room's floor data.
void PathTreeLoad(const std::string& room);
// Reads a path tree file into the floor data; false when it could not be
// opened (the nodes are emptied) or its first line is wrong (nothing
// changes).
bool PathTreeRead(const std::string& file, floorData& floor);
void WalkTo(scriptId script, int32_t thread, const std::string& agentName, const std::string& event, int32_t x,
            int32_t y);
agentPoint NearestFloor(agentPoint p);
bool LineClear(agentPoint from, agentPoint to);
std::vector<int32_t> VisibleNodes(agentPoint p);
int32_t PathDistance(agentPoint a, agentPoint b);
// The depth-first search from node s to node e starting at length a; best is
// -1 while no way is known. Spends link steps from budget; false when it ran
// out before the search was complete.
bool PathSearch(int64_t a, int32_t s, int32_t e, std::vector<int32_t>& bestPath, int64_t& best, int64_t& budget);
void PathFind(int32_t agentIndex, agentPoint from, agentPoint to);
// The points PathFind would give an agent walking from one point to another
// (empty when there is no way; the reason is logged). The budget is the
// depth-first search's; 0 goes straight to the shortest-path searches.
std::vector<agentPoint> PathFindPoints(agentPoint from, agentPoint to, int64_t budget = kPathSearchBudget);

// Whether a map pixel is floor, and its entry colour (false outside a map).
bool FloorAt(int32_t x, int32_t y);
