// hlc path: a room's walk area map and path tree, as the game reads them.
//   hlc path check ROOMFOLDER [--picture OUT.png|OUT.pam]
//   hlc path find ROOMFOLDER X1 Y1 X2 Y2
//
// ROOMFOLDER is a room's folder ("Bin/Rooms/<room>"): the map is
// "Background/Walk Area.mat", the tree "Background/Path Tree.pth".
//
// check reports, one line each: nodes outside the map or off the floor,
// link lines that name no node (the game skips them), nodes no other node
// links to, and linked pairs whose line of sight is blocked. Exit status 1
// when it found a problem. The picture shows the map (floor grey, walls
// dark red, other pixels black) with the links in blue, the nodes in green
// and whatever has a problem in yellow.
//
// find walks a stand-in agent from (X1, Y1) to (X2, Y2) as the game would
// and prints the points of its path, or the game's message.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <set>

#include "framework/rynUtilities.h"
#include "game/GameActions.h"
#include "game/GameAgents.h"
#include "game/GameRoom.h"
#include "game/GameWalk.h"
#include "graphics/rynMat.h"
#include "hlcCommand.h"
#include "image/rynImagePNG.h"
#include "pathCheck.h"

namespace {

namespace fs = std::filesystem;

// Both names are relative to the Background folder, which LoadRoom hands to the engine as its game
// folder.
const char kMapName[] = "Walk Area.mat";
const char kTreeName[] = "Path Tree.pth";

// Loads the map and the tree into the room's floor data; false (with a
// message) when the map cannot be read.
bool LoadRoom(const std::string& roomFolder, std::string& background, bool& treeRead) {
  // After true the engine is still running and the caller must stop it on every way out; after
  // false it is already stopped or was never started. A tree that can't be read doesn't fail the
  // load but only clears treeRead: Check gives up on that, while Find goes on.
  fs::path folder = fs::absolute(roomFolder) / "Background";
  if (!fs::is_directory(folder)) {
    HlcFail("path", "no Background folder in " + roomFolder);
    return false;
  }
  background = folder.string();
  HlcEngineStart(background);
  RoomReset();
  AgentsReset();
  ActionsReset();
  // The map and the tree land in the shared RoomFloor(), where Draw, PathCheckFloor and the
  // walking code find them without having them passed along.
  RoomFloor().map = MatOpen(kMapName);
  treeRead = PathTreeRead(kTreeName, RoomFloor());
  if (!MatValid(RoomFloor().map)) {
    HlcEngineStop();
    HlcFail("path", "cannot read the walk area map " + (folder / kMapName).string());
    return false;
  }
  return true;
}

// --- pictures ---

struct picture {
  int32_t width = 0, height = 0;
  std::vector<uint32_t> pixels;  // 0xRRGGBB
  // Points outside the picture are dropped, so Line and Dot needn't clip. The 64-bit coordinates
  // leave room for sums such as a node's x plus 3.
  void Set(int64_t x, int64_t y, uint32_t c) {
    if (x >= 0 && y >= 0 && x < width && y < height) pixels[size_t(y) * size_t(width) + size_t(x)] = c;
  }
  // Takes one step per pixel of the longer axis. From (0, 0) to (4, 2), n is 4 and the points are
  // (0, 0), (1, 0), (2, 1), (3, 1) and (4, 2), as the division truncates. The lower bound of 1 on
  // n avoids dividing by zero when both ends coincide.
  void Line(agentPoint a, agentPoint b, uint32_t c) {
    const int64_t dx = int64_t(b.x) - a.x, dy = int64_t(b.y) - a.y;
    const int64_t n = std::max<int64_t>(std::max(std::llabs(dx), std::llabs(dy)), 1);
    // Node coordinates come from the tree file and may lie far off the map; this bounds the work
    // spent on such a link by not drawing it.
    if (n > 100000) return;
    for (int64_t i = 0; i <= n; ++i) Set(a.x + dx * i / n, a.y + dy * i / n, c);
  }
  // Paints a square of 7 by 7 pixels centred on the point. Near an edge only the part inside the
  // picture shows.
  void Dot(agentPoint p, uint32_t c) {
    for (int y = -3; y <= 3; ++y)
      for (int x = -3; x <= 3; ++x) Set(int64_t(p.x) + x, int64_t(p.y) + y, c);
  }
};

// A text header followed by three bytes per pixel, with no padding or filter byte between the
// rows.
std::string Pam(const picture& p) {
  std::string out = "P7\nWIDTH " + std::to_string(p.width) + "\nHEIGHT " + std::to_string(p.height) +
                    "\nDEPTH 3\nMAXVAL 255\nTUPLTYPE RGB\nENDHDR\n";
  for (uint32_t c : p.pixels) {
    out += char(c >> 16);
    out += char(c >> 8);
    out += char(c);
  }
  return out;
}

constexpr uint32_t kFloorGrey = 0x808080, kWallRed = 0x600000, kLinkBlue = 0x2040FF, kNodeGreen = 0x00C000,
                   kProblemYellow = 0xFFFF00;

// Paints the map first, then the links, then the nodes, so that links don't hide the node markers.
// It reads the floor data, so Check calls it before stopping the engine.
picture Draw(const std::set<size_t>& badNodes, const std::set<std::pair<size_t, size_t>>& badLinks) {
  const floorData& f = RoomFloor();
  picture p;
  p.width = f.map.width;
  p.height = f.map.height;
  p.pixels.assign(size_t(p.width) * size_t(p.height), 0);
  for (int32_t y = 0; y < p.height; ++y)
    for (int32_t x = 0; x < p.width; ++x) {
      uint32_t colour = 0;
      RoomMapColourAt(f.map, x, y, colour);
      // The floor test comes first, so the wall colour is compared only for pixels that aren't
      // floor.
      p.Set(x, y, FloorAt(x, y) ? kFloorGrey : int32_t(colour) == f.wallValue ? kWallRed : 0);
    }
  // Bad links are looked up with the smaller node number first, as PathCheckFloor stores them: a
  // link from 5 to 2 is found as (2, 5). Both directions of a link thus get the same colour.
  for (size_t i = 0; i < f.nodes.size(); ++i)
    for (int32_t m : f.nodes[i].links)
      p.Line({f.nodes[i].x, f.nodes[i].y}, {f.nodes[size_t(m)].x, f.nodes[size_t(m)].y},
             badLinks.count({std::min(i, size_t(m)), std::max(i, size_t(m))}) ? kProblemYellow : kLinkBlue);
  for (size_t i = 0; i < f.nodes.size(); ++i)
    p.Dot({f.nodes[i].x, f.nodes[i].y}, badNodes.count(i) ? kProblemYellow : kNodeGreen);
  return p;
}

int Check(const std::string& roomFolder, const std::string& pictureOut) {
  std::string ext;
  if (!pictureOut.empty()) {
    ext = UtilUpperCase(fs::path(pictureOut).extension().string());
    if (ext != ".PNG" && ext != ".PAM") return HlcFail("path", "the picture must end in .png or .pam");
  }
  std::string background;
  bool treeRead = false;
  if (!LoadRoom(roomFolder, background, treeRead)) return 1;
  if (!treeRead) {
    HlcEngineStop();
    return HlcFail("path", "the game cannot read the path tree " + (fs::path(background) / kTreeName).string() +
                               " (missing, or its first line is not \"Path File 1.0\")");
  }
  std::ifstream in(fs::path(background) / kTreeName, std::ios::binary);
  const pathProblems found =
      PathCheckFloor(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
  const std::vector<std::string>& problems = found.lines;
  const size_t links = found.linkCount;
  picture p;
  if (!pictureOut.empty()) p = Draw(found.nodes, found.links);
  const size_t nodes = RoomFloor().nodes.size();
  HlcEngineStop();
  for (const std::string& line : problems) std::printf("%s\n", line.c_str());
  std::printf("%zu nodes, %zu links, %zu problems\n", nodes, links, problems.size());
  if (!pictureOut.empty()) {
    std::string problem;
    const std::optional<std::string> png =
        ext == ".PNG" ? ImagePngEncode(p.pixels, p.width, p.height, false, problem) : std::nullopt;
    if (ext == ".PNG" && !png) return HlcFail("path", "cannot make the picture: " + problem);
    const std::string bytes = png ? *png : Pam(p);
    std::ofstream out(pictureOut, std::ios::binary);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    if (!out) return HlcFail("path", "cannot write " + pictureOut);
  }
  return problems.empty() ? 0 : 1;
}

// Leaves value untouched when the text isn't an integer.
bool Number(const std::string& text, int32_t& value) {
  if (!UtilIsInteger(text)) return false;
  value = UtilIntegerValue(text);
  return true;
}

int Find(const hlcArgs& args) {
  int32_t x1, y1, x2, y2;
  if (!Number(args[2], x1) || !Number(args[3], y1) || !Number(args[4], x2) || !Number(args[5], y2))
    return HlcFail("path", "X1 Y1 X2 Y2 must be integers");
  std::string background;
  bool treeRead = false;
  if (!LoadRoom(args[1], background, treeRead)) return 1;
  const matData& map = RoomFloor().map;
  if (x2 < 0 || y2 < 0 || x2 >= map.width || y2 >= map.height) {
    HlcEngineStop();
    return HlcFail("path",
                   "(" + args[4] + ", " + args[5] + ") lies outside the walk area map: the game ignores the click");
  }
  const int32_t walker = AgentAdd("WALKER");
  AgentMove(walker, x1, y1);
  const agentPoint target = NearestFloor({x2, y2});
  WalkTo(0, 0, "WALKER", "", x2, y2);
  const std::vector<agentPoint> path = AgentAt(walker)->path;
  HlcEngineStop();
  if (path.empty()) return 1;  // the game's message went to standard error
  if (target.x != x2 || target.y != y2) std::printf("nearest floor: %d %d\n", target.x, target.y);
  for (agentPoint q : path) std::printf("%d %d\n", q.x, q.y);
  return 0;
}

struct pathArgs {
  std::string room;
  std::string picture;
  int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};
// Static because the parser writes to it after DefinePath has returned. Both subcommands use the
// room field.
pathArgs gArgs;

void DefinePath(CLI::App& path) {
  CLI::App* check = HlcSubcommand(path, "check", "check a room's path tree against its walk area map",
                                  "Loads ROOMFOLDER/Background/Walk Area.mat and Path Tree.pth as the game does and\n"
                                  "reports nodes outside the map or off the floor, link lines naming no node, nodes\n"
                                  "no other node links to, and linked nodes that cannot see each other; exit status 1\n"
                                  "when there is a problem. --picture draws the map (floor grey, walls dark red) with\n"
                                  "links in blue, nodes in green and problems in yellow.");
  HlcArgument(check, "ROOMFOLDER", gArgs.room, "the room's folder");
  check->add_option("--picture", gArgs.picture, "draw the map and the tree")->type_name("OUT.png|OUT.pam");
  HlcWork(check, [] { return Check(gArgs.room, gArgs.picture); });
  CLI::App* find = HlcSubcommand(path, "find", "print the path an agent walks",
                                 "Prints the points an agent standing at (X1, Y1) walks when the player clicks at\n"
                                 "(X2, Y2), one \"x y\" per line (after \"nearest floor: x y\" when the click is\n"
                                 "not on the floor), or the game's message and exit status 1.");
  HlcArgument(find, "ROOMFOLDER", gArgs.room, "the room's folder");
  HlcArgument(find, "X1", gArgs.x1, "where the agent stands");
  HlcArgument(find, "Y1", gArgs.y1, "");
  HlcArgument(find, "X2", gArgs.x2, "where the player clicks");
  HlcArgument(find, "Y2", gArgs.y2, "");
  HlcWork(find, [] {
    return Find({"find", gArgs.room, std::to_string(gArgs.x1), std::to_string(gArgs.y1), std::to_string(gArgs.x2),
                 std::to_string(gArgs.y2)});
  });
}

const hlcRegistration kPath{
    {"path", "check a room's path tree against its walk area map, find walking paths", DefinePath}};

}  // namespace
