// The game's spine: the start sequence (GameInit), one pass of the main loop
// (GameStep), the answer to a close request (GameQuitRequest) and the
// shutdown that writes the player's options back (GameShutdown).
//
// The game draws on one display, "Primary", on the primary monitor, opened in
// the configured mode (1280 x 800 x 32 by default, 800 x 600 x 32 when the
// monitor lacks it) and switched to full screen when configured. A display
// switch (GameDisplayReset) frees every rendering context, changes the
// monitor modes, re-places the render windows and creates new contexts; the
// display-changing flag keeps the switch's own notifications from asking for
// another one. A full-screen game that loses the focus gives the desktop back
// and minimises (GameDisplayRelease); restoring it rebuilds the displays.
//
// The options live here for the whole run: they are read from the settings
// at start, changed by the game layer, and written back at shutdown. The
// achievement and special-feature lists are read from numbered keys from the
// highest number down, so the list holds them in reverse numbering; written
// back they are numbered from 1 in list order, and numbered keys beyond the
// new count stay in the file untouched.
#pragma once

#include <cstdint>

#include "framework/rynUtilities.h"

// Application state ids the spine itself knows.
constexpr int32_t kStateError = 5;
constexpr int32_t kStateMainMenu = 15;
constexpr int32_t kStateQuit = 17;
constexpr int32_t kStateQuitConfirm = 18;

struct gameOptions {
  int32_t controlMode = 1;
  int32_t hand = 2;
  bool showPointer = true;
  bool showFlyovers = true;
  bool showTips = true;
  bool showSpeechBubbles = true;
  int32_t speechBubbleSpeed = 100;
  // Players' conveniences: the room's hotspot names shown all the time (not
  // only while the "Show Hotspots" key is held), and bubble text in the
  // large game font.
  bool showHotspotNames = false;
  bool largeBubbleText = false;
  utilArrayString achievements;
  utilArrayString specialFeatures;
};

// The game font's large size, for large bubble text; a game may lack it.
constexpr const char* kGameLargeFontFile = "Bin\\Common\\Fonts\\Cubes Large.fot";

gameOptions& GameOptions();
// Reads the options, achievements and special features from the settings.
void GameReadOptions();
// Writes them back in the fixed order of the shutdown.
void GameWriteOptions();

bool GameInit();
void GameDisplayReset(bool fullscreen);
void GameDisplayRelease();
int32_t GamePrimaryDisplay();
int32_t GamePrimaryMonitor();
// The menu control set's "Screenshot" action.
int32_t GameScreenshotAction();
bool GameStep();
bool GameQuitRequest();
void GameShutdown();
