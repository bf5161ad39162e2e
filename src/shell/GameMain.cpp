#include "shell/GameMain.h"

#include <cstdlib>
#include <ctime>

#include "audio/rynAudio.h"
#include "framework/rynDataFile.h"
#include "framework/rynIni.h"
#include "framework/rynLog.h"
#include "game/GameOptions.h"
#include "game/GameReload.h"
#include "game/GameSaves.h"
#include "game/UntGame.h"
#include "graphics/rynFont.h"
#include "graphics/rynGraphics.h"
#include "graphics/rynModel.h"
#include "input/rynInput.h"
#include "platform/Platform.h"
#include "shell/UntMain.h"
#include "state/rynState.h"
#include "state/rynStateData.h"

namespace {

struct gameMainState {
  displayId primaryDisplay = -1;
  int32_t primaryMonitor = 0;
  int32_t screenshotAction = 0;
  fontId applicationFont = 0;
};
gameMainState g;

displayId PrimaryDisplay() { return g.primaryDisplay; }

// Frees every rendering context, switches the windows and the monitor modes,
// and makes the contexts and the models' assets again.
void ResetDisplays(bool fullscreen) {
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

}  // namespace

void GameMainStart() {
  g = gameMainState{};
  GameShellSet({PrimaryDisplay, ResetDisplays, MainThreadDisplayResize});
}

void GameMainStop() {
  GameShellSet({});
  g = gameMainState{};
}

bool GameInit() {
  g = gameMainState{};
  GameLayerReset();
  std::srand(unsigned(std::time(nullptr)));
  GameReadOptions();

  g.primaryMonitor = MainGetPrimaryMonitorId();
  int32_t width = IniReadInteger("Video", "Width", 1280);
  int32_t height = IniReadInteger("Video", "Height", 800);
  int32_t bits = IniReadInteger("Video", "BPP", 32);
  graphicsMode mode = GraphicsMonitorFindMode(g.primaryMonitor, width, height, bits);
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
  if (IniReadBoolean("Video", "Fullscreen", true)) ResetDisplays(true);

  g.screenshotAction = InputActionAdd(InputControlSetMenu(), "Screenshot");
  InputActionBind(g.screenshotAction, kInputP, 100);

  GameLayerRegister();
  GameReloadStart();

  g.applicationFont = FontOpen(g.primaryDisplay, "Bin\\Common\\Fonts\\Cubes.fot");
  if (g.applicationFont == 0) return false;
  // The large game font is optional: without it, large bubble text is
  // drawn in the normal one.
  if (const int32_t probe = DataFileOpen(kGameLargeFontFile); probe > 0) {
    DataFileClose(probe);
    FontOpen(g.primaryDisplay, kGameLargeFontFile);
  }
  SaveListLoad();
  StateChange(kStateMainMenu);
  return true;
}

bool GameStep() {
  stateId current = StateGetCurrent();
  if (current == kStateQuit || current == kStateError) return false;
  if (GraphicsTakeDisplaysLost()) ResetDisplays(GraphicsIsFullscreen());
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
  GameReloadStop();
  GameClear();
  GameLayerReleaseScripts();
  graphicsMode mode = GraphicsDisplayGetMode(g.primaryDisplay, GraphicsDisplayGetModeIndex(g.primaryDisplay));
  IniWriteInteger("Video", "Width", mode.width);
  IniWriteInteger("Video", "Height", mode.height);
  IniWriteInteger("Video", "BPP", mode.bitsPerPixel);
  IniWriteBoolean("Video", "Fullscreen", GraphicsIsFullscreen());
  GameWriteOptions();
  SaveListClose();
  MainThreadDisplayClose(g.primaryDisplay);
  g.primaryDisplay = -1;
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

int32_t GamePrimaryMonitor() { return g.primaryMonitor; }
int32_t GameScreenshotAction() { return g.screenshotAction; }
