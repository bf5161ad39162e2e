// The player's options for the whole run: read from the settings at start,
// changed by the game layer, written back at shutdown. The achievement and
// special-feature lists are read from numbered keys from the highest number
// down, so the list holds them in reverse numbering; written back they are
// numbered from 1 in list order, and numbered keys beyond the new count stay
// in the file untouched.
#pragma once

#include <cstdint>

#include "framework/rynUtilities.h"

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
