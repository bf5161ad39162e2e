// Script drawing and animation.
//
// Each script draws on the virtual screen of its Display object for a
// display: width and height in script units, origin top-left, y downwards.
// Fill (viewMode 0) stretches the virtual screen over the whole window;
// BestFit (1) scales it uniformly to the largest size that fits, centred
// between bars (the letterbox). A script without a Display object for a
// display draws nothing there; only the first such object counts.
//
// ScriptRender draws the script's objects of one display in draw order
// (lowest order first, equal orders in file order) from their compiled
// models, fonts and wrapped lines; objects listed by a Camera are drawn only
// through it, clipped to its rectangle and shifted by its view position.
// Pointer objects live in window pixels. ScriptAnimate is the 30 Hz pass of
// the script tick: it scrolls animated textures and gives every visible
// Button, Color, Image and List a tick event (-1) for its code.
#pragma once

#include <cstdint>

#include "script/rynScript.h"

// The BestFit placement of a virtual screen in a window.
struct scriptLetterbox {
  double scale = 0;
  int32_t x0 = 0, y0 = 0, w = 0, h = 0;
};
// False when the virtual screen has no area (nothing can be fitted).
bool ScriptLetterboxGet(int32_t winW, int32_t winH, int32_t vw, int32_t vh, scriptLetterbox& out);
// The first Display object of a script for a display, or null.
const objDisplay* ScriptDisplayObject(const script& s, int32_t display);

void ScriptRender(scriptId id, int32_t display);
void ScriptAnimate(scriptId id);
