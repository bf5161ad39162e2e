/*
 * Keeps the typed variables of each state and moves them to and from a save file made of tagged
 * chunks. The typed getters go through StateVariableGet and convert its copy by type; the typed
 * setters build a stateVar for StateVariableSet, which upper-cases the name. Saving builds the
 * "STA" chunk in memory, writes the "APP" chunk around the caller's writer, then renames the
 * finished temporary file into place. Loading walks the chunks by their size fields and applies a
 * state record through those same setters.
 */
#include "state/rynStateData.h"

#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>

#include "framework/rynBytes.h"
#include "framework/rynDataFile.h"
#include "framework/rynLog.h"
#include "framework/rynUtilities.h"

namespace {

constexpr uint8_t kBoolean = 1;
constexpr uint8_t kInteger = 2;
constexpr uint8_t kString = 3;

// Only the wanted name is upper-cased, so a match relies on the stored names being upper-case
// already. The pointer aims into the state's vector and goes stale when push_back grows it.
stateVar* FindVariable(stateDef& state, const std::string& name) {
  std::string upper = UtilUpperCase(name);
  for (stateVar& v : state.variables)
    if (v.name == upper) return &v;
  return nullptr;
}

// ---- Writing -------------------------------------------------------------

void WriteText(byteWriter& w, const std::string& text) {
  w.I32(int32_t(text.size()));
  w.Text(text);
}

// The version and the whole "STA" chunk. Every size field holds the number
// of bytes that follow it up to the end of its record or chunk.
std::vector<uint8_t> StateChunk() {
  byteWriter w;
  w.I32(1);
  w.Text("STA");
  // The size is unknown until the content is written, so the field's position is kept and a zero
  // holds its place for PatchU32.
  size_t chunkSize = w.Size();
  w.I32(0);
  for (const stateDef& state : StateTable()) {
    // Loading matches records by save name, so a state without one gets no record.
    if (state.saveName.empty()) continue;
    size_t recordSize = w.Size();
    w.I32(0);
    WriteText(w, state.saveName);
    w.I32(int32_t(state.variables.size()));
    for (const stateVar& v : state.variables) {
      WriteText(w, v.name);
      w.U8(v.type);
      // A type outside the three gets its type byte and no value. ReadStateRecord reads it the
      // same way, which keeps both sides in step.
      if (v.type == kBoolean) w.U8(v.booleanValue ? 1 : 0);
      if (v.type == kInteger) w.I32(v.integerValue);
      if (v.type == kString) WriteText(w, v.stringValue);
    }
    // The 4 takes out the size field itself. A first record named "A" with one boolean "B" starts
    // at 11 and ends at 31, so 31 - 11 - 4 = 16.
    w.PatchU32(recordSize, uint32_t(w.Size() - recordSize - 4));
  }
  w.PatchU32(chunkSize, uint32_t(w.Size() - chunkSize - 4));
  return w.Take();
}

bool WriteBytes(int32_t file, const std::vector<uint8_t>& bytes) {
  return DataFileRawWrite(file, bytes.data(), int32_t(bytes.size()));
}

// Writes the whole save to an open file; false when any write failed.
bool WriteSave(int32_t file, const std::string& path, const stateAppWriter& writer) {
  if (!WriteBytes(file, StateChunk())) return false;
  // Position of the size field, just behind the 3-byte tag: if the "STA" chunk ends at 31, the
  // field is at 34 and the content starts at 38.
  int32_t appSize = DataFileRawPosition(file) + 3;
  if (!DataFileRawWrite(file, "APP", 3)) return false;
  byteWriter zero;
  zero.I32(0);
  if (!WriteBytes(file, zero.Data())) return false;
  if (writer) writer(file, path);
  byteWriter size;
  // Taken from the file size, so it does not matter where the writer left the position. With the
  // field at 34, a 50-byte file gives 50 - 34 - 4 = 12.
  size.I32(DataFileRawSize(file) - appSize - 4);
  if (!DataFileRawSeek(file, appSize) || !WriteBytes(file, size.Data())) return false;
  // The writer returns nothing, so its own failed writes can only show up in this last check.
  return DataFileRawSeek(file, DataFileRawSize(file)) && !DataFileRawWriteFailed(file);
}

// ---- Reading -------------------------------------------------------------

// Bounds-checked reads from a raw file: a length is checked against the
// bytes left in the file before anything is allocated for it.
class saveReader {
 public:
  explicit saveReader(int32_t file) : file_(file) {}
  std::optional<int32_t> I32() {
    uint8_t b[4];
    if (!DataFileRawRead(file_, b, 4)) return std::nullopt;
    return byteReader(b, 4).I32();
  }
  std::optional<uint8_t> U8() {
    uint8_t b;
    if (!DataFileRawRead(file_, &b, 1)) return std::nullopt;
    return b;
  }
  std::optional<std::string> Text() {
    std::optional<int32_t> length = I32();
    // A negative length has to be refused before the cast to size_t, which would turn it into a
    // huge one.
    if (!length || *length < 0 || *length > Left()) return std::nullopt;
    std::string text(size_t(*length), '\0');
    if (*length > 0 && !DataFileRawRead(file_, text.data(), *length)) return std::nullopt;
    return text;
  }

 private:
  int64_t Left() const { return int64_t(DataFileRawSize(file_)) - DataFileRawPosition(file_); }
  int32_t file_;
};

// Reads one state record and applies its variables to the state that has
// its save name; the values of an unknown state are read and dropped.
void ReadStateRecord(saveReader& in) {
  if (!in.I32()) return;  // record size: the chunk size is what the walk uses
  std::optional<std::string> name = in.Text();
  std::optional<int32_t> count = name ? in.I32() : std::nullopt;
  if (!count) return;
  int32_t at = StateFindBySaveName(*name);
  stateId state = at >= 0 ? StateTable()[size_t(at)].id : 0;
  // A negative count runs no pass. A count larger than the file can supply ends at the first
  // failed read, and the variables before it stay applied.
  for (int32_t i = 0; i < *count; ++i) {
    std::optional<std::string> variable = in.Text();
    std::optional<uint8_t> type = variable ? in.U8() : std::nullopt;
    if (!type) return;
    if (*type == kBoolean) {
      std::optional<uint8_t> value = in.U8();
      if (!value) return;
      if (state) StateVariableSetBoolean(state, *variable, *value == 1);
    } else if (*type == kInteger) {
      std::optional<int32_t> value = in.I32();
      if (!value) return;
      if (state) StateVariableSetInteger(state, *variable, *value);
    } else if (*type == kString) {
      std::optional<std::string> value = in.Text();
      if (!value) return;
      if (state) StateVariableSetString(state, *variable, *value);
    }
  }
}

// Closes a raw file handle when it goes out of scope.
struct rawFile {
  int32_t id;
  ~rawFile() { DataFileRawClose(id); }
};

}  // namespace

// ---- Variables -------------------------------------------------------------

stateVar StateVariableGet(stateId state, const std::string& name) {
  stateDef* s = StateFind(state);
  if (!s) return {};
  // Returned by value, so a later set that grows the vector cannot invalidate what the caller
  // holds.
  if (stateVar* v = FindVariable(*s, name)) return *v;
  LogError("StateVariableGet - Variable \"" + name + "\" doesn't exist for state.");
  return {};
}

// A text counts by its word, not by its number: the integer 1 is true, but the string "1" is
// false.
bool StateVariableGetBoolean(stateId state, const std::string& name) {
  stateVar v = StateVariableGet(state, name);
  switch (v.type) {
    case kBoolean: return v.booleanValue;
    case kInteger: return v.integerValue != 0;
    case kString: return UtilUpperCase(v.stringValue) == "TRUE";
    default: return false;
  }
}

int32_t StateVariableGetInteger(stateId state, const std::string& name) {
  stateVar v = StateVariableGet(state, name);
  switch (v.type) {
    case kBoolean: return v.booleanValue ? 1 : 0;
    case kInteger: return v.integerValue;
    case kString: return UtilIsInteger(v.stringValue) ? UtilIntegerValue(v.stringValue) : 0;
    default: return 0;
  }
}

std::string StateVariableGetString(stateId state, const std::string& name) {
  stateVar v = StateVariableGet(state, name);
  switch (v.type) {
    case kBoolean: return v.booleanValue ? "true" : "false";
    case kInteger: return std::to_string(v.integerValue);
    case kString: return v.stringValue;
    default: return {};
  }
}

void StateVariableSet(stateId state, const stateVar& variable) {
  stateDef* s = StateFind(state);
  if (!s) return;
  // Copied before the vector is touched, so the argument may itself be an element of it. An
  // existing variable keeps its place in the vector, a new one goes to the end.
  stateVar stored = variable;
  stored.name = UtilUpperCase(variable.name);
  if (stateVar* v = FindVariable(*s, stored.name))
    *v = std::move(stored);
  else
    s->variables.push_back(std::move(stored));
}

void StateVariableSetBoolean(stateId state, const std::string& name, bool value) {
  stateVar v;
  v.name = name;
  v.type = kBoolean;
  v.booleanValue = value;
  StateVariableSet(state, v);
}

void StateVariableSetInteger(stateId state, const std::string& name, int32_t value) {
  stateVar v;
  v.name = name;
  v.type = kInteger;
  v.integerValue = value;
  StateVariableSet(state, v);
}

void StateVariableSetString(stateId state, const std::string& name, const std::string& value) {
  stateVar v;
  v.name = name;
  v.type = kString;
  v.stringValue = value;
  StateVariableSet(state, v);
}

// ---- Save files ------------------------------------------------------------

bool StateDataSave(const std::string& path, const stateAppWriter& writer) {
  std::string temporary = path + ".tmp";
  bool complete = false;
  {
    // The inner scope closes the file before it is renamed or removed.
    rawFile file{DataFileRawCreate(temporary)};
    if (!file.id) return false;
    // The sync comes before the rename; otherwise a power loss could leave the final name on data
    // that never reached the disk.
    complete = WriteSave(file.id, path, writer) && DataFileRawSync(file.id);
  }
  if (complete && std::rename(temporary.c_str(), path.c_str()) == 0) return true;
  std::remove(temporary.c_str());
  LogError("StateDataSave - Unable to write the save file \"" + path + "\".");
  return false;
}

bool StateDataLoad(const std::string& path, const stateAppReader& reader) {
  rawFile file{DataFileRawOpen(path)};
  if (!file.id) return false;
  saveReader in(file.id);
  in.I32();  // the version is not checked
  while (!DataFileRawEof(file.id)) {
    char tag[3];
    if (!DataFileRawRead(file.id, tag, 3)) break;
    std::optional<int32_t> size = in.I32();
    if (!size) break;
    // The next chunk is found from this position, so it does not matter how far ReadStateRecord or
    // the reader got. Unknown tags are skipped the same way.
    int64_t start = DataFileRawPosition(file.id);
    if (std::memcmp(tag, "STA", 3) == 0) {
      ReadStateRecord(in);
    } else if (std::memcmp(tag, "APP", 3) == 0) {
      if (reader) reader(file.id, path);
    }
    // A negative size would walk backwards for ever; a chunk ends after it starts.
    int64_t next = start + *size;
    // The sum is made in 64 bits: start 38 with size 2147483647 gives 2147483685, which ends the
    // walk instead of wrapping to a negative position.
    if (*size < 0 || next > std::numeric_limits<int32_t>::max() || !DataFileRawSeek(file.id, int32_t(next))) break;
  }
  return true;
}
