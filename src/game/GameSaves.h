// Saved games: the list of saves in the player's data folder, the start of a
// fresh game and the clearing of the game layer.
//
// The list always holds the autosave slot as entry 0 (possibly unused) and
// the other saves after it, newest first. The journal's save slots show the
// list from a first displayed entry on.
//
// A fresh game clears the game layer and runs the game start script
// "Bin\gameStart.vmc" once, whose start code sets the initial state
// variables (among them the game state's "Script Room File").
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "graphics/rynModel.h"

struct saveData {
  std::string description;
  double date = 0;
  int32_t playTime = 0;
  int32_t percentComplete = 0;
  int32_t difficulty = 0;
  std::string fileName;
  modelId thumbnail = -1;
};

// Start-up: an empty list, no slot positions.
void SavesReset();
void SaveListLoad();
void SaveListClose();
const std::vector<saveData>& SaveList();
void SaveSetFirstDisplayed(int32_t index);
int32_t SaveGetFirstDisplayed();

// Closes the depth-layer model, removes every agent, closes the bubble types,
// the captured background, every sound, and forgets the music.
void GameClear();
// Clears the game and runs the game start script; false (fatal) when it
// cannot be loaded.
bool FileGameStateInit();
