// The game layer's fifteen scripts: the fourteen menu scripts and the room
// script.
//
// A menu script is loaded on the first entry into its state and kept, so a
// page remembers its own variables between visits; the room-loading state
// and the shutdown release them. An id above 0 is a loaded script, 0 is none
// (the room script is -1 while it is being replaced). The fourteen menu
// scripts have fixed files; the room script is loaded by the room module.
#pragma once

#include <cstdint>
#include <string>

#include "script/rynScript.h"

enum gameScript : int32_t {
  kScriptCredits = 0,
  kScriptCreditsInvestigations,
  kScriptCreditsRating,
  kScriptCreditsSpecial,
  kScriptJournal,
  kScriptJournalHints,
  kScriptJournalInvestigations,
  kScriptJournalOptions,
  kScriptJournalSpecial,
  kScriptJournalSuspects,
  kScriptMainMenu,
  kScriptMainSpecial,
  kScriptOptions,
  kScriptQuit,
  kScriptRoom,
  kGameScriptCount
};

// Forgets every script id (start-up reset); releases nothing.
void GameScriptsReset();
scriptId GameScriptGet(gameScript which);
void GameScriptSet(gameScript which, scriptId id);
bool GameScriptLoaded(gameScript which);
// The file of a menu script; empty for the room script.
std::string GameScriptFile(gameScript which);
// Loads a menu script unless it is loaded; false when it cannot be loaded.
bool GameScriptLoad(gameScript which);
// Loads a loaded menu script's file again in its place; false, with the
// running script kept, when it is not loaded or the file does not load.
bool GameScriptReload(gameScript which);
// Releases a loaded script and sets its id to 0.
void GameScriptRelease(gameScript which);
void GameScriptsReleaseAll();
// One step of a script that owns the screen: a paused first thread is resumed
// (it waits for the game, not for the next tick); otherwise the script ticks.
void GameScriptAdvance(gameScript which);
