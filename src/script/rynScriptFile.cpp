/*
 * Turns the bytes of a script file into a scriptFileData and back. A table per object type lists
 * its stored fields in file order, each with its storage kind and the first version that has it.
 * ScriptFileParse and ScriptFileWrite both walk these tables, so a changed row changes both
 * directions. Parsing moves one byteReader forward through version, routine names, objects,
 * listener and code, and each helper must consume exactly its own bytes for the next to start in
 * the right place. The first failure is logged and ends the parse without a result.
 */
#include "script/rynScriptFile.h"

#include "framework/rynBytes.h"
#include "framework/rynLog.h"
#include "framework/rynUtilities.h"

namespace {

using K = scriptFieldKind;

// Each row gives the name used in error messages, the key used for lookups, the storage kind and
// the first version that holds the field. Row order is byte order: a version 10 button goes from
// enabled straight to frames, while version 11 has four fields between them. Moving a row would
// misread existing files.
constexpr scriptFieldInfo kButton[] = {
    {"left", "left", K::i32, 0},
    {"top", "top", K::i32, 0},
    {"frame", "frame", K::i32, 0},
    {"visible", "visible", K::u8, 0},
    {"enabled", "enabled", K::u8, 0},
    {"font file name", "fontFileName", K::str, 11},
    {"text", "text", K::str, 11},
    {"color", "color", K::i32, 11},
    {"wrapWidth", "wrapWidth", K::i32, 11},
    {"frames", "frames", K::frames, 0},
};
constexpr scriptFieldInfo kColor[] = {
    {"left", "left", K::i32, 0},      {"top", "top", K::i32, 0},        {"width", "width", K::i32, 0},
    {"height", "height", K::i32, 0},  {"color", "color", K::i32, 0},    {"alpha", "alpha", K::i32, 0},
    {"visible", "visible", K::u8, 0}, {"enabled", "enabled", K::u8, 0},
};
constexpr scriptFieldInfo kDisplay[] = {
    {"width", "width", K::i32, 0},
    {"height", "height", K::i32, 0},
    {"viewMode", "viewMode", K::i32, 2},
};
constexpr scriptFieldInfo kImage[] = {
    {"left", "left", K::i32, 0},        {"top", "top", K::i32, 0},        {"rotation", "rotation", K::i32, 0},
    {"frame", "frame", K::i32, 0},      {"visible", "visible", K::u8, 0}, {"alpha", "alpha", K::i32, 0},
    {"frames", "frames", K::frames, 0},
};
// Here alpha takes one byte, unlike the 32-bit alpha of Color, Image and Atex. Fields newer than
// the file keep what ScriptFileObjectNew gave them.
constexpr scriptFieldInfo kLabel[] = {
    {"left", "left", K::i32, 0},
    {"top", "top", K::i32, 0},
    {"file name", "fontFileName", K::str, 0},
    {"color", "color", K::i32, 0},
    {"alpha", "alpha", K::u8, 9},
    {"text", "text", K::str, 0},
    {"visible", "visible", K::u8, 0},
    {"wrapWidth", "wrapWidth", K::i32, 4},
    {"wrapHeight", "wrapHeight", K::i32, 10},
    {"wrapLineOffset", "wrapLineOffset", K::i32, 4},
    {"firstLine", "firstLine", K::i32, 10},
};
// From version 7 a second block of frames, the icons, follows the cells. Both use the same layout
// and are read by ReadFrames.
constexpr scriptFieldInfo kList[] = {
    {"left", "left", K::i32, 0},
    {"top", "top", K::i32, 0},
    {"kind", "kind", K::str, 0},
    {"file name", "fontFileName", K::str, 0},
    {"color", "color", K::i32, 0},
    {"colorSelected", "colorSelected", K::i32, 0},
    {"frame", "frame", K::i32, 0},
    {"frameSelected", "frameSelected", K::i32, 0},
    {"frameMouseOver", "frameMouseOver", K::i32, 0},
    {"cellCount", "cellCount", K::i32, 0},
    {"visible", "visible", K::u8, 0},
    {"enabled", "enabled", K::u8, 0},
    {"mat", "mat", K::str, 0},
    {"textOffsetX", "textOffsetX", K::i32, 4},
    {"textOffsetY", "textOffsetY", K::i32, 4},
    {"textWidth", "textWidth", K::i32, 5},
    {"textMode", "textMode", K::u8, 10},
    {"cells", "cells", K::frames, 0},
    {"icons", "icons", K::frames, 7},
};
constexpr scriptFieldInfo kPointer[] = {
    {"frame", "frame", K::i32, 0},
    {"visible", "visible", K::u8, 0},
    {"frames", "frames", K::frames, 0},
};
constexpr scriptFieldInfo kSlider[] = {
    {"left", "left", K::i32, 0},
    {"top", "top", K::i32, 0},
    {"frameRange", "frameRange", K::i32, 0},
    {"frameSlider", "frameSlider", K::i32, 0},
    {"minValue", "minValue", K::i32, 0},
    {"maxValue", "maxValue", K::i32, 0},
    {"value", "value", K::i32, 0},
    {"sliderType", "sliderType", K::i32, 0},
    {"visible", "visible", K::u8, 0},
    {"enabled", "enabled", K::u8, 0},
    {"range", "range", K::frames, 0},
    {"knob", "knob", K::frames, 0},
};
constexpr scriptFieldInfo kMat[] = {
    {"left", "left", K::i32, 0},
    {"top", "top", K::i32, 0},
    {"enabled", "enabled", K::u8, 0},
    {"file name", "fileName", K::str, 0},
};
constexpr scriptFieldInfo kRender[] = {
    {"appRoutineName", "appRoutineName", K::str, 0},
};
constexpr scriptFieldInfo kAtex[] = {
    {"left", "left", K::i32, 0},
    {"top", "top", K::i32, 0},
    {"alpha", "alpha", K::i32, 0},
    {"visible", "visible", K::u8, 0},
    {"texture", "texture", K::str, 0},
    {"blend", "blend", K::u8, 0},
    {"uvelocity", "uvelocity", K::i32, 0},
    {"vvelocity", "vvelocity", K::i32, 0},
    {"triangleCount", "triangles", K::triangles, 0},
};
constexpr scriptFieldInfo kAppObj[] = {
    {"enabled", "enabled", K::u8, 0},
    {"visible", "visible", K::u8, 0},
    {"scriptAnimate", "scriptAnimate", K::str, 0},
    {"scriptInObject", "scriptInObject", K::str, 0},
    {"scriptRender", "scriptRender", K::str, 0},
};
constexpr scriptFieldInfo kCamera[] = {
    {"enabled", "enabled", K::u8, 0},      {"viewLeft", "viewLeft", K::i32, 0},     {"viewTop", "viewTop", K::i32, 0},
    {"viewWidth", "viewWidth", K::i32, 0}, {"viewHeight", "viewHeight", K::i32, 0}, {"cameraX", "cameraX", K::i32, 0},
    {"cameraY", "cameraY", K::i32, 0},     {"objectCount", "objects", K::names, 0},
};

// Indexed by type code, so the order must be that of scriptObjectType. The second text starts the
// error messages about that type's fields.
const scriptTypeInfo kTypes[kScriptObjectTypeCount] = {
    {"Button", "ScriptFileReadObjectButton", kButton},
    {"Color", "ScriptFileReadObjectColor", kColor},
    {"Display", "ScriptFileReadObjectDisplay", kDisplay},
    {"Image", "ScriptFileReadObjectImage", kImage},
    {"Label", "ScriptFileReadObjectLabel", kLabel},
    {"List", "ScriptFileReadObjectList", kList},
    {"Pointer", "ScriptFileReadObjectPointer", kPointer},
    {"Slider", "ScriptFileReadObjectSlider", kSlider},
    {"Mat", "ScriptFileReadObjectMat", kMat},
    {"Render", "ScriptFileReadObjectRender", kRender},
    {"Atex", "ScriptFileReadObjectAtex", kAtex},
    {"AppObj", "ScriptFileReadObjectAppObj", kAppObj},
    {"Camera", "ScriptFileReadObjectCamera", kCamera},
};

// The twelve numbers of a triangle in file order. ReadTriangles uses the position to name the
// value at which the bytes ran out.
constexpr const char* kTriangleNames[12] = {"x1", "y1", "u1", "v1", "x2", "y2", "u2", "v2", "x3", "y3", "u3", "v3"};

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// A string of the header and object part: one length byte, then the bytes.
std::optional<std::string> ReadString(byteReader& r) {
  // The length byte allows 0 to 255 bytes. Zero gives an empty string, which is a valid result and
  // differs from the empty optional that reports missing bytes.
  uint8_t length = r.U8();
  if (!r.ok()) return std::nullopt;
  if (r.Left() < length) return std::nullopt;
  return r.Text(length);
}

// An empty result marks missing bytes, so a stored 0 is not mistaken for a failure.
std::optional<int32_t> ReadI32(byteReader& r) {
  int32_t v = r.I32();
  if (!r.ok()) return std::nullopt;
  return v;
}

std::optional<uint8_t> ReadU8(byteReader& r) {
  uint8_t v = r.U8();
  if (!r.ok()) return std::nullopt;
  return v;
}

// Reads a frame block, whose shape depends on the version: blend from 2, memory from 3 and a mat
// for each frame from 8. In version 1 it starts directly with the frame count. After a failure out
// may be partly filled; the parse then drops the whole object.
bool ReadFrames(byteReader& r, int32_t version, scriptFileFrames& out) {
  const std::string op = "ScriptFileReadFrames - ";
  if (version >= 2) {
    auto blend = ReadU8(r);
    // The comma logs first and then yields false as the return value. The same form is used for
    // failures throughout the parsing code.
    if (!blend) return LogError(op + "Unable to read object attribute \"blend\"."), false;
    out.blend = *blend;
  }
  if (version >= 3) {
    auto memory = ReadU8(r);
    if (!memory) return LogError(op + "Unable to read object attribute \"memory\"."), false;
    out.memory = *memory;
  }
  auto count = ReadI32(r);
  // Zero frames are valid. A negative count is refused with the same message as missing bytes.
  if (!count || *count < 0) return LogError(op + "Unable to read object attribute \"frameCount\"."), false;
  // Frames are appended as they are read, so a huge count runs out of bytes
  // long before it could reserve anything.
  for (int32_t i = 0; i < *count; ++i) {
    scriptFileFrame frame;
    const std::string at = "Unable to read object frame " + std::to_string(i);
    if (version >= 8) {
      auto mat = ReadString(r);
      if (!mat) return LogError(op + at + " mat."), false;
      frame.mat = *mat;
    }
    auto images = ReadI32(r);
    if (!images || *images < 0) return LogError(op + at + " image count."), false;
    for (int32_t j = 0; j < *images; ++j) {
      auto image = ReadString(r);
      if (!image) return LogError(op + at + " image " + std::to_string(j) + " count."), false;
      frame.images.push_back(std::move(*image));
    }
    out.frames.push_back(std::move(frame));
  }
  return true;
}

bool ReadTriangles(byteReader& r, std::vector<scriptFileTriangle>& out) {
  const std::string op = "ScriptFileReadTriangles - Unable to read object attribute ";
  auto count = ReadI32(r);
  if (!count || *count < 0) return LogError(op + "\"triangleCount\"."), false;
  // A triangle is 12 values of 4 bytes, so 48 bytes. Dividing the bytes left avoids a product that
  // could overflow, and the check keeps a huge count from reaching the resize below.
  if (size_t(*count) > r.Left() / 48) {
    // Not enough bytes for that many: read what there is to name the value
    // that runs short.
    size_t whole = r.Left() / 48;
    r.Skip(whole * 48);
    // With a count of 3 and 100 bytes left, two whole triangles (96 bytes) are skipped and 4 bytes
    // remain. One value still fits, so part is 1 and the message names "y1". At most 47 bytes can
    // remain, which keeps part at 11 or below and inside the names.
    size_t part = r.Left() / 4;
    return LogError(op + Quoted(kTriangleNames[part]) + "."), false;
  }
  // The bytes for every triangle are known to be there by now, so the reads below need no check
  // for failure.
  out.resize(size_t(*count));
  for (scriptFileTriangle& t : out)
    for (int32_t& v : t) v = r.I32();
  return true;
}

bool ReadNames(byteReader& r, const char* reader, std::vector<std::string>& out) {
  auto count = ReadI32(r);
  if (!count || *count < 0)
    return LogError(std::string(reader) + " - Unable to read object attribute \"objectCount\"."), false;
  for (int32_t i = 0; i < *count; ++i) {
    auto name = ReadString(r);
    if (!name)
      return LogError(std::string(reader) + " - Unable to read object name " + std::to_string(i) + " for camera."),
             false;
    out.push_back(std::move(*name));
  }
  return true;
}

// Fills object.values from the bytes, field by field. The type must be inside the table and values
// must already have one entry per field, which ScriptFileObjectNew sees to; the same index f
// serves both lists.
bool ReadObjectBlock(byteReader& r, int32_t version, scriptFileObject& object) {
  const scriptTypeInfo& type = kTypes[object.type];
  for (size_t f = 0; f < type.fields.size(); ++f) {
    const scriptFieldInfo& field = type.fields[f];
    // A field newer than the file takes no bytes. Its value keeps the default it was created with
    // and is not marked present.
    if (!ScriptFileFieldPresent(field, version)) continue;
    scriptFileValue& value = object.values[f];
    value.present = true;
    // Used by the number and string kinds. Frames, triangles and names log more exact messages of
    // their own.
    const std::string failure =
        std::string(type.reader) + " - Unable to read object attribute " + Quoted(field.name) + ".";
    switch (field.kind) {
      case K::i32: {
        auto v = ReadI32(r);
        if (!v) return LogError(failure), false;
        value.number = *v;
        break;
      }
      case K::u8: {
        auto v = ReadU8(r);
        if (!v) return LogError(failure), false;
        // The byte is kept as a number and not reduced to true or false, so a stored 7 is written
        // back as 7.
        value.number = *v;
        break;
      }
      case K::str: {
        auto v = ReadString(r);
        if (!v) return LogError(failure), false;
        value.text = std::move(*v);
        if (object.type == kObjList && std::string(field.key) == "kind") {
          // The comparison ignores case, but value.text keeps the spelling of the file. Any other
          // word ends the whole parse, not just this object.
          std::string kind = UtilUpperCase(value.text);
          if (kind != "HORIZONTAL" && kind != "VERTICAL") {
            LogError(std::string(type.reader) + " - Unrecognized value " + Quoted(kind) +
                     " for object attribute \"kind\".");
            return false;
          }
        }
        break;
      }
      case K::frames:
        if (!ReadFrames(r, version, value.frames)) return false;
        break;
      case K::triangles:
        if (!ReadTriangles(r, value.triangles)) return false;
        break;
      case K::names:
        if (!ReadNames(r, type.reader, value.names)) return false;
        break;
    }
  }
  return true;
}

void WriteString(byteWriter& w, const std::string& text) {
  // A longer text cannot be stored; the toolkit refuses it before writing.
  size_t length = std::min<size_t>(text.size(), 255);
  // Prefix and text must use the same shortened length. A text of 300 bytes is stored as 255 and
  // its first 255 bytes; casting the full size would store 44, and a reader would take the
  // remaining bytes for the next field.
  w.U8(uint8_t(length));
  w.Text(text.substr(0, length));
}

// Mirrors ReadFrames, with the same version tests in the same order. Blend, memory or mats that
// the version has no place for are left out without a message.
void WriteFrames(byteWriter& w, int32_t version, const scriptFileFrames& frames) {
  if (version >= 2) w.U8(frames.blend);
  if (version >= 3) w.U8(frames.memory);
  w.I32(int32_t(frames.frames.size()));
  for (const scriptFileFrame& frame : frames.frames) {
    if (version >= 8) WriteString(w, frame.mat);
    w.I32(int32_t(frame.images.size()));
    for (const std::string& image : frame.images) WriteString(w, image);
  }
}

}  // namespace

std::span<const scriptTypeInfo> ScriptFileTypes() { return kTypes; }

// The index fits both the field table and the values of an object of that type. The key must match
// exactly; the result is -1 for an unknown key or type, so test it before indexing.
int ScriptFileFieldIndex(int32_t type, const std::string& key) {
  if (type < 0 || type >= kScriptObjectTypeCount) return -1;
  const auto& fields = kTypes[type].fields;
  for (size_t i = 0; i < fields.size(); ++i)
    if (key == fields[i].key) return int(i);
  return -1;
}

// The first version counts as having the field: one marked 4 is in version 4 files and not in
// version 3. Reader and writer both ask here, which keeps their layouts alike.
bool ScriptFileFieldPresent(const scriptFieldInfo& field, int32_t version) { return version >= field.sinceVersion; }

// Makes an object with one value per field of its type and the defaults that are not zero or
// empty. The parser starts from it too, so these defaults also stand in for fields an older file
// lacks. An unknown type gives an object without values.
scriptFileObject ScriptFileObjectNew(int32_t type, int32_t version) {
  scriptFileObject object;
  object.type = type;
  if (type < 0 || type >= kScriptObjectTypeCount) return object;
  object.values.resize(kTypes[type].fields.size());
  // The index is used unchecked, so the key must exist in the type's table; a missing one would
  // turn -1 into an index far outside values.
  auto set = [&](const char* key, int32_t v) { object.values[size_t(ScriptFileFieldIndex(type, key))].number = v; };
  switch (type) {
    // Label. Files before version 9 have no alpha and those before version 10 no firstLine, so
    // these values remain after parsing them.
    case 4:
      set("alpha", 255);
      set("firstLine", 1);
      break;
    // List. The offset of 5 remains for files before version 4. Files hold textMode from version
    // 10 on, so older ones get it from their version: 2 for versions 5 to 9, 0 below that. A kind
    // is needed because the reader accepts only its two words.
    case 5:
      set("textOffsetX", 5);
      set("textMode", version >= 5 ? 2 : 0);
      object.values[size_t(ScriptFileFieldIndex(type, "kind"))].text = "HORIZONTAL";
      break;
    default: break;
  }
  return object;
}

std::optional<scriptFileData> ScriptFileParse(std::span<const uint8_t> bytes) {
  const std::string op = "ScriptFileLoad - ";
  byteReader r(bytes);
  scriptFileData data;

  auto version = ReadI32(r);
  if (!version) return LogError(op + "Unable to read version number."), std::nullopt;
  // Checked before anything else is read, because the version decides which fields follow and a
  // newer layout could not be followed.
  if (*version > kScriptFileNewestVersion) {
    LogError(op + "Script uses unsupported features.  Script requires version " + std::to_string(*version) +
             ".  Module supports up to " + std::to_string(kScriptFileNewestVersion) + ".");
    return std::nullopt;
  }
  data.version = *version;

  auto routines = ReadI32(r);
  if (!routines || *routines < 0) return LogError(op + "Unable to read app routine count."), std::nullopt;
  for (int32_t i = 0; i < *routines; ++i) {
    auto name = ReadString(r);
    if (!name) return LogError(op + "Unable to read app routine " + std::to_string(i) + "."), std::nullopt;
    data.appRoutineNames.push_back(std::move(*name));
  }

  auto objects = ReadI32(r);
  if (!objects || *objects < 0) return LogError(op + "Unable to read object count."), std::nullopt;
  for (int32_t i = 0; i < *objects; ++i) {
    const std::string at = "Unable to read object " + std::to_string(i);
    auto type = ReadI32(r);
    if (!type) return LogError(op + at + " type."), std::nullopt;
    // Created before the name is read, so that the version's defaults are in place. An unknown
    // type passes through here as well and stays in the list, with its name, display and order.
    scriptFileObject object = ScriptFileObjectNew(*type, data.version);
    auto name = ReadString(r);
    if (!name) return LogError(op + at + " name."), std::nullopt;
    object.name = std::move(*name);
    auto display = ReadU8(r);
    if (!display) return LogError(op + at + " display ID."), std::nullopt;
    object.display = *display;
    // The order belongs to objects of every type, so it is read here and not through the field
    // tables. Files before version 4 leave it as the new object had it.
    if (data.version >= 4) {
      auto order = ReadI32(r);
      if (!order) return LogError(op + "Unable to read object attribute \"order\"."), std::nullopt;
      object.order = *order;
    }
    // An unknown type has no attribute block: reading goes on with the next object.
    if (*type >= 0 && *type < kScriptObjectTypeCount && !ReadObjectBlock(r, data.version, object)) return std::nullopt;
    data.objects.push_back(std::move(object));
  }

  auto flag = ReadU8(r);
  if (!flag) return LogError(op + "Unable to read listener information."), std::nullopt;
  data.listenerFlag = *flag;
  auto address = ReadI32(r);
  if (!address) return LogError(op + "Unable to read listener address information."), std::nullopt;
  data.listenerAddress = *address;
  auto codeCount = ReadI32(r);
  if (!codeCount) return LogError(op + "Unable to read code count."), std::nullopt;
  // The negative test comes first because the cast would turn -1 into a huge size. Comparing with
  // the bytes left means the code is taken whole or not at all; a count of 0 is valid.
  if (*codeCount < 0 || size_t(*codeCount) > r.Left()) {
    LogError(op + "Unable to read " + std::to_string(*codeCount) + " bytes of code.");
    return std::nullopt;
  }
  auto code = r.Bytes(size_t(*codeCount));
  data.code.assign(code.begin(), code.end());
  // Whatever follows the code is kept, so that ScriptFileWrite can put it back at the end.
  auto rest = r.Bytes(r.Left());
  data.trailing.assign(rest.begin(), rest.end());
  return data;
}

// Writes the parts in the order in which ScriptFileParse reads them. The layout follows
// data.version, so lowering it drops newer fields, and raising it writes the added ones from
// whatever the objects hold.
std::vector<uint8_t> ScriptFileWrite(const scriptFileData& data) {
  byteWriter w;
  w.I32(data.version);
  w.I32(int32_t(data.appRoutineNames.size()));
  for (const std::string& name : data.appRoutineNames) WriteString(w, name);
  w.I32(int32_t(data.objects.size()));
  for (const scriptFileObject& object : data.objects) {
    w.I32(object.type);
    WriteString(w, object.name);
    w.U8(object.display);
    if (data.version >= 4) w.I32(object.order);
    // The reader expects no attribute block after an unknown type, so only the common part is
    // written.
    if (object.type < 0 || object.type >= kScriptObjectTypeCount) continue;
    const auto& fields = kTypes[object.type].fields;
    for (size_t f = 0; f < fields.size() && f < object.values.size(); ++f) {
      if (!ScriptFileFieldPresent(fields[f], data.version)) continue;
      const scriptFileValue& v = object.values[f];
      switch (fields[f].kind) {
        case K::i32: w.I32(v.number); break;
        // Just the low 8 bits are stored: 255 survives, 256 becomes 0. Values that came from the
        // parser are already within range.
        case K::u8: w.U8(uint8_t(v.number)); break;
        case K::str: WriteString(w, v.text); break;
        case K::frames: WriteFrames(w, data.version, v.frames); break;
        case K::triangles:
          w.I32(int32_t(v.triangles.size()));
          for (const auto& t : v.triangles)
            for (int32_t x : t) w.I32(x);
          break;
        case K::names:
          w.I32(int32_t(v.names.size()));
          for (const std::string& n : v.names) WriteString(w, n);
          break;
      }
    }
  }
  w.U8(data.listenerFlag);
  w.I32(data.listenerAddress);
  w.I32(int32_t(data.code.size()));
  w.Bytes(data.code);
  // Goes last and without a count, as the reader takes everything after the code. The count
  // written before the code is what separates the two.
  w.Bytes(data.trailing);
  return w.Take();
}
