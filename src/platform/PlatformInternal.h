// Shared between the platform's own source files; not for other modules.
#pragma once

#include <cstdint>

// Maps a pointer position in window pixels to the window's game pixels
// (changes it only for a full-screen window whose picture is scaled).
void PlatformMapPointer(uint32_t window, int& x, int& y);
// Destroys every window and context and forgets the monitors and joysticks;
// called before SDL stops.
void PlatformVideoReset();
// Brackets a message box: while watched, a child forked for the box is
// recorded so that a termination signal can end it (PlatformSignals.cpp).
void PlatformBoxChildWatch(bool watch);
