// State variables and state save data.
//
// Every state of the state machine (rynState) may carry named variables of
// three kinds: boolean (type 1), integer (2) and string (3). Names are kept
// upper-cased and compared that way; setting a name again replaces the whole
// variable, its type included. Typed reads convert whatever is stored
// ("TRUE" in any case is the only true text; integer texts read as their
// value, anything else as 0; booleans read as "true"/"false", 1/0).
//
// A save file holds, little-endian: a 32-bit version (1), then tagged chunks
// (3-byte tag, 32-bit size of what follows, content). "STA" holds one record
// per state with a save name, in table order: record size, name, variable
// count, then each variable as name, type byte and value. "APP" belongs to
// the game layer, which writes and reads it through the callbacks given here.
// Loading reads only the first state record of an "STA" chunk, applies the
// variables of the state that has its save name, and walks on by chunk sizes.
//
// A save is written to "<file>.tmp" in the same folder and renamed over the
// old file only when every byte reached the disk, so a failed save leaves the
// previous one as it was.
//
// The module keeps no state of its own (variables live in the state table),
// so it has no start or stop step.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "state/rynState.h"

// Writes or reads the "APP" chunk's content at the raw file's current
// position; given the raw file handle and the save file's path.
using stateAppWriter = std::function<void(int32_t file, const std::string& path)>;
using stateAppReader = std::function<bool(int32_t file, const std::string& path)>;

stateVar StateVariableGet(stateId state, const std::string& name);
bool StateVariableGetBoolean(stateId state, const std::string& name);
int32_t StateVariableGetInteger(stateId state, const std::string& name);
std::string StateVariableGetString(stateId state, const std::string& name);

void StateVariableSet(stateId state, const stateVar& variable);
void StateVariableSetBoolean(stateId state, const std::string& name, bool value);
void StateVariableSetInteger(stateId state, const std::string& name, int32_t value);
void StateVariableSetString(stateId state, const std::string& name, const std::string& value);

// True when the save file was written completely and is now in place; false
// (the old file untouched) when it could not be created or written.
bool StateDataSave(const std::string& path, const stateAppWriter& writer);
// True when the file could be opened, whatever its chunks held.
bool StateDataLoad(const std::string& path, const stateAppReader& reader);
