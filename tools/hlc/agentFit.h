// Whether a room's floor keeps its agents whole inside the picture, shared
// by "hlc game check": the box an agent's pictures cover around its feet,
// read from its exposure sheets, and the floor points where that box, at
// the room's scale there, would leave the 1280 x 800 picture.
//
// A body sheet (one with a sprite point) places every frame as the game
// places a cycle's frames: by the sheet's first sprite point, the feet. A
// head sheet (no sprite point) hangs each frame from its own head point at
// the neck of any body frame. Specials are read like body sheets.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "script/rynScriptFile.h"

// Picture pixels around the feet at 100 %: the box reaches from
// (left, top) to (right, bottom), left and top usually negative.
struct agentBox {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  bool empty = true;
};

// The box of an agent from its exposure sheets (game file names); sheets
// that cannot be read are left out (the file check reports them).
agentBox AgentFitBox(const std::vector<std::string>& sheets);

// The room scale (y1, percent1, y2, percent2) of a room script's first
// AppRoomSetScale call whose four arguments are written out as numbers.
std::optional<std::array<int32_t, 4>> AgentFitRoomScale(const scriptFileData& data);

// One line per side of the picture the agent leaves from some floor pixel
// of the room's floor data (RoomFloor) at the room's scale (RoomSetScale):
// the floor point where it sticks out farthest and by how much.
std::vector<std::string> AgentFitFloor(const std::string& agent, const agentBox& box);
