// The application states of the game: menus, pages, the room-loading state,
// the game state, the quit confirmation, quit and fatal error.
//
// Each menu state shows one menu script, usually drawn over its parent's:
// credits pages over the credits, journal pages over the journal, the
// options and the main special page over the main menu, the quit
// confirmation over whatever was current when it was asked for. A menu
// script is loaded on the first entry into its state and kept, so a page
// keeps its own state between visits; every entry sends it
// "AppScriptEnter". Loading a room (state 7) releases the main menu, options,
// main special and credits scripts and the options page's sample sounds,
// then loads the room named by the game state's "Script Room File". A menu
// script that cannot be loaded is fatal: its message is logged and the
// program goes to state 5.
//
// Every menu tick also steps the music's fade, keeps the music playing and
// refills the sound streams.
#pragma once

#include <cstdint>

#include "game/GameStates.h"

// Registers the eighteen states with the state machine, in table order.
void MenuStatesRegister();
// Start-up: no quit origin.
void MenuStatesReset();
// The state that was current when the quit confirmation was entered.
uint32_t MenuQuitOrigin();
