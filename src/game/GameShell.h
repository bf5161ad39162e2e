// What the game layer asks of the program that runs it: the display it draws
// on, a switch between full screen and a window, and a display's new size.
// The program hands these over once at its start (GameShellSet); until then
// the game layer has no display (-1) and the two requests do nothing.
#pragma once

#include <cstdint>

struct gameShell {
  int32_t (*primaryDisplay)() = nullptr;
  void (*displayReset)(bool fullscreen) = nullptr;
  void (*displayResize)(int32_t display, int32_t width, int32_t height) = nullptr;
};

void GameShellSet(const gameShell& shell);

int32_t GamePrimaryDisplay();
// Frees and remakes every rendering context around the switch.
void GameDisplayReset(bool fullscreen);
// Sizes the display's window; the mode itself is the graphics module's.
void GameDisplayResize(int32_t display, int32_t width, int32_t height);
