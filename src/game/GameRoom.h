// Rooms: one location of the game, a folder "Bin\Rooms\<room>" with the room
// script and its background maps.
//
// Loading a room empties the action wait list, closes the room's sound
// effects and replaces the room script; the script's start code then sets
// the room's maps, scale, path tree and agents through the app routines.
// Agents, maps, the depth-layer model and the path tree are not touched by
// the load itself: the new script replaces what it needs.
//
// The room keeps four region maps in picture coordinates (1280 x 800): the
// agent depth map (low byte of an entry's colour is a depth), the agent light
// map (colour 0xRRGGBB tints an agent), the sound map (held, unused) and the
// walk area map with the path tree (floorData). The depth layers become one
// model of flat rectangles, one per run of the layer map, that write only
// the depth buffer, so agents drawn later with the depth test disappear
// behind nearer layers. The room scale is a line through (y1, percent1) and
// (y2, percent2) that gives an agent's size from its y.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "graphics/rynMat.h"
#include "graphics/rynModel.h"

// The walk area and the path tree of the current room.
struct walkNode {
  int32_t x = 0, y = 0;
  std::vector<int32_t> links;
  bool visited = false;
};

struct floorData {
  int32_t floorValue = 0;
  int32_t wallValue = 0;
  matData map;
  std::vector<walkNode> nodes;
};

enum roomMap : int32_t { kRoomMapDepth = 0, kRoomMapLight, kRoomMapFloor, kRoomMapSound };

struct roomScale {
  int32_t y1 = 1, percent1 = 100, y2 = 1, percent2 = 100;
};

// Start-up: no room script, no pending room, empty maps and tree, scale
// (1, 100, 1, 100), no depth-layer model, no concept art.
void RoomReset();
// Closes the depth-layer model (the game is cleared).
void RoomCloseDepthModel();

// The game file of a room's script: "Bin\\Rooms\\<room>\\Scripts\\<room>.vmc".
std::string RoomScriptFile(const std::string& room);
bool RoomLoad(const std::string& room);
// Loads the current room's script file again in place of the running script
// (the game state, agents and inventory stay as they are; actions and sound
// effects end as on leaving the room); false, with the running script kept,
// when there is none or the file does not load.
bool RoomReloadScript();
// The room asked for by the script, loaded at the next game tick.
void RoomSetPending(const std::string& room);
std::string RoomTakePending();

void RoomSetMap(roomMap which, const std::string& room);
void RoomSetDepthBuffer(const std::string& room);
// A rectangle of the picture.
struct roomArea {
  float left = 0, top = 0, right = 0, bottom = 0;
  bool Empty() const { return !(right > left && bottom > top); }
};
// Writes the depth layers into the depth buffer, leaving the colours. Only
// what is drawn with the depth test reads them: the agents, and concept art
// when it is shown. So they are written inside `agents` (where the agents
// are drawn this frame; nothing when it is empty), or everywhere while
// concept art is set.
void RoomRenderDepthBuffer(const roomArea& agents);
modelId RoomDepthModel();

const matData& RoomDepthMap();
const matData& RoomLightMap();
const matData& RoomSoundMap();
floorData& RoomFloor();

void RoomSetScale(const roomScale& scale);
roomScale RoomGetScale();
// The room scale at an agent's y (the line is extended outside y1..y2).
float AgentRoomScale(int32_t y);

// The entry colour of a map at a picture point; false outside a loaded map.
bool RoomMapColourAt(const matData& map, int32_t x, int32_t y, uint32_t& colour);

// Concept art: one image model centred on the 1280 x 800 picture.
void RoomConceptArtSet(const std::string& imageFile);
void RoomConceptArtRender();
