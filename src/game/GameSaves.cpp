#include "game/GameSaves.h"

#include "audio/rynAudio.h"
#include "framework/rynLog.h"
#include "game/GameAgents.h"
#include "game/GamePlay.h"
#include "game/GameRoom.h"
#include "game/GameSound.h"
#include "script/rynScript.h"
#include "shell/GameMain.h"
#include "state/rynState.h"

namespace {

struct savesState {
  std::vector<saveData> list;
  int32_t firstDisplayed = 0;
};
savesState g;

}  // namespace

void SavesReset() { g = {}; }

void SaveListLoad() {
  SaveListClose();
  g.list.assign(1, saveData{});
}

void SaveListClose() {
  for (saveData& s : g.list)
    if (s.thumbnail > 0) ModelDelete(s.thumbnail);
  g.list.clear();
}

const std::vector<saveData>& SaveList() { return g.list; }

void SaveSetFirstDisplayed(int32_t index) { g.firstDisplayed = index; }
int32_t SaveGetFirstDisplayed() { return g.firstDisplayed; }

void GameClear() {
  RoomCloseDepthModel();
  AgentsRemoveAll();
  GameBackgroundClose();
  AudioCloseAll();
  MusicForget();
}

bool FileGameStateInit() {
  GameClear();
  scriptId start = ScriptOpen("Bin\\gameStart.vmc");
  if (start <= 0) {
    LogError("FileGameStateInit - Unable to load game start script.");
    StateChange(kStateError);
    return false;
  }
  ScriptRelease(start);
  return true;
}
