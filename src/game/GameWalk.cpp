#include "game/GameWalk.h"

void PathTreeLoad(const std::string&) { RoomFloor().nodes.clear(); }

void WalkTo(scriptId, int32_t, const std::string&, const std::string&, int32_t, int32_t) {}

agentPoint NearestFloor(agentPoint p) { return p; }
bool LineClear(agentPoint, agentPoint) { return false; }
std::vector<int32_t> VisibleNodes(agentPoint) { return {}; }
int32_t PathDistance(agentPoint, agentPoint) { return 0; }
void PathFind(int32_t, agentPoint, agentPoint) {}
