#include "game/GameRoom.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "framework/rynLog.h"
#include "game/GameActions.h"
#include "game/GameScripts.h"
#include "game/GameShell.h"
#include "game/GameSound.h"
#include "game/GameStates.h"
#include "script/rynScriptCode.h"
#include "state/rynState.h"
#include "state/rynStateData.h"

namespace {

// One rectangle of the depth layers, at its layer's depth.
struct depthRectangle {
  float x0, y0, x1, y1, z;
};

struct roomState {
  std::string pending;
  modelId depthModel = -1;
  // The depth the model leaves at each point, as few rectangles as can tile
  // it: drawn where agents are, far cheaper than the model's two-row strips.
  std::vector<depthRectangle> depthRectangles;
  matData depthMap;
  matData lightMap;
  matData soundMap;
  floorData floor;
  roomScale scale;
  modelId conceptArt = -1;
};
roomState g;

std::string BackgroundFile(const std::string& room, const std::string& name) {
  return "Bin\\Rooms\\" + room + "\\Background\\" + name;
}

// Appends one rectangle at depth z as four vertices and two triangles.
void AddRectangle(modelId model, int32_t& vertex, int32_t& polygon, float x0, float y0, float x1, float y1, float z) {
  const modelVertex corners[4] = {{x0, y0, z}, {x0, y1, z}, {x1, y0, z}, {x1, y1, z}};
  for (int32_t i = 0; i < 4; ++i) ModelSetVertex(model, vertex + i, corners[i]);
  modelPolygon first = ModelNewPolygon();
  first.corners[0].vertex = vertex;
  first.corners[1].vertex = vertex + 1;
  first.corners[2].vertex = vertex + 2;
  modelPolygon second = ModelNewPolygon();
  second.corners[0].vertex = vertex + 2;
  second.corners[1].vertex = vertex + 1;
  second.corners[2].vertex = vertex + 3;
  ModelSetPolygon(model, polygon++, first);
  ModelSetPolygon(model, polygon++, second);
  vertex += 4;
}

// One row's stretch of a single depth: columns [c0, c1).
struct depthSpan {
  int32_t c0, c1;
  float z;
  bool operator==(const depthSpan&) const = default;
};

// Each row of the raw map as spans of one depth, neighbours of equal depth
// joined. Runs past the last row are dropped, as the map loader drops them.
std::vector<std::vector<depthSpan>> DepthRows(const matRaw& raw) {
  std::vector<std::vector<depthSpan>> rows(size_t(std::max(raw.height, 0)));
  int32_t c = 0, r = 0;
  auto add = [&](int32_t from, int32_t to, float z) {
    std::vector<depthSpan>& row = rows[size_t(r)];
    if (!row.empty() && row.back().z == z && row.back().c1 == from)
      row.back().c1 = to;
    else
      row.push_back({from, to, z});
  };
  for (const matRun& run : raw.runs) {
    if (r >= raw.height) break;
    const uint32_t colour = run.index < raw.entries.size() ? raw.entries[run.index].colour : 0;
    const float z = -float(colour & 0xFF);
    int64_t n = run.length;
    while (c + n >= raw.width && r < raw.height) {
      add(c, raw.width, z);
      n -= raw.width - c;
      c = 0;
      ++r;
    }
    if (n != 0 && r < raw.height) {
      add(c, c + int32_t(n), z);
      c += int32_t(n);
    }
  }
  return rows;
}

// Tiles the depth the model writes with rectangles: spans equal to the one
// above continue its rectangle. The model's strips overlap their right and
// lower neighbours, and a later strip overwrites an earlier one, so every
// point of the map ends with its own cell's depth; the tiling gives each
// point that depth directly, with shared edges, and keeps the model's two
// units of overhang past the map's right and lower edges.
void BuildDepthRectangles(const matRaw& raw) {
  const std::vector<std::vector<depthSpan>> rows = DepthRows(raw);
  std::vector<size_t> open;  // rectangles reaching the previous row, by span
  std::vector<depthSpan> openSpans;
  for (size_t r = 0; r < rows.size(); ++r) {
    std::vector<size_t> nextOpen;
    std::vector<depthSpan> nextSpans;
    size_t above = 0;
    for (const depthSpan& span : rows[r]) {
      while (above < openSpans.size() && openSpans[above].c0 < span.c0) ++above;
      const float x1 = float(span.c1 == raw.width ? raw.width + 2 : span.c1);
      size_t index;
      if (above < openSpans.size() && openSpans[above] == span) {
        index = open[above];
      } else {
        index = g.depthRectangles.size();
        g.depthRectangles.push_back({float(span.c0), float(r), x1, float(r), span.z});
      }
      g.depthRectangles[index].y1 = float(r + 1 == rows.size() ? r + 2 : r + 1);
      nextOpen.push_back(index);
      nextSpans.push_back(span);
    }
    open = std::move(nextOpen);
    openSpans = std::move(nextSpans);
  }
}

}  // namespace

void RoomReset() {
  g = {};
  g.depthMap = MatNew();
  g.lightMap = MatNew();
  g.soundMap = MatNew();
  g.floor.map = MatNew();
}

void RoomCloseDepthModel() {
  if (g.depthModel > 0) ModelDelete(g.depthModel);
  g.depthModel = -1;
  g.depthRectangles.clear();
}

std::string RoomScriptFile(const std::string& room) { return "Bin\\Rooms\\" + room + "\\Scripts\\" + room + ".vmc"; }

bool RoomLoad(const std::string& room) {
  ActionsClear();
  SoundEffectsCloseAll();
  scriptId current = GameScriptGet(kScriptRoom);
  if (current > 0) {
    if (ScriptIsBusy(current)) LogError("RoomLoad - Room script is processing when being replaced.");
    ScriptRelease(current);
    GameScriptSet(kScriptRoom, -1);
  }
  const std::string path = RoomScriptFile(room);
  scriptId id = ScriptOpen(path);
  if (id <= 0) {
    LogError("RoomLoad - Unable to load script \"" + path + "\".");
    StateChange(kStateError);
    return false;
  }
  GameScriptSet(kScriptRoom, id);
  StateVariableSetString(kStateGame, kScriptRoomFile, room);
  return true;
}

bool RoomReloadScript() {
  const scriptId current = GameScriptGet(kScriptRoom);
  if (current <= 0) return false;
  const std::string path = RoomScriptFile(StateVariableGetString(kStateGame, kScriptRoomFile));
  // The new script is opened before the running one goes, so that a script
  // that does not load leaves the room as it was.
  const scriptId fresh = ScriptOpen(path);
  if (fresh <= 0) return false;
  ActionsClear();
  SoundEffectsCloseAll();
  ScriptRelease(current);
  GameScriptSet(kScriptRoom, fresh);
  return true;
}

void RoomSetPending(const std::string& room) { g.pending = room; }

std::string RoomTakePending() {
  std::string room = std::move(g.pending);
  g.pending.clear();
  return room;
}

void RoomSetMap(roomMap which, const std::string& room) {
  matData* map = nullptr;
  std::string file;
  switch (which) {
    case kRoomMapDepth:
      map = &g.depthMap;
      file = "Depth Agent.mat";
      break;
    case kRoomMapLight:
      map = &g.lightMap;
      file = "Light Agent.mat";
      break;
    case kRoomMapFloor:
      map = &g.floor.map;
      file = "Walk Area.mat";
      break;
    case kRoomMapSound:
      map = &g.soundMap;
      file = "Sound.mat";
      break;
  }
  if (!map) return;
  *map = room.empty() ? MatNew() : MatOpen(BackgroundFile(room, file));
}

void RoomSetDepthBuffer(const std::string& room) {
  RoomCloseDepthModel();
  if (room.empty()) return;
  const std::string file = BackgroundFile(room, "Depth Layers.mat");
  matRaw raw = MatOpenRaw(file);
  if (!MatRawValid(raw)) return;
  g.depthModel = ModelNew(GamePrimaryDisplay(), 2);
  if (g.depthModel <= 0) {
    g.depthModel = -1;
    return;
  }
  ModelSetName(g.depthModel, file);
  const int32_t width = raw.width;
  int32_t c = 0, r = 0, vertex = 0, polygon = 0;
  // Runs past the last row are dropped, as the map loader drops them.
  for (const matRun& run : raw.runs) {
    if (r >= raw.height) break;
    const uint32_t colour = run.index < raw.entries.size() ? raw.entries[run.index].colour : 0;
    const float z = -float(colour & 0xFF);
    int32_t n = run.length;
    while (c + n >= width && r < raw.height) {
      AddRectangle(g.depthModel, vertex, polygon, float(c), float(r), float(width + 2), float(r + 2), z);
      n -= width - c;
      c = 0;
      ++r;
    }
    if (n != 0 && r < raw.height) {
      AddRectangle(g.depthModel, vertex, polygon, float(c), float(r), float(c + n + 2), float(r + 2), z);
      c += n;
    }
  }
  ModelCompile(g.depthModel);
  BuildDepthRectangles(raw);
}

namespace {

// The depth tiling cut to an area: inside the area every pixel gets the
// depth the whole model gives it (rectangles are axis-aligned and do not
// overlap, so cutting them keeps which one covers a pixel).
void DrawDepthRectanglesIn(const roomArea& area) {
  const modelVertex at = ModelGetPosition(g.depthModel);
  glPushMatrix();
  glTranslatef(at.x, at.y, at.z);
  glDisable(GL_TEXTURE_2D);
  glBegin(GL_TRIANGLES);
  for (const depthRectangle& r : g.depthRectangles) {
    const float x0 = std::max(r.x0, area.left), x1 = std::min(r.x1, area.right);
    const float y0 = std::max(r.y0, area.top), y1 = std::min(r.y1, area.bottom);
    if (!(x1 > x0 && y1 > y0)) continue;
    glVertex3f(x0, y0, r.z), glVertex3f(x0, y1, r.z), glVertex3f(x1, y0, r.z);
    glVertex3f(x1, y0, r.z), glVertex3f(x0, y1, r.z), glVertex3f(x1, y1, r.z);
  }
  glEnd();
  glPopMatrix();
}

}  // namespace

void RoomRenderDepthBuffer(const roomArea& agents) {
  if (g.depthModel <= 0) return;
  const bool everywhere = g.conceptArt > 0;
  if (!everywhere && agents.Empty()) return;
  glDepthMask(GL_TRUE);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_ALWAYS);
  glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
  if (everywhere)
    ModelDraw(g.depthModel);
  else
    DrawDepthRectanglesIn(agents);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glDepthFunc(GL_LEQUAL);
  glDepthMask(GL_FALSE);
}

modelId RoomDepthModel() { return g.depthModel; }

const matData& RoomDepthMap() { return g.depthMap; }
const matData& RoomLightMap() { return g.lightMap; }
const matData& RoomSoundMap() { return g.soundMap; }
floorData& RoomFloor() { return g.floor; }

void RoomSetScale(const roomScale& scale) { g.scale = scale; }
roomScale RoomGetScale() { return g.scale; }

float AgentRoomScale(int32_t y) {
  const roomScale& s = g.scale;
  if (s.y1 == s.y2) return float(s.percent2) / 100.0f;
  double slope = (double(s.percent1) - double(s.percent2)) / 100.0;
  return float((double(y) - s.y2) * slope / (double(s.y1) - s.y2) + double(s.percent2) / 100.0);
}

bool RoomMapColourAt(const matData& map, int32_t x, int32_t y, uint32_t& colour) {
  if (!MatValid(map) || x < 0 || y < 0 || x >= map.width || y >= map.height) return false;
  size_t cell = size_t(y) * size_t(map.width) + size_t(x);
  if (cell >= map.cells.size()) return false;
  uint8_t entry = map.cells[cell];
  colour = entry < map.entries.size() ? map.entries[entry].colour : 0;
  return true;
}

void RoomConceptArtSet(const std::string& imageFile) {
  if (g.conceptArt > 0) ModelDelete(g.conceptArt);
  g.conceptArt = ModelOpen(GamePrimaryDisplay(), imageFile);
  if (g.conceptArt <= 0) {
    g.conceptArt = -1;
    return;
  }
  int32_t w = int32_t(std::lround(ModelGetWidth(g.conceptArt)));
  int32_t h = int32_t(std::lround(ModelGetHeight(g.conceptArt)));
  ModelMove(g.conceptArt, float((1280 - w) / 2), float((800 - h) / 2), 0);
}

void RoomConceptArtRender() {
  if (g.conceptArt <= 0) return;
  glEnable(GL_DEPTH_TEST);
  ModelDraw(g.conceptArt);
  glDisable(GL_DEPTH_TEST);
}
