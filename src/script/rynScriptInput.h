// Script input dispatch: the pointer and the two select buttons reach a
// script's objects.
//
// Once per tick (the second step of ScriptTick) a script maps the pointer of
// its control set from window pixels into its own space (the inverse of the
// letterbox drawing applies), finds the topmost object under it and tells
// its listener what happened: entered (-5), moved within (-7), left (-6), a
// primary or secondary button went down (-3, -8) or completed a click (-4,
// -9) on it, a Slider was dragged (-2) or let go (-10). While a button is
// held on an object no other object is under the pointer. The buttons are
// the actions "Select Item" and "Select Item Secondary" of the menu control
// set; the pass reads the active set's action events without clearing them
// and marks those that reached an object as handled. A click on a List
// selects the item (and the map region) under the pointer before -4 is sent;
// Pointer objects follow the pointer in window pixels.
#pragma once

#include <cstdint>

#include "script/rynScript.h"

struct scriptPointer {
  int32_t display = 0;
  int32_t rx = 0, ry = 0;  // window pixels
  int32_t sx = 0, sy = 0;  // script space
};

scriptPointer ScriptPointerGet(const script& s);
// A point in a display's window pixels, also in the script's space (as
// ScriptPointerGet maps the pointer).
scriptPointer ScriptPointerAt(const script& s, int32_t display, int32_t rx, int32_t ry);
void ScriptInputProcess(scriptId id);
