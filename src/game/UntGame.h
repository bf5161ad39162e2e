// The game layer's entry points for the start sequence and the shutdown.
//
// The game layer is the game itself on top of the engine: the app routines
// scripts call, rooms with their maps and music, agents that walk and talk,
// inventories, saved games and the menu states. Its modules are:
//   GameScripts     the fifteen menu and room scripts
//   GameActions     the action wait list scripts poll
//   GameRoom        room loading, maps, depth layers, room scale
//   GameAgents      characters, exposure sheets, animation
//   GameWalk        walk area, path trees, path finding
//   GameSound       music with cross-fades, sound effects, sample sounds
//   GamePlay        the game state's tick, typed keys and clicks, the picture
//   GameSaves       the save list, a fresh game, clearing the game
//   GameMenuStates  the eighteen application states
//   GameRoutines    the ninety-nine app routines
#pragma once

// Start-up reset of every game-layer module to its empty state.
void GameLayerReset();
// Registers the app routines, then the states.
void GameLayerRegister();
// Releases every loaded menu script and the room script.
void GameLayerReleaseScripts();
