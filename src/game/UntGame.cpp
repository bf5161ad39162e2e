/*
 * Passes start-up, registration and shutdown on to the game modules. GameLayerReset only forgets
 * the script ids, so scripts still loaded have to go through GameLayerReleaseScripts before it, or
 * their ids are lost.
 */
#include "game/UntGame.h"

#include "game/GameActions.h"
#include "game/GameAgents.h"
#include "game/GameDialog.h"
#include "game/GameHotspotNames.h"
#include "game/GameMenuStates.h"
#include "game/GamePlay.h"
#include "game/GameRoom.h"
#include "game/GameRoutines.h"
#include "game/GameSaves.h"
#include "game/GameScripts.h"
#include "game/GameSound.h"

void GameLayerReset() {
  RoomReset();
  ActionsReset();
  AgentsReset();
  DialogReset();
  HotspotNamesReset();
  GameSoundReset();
  SavesReset();
  GameBackgroundClose();
  MenuStatesReset();
  GameRoutinesReset();
  GameScriptsReset();
}

void GameLayerRegister() {
  GameRoutinesRegister();
  MenuStatesRegister();
}

void GameLayerReleaseScripts() { GameScriptsReleaseAll(); }
