#include "game/GameReload.h"

#include <algorithm>
#include <string>
#include <vector>

#include "framework/rynLog.h"
#include "framework/rynUtilities.h"
#include "game/GameRoom.h"
#include "game/GameScripts.h"
#include "game/GameStates.h"
#include "platform/Platform.h"
#include "platform/PlatformFileWatch.h"
#include "state/rynStateData.h"

namespace {

const std::string kOp = "GameReloadStep - ";

// A changed file as a game file name: relative to the game folder, with
// backslashes, upper case; empty for a file outside the folder.
std::string GameName(const std::string& folder, const std::string& path) {
  if (path.size() <= folder.size() || path.compare(0, folder.size(), folder) != 0) return {};
  std::string name = path.substr(folder.size());
  std::replace(name.begin(), name.end(), '/', '\\');
  return UtilUpperCase(name);
}

// A game file is found in the game folder itself or in a patch folder in it,
// so a changed file names it when it is the file or ends with it.
bool Names(const std::vector<std::string>& changed, const std::string& file) {
  if (file.empty()) return false;
  const std::string wanted = UtilUpperCase(file);
  return std::any_of(changed.begin(), changed.end(), [&](const std::string& c) {
    return c == wanted ||
           (c.size() > wanted.size() && c.compare(c.size() - wanted.size(), wanted.size(), wanted) == 0 &&
            c[c.size() - wanted.size() - 1] == '\\');
  });
}

void Report(bool reloaded, const std::string& file) {
  if (reloaded)
    LogWrite(kOp + "Reloaded script \"" + file + "\".");
  else
    LogError(kOp + "Script \"" + file + "\" did not load; the running script is kept.");
}

}  // namespace

void GameReloadStart() {
  if (!ParamPresent("-reload")) return;
  const std::string folder = UtilGameFolder();
  if (PlatformFileWatchStart(folder))
    LogWrite("GameReloadStart - Watching \"" + folder + "\" for scripts to reload.");
  else
    LogError("GameReloadStart - Unable to watch \"" + folder + "\": " + PlatformLastErrorText());
}

void GameReloadStop() { PlatformFileWatchStop(); }

bool GameReloadActive() { return PlatformFileWatchActive(); }

void GameReloadStep() {
  if (!PlatformFileWatchActive()) return;
  const std::string folder = UtilGameFolder();
  std::vector<std::string> changed;
  for (const std::string& path : PlatformFileWatchChanged()) {
    std::string name = GameName(folder, path);
    if (!name.empty()) changed.push_back(std::move(name));
  }
  if (changed.empty()) return;
  for (int32_t i = 0; i < kGameScriptCount; ++i) {
    const gameScript which = gameScript(i);
    if (which == kScriptRoom || !GameScriptLoaded(which)) continue;
    const std::string file = GameScriptFile(which);
    if (Names(changed, file)) Report(GameScriptReload(which), file);
  }
  if (!GameScriptLoaded(kScriptRoom)) return;
  const std::string file = RoomScriptFile(StateVariableGetString(kStateGame, kScriptRoomFile));
  if (Names(changed, file)) Report(RoomReloadScript(), file);
}
