// The game state: the room is alive while it is current.
//
// Entering it activates the menu control set, drops stale clicks and keys, restarts
// the agents' animation clocks (time spent in menus does not count) and
// tells the room script "AppScriptEnter". Each tick loads a pending room,
// updates the agents, tells the room script the agents' depth order, keeps
// music and effects going, advances the room script, turns typed keys and
// clicks into listener events and draws the picture: the captured background
// (if any) and the room script, whose render routines draw the depth
// layers, the agents, the inventory and the bubbles.
//
// Typed keys: every released key is named; "SPACE" becomes a blank, a
// one-character sign typed with Shift becomes its shifted sign, a letter
// without Shift becomes lower case, and a single character or "BACKSPACE",
// "ENTER" or "ESCAPE" is sent with event code 2 and its case kept. A key
// counts as typed with Shift when Shift was down as the key went down:
// Shift is followed through the queued events in order, so a Shift let go
// before the key, or pressed and released within one tick, still shifts it.
//
// The captured background is the game picture read back and dimmed to a
// blue-only grey (AppScreenShot), shown under menus opened over the game;
// its texture is named "backgroundFrames" so that menu scripts can draw it.
#pragma once

#include <cstdint>

#include "graphics/rynModel.h"
#include "script/rynScript.h"

// Event codes the game layer sends to scripts.
constexpr int32_t kEventEnter = 1;
constexpr int32_t kEventKey = 2;
constexpr int32_t kEventLeftClick = -4;
constexpr int32_t kEventRightClick = -9;

int32_t GameStateEnter(int32_t previous);
int32_t GameStateUpdate();
// Clicks for the room script: "LEFTCLICK" and "RIGHTCLICK" on release (a
// secondary click while the script plays a scene cuts the speech short
// instead), and a second primary click within 500 ms and 8 window pixels of
// the first is a double click, which hurries the walks under way
// (AgentsHurry).
void RoomInput();
// Turns the menu control set's queued raw key events into typed-key events
// for a script (the queue is emptied).
void RoomTypedKeys(scriptId target);
void GameRender(bool present);

// The agents' depth-order number for a depth d at a height y.
int32_t AgentDepthOrder(int32_t depth, int32_t y);

// Captures the game picture as the dimmed background.
void GameScreenShot();
void GameBackgroundClose();
modelId GameBackgroundModel();
void GameBackgroundSize(int32_t& width, int32_t& height);
