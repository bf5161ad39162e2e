// Saved games: writing and loading saves, the list of saves in the player's
// data folder, the start of a fresh game and the clearing of the game layer.
//
// The list always holds the autosave slot as entry 0 (possibly unused) and
// the other saves after it, newest first; each listed save keeps its
// thumbnail as a model on the primary display. The journal's save slots
// show the list from a first displayed entry on.
//
// A save holds the game state's variables and the game layer's data (see
// GameSaveFile): the description, date, play time, percent complete,
// difficulty, a 192 x 120 thumbnail of the game picture and every agent's
// position and items. It is written to a temporary file that replaces the
// old one only once complete (StateDataSave). A file name from a script is
// either a plain file name, saved in the player's data folder, or a path to a
// file directly in that folder (as the list hands them out); anything else is
// refused. A save that cannot be read whole is refused before the game is
// cleared, so a failed load leaves the player where they were.
//
// A fresh game clears the game layer and runs the game start script
// "Bin\gameStart.vmc" once, whose start code sets the initial state
// variables (among them the game state's "Script Room File").
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "graphics/rynModel.h"
#include "image/rynImage.h"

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
// The list of the saves in a folder, in the game's order; thumbnails are
// opened as models only when asked for.
std::vector<saveData> SaveListScan(const std::string& folder, bool thumbnails);
void SaveListClose();
const std::vector<saveData>& SaveList();
void SaveSetFirstDisplayed(int32_t index);
int32_t SaveGetFirstDisplayed();
void SaveSetPosition(int32_t slot, int32_t x, int32_t y);
void SaveSetDialogImage(int32_t index);
void SaveSetDialogPosition(int32_t x, int32_t y);

// The path a script's file name saves to: an empty name picks the first free
// "savegame<n>.sav"; a name that would leave the data folder is refused.
std::optional<std::string> SaveFilePath(const std::string& fileName);
void SaveGame(const std::string& fileName, const std::string& description, int32_t percentComplete);
void SaveGameAuto(int32_t percentComplete);
// The "APP" chunk's writer and reader handed to the state file module.
void SaveGameAppData(int32_t file, const std::string& fileName);
bool FileLoadGameAppData(int32_t file, const std::string& fileName);
void LoadGame(int32_t index);
// The save being written or last read.
const saveData& SaveCurrent();

// Fills an image with the thumbnail of the save whose model uses a texture
// (after a display switch).
void SaveThumbnailReload(textureId texture, imageData& image);
// Both empty unless the index names a listed save.
void SaveGetDesc(int32_t index, std::string& description, std::string& details);
void SaveRender(int32_t slot);
void SaveRenderDialog();

// Closes the depth-layer model, removes every agent, closes the bubble types,
// the captured background, every sound, and forgets the music.
void GameClear();
// Clears the game and runs the game start script; false (fatal) when it
// cannot be loaded.
bool FileGameStateInit();
