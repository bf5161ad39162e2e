/*
 * Keeps one script id per slot in a single table that the load, reload, step and release calls
 * share. Loading and releasing test the stored id first, so a loaded slot is not opened twice and
 * an empty one is not released. The room slot takes its id through GameScriptSet, since the load
 * and reload calls refuse it.
 */
#include "game/GameScripts.h"

#include <array>

#include "script/rynScriptCode.h"

namespace {

struct gameScriptsState {
  std::array<scriptId, kGameScriptCount> ids{};
};
gameScriptsState g;

// Indexed by gameScript, so the order must follow the enum: kScriptQuit is 13 and picks quit.vmc.
constexpr std::array<const char*, kGameScriptCount> kFiles = {
    "Bin\\Menus\\Credits\\credits.vmc",
    "Bin\\Menus\\Credits\\investigations.vmc",
    "Bin\\Menus\\Credits\\rating.vmc",
    "Bin\\Menus\\Credits\\special.vmc",
    "Bin\\Menus\\Journal\\journal.vmc",
    "Bin\\Menus\\Journal\\Hints.vmc",
    "Bin\\Menus\\Journal\\Investigations.vmc",
    "Bin\\Menus\\Journal\\options.vmc",
    "Bin\\Menus\\Journal\\special.vmc",
    "Bin\\Menus\\Journal\\Suspects.vmc",
    "Bin\\Menus\\Main\\mainmenu.vmc",
    "Bin\\Menus\\Main\\special.vmc",
    "Bin\\Menus\\Options\\options.vmc",
    "Bin\\Menus\\Quit\\quit.vmc",
    "",
};

bool Valid(gameScript which) { return which >= 0 && which < kGameScriptCount; }

}  // namespace

void GameScriptsReset() { g = {}; }

scriptId GameScriptGet(gameScript which) { return Valid(which) ? g.ids[size_t(which)] : 0; }

// Overwrites the slot without releasing the script it held.
void GameScriptSet(gameScript which, scriptId id) {
  if (Valid(which)) g.ids[size_t(which)] = id;
}

bool GameScriptLoaded(gameScript which) { return GameScriptGet(which) > 0; }

std::string GameScriptFile(gameScript which) { return Valid(which) ? kFiles[size_t(which)] : ""; }

bool GameScriptLoad(gameScript which) {
  if (!Valid(which) || which == kScriptRoom) return false;
  if (GameScriptLoaded(which)) return true;
  scriptId id = ScriptOpen(kFiles[size_t(which)]);
  // A failed open is stored as 0, so the next call tries the file again.
  g.ids[size_t(which)] = id > 0 ? id : 0;
  return id > 0;
}

bool GameScriptReload(gameScript which) {
  if (!Valid(which) || which == kScriptRoom || !GameScriptLoaded(which)) return false;
  // Opened before the old script is released, so that a failure leaves the slot untouched.
  const scriptId fresh = ScriptOpen(kFiles[size_t(which)]);
  if (fresh <= 0) return false;
  ScriptRelease(g.ids[size_t(which)]);
  g.ids[size_t(which)] = fresh;
  return true;
}

void GameScriptRelease(gameScript which) {
  if (!GameScriptLoaded(which)) return;
  ScriptRelease(g.ids[size_t(which)]);
  g.ids[size_t(which)] = 0;
}

void GameScriptsReleaseAll() {
  for (int32_t i = 0; i < kGameScriptCount; ++i) GameScriptRelease(gameScript(i));
}

void GameScriptAdvance(gameScript which) {
  scriptId id = GameScriptGet(which);
  if (ScriptIsWaiting(id))
    ScriptThreadResume(id, -1);
  else
    ScriptTick(id);
}
