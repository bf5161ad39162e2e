// Walking: an agent walks to a point over the room's walk area map, straight
// when it can see the point, else through the room's path tree.
//
// Pixels of the walk area map whose entry colour is the floor value are
// floor, those with the wall value block the line of sight, others are
// neither. The path tree file "Path Tree.pth" lists the floor and wall
// values and the nodes with their one-way links.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game/GameAgents.h"
#include "game/GameRoom.h"
#include "script/rynScript.h"

// Loads the room's path tree into the room's floor data.
void PathTreeLoad(const std::string& room);
void WalkTo(scriptId script, int32_t thread, const std::string& agentName, const std::string& event, int32_t x,
            int32_t y);
agentPoint NearestFloor(agentPoint p);
bool LineClear(agentPoint from, agentPoint to);
std::vector<int32_t> VisibleNodes(agentPoint p);
int32_t PathDistance(agentPoint a, agentPoint b);
void PathFind(int32_t agentIndex, agentPoint from, agentPoint to);
