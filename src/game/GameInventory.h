// Inventory: the items an agent carries, in order of addition.
//
// An item is a name (kept upper-cased, found without regard to case) and an
// image opened as a model on the primary display. Carrying an item is
// mirrored in the game state's integer variable "<item> location": 1 while an
// agent carries it, 0 once it is removed, so that scripts and saved games can
// tell where an item is. One item at a time may be selected; the bar draws
// the selected item over the agent's highlight image.
//
// The bar is drawn from the first item on, 110 units apart from x = 51 at
// y = 720; items beyond the picture's width are drawn off it.
#pragma once

#include <cstdint>
#include <string>

// Adds an item, or gives an item of that name the new image in its place.
void InventoryAdd(const std::string& agentName, const std::string& itemName, const std::string& imageFile);
// Removes an item; the selection follows the item it was on, or is cleared.
void InventoryRemove(const std::string& agentName, const std::string& itemName);
// Selects the item at an index; an index outside the list clears the selection.
void InventorySelect(const std::string& agentName, int32_t index);
void InventorySetHighlight(const std::string& agentName, const std::string& imageFile);
// Draws an agent's bar (the caller turns the depth test off).
void InventoryRender(int32_t agentIndex);
// Draws the item an agent holds (its selected item) beside the pointer at
// (x, y), so the player sees what a click will use; nothing when none is held.
void InventoryRenderHeld(int32_t agentIndex, int32_t x, int32_t y);

// The queries scripts make; neutral answers (0, "", -1) for unknown agents
// and indexes.
int32_t InventoryCount(const std::string& agentName);
std::string InventoryName(const std::string& agentName, int32_t index);
int32_t InventorySelectedIndex(const std::string& agentName);
std::string InventorySelectedName(const std::string& agentName);
int32_t InventoryFirstShown(const std::string& agentName);

// Item x on the bar.
constexpr int32_t InventoryItemX(int32_t index) { return 51 + 110 * index; }
constexpr int32_t kInventoryBarY = 720;
// Where a held item is drawn: its top-left corner this far right of and
// below the pointer's tip, clear of the pointer's arrow.
constexpr int32_t kHeldItemOffset = 14;
