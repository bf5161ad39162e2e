/*
 * Keeps the items an agent carries, along with their pictures, the selected one and its highlight,
 * and draws them in the bar or at a given point. All of it lives in the agent's record, which is
 * looked up again on every call; an unknown agent makes changes do nothing and queries return an
 * empty answer. Adding and removing also set a "location" variable in the game state, to 1 and 0.
 */
#include "game/GameInventory.h"

#include "framework/rynUtilities.h"
#include "game/GameAgents.h"
#include "game/GameMenuStates.h"
#include "game/GameShell.h"
#include "game/GameStates.h"
#include "graphics/rynModel.h"
#include "state/rynStateData.h"

namespace {

agent* Find(const std::string& agentName) { return AgentAt(AgentFind(agentName)); }

// Item names are stored in upper case, so only the wanted name has to be converted before
// comparing.
int32_t FindItem(const agent& a, const std::string& itemName) {
  const std::string wanted = UtilUpperCase(itemName);
  for (size_t i = 0; i < a.inventory.size(); ++i)
    if (a.inventory[i].name == wanted) return int32_t(i);
  return -1;
}

// The id is zeroed as well, so closing twice or drawing afterwards does nothing.
void CloseModel(modelId& model) {
  if (model > 0) ModelDelete(model);
  model = 0;
}

void Draw(modelId model, int32_t x, int32_t y = kInventoryBarY) {
  if (model <= 0) return;
  ModelSetPosition(model, float(x), float(y), -5);
  ModelDraw(model);
}

}  // namespace

void InventoryAdd(const std::string& agentName, const std::string& itemName, const std::string& imageFile) {
  agent* a = Find(agentName);
  if (!a) return;
  int32_t at = FindItem(*a, itemName);
  // An item already carried keeps its index, and with it the selection, and only changes its
  // picture. A new one goes to the end, so no other index moves.
  if (at >= 0) {
    CloseModel(a->inventory[size_t(at)].model);
  } else {
    a->inventory.push_back(inventoryItem{UtilUpperCase(itemName), {}, 0});
    at = int32_t(a->inventory.size()) - 1;
  }
  inventoryItem& item = a->inventory[size_t(at)];
  item.image = imageFile;
  // A missing image is logged by the model module; the item stays, undrawn.
  item.model = ModelOpen(GamePrimaryDisplay(), imageFile);
  StateVariableSetInteger(kStateGame, itemName + " location", 1);
}

void InventoryRemove(const std::string& agentName, const std::string& itemName) {
  agent* a = Find(agentName);
  if (!a) return;
  const int32_t at = FindItem(*a, itemName);
  if (at < 0) return;
  inventoryItem& item = a->inventory[size_t(at)];
  // Done before the erase, after which the item reference no longer names this item.
  StateVariableSetInteger(kStateGame, item.name + " location", 0);
  CloseModel(item.model);
  a->inventory.erase(a->inventory.begin() + at);
  // The selection follows its item: with item 3 selected, removing item 1 makes it 2. Removing the
  // selected item itself leaves none selected.
  if (a->selectedItem == at)
    a->selectedItem = -1;
  else if (at < a->selectedItem)
    --a->selectedItem;
}

void InventorySelect(const std::string& agentName, int32_t index) {
  agent* a = Find(agentName);
  if (!a) return;
  // An index outside the list clears the selection.
  a->selectedItem = index >= 0 && size_t(index) < a->inventory.size() ? index : -1;
}

void InventorySetHighlight(const std::string& agentName, const std::string& imageFile) {
  agent* a = Find(agentName);
  if (!a) return;
  CloseModel(a->highlightModel);
  a->highlightModel = ModelOpen(GamePrimaryDisplay(), imageFile);
}

void InventoryRender(int32_t agentIndex) {
  const agent* a = AgentAt(agentIndex);
  if (!a) return;
  for (size_t i = 0; i < a->inventory.size(); ++i) {
    const int32_t x = InventoryItemX(int32_t(i));
    // The highlight is drawn first so that the item's picture lies over it.
    if (int32_t(i) == a->selectedItem) Draw(a->highlightModel, x);
    Draw(a->inventory[i].model, x);
  }
}

void InventoryRenderHeld(int32_t agentIndex, int32_t x, int32_t y) {
  const agent* a = AgentAt(agentIndex);
  if (!a || a->selectedItem < 0 || size_t(a->selectedItem) >= a->inventory.size()) return;
  // The bar draws the same model at its own place every frame, so moving
  // it here leaves the bar as it was.
  Draw(a->inventory[size_t(a->selectedItem)].model, x + kHeldItemOffset, y + kHeldItemOffset);
}

int32_t InventoryCount(const std::string& agentName) {
  const agent* a = Find(agentName);
  return a ? int32_t(a->inventory.size()) : 0;
}

std::string InventoryName(const std::string& agentName, int32_t index) {
  const agent* a = Find(agentName);
  if (!a || index < 0 || size_t(index) >= a->inventory.size()) return {};
  return a->inventory[size_t(index)].name;
}

// An unknown agent and an agent with nothing selected both give -1.
int32_t InventorySelectedIndex(const std::string& agentName) {
  const agent* a = Find(agentName);
  return a ? a->selectedItem : -1;
}

std::string InventorySelectedName(const std::string& agentName) {
  const agent* a = Find(agentName);
  // With nothing selected the index is -1, which InventoryName answers with an empty name.
  return a ? InventoryName(agentName, a->selectedItem) : std::string();
}

int32_t InventoryFirstShown(const std::string& agentName) {
  const agent* a = Find(agentName);
  return a ? a->firstShownItem : 0;
}
