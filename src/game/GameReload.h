// Scripts that reload while the game runs, for authors ("-reload").
//
// With the switch the loose files of the game folder are watched. When the
// compiled script of the current room or of a loaded menu page is written
// again (by "hlc script build", say), the next pass of the main loop loads
// it in place of the running one: the game state variables, the agents and
// the inventory stay as they are, and the new script's start code runs as on
// entering the room. A file that does not load leaves the running script in
// place; the log says which happened.
#pragma once

// Starts watching when the command line has "-reload"; logs the outcome.
void GameReloadStart();
void GameReloadStop();
bool GameReloadActive();
// Reloads the scripts whose files changed since the last call.
void GameReloadStep();
