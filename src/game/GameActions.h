// The action wait list: how a script waits for what it started.
//
// A routine that starts something lasting (an animation, a speech, a walk, a
// sound effect) adds an action for the calling script thread, keeps the
// returned id with what it started, and returns at once. When the thing
// ends its owner completes the action by that id. The script polls
// AppActionsDone, which is true once its thread has no action left.
//
// The table holds one record per (script, thread) pair, in order of
// creation, each with its actions in order of creation. Ids come from a
// counter that starts at 1 with the game and are never 0. Completing a walk
// that carries an event name first tells the room script (event code 10).
// Loading a room empties the table.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "script/rynScript.h"

constexpr int32_t kActionAnimation = 1;
constexpr int32_t kActionSpeech = 2;
constexpr int32_t kActionWalk = 3;
constexpr int32_t kActionSoundEffect = 4;
// The event code a finished walk sends to the room script.
constexpr int32_t kEventWalkDone = 10;

struct actionData {
  int32_t id = 0;
  std::string tag;
  int32_t kind = 0;
  std::string event;
};

struct stackData {
  int32_t script = 0;
  int32_t thread = 0;
  std::vector<actionData> actions;
};

// Start-up: counter back to 1, table emptied.
void ActionsReset();
// Empties the table (a room is loaded); the counter goes on.
void ActionsClear();
int32_t ActionAdd(scriptId script, int32_t thread, const std::string& tag, const std::string& event, int32_t kind);
// Completes the action of that id and sets the stored id to 0; an unknown id
// (0, -1, already done) changes nothing.
void ActionDone(int32_t& id);
// Ends an action that was stopped before it finished (a walk replaced by a
// new one): it leaves the table without its event, so a thread waiting for
// its actions does not wait for it forever.
void ActionCancel(int32_t& id);
bool ActionsPending(scriptId script, int32_t thread);
const std::vector<stackData>& ActionTable();
