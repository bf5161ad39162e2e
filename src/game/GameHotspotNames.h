// Hotspot names: the room names everything the player can click, so that
// nobody is left hunting pixels.
//
// While the menu set's "Show Hotspots" action is held (Tab, a gamepad's Y)
// or the "Show Hotspot Names" setting is on, the render procedure
// AppRenderHotspotNames labels the room script's hotspots: every named
// region of its enabled Mat objects (not "Transparent"), at the region's
// centre, and every agent whose AppObj the pointer can hit (visible, enabled,
// hit-tested by AppInObjectAgents), at the middle of its frame. A label is
// the name in the game font, white with a dark shadow on a translucent dark
// backing, kept inside the picture. Names written all in capitals are shown
// with only their words' first letters as capitals ("OFFICE DOOR" reads
// "Office Door"). Region centres are worked out once per map file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct hotspotName {
  std::string text;      // as shown
  int32_t x = 0, y = 0;  // the label's centre in the room's picture
};

// Start-up and game clear: nothing remembered.
void HotspotNamesReset();
// Whether the names are to be shown now.
bool HotspotNamesShown();
// The labels of the room's hotspots, shown or not, in the room script's
// object order (regions in map entry order).
std::vector<hotspotName> HotspotNamesList();
// The render procedure: draws the labels while they are to be shown.
void HotspotNamesRender();
// How a name reads on its label.
std::string HotspotNameText(const std::string& name);
