/*
 * Collects the names of the room's clickable regions and agents and draws them as labels over the
 * picture. HotspotNamesRender rebuilds the list on each call while names are shown, so labels
 * follow moving agents and objects that are switched on or off. Only the region centres are
 * remembered between calls, by map file name, until HotspotNamesReset. Drawing a label changes
 * OpenGL state, with depth testing turned off first for them all.
 */
#include "game/GameHotspotNames.h"

#include <GL/gl.h>

#include <algorithm>
#include <map>
#include <memory>

#include "framework/rynUtilities.h"
#include "game/GameAgents.h"
#include "game/GameOptions.h"
#include "game/GameScripts.h"
#include "game/GameShell.h"
#include "graphics/rynFont.h"
#include "graphics/rynMat.h"
#include "input/rynInput.h"
#include "script/rynScript.h"
#include "script/rynScriptRoutines.h"

namespace {

constexpr int32_t kPictureWidth = 1280, kPictureHeight = 800;
constexpr int32_t kPadX = 6, kPadY = 3;  // the backing around the text
constexpr uint32_t kTextColour = 0xFFFFFFFFu, kShadowColour = 0xFF000000u;
constexpr uint8_t kBackingAlpha = 150;

struct hotspotNamesState {
  // Region centres by map file name (a map is the same for every object
  // that loads its file).
  std::map<std::string, std::vector<matRegionCentre>> centres;
};
hotspotNamesState g;

// The reference points into the map and stays valid when other files are added, but not after
// HotspotNamesReset.
const std::vector<matRegionCentre>& Centres(const objMat& m) {
  auto found = g.centres.find(m.fileName);
  if (found != g.centres.end()) return found->second;
  return g.centres[m.fileName] = MatRegionCentres(m.mat);
}

void AddRegions(const objMat& m, std::vector<hotspotName>& out) {
  if (!m.enabled || !MatValid(m.mat)) return;
  for (const matRegionCentre& c : Centres(m)) {
    // The centres may have been worked out for another object with the same file, so the entry is
    // checked against this object's own list. The cast makes a negative entry huge, and one test
    // covers both ends.
    if (size_t(c.entry) >= m.mat.entries.size()) continue;
    const std::string& name = m.mat.entries[size_t(c.entry)].name;
    if (name.empty() || UtilUpperCase(name) == "TRANSPARENT") continue;
    // Centres are relative to the map, so the object's own position is added.
    out.push_back({HotspotNameText(name), m.left + c.x, m.top + c.y});
  }
}

// The agent's name is what follows the first five characters of the object's name; an object with
// nothing after them gets no label.
void AddAgent(const objEntry& o, scriptAppObjInObject agents, std::vector<hotspotName>& out) {
  const objAppObj& a = o.appObj;
  if (!a.visible || !a.enabled || !agents || a.inObject != agents || o.name.size() <= 5) return;
  const std::string name = o.name.substr(5);
  int64_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  if (!AgentFrameBox(AgentFind(name), x0, y0, x1, y1)) return;
  // The box corners are 64-bit, so the middle is found first and then brought into the label's
  // 32-bit range.
  const int64_t x = std::clamp<int64_t>((x0 + x1) / 2, INT32_MIN, INT32_MAX);
  const int64_t y = std::clamp<int64_t>((y0 + y1) / 2, INT32_MIN, INT32_MAX);
  out.push_back({HotspotNameText(name), int32_t(x), int32_t(y)});
}

fontId LabelFont() { return FontFindByName(GamePrimaryDisplay(), "Bin\\Common\\Fonts\\Cubes.fot"); }

void DrawBacking(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  glDisable(GL_TEXTURE_2D);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glColor4ub(0, 0, 0, kBackingAlpha);
  glBegin(GL_QUADS);
  glVertex3f(float(x0), float(y0), -5);
  glVertex3f(float(x1), float(y0), -5);
  glVertex3f(float(x1), float(y1), -5);
  glVertex3f(float(x0), float(y1), -5);
  glEnd();
  // OpenGL keeps the current colour, so white is put back to stop the backing's black from tinting
  // later drawing.
  glColor4ub(255, 255, 255, 255);
}

void DrawLabel(fontId font, const hotspotName& label) {
  const int32_t w = FontTextWidth(font, label.text), h = FontGetHeight(font);
  // Kept whole inside the picture (an agent may stand anywhere, so the sums
  // are taken in 64 bits).
  const int64_t right = std::max(kPadX, kPictureWidth - kPadX - w);
  // The lower bound on both limits keeps clamp's range valid when the text is larger than the
  // picture. With a width of 200 and a centre at 1270, the right limit is 1074, the text starts
  // there instead of at 1170, and the backing ends exactly at 1280.
  const int64_t bottom = std::max(kPadY, kPictureHeight - kPadY - h);
  const int32_t left = int32_t(std::clamp<int64_t>(int64_t(label.x) - w / 2, kPadX, right));
  const int32_t top = int32_t(std::clamp<int64_t>(int64_t(label.y) - h / 2, kPadY, bottom));
  DrawBacking(left - kPadX, top - kPadY, left + w + kPadX, top + h + kPadY);
  // The shadow goes first, one pixel down and right, so that the white text lies over it.
  FontSetColour(font, kShadowColour);
  FontDrawText(font, float(left + 1), float(top + 1), label.text);
  FontSetColour(font, kTextColour);
  FontDrawText(font, float(left), float(top), label.text);
}

}  // namespace

void HotspotNamesReset() { g = {}; }

bool HotspotNamesShown() {
  if (GameOptions().showHotspotNames) return true;
  return InputActionHeld(InputActionFind(InputControlSetMenu(), kInputShowHotspots));
}

std::vector<hotspotName> HotspotNamesList() {
  std::vector<hotspotName> out;
  std::shared_ptr<script> room = ScriptFind(GameScriptGet(kScriptRoom));
  if (!room) return out;
  const scriptAppObjInObject agents = ScriptAppObjInObjectFind("AppInObjectAgents");
  for (const objEntry& o : room->objects) {
    if (o.type == kObjMat) AddRegions(o.mat, out);
    if (o.type == kObjAppObj) AddAgent(o, agents, out);
  }
  return out;
}

void HotspotNamesRender() {
  if (!HotspotNamesShown()) return;
  const fontId font = LabelFont();
  if (font <= 0) return;
  // Without this, room content nearer in depth could hide the labels.
  glDisable(GL_DEPTH_TEST);
  for (const hotspotName& label : HotspotNamesList()) DrawLabel(font, label);
}

// One lower-case letter anywhere leaves the name as written. Otherwise a blank or hyphen starts a
// new word, so "MARY-ANN" reads "Mary-Ann", while "DON'T" reads "Don't". Only the letters A to Z
// are changed.
std::string HotspotNameText(const std::string& name) {
  if (name.find_first_of("abcdefghijklmnopqrstuvwxyz") != std::string::npos) return name;
  std::string text = name;
  bool wordStart = true;
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z' && !wordStart) c = char(c - 'A' + 'a');
    wordStart = c == ' ' || c == '-';
  }
  return text;
}
