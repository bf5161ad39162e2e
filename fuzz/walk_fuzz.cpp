// Exposure sheets and path trees: arbitrary bytes read as both, then the
// tree searched over a small open map between two points the bytes pick.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "framework/rynDataFile.h"
#include "framework/rynLog.h"
#include "framework/rynUtilities.h"
#include "game/GameAgents.h"
#include "game/GameRoom.h"
#include "game/GameWalk.h"

namespace {

const std::string& Folder() {
  static const std::string folder = [] {
    std::string f = (std::filesystem::temp_directory_path() / ("hl-walk-fuzz-" + std::to_string(getpid()))).string();
    std::filesystem::create_directories(f);
    const char* argv[] = {"fuzz", "-game", f.c_str(), "-userdatainapp"};
    UtilSetCommandLine(4, argv);
    LogSetEcho(false);
    DataFileStart();
    return f;
  }();
  return folder;
}

// A 64 x 48 map: floor with a wall block in the middle.
matData SmallMap() {
  matData map;
  map.width = 64;
  map.height = 48;
  map.entries = {{"floor", 1u}, {"wall", 2u}};
  // Cells hold indexes into entries, row by row: 0 is the floor entry and 1 the wall entry.
  map.cells.assign(64 * 48, 0);
  // The block covers x 24 to 39 and y 10 to 37, which leaves ten free rows above it and ten below,
  // so a way round exists.
  for (int y = 10; y < 38; ++y)
    for (int x = 24; x < 40; ++x) map.cells[size_t(y * 64 + x)] = 1;
  return map;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::ofstream(Folder() + "/f.txt", std::ios::binary).write(reinterpret_cast<const char*>(data), long(size));
  cycle frames;
  // A sheet that opens successfully must hold at least one frame.
  if (AnimationOpen("f.txt", frames) && frames.empty()) __builtin_trap();
  // This is a reference to the room's own floor, so it is cleared first to keep nodes of an
  // earlier input out of this run.
  floorData& floor = RoomFloor();
  floor = {};
  floor.map = SmallMap();
  if (PathTreeRead("f.txt", floor)) {
    for (const walkNode& n : floor.nodes)
      for (int32_t link : n.links)
        if (link < 0 || size_t(link) >= floor.nodes.size()) __builtin_trap();
  }
  // These are the values stored in the map's entries (1u and 2u), not the cell indexes 0 and 1.
  floor.floorValue = 1;
  floor.wallValue = 2;
  const uint8_t a = size ? data[0] : 0, b = size > 1 ? data[size - 1] : 0;
  // The start lies left of the wall (x 0 to 23) and the goal right of it (x 40 to 63). A first
  // byte of 200 gives the start (8, 8), and a last byte of 200 the goal (48, 8).
  const agentPoint from{a % 24, a % 48}, to{40 + b % 24, b % 48};
  std::vector<agentPoint> way = PathFindPoints(from, to);
  // Finding no way is accepted; a way that is found must begin and end in the requested columns.
  if (!way.empty() && (way.front().x != from.x || way.back().x != to.x)) __builtin_trap();
  return 0;
}
