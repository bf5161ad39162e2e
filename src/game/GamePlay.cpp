#include "game/GamePlay.h"

#include <GL/gl.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

#include "audio/rynAudio.h"
#include "framework/rynUtilities.h"
#include "game/GameAgents.h"
#include "game/GameDialog.h"
#include "game/GameRoom.h"
#include "game/GameScripts.h"
#include "game/GameShell.h"
#include "game/GameSound.h"
#include "game/GameStates.h"
#include "graphics/rynGraphics.h"
#include "graphics/rynModel.h"
#include "input/rynInput.h"
#include "script/rynScriptCode.h"
#include "script/rynScriptRender.h"
#include "state/rynState.h"

namespace {

// The input codes of the two Shift keys.
constexpr inputCode kInputLeftShift = 101;
constexpr inputCode kInputRightShift = 102;
// Two clicks this close in time (ms) and place (window pixels) make a double click.
constexpr uint32_t kDoubleClickMs = 500;
constexpr int32_t kDoubleClickPixels = 8;

std::array<int8_t, kInputLastFixedCode + 1> NoKeysDown();

struct gamePlayState {
  modelId background = -1;
  int32_t backgroundWidth = 1;
  int32_t backgroundHeight = 1;
  // The dimmed picture, kept to rebuild its texture after a display switch.
  std::shared_ptr<std::vector<uint32_t>> backgroundPixels;
  // Per key: whether Shift was down when it went down (1 or 0), -1 when the
  // key is not down.
  std::array<int8_t, kInputLastFixedCode + 1> shiftAtPress = NoKeysDown();
  // The last click that did not complete a double click: when (running time
  // of the game state) and where (window pixels); none at first.
  bool clicked = false;
  uint32_t clickTime = 0;
  int32_t clickX = 0, clickY = 0;
};

gamePlayState g;

std::array<int8_t, kInputLastFixedCode + 1> NoKeysDown() {
  std::array<int8_t, kInputLastFixedCode + 1> keys{};
  keys.fill(-1);
  return keys;
}

struct shiftedSign {
  char typed;
  char shifted;
};
constexpr std::array<shiftedSign, 21> kShifted = {{
    {'\'', '"'}, {',', '<'}, {'-', '_'}, {'.', '>'}, {'/', '?'},  {'0', ')'}, {'1', '!'},
    {'2', '@'},  {'3', '#'}, {'4', '$'}, {'5', '%'}, {'6', '^'},  {'7', '&'}, {'8', '*'},
    {'9', '('},  {';', ':'}, {'=', '+'}, {'[', '{'}, {'\\', '|'}, {']', '}'}, {'`', '~'},
}};

bool IsShift(inputCode code) { return code == kInputLeftShift || code == kInputRightShift; }

// Whether a Shift key was down before the first queued event: the opposite
// of its first queued event, or its value now when it has none.
bool ShiftHeldBefore(int32_t set, const inputBuffer& events, inputCode shift) {
  for (const inputEvent& e : events)
    if (e.id == shift) return e.value == 0;
  return InputValueGet(set, shift) > 0;
}

// The text a released key types, or empty when it types nothing.
std::string TypedText(inputCode code, bool shift) {
  std::string name = UtilUpperCase(InputCodeName(code));
  if (name == "SPACE") name = " ";
  if (name.size() == 1) {
    char c = name[0];
    bool letter = c >= 'A' && c <= 'Z';
    if (!letter && shift) {
      for (const shiftedSign& s : kShifted)
        if (s.typed == c) name[0] = s.shifted;
    } else if (letter && !shift) {
      name[0] = char(c - 'A' + 'a');
    }
    return name;
  }
  if (name == "BACKSPACE" || name == "ENTER" || name == "ESCAPE") return name;
  return {};
}

// Whether a click now at (x, y) completes a double click: a second click
// within kDoubleClickMs of the first and kDoubleClickPixels of it. A third
// click starts a new pair.
bool DoubleClick(uint32_t now, int32_t x, int32_t y) {
  const bool near =
      std::abs(int64_t(x) - g.clickX) <= kDoubleClickPixels && std::abs(int64_t(y) - g.clickY) <= kDoubleClickPixels;
  const bool second = g.clicked && now - g.clickTime <= kDoubleClickMs && near;
  g.clicked = !second;
  g.clickTime = now;
  g.clickX = x;
  g.clickY = y;
  return second;
}

void DrawGamePicture() {
  const displayId display = GamePrimaryDisplay();
  const int32_t winW = GraphicsDisplayGetWidth(display), winH = GraphicsDisplayGetHeight(display);
  glViewport(0, 0, winW, winH);
  if (g.background > 0) {
    GraphicsProjection2D(g.backgroundWidth, g.backgroundHeight);
    ModelDraw(g.background);
  } else {
    GraphicsProjection2D(std::max(winW, 1), std::max(winH, 1));
  }
  ScriptRender(GameScriptGet(kScriptRoom), display);
}

// Sends every agent standing on the depth map its depth-order number.
void SendDepthOrder() {
  const matData& depth = RoomDepthMap();
  if (!MatValid(depth)) return;
  for (int32_t i = 0; i < AgentCount(); ++i) {
    const agent* a = AgentAt(i);
    uint32_t colour = 0;
    if (!a || !AgentHasCurrentFrame(*a) || !RoomMapColourAt(depth, a->x, a->y, colour)) continue;
    std::string name = a->name;
    ScriptEventPost(GameScriptGet(kScriptRoom), AgentDepthOrder(int32_t(colour & 0xFF), a->y), name);
  }
}

}  // namespace

int32_t AgentDepthOrder(int32_t depth, int32_t y) { return (255 - depth) * 10000 + y + 1; }

int32_t GameStateEnter(int32_t) {
  int32_t menu = InputControlSetMenu();
  InputControlSetActivate(menu);
  InputActionEventsGet(menu, true);
  // Keys typed in the menus are not the room's either.
  InputRawEventsTake(menu);
  AgentsSetLastTick(uint32_t(StateGetTime(kStateGame)));
  ScriptEventPost(GameScriptGet(kScriptRoom), kEventEnter, "AppScriptEnter");
  return 1;
}

int32_t GameStateUpdate() {
  std::string pending = RoomTakePending();
  if (!pending.empty() && !RoomLoad(pending)) return 1;
  for (int32_t i = 0; i < AgentCount(); ++i) AgentUpdate(i);
  // Speeches whose time is over and whose voice has stopped end here too
  // (ending one twice does nothing).
  for (int32_t i = 0; i < AgentCount(); ++i) AgentSpeechUpdate(i);
  SendDepthOrder();
  MusicKeepPlaying();
  AudioUpdate();
  SoundEffectsCollect();
  MusicFadeStep(MusicClock());
  GameScriptAdvance(kScriptRoom);
  RoomInput();
  GameRender(true);
  return 1;
}

void RoomTypedKeys(scriptId target) {
  const int32_t set = InputControlSetMenu();
  const inputBuffer events = InputRawEventsTake(set);
  bool left = ShiftHeldBefore(set, events, kInputLeftShift);
  bool right = ShiftHeldBefore(set, events, kInputRightShift);
  // A gamepad has no Escape key: releasing a pad button bound to "Exit"
  // types it.
  const int32_t exit = InputActionFind(set, "Exit");
  for (const inputEvent& e : events) {
    if (e.id == kInputLeftShift) left = e.value > 0;
    if (e.id == kInputRightShift) right = e.value > 0;
    if (e.id > kInputLastFixedCode && e.value == 0 && !e.handled && exit > 0 && InputActionForCode(set, e.id) == exit)
      ScriptEventPostExact(target, kEventKey, "ESCAPE");
    if (IsShift(e.id) || e.id < 1 || e.id > kInputLastFixedCode) continue;
    int8_t& atPress = g.shiftAtPress[size_t(e.id)];
    if (e.value != 0) {
      atPress = (left || right) ? 1 : 0;
      continue;
    }
    // A release whose press was not seen goes by Shift now.
    const bool shifted = atPress >= 0 ? atPress == 1 : (left || right);
    atPress = -1;
    if (e.handled) continue;
    std::string text = TypedText(e.id, shifted);
    if (!text.empty()) ScriptEventPostExact(target, kEventKey, text);
  }
}

void RoomInput() {
  RoomTypedKeys(GameScriptGet(kScriptRoom));
  const int32_t set = InputControlSetMenu();
  const int32_t select = InputActionFind(set, "Select Item");
  const int32_t secondary = InputActionFind(set, "Select Item Secondary");
  const scriptId room = GameScriptGet(kScriptRoom);
  const inputPointer pointer = InputPointerGet(set);
  for (const inputEvent& e : InputActionEventsGet(set, true)) {
    if (e.value != 0) continue;
    const bool click = select > 0 && e.id == select;
    if (!e.handled && click) ScriptEventPost(room, kEventLeftClick, "LEFTCLICK");
    if (!e.handled && secondary > 0 && e.id == secondary) {
      // While a scene plays the room script takes no clicks: the secondary
      // click then cuts the line being spoken short.
      if (ScriptIsWaiting(room))
        DialogAdvance();
      else
        ScriptEventPost(room, kEventRightClick, "RIGHTCLICK");
    }
    // A double click hurries the walks under way, whoever took its clicks
    // (the room script is often busy walking to what was clicked), after
    // the click's own handler has started any new walk.
    if (click && DoubleClick(uint32_t(StateGetTime(kStateGame)), pointer.x, pointer.y)) AgentsHurry();
  }
}

void GameRender(bool present) {
  const displayId display = GamePrimaryDisplay();
  GraphicsRenderBegin(display);
  DrawGamePicture();
  if (present) GraphicsRenderEnd(display);
}

void GameScreenShot() {
  const displayId display = GamePrimaryDisplay();
  GameRender(false);
  const graphicsPixels screen = GraphicsReadPixels();
  const int32_t w = screen.width, h = screen.height;
  if (w <= 0 || h <= 0) return;
  const std::vector<uint8_t>& rgba = screen.rgba;

  // Rows come bottom first; the picture keeps the top row first. Every pixel
  // becomes two thirds of its grey level, in the blue byte only.
  auto pixels = std::make_shared<std::vector<uint32_t>>(size_t(w) * size_t(h));
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* row = rgba.data() + size_t(h - 1 - y) * size_t(w) * 4;
    for (int32_t x = 0; x < w; ++x) {
      const uint8_t* p = row + size_t(x) * 4;
      uint32_t level = (uint32_t(p[0]) + p[1] + p[2]) / 3 * 2 / 3;
      (*pixels)[size_t(y) * size_t(w) + size_t(x)] = level;
    }
  }
  imageLink image;
  imageData* picture = ImageNew(image);
  picture->name = "backgroundFrames";
  picture->width = w;
  picture->height = h;
  picture->bitsPerPixel = 24;
  picture->pixels = *pixels;

  GameBackgroundClose();
  g.backgroundPixels = pixels;
  g.backgroundWidth = w;
  g.backgroundHeight = h;
  std::weak_ptr<std::vector<uint32_t>> kept = pixels;
  g.background = ModelOpenImage(
      display, picture,
      [kept](textureId texture, imageData& out) {
        int32_t tw = 0, th = 0;
        ModelTextureGetSize(texture, tw, th);
        out.width = std::max(tw, 0);
        out.height = std::max(th, 0);
        out.bitsPerPixel = 24;
        std::shared_ptr<std::vector<uint32_t>> source = kept.lock();
        if (source && source->size() == size_t(out.width) * size_t(out.height))
          out.pixels = *source;
        else
          out.pixels.assign(size_t(out.width) * size_t(out.height), 0);
      },
      true);
  ImageFree(image);
}

void GameBackgroundClose() {
  if (g.background > 0) ModelDelete(g.background);
  g.background = -1;
  g.backgroundWidth = g.backgroundHeight = 1;
  g.backgroundPixels.reset();
}

modelId GameBackgroundModel() { return g.background; }

void GameBackgroundSize(int32_t& width, int32_t& height) {
  width = g.backgroundWidth;
  height = g.backgroundHeight;
}
