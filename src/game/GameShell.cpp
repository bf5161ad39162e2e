/*
 * Keeps one copy of the program's callbacks and forwards requests to it; each pointer is checked
 * separately, so some may stay null.
 */
#include "game/GameShell.h"

namespace {

gameShell g;

}  // namespace

void GameShellSet(const gameShell& shell) { g = shell; }

int32_t GamePrimaryDisplay() { return g.primaryDisplay ? g.primaryDisplay() : -1; }

void GameDisplayReset(bool fullscreen) {
  if (g.displayReset) g.displayReset(fullscreen);
}

void GameDisplayResize(int32_t display, int32_t width, int32_t height) {
  if (g.displayResize) g.displayResize(display, width, height);
}
