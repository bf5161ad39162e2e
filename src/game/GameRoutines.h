// The app routines: how the game's scripts reach the game layer.
//
// Ninety-nine routines are registered by name with the script engine once,
// at start-up: five object render routines and one object hit-test routine
// (for AppObj objects), two render procedures (for Render objects) and
// ninety-one function routines (called by script code). A function routine
// reads its arguments from the calling thread, numbered from 1, writes its
// results back the same way and lets the thread go on; only
// AppInitGameState can stop it. A routine never fails towards the script:
// an unknown agent, an index outside a list or a file that does not open
// leaves its outputs at their neutral values (0, -1, false, empty text; true
// for the lock queries).
//
// An agent named by an AppObj object is the object's name from its sixth
// character on ("AGENTANN" names ANN); an inventory object names its agent
// from the thirteenth character, a save slot its number from the eighth.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game/GameRoutineList.h"

struct gameRoutineInfo {
  std::string name;
  scriptRoutineKind kind;
};

// Registers every routine of the routine list (GameRoutineList) with the
// script engine, in the list's order, each with the body this module has for
// it; a routine without a body, or a body without a routine in the list, is
// logged as an error and left out.
void GameRoutinesRegister();
// The routines registered, in registration order.
const std::vector<gameRoutineInfo>& GameRoutineTable();
// Start-up: the action counter and list, the sample sounds and the rest of
// the routines' own state.
void GameRoutinesReset();
