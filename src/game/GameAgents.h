// Agents: the characters of a room.
//
// An agent is a named figure positioned by its feet, drawn from cycles of
// image frames (standing, walking, head and special cycles) loaded from
// exposure sheets, scaled by the room scale at its height, tinted by the
// room's light map and placed in depth by the room's depth map. Its head is
// a separate frame whose mouth shape follows the speech's lip-sync text.
// Agents live in one table in order of creation, found by name without
// regard to case (names are stored upper-cased), and are removed only all at
// once when the game is cleared.
//
// The frames come from exposure sheets (game/GameSheet.h).
//
// Time is the running time of the game state; frames change once per 100 ms
// tick. A walking agent picks its walk cycle from the direction to the next
// path point and moves, per tick, by the distance from the old frame's
// "next" point to the new frame's "prev" point (scaled) on the main axis,
// the other axis following the line to the point; reaching or passing the
// point snaps it there. A special animation (cycle 10) loads one frame per
// tick and holds each for its repeat count (a negative one for good).
// Completing an action may run the room script, which may add agents: the
// update takes the action id out of the record before completing it and
// looks the agent up again afterwards.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game/GameRoom.h"
#include "game/GameSheet.h"
#include "graphics/rynModel.h"
#include "script/rynScript.h"

struct agentPoint {
  int32_t x = 0, y = 0;
};

// Cycle numbers.
constexpr int32_t kCycleStandRight = 2;
constexpr int32_t kCycleStandLeft = 3;
constexpr int32_t kCycleWalkRight = 4;
constexpr int32_t kCycleWalkUp = 5;
constexpr int32_t kCycleWalkDown = 6;
constexpr int32_t kCycleWalkLeft = 7;
constexpr int32_t kCycleHeadFront = 8;
constexpr int32_t kCycleHead = 9;
constexpr int32_t kCycleSpecial = 10;
constexpr int32_t kCycleCount = 11;

struct dialogLine {
  std::string text;
  int32_t x = 0, y = 0;
};

// The agent's current speech bubble.
struct dialog {
  int32_t voice = 0;
  uint8_t bubbleType = 0;
  bool lipSync = true;
  int32_t x = 0, y = 0;
  std::string text;
  std::string lipSyncText;
  std::vector<dialogLine> lines;
  uint32_t start = 0, end = 0;
  int32_t columns = 0, rows = 0;
  modelId tailModel = -1;
  int32_t tailX = 0;
  bool tail = false;
  int32_t action = 0;
  bool large = false;  // laid out and drawn in the large game font
};

struct inventoryItem {
  std::string name;
  std::string image;
  modelId model = 0;
};

struct agent {
  std::string name;
  int32_t standingCycle = kCycleStandLeft;
  int32_t x = 0, y = 0;
  float scale = 1.0f;
  bool fixedScale = false;
  std::vector<cycle> cycles;
  int32_t currentCycle = kCycleStandLeft;
  int32_t frameIndex = 0;
  int32_t animationAction = 0;
  uint32_t lastTick = 0;
  int32_t headCycle = kCycleHead;
  int32_t mouthFrame = 0;
  std::vector<agentPoint> path;
  int32_t pathIndex = 0;
  int32_t walkAction = 0;
  // A double click hurries the walk under way to hurryPercent (100: no
  // hurry); walkPace is the pace of the walk under way, 100 for a new walk.
  int32_t hurryPercent = 100;
  int32_t walkPace = 100;
  dialog speech;
  int32_t dialogOffsetX = 0, dialogOffsetY = 0;
  std::vector<inventoryItem> inventory;
  modelId highlightModel = 0;
  int32_t selectedItem = -1;
  int32_t firstShownItem = 0;
};

// Start-up: the table is emptied (no models are released).
void AgentsReset();
int32_t AgentCount();
// The agent at a table index, or null.
agent* AgentAt(int32_t index);
int32_t AgentFind(const std::string& name);
// -1 when the name exists; else the index of the new agent.
int32_t AgentAdd(const std::string& name);
void AgentRemove(int32_t index);
// Removes every agent, from the last.
void AgentsRemoveAll();

void AgentSetAnimation(int32_t index, int32_t cycleNumber, const std::string& sheet);
void AgentAnimate(scriptId script, int32_t thread, const std::string& name, const std::string& sheet);
void AgentSetDirection(int32_t index, int32_t direction);
void AgentMove(int32_t index, int32_t dx, int32_t dy);
// Puts the agent's feet at (x, y), any values: the models follow by the
// difference, taken in 64 bits so that no position can overflow.
void AgentSetPosition(int32_t index, int32_t x, int32_t y);
void AgentSetScale(int32_t index, float scale);
// Percent 0 makes the scale follow the room again; any other fixes it.
void AgentSetScalePercent(int32_t index, int32_t percent);
void AgentUpdate(int32_t index);
void AgentRender(int32_t index);
// The part of the picture the agents' frames cover where AgentRender draws
// them now (bodies and heads), with a margin of two pixels; empty when no
// agent shows a frame.
roomArea AgentsDrawnArea();
bool AgentHitTest(int32_t index, int32_t x, int32_t y);
// The box of the agent's current frame as drawn (inclusive corners, the
// area AgentHitTest answers for); false without a drawn frame.
bool AgentFrameBox(int32_t index, int64_t& x0, int64_t& y0, int64_t& x1, int64_t& y1);

// The pace a double click gives the agent's walks, in percent of the
// normal pace (frames shown that much more often): 100 to 1000; other values
// are logged and taken as the nearest.
void AgentSetHurry(int32_t index, int32_t percent);
// A double click in the room: every agent walking now that has a hurry
// walks the rest of its way at that pace. True when one was hurried.
bool AgentsHurry();

// Whether the agent's current cycle and frame index name a frame.
bool AgentHasCurrentFrame(const agent& a);
// Every agent's last animation tick becomes t (the game state is entered).
void AgentsSetLastTick(uint32_t t);
