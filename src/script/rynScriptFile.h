// Script files: the byte layout of a compiled script (".vmc") as it is stored,
// and the one parser and one writer for it.
//
// A file is a version number (11 at most), the names of the app routines its
// code calls, a list of objects, the listener flag and address, and a block
// of code; bytes after the code are kept so that a file can be written back
// exactly. Each object is a type code, a name, a display and (from version 4
// on) an order, followed by the attribute block of its type. Which
// attributes a block holds depends on the version: scriptFileTypes lists
// them per type, with the version that introduced each one.
//
// scriptFileData keeps everything as stored (names in their own case, every
// byte value as read), so that the loader can build its records from it and
// the toolkit can print and rebuild a file byte for byte. ScriptFileParse
// logs the loader's messages for a short or malformed file and answers
// nothing; it never allocates more than the bytes left can fill.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "script/rynScriptContract.h"

constexpr int32_t kScriptFileNewestVersion = 11;

enum class scriptFieldKind : uint8_t {
  i32,        // int32
  u8,         // uint8
  str,        // length byte and bytes
  frames,     // a frames block
  triangles,  // a triangles block
  names,      // a count and that many strings (a Camera's objects)
};

struct scriptFieldInfo {
  const char* name;  // as the loader's messages name it
  const char* key;   // one word, as the toolkit's text form names it
  scriptFieldKind kind;
  int32_t sinceVersion;  // absent from files older than this
};

struct scriptTypeInfo {
  const char* name;    // "Button"
  const char* reader;  // "ScriptFileReadObjectButton"
  std::span<const scriptFieldInfo> fields;
};

// The thirteen types, indexed by type code.
std::span<const scriptTypeInfo> ScriptFileTypes();
// Index of a field of a type by key, or -1.
int ScriptFileFieldIndex(int32_t type, const std::string& key);

struct scriptFileFrame {
  std::string mat;  // from version 8
  std::vector<std::string> images;
};

struct scriptFileFrames {
  uint8_t blend = 0;   // from version 2
  uint8_t memory = 0;  // from version 3
  std::vector<scriptFileFrame> frames;
};

using scriptFileTriangle = std::array<int32_t, 12>;  // x1 y1 u1 v1 x2 ... v3

// One attribute value; only the member of the field's kind is used.
struct scriptFileValue {
  int32_t number = 0;
  std::string text;
  scriptFileFrames frames;
  std::vector<scriptFileTriangle> triangles;
  std::vector<std::string> names;
  bool present = false;  // read from the file (false: the version lacks it)
};

struct scriptFileObject {
  int32_t type = 0;
  std::string name;  // as stored
  uint8_t display = 0;
  int32_t order = 0;                    // from version 4
  std::vector<scriptFileValue> values;  // one per field of the type, in table order
};

struct scriptFileData {
  int32_t version = 0;
  std::vector<std::string> appRoutineNames;
  std::vector<scriptFileObject> objects;
  uint8_t listenerFlag = 0;
  int32_t listenerAddress = 0;
  std::vector<uint8_t> code;
  std::vector<uint8_t> trailing;  // bytes after the code
};

// Reads a whole file; logs the first problem as the loader reports it.
std::optional<scriptFileData> ScriptFileParse(std::span<const uint8_t> bytes);
// The bytes of a file. Fields absent from the version are not written.
std::vector<uint8_t> ScriptFileWrite(const scriptFileData& data);
// An object of the type with every field at the loader's default for the version.
scriptFileObject ScriptFileObjectNew(int32_t type, int32_t version);
// Whether a field exists in files of a version.
bool ScriptFileFieldPresent(const scriptFieldInfo& field, int32_t version);
