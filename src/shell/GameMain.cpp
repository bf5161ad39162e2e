/*
 * Drives the game from set-up to shutdown around one record, g, which holds the options and the
 * ids of the display, monitor, screenshot action and font. GameInit fills it and enters the main
 * menu; GameStep then runs one pass per call and returns false once a pass begins in the quit or
 * error state. A close request goes through the state machine too, as GameQuitRequest moves to the
 * confirmation state instead of ending the loop. GameShutdown reads the display's mode for the
 * settings before it closes the display.
 */
#include "shell/GameMain.h"

#include <cstdlib>
#include <ctime>

#include "audio/rynAudio.h"
#include "game/GameReload.h"
#include "game/GameSaves.h"
#include "game/UntGame.h"
#include "framework/rynDataFile.h"
#include "framework/rynIni.h"
#include "framework/rynLog.h"
#include "graphics/rynFont.h"
#include "graphics/rynGraphics.h"
#include "graphics/rynModel.h"
#include "input/rynInput.h"
#include "platform/Platform.h"
#include "shell/FrameLog.h"
#include "shell/FramePace.h"
#include "shell/UntMain.h"
#include "state/rynState.h"
#include "state/rynStateData.h"

namespace {

struct gameMainState {
  gameOptions options;
  displayId primaryDisplay = -1;
  int32_t primaryMonitor = 0;
  int32_t screenshotAction = 0;
  fontId applicationFont = 0;
};
gameMainState g;

constexpr int32_t kStatePlaying = 6;

// The room the game shows, for the frame log; empty outside the game state.
std::string CurrentRoom() {
  if (StateGetCurrent() != kStatePlaying) return {};
  return StateVariableGetString(kStatePlaying, "Script Room File");
}

// Reads "<prefix><n>" for n from Count down to 1, keeping non-empty values.
utilArrayString ReadNumberedList(const std::string& section, const std::string& prefix) {
  utilArrayString list;
  int32_t count = IniReadInteger(section, "Count", 0);
  for (int32_t n = count; n >= 1; --n) {
    std::string value = IniReadString(section, prefix + std::to_string(n), "");
    // Empty values are skipped, so the list can be shorter than Count. With Count 3 and the values
    // A, empty, C the list is {C, A}; WriteNumberedList then stores Count 2 with C as 1 and A as
    // 2.
    if (!value.empty()) list.push_back(value);
  }
  return list;
}

void WriteNumberedList(const std::string& section, const std::string& prefix, const utilArrayString& list) {
  IniWriteInteger(section, "Count", int32_t(list.size()));
  for (size_t n = 1; n <= list.size(); ++n) IniWriteString(section, prefix + std::to_string(n), list[n - 1]);
}

}  // namespace

gameOptions& GameOptions() { return g.options; }

// The defaults given here repeat the initialisers of gameOptions, so a changed default has to be
// changed in both places. Section and key names must match those in GameWriteOptions, or a setting
// is lost between runs.
void GameReadOptions() {
  gameOptions& o = g.options;
  o.controlMode = IniReadInteger("Controls", "Mode", 1);
  o.hand = IniReadInteger("Controls", "Hand", 2);
  o.showPointer = IniReadBoolean("Controls", "Show Pointer", true);
  o.showFlyovers = IniReadBoolean("Controls", "Show Flyovers", true);
  o.showTips = IniReadBoolean("Controls", "Show Tips", true);
  o.showSpeechBubbles = IniReadBoolean("Audio", "Show Speech Bubbles", true);
  o.speechBubbleSpeed = IniReadInteger("Audio", "Speech Bubble Speed", 100);
  o.showHotspotNames = IniReadBoolean("Controls", "Show Hotspot Names", false);
  o.largeBubbleText = IniReadBoolean("Audio", "Large Bubble Text", false);
  o.achievements = ReadNumberedList("Achievements", "Achievement");
  o.specialFeatures = ReadNumberedList("Special Features", "SpecialFeature");
}

void GameWriteOptions() {
  const gameOptions& o = g.options;
  IniWriteInteger("Controls", "Mode", o.controlMode);
  IniWriteInteger("Controls", "Hand", o.hand);
  IniWriteBoolean("Controls", "Show Pointer", o.showPointer);
  IniWriteBoolean("Controls", "Show Flyovers", o.showFlyovers);
  IniWriteBoolean("Controls", "Show Tips", o.showTips);
  IniWriteBoolean("Audio", "Show Speech Bubbles", o.showSpeechBubbles);
  IniWriteInteger("Audio", "Speech Bubble Speed", o.speechBubbleSpeed);
  IniWriteBoolean("Controls", "Show Hotspot Names", o.showHotspotNames);
  IniWriteBoolean("Audio", "Large Bubble Text", o.largeBubbleText);
  WriteNumberedList("Achievements", "Achievement", o.achievements);
  WriteNumberedList("Special Features", "SpecialFeature", o.specialFeatures);
}

bool GameInit() {
  g = gameMainState{};
  FrameLogStart();
  GameLayerReset();
  std::srand(unsigned(std::time(nullptr)));
  GameReadOptions();

  g.primaryMonitor = MainGetPrimaryMonitorId();
  int32_t width = IniReadInteger("Video", "Width", 1280);
  int32_t height = IniReadInteger("Video", "Height", 800);
  int32_t bits = IniReadInteger("Video", "BPP", 32);
  graphicsMode mode = GraphicsMonitorFindMode(g.primaryMonitor, width, height, bits);
  // A width of 0 marks a mode that was not found; the fallback ignores the configured size and
  // depth.
  if (mode.width == 0) mode = GraphicsMonitorFindMode(g.primaryMonitor, 800, 600, 32);
  if (mode.width == 0) {
    LogError("GameInit - Unable to find suitable display mode.");
    return false;
  }
  g.primaryDisplay = MainThreadDisplayAdd(g.primaryMonitor, "Primary", true);
  if (g.primaryDisplay == -1) {
    LogError("GameInit - Unable to add \"Primary\" display.");
    return false;
  }
  MainThreadDisplayResize(g.primaryDisplay, mode.width, mode.height);
  GraphicsDisplaySetMode(g.primaryDisplay, mode);
  // Full screen at start takes the same path as a later switch, once the display exists and has
  // its mode.
  if (IniReadBoolean("Video", "Fullscreen", true)) GameDisplayReset(true);

  g.screenshotAction = InputActionAdd(InputControlSetMenu(), "Screenshot");
  InputActionBind(g.screenshotAction, kInputP, 100);

  GameLayerRegister();
  GameReloadStart();

  g.applicationFont = FontOpen(g.primaryDisplay, "Bin\\Common\\Fonts\\Cubes.fot");
  // The normal font is required, so failing to open it ends the start.
  if (g.applicationFont == 0) return false;
  // The large game font is optional: without it, large bubble text is
  // drawn in the normal one.
  if (const int32_t probe = DataFileOpen(kGameLargeFontFile); probe > 0) {
    // The probe only showed that the file can be opened; its handle is given back before the font
    // loader opens the file itself.
    DataFileClose(probe);
    FontOpen(g.primaryDisplay, kGameLargeFontFile);
  }
  SaveListLoad();
  StateChange(kStateMainMenu);
  // Loading may have taken long; restarting the pace here keeps that time out of the first pass's
  // 16 ms.
  FramePaceRestart();
  return true;
}

bool GameStep() {
  // Kept from before StateUpdate, because it serves twice: for the quit test here and for noticing
  // below that the update changed the state.
  stateId current = StateGetCurrent();
  // Tested only at the top, so a pass whose update enters the quit state still finishes, and the
  // next call ends the loop.
  if (current == kStateQuit || current == kStateError) return false;
  // Lost displays are rebuilt before anything in this pass updates, in whichever of full screen or
  // window is current.
  if (GraphicsTakeDisplaysLost()) GameDisplayReset(GraphicsIsFullscreen());
  GameReloadStep();
  StateUpdate();
  // The tick's consumers (the scripts' input passes, the states' own keys
  // and clicks) have seen this tick's input: what none of them took goes,
  // or it would be taken as new by whatever the pointer reaches next.
  InputEventsDrop(InputControlSetActive());
  // A state change has loaded a room or a page: the pictures decoded for it
  // leave large holes in the heap, handed back to the system here so that a
  // long session's memory stays flat.
  if (StateGetCurrent() != current) PlatformReleaseFreeMemory();
  AudioUpdate();
  // The state is read again after the update, so the line names the state the pass ended in. The
  // room is passed as a function, which the log calls only when its file is open.
  FrameLogPass(PlatformGLFramesPresented(), StateGetCurrent(), CurrentRoom);
  FramePaceWait();
  return true;
}

// Returns true when closing may go ahead, which is only once the game is already in the quit or
// error state. A repeated request during the confirmation changes nothing, so the question is not
// started afresh.
bool GameQuitRequest() {
  stateId current = StateGetCurrent();
  if (current == kStateQuit || current == kStateError) return true;
  if (current != kStateQuitConfirm) StateChange(kStateQuitConfirm);
  return false;
}

void GameShutdown() {
  FrameLogStop();
  GameReloadStop();
  GameClear();
  GameLayerReleaseScripts();
  // The mode is asked for while the primary display is still open; it is closed further down.
  graphicsMode mode = GraphicsDisplayGetMode(g.primaryDisplay, GraphicsDisplayGetModeIndex(g.primaryDisplay));
  IniWriteInteger("Video", "Width", mode.width);
  IniWriteInteger("Video", "Height", mode.height);
  IniWriteInteger("Video", "BPP", mode.bitsPerPixel);
  IniWriteBoolean("Video", "Fullscreen", GraphicsIsFullscreen());
  GameWriteOptions();
  SaveListClose();
  MainThreadDisplayClose(g.primaryDisplay);
  // Back to the value that means no display, so GamePrimaryDisplay does not hand out the closed
  // id.
  g.primaryDisplay = -1;
}

// The order matters: model assets are released before the contexts are freed and recompiled only
// after the new contexts exist. The display-changing flag covers the whole switch, and sound is
// paused around it.
void GameDisplayReset(bool fullscreen) {
  AudioPauseAll();
  GraphicsSetDisplayChanging(true);
  ModelAssetsRelease();
  GraphicsDisplaysFreeRC();
  GraphicsSetFullscreen(fullscreen);
  MainThreadDisplaySetFullscreen(fullscreen);
  GraphicsDisplaysCreateRC();
  ModelAssetsRecompile();
  GraphicsSetDisplayChanging(false);
  AudioResumeAll();
}

void GameDisplayRelease() {
  // A windowed game has not taken over the desktop, so there is nothing to give back and it is not
  // minimised.
  if (!GraphicsIsFullscreen()) return;
  GraphicsSetDisplayChanging(true);
  GraphicsMonitorsRestoreDesktop();
  GraphicsSetDisplayChanging(false);
  MainThreadMinimize();
}

displayId GamePrimaryDisplay() { return g.primaryDisplay; }
int32_t GamePrimaryMonitor() { return g.primaryMonitor; }
int32_t GameScreenshotAction() { return g.screenshotAction; }
