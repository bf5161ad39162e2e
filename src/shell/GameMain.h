// The game's spine: the start sequence (GameInit), the game's work in one
// pass of the main loop (GameStep), the answer to a close request (GameQuitRequest) and the
// shutdown that writes the player's options back (GameShutdown).
//
// The game draws on one display, "Primary", on the primary monitor, opened in
// the configured mode (1280 x 800 x 32 by default, 800 x 600 x 32 when the
// monitor lacks it) and switched to full screen when configured. A display
// switch (GameDisplayReset) frees every rendering context, changes the
// monitor modes, re-places the render windows and creates new contexts; the
// display-changing flag keeps the switch's own notifications from asking for
// another one. A full-screen game that loses the focus gives the desktop back
// and minimises (GameDisplayRelease); restoring it rebuilds the displays.
//
// Its module start hands the game layer what the game asks of the program
// (game/GameShell.h): the primary display, the display switch, a window's
// new size; its stop takes them back.
#pragma once

#include <cstdint>

#include "game/GameShell.h"
#include "game/GameStates.h"

void GameMainStart();
void GameMainStop();
bool GameInit();
void GameDisplayRelease();
int32_t GamePrimaryMonitor();
// The menu control set's "Screenshot" action.
int32_t GameScreenshotAction();
bool GameStep();
bool GameQuitRequest();
void GameShutdown();
