/*
 * Turns a mesh file into a model in one forward pass over its bytes. ModelOpenMS3D checks the
 * display, loads the file and tests the header, then hands the reader to ReadMS3D, which adds
 * vertices and faces to the model as they arrive. The sections must be read in file order, because
 * each begins where the one before it ended. An empty failure text means success, and only then is
 * the model named and compiled.
 */
#include "graphics/rynModelMS3D.h"

#include <optional>
#include <vector>

#include "framework/rynBytes.h"
#include "framework/rynDataFile.h"
#include "framework/rynLog.h"

namespace {

// Reads the mesh after its header into a new model on the display; the
// failure message when it stops early (the model made so far stays).
std::string ReadMS3D(byteReader& in, displayId display, modelId& id) {
  uint16_t vertices = in.U16();
  if (!in.ok()) return "Unable to read vertex count.";
  id = ModelNew(display, 2);
  for (int32_t i = 0; i < vertices; ++i) {
    in.Skip(1);
    // Braces evaluate the three reads from left to right, which keeps x, y and z in file order. A
    // vertex takes 1 + 12 + 2 = 15 bytes.
    modelVertex v{in.F32(), in.F32(), in.F32()};
    in.Skip(2);
    if (!in.ok()) return "Unable to read vertex " + std::to_string(i + 1) + " data.";
    ModelSetVertex(id, i, v);
  }
  uint16_t faces = in.U16();
  if (!in.ok()) return "Unable to read face count.";
  for (int32_t i = 0; i < faces; ++i) {
    in.Skip(2);
    modelPolygon p;
    for (int c = 0; c < 3; ++c) p.corners[size_t(c)].vertex = in.U16();
    // With the 2 bytes skipped before and the 6 of the indices, these 62 make a face of 70 bytes;
    // a wrong total would shift the reads after it.
    in.Skip(9 * 4 + 6 * 4 + 2);
    if (!in.ok()) return "Unable to read face " + std::to_string(i + 1) + " data.";
    ModelSetPolygon(id, i, p);
  }
  uint16_t meshes = in.U16();
  if (!in.ok()) return "Unable to read mesh count.";
  for (int32_t n = 1; n <= meshes; ++n) {
    // A mesh varies in length, so its count is needed to find the next one: 4 entries make 33 + 2
    // + 8 + 1 = 44 bytes.
    in.Skip(1 + 32);
    uint16_t count = in.U16();
    if (!in.ok()) return "Unable to read mesh " + std::to_string(n) + " data.";
    for (int32_t k = 1; k <= count; ++k) {
      in.Skip(2);
      if (!in.ok()) return "Unable to read mesh " + std::to_string(n) + " vertex " + std::to_string(k) + " data.";
    }
    in.Skip(1);
    if (!in.ok()) return "Unable to read material for mesh " + std::to_string(n) + ".";
  }
  uint16_t materials = in.U16();
  if (!in.ok()) return "Unable to read material count.";
  for (int32_t n = 1; n <= materials; ++n) {
    in.Skip(361);
    if (!in.ok()) return "Unable to read material " + std::to_string(n) + " data.";
  }
  return {};
}

}  // namespace

modelId ModelOpenMS3D(displayId id, const std::string& fileName) {
  if (!ModelDisplayKnown(id)) {
    LogError("ModelOpenMS3D - Invalid display ID \"" + std::to_string(id) + "\".");
    return -1;
  }
  std::optional<std::vector<uint8_t>> bytes = DataFileReadAll(fileName);
  if (!bytes) {
    LogError("ModelOpenMS3D - Unable to open file \"" + fileName + "\".");
    return -1;
  }
  byteReader in(*bytes);
  std::string magic = in.Text(10);
  int32_t version = in.I32();
  // Tested before the magic text, so a file shorter than these 14 bytes is reported as unreadable
  // rather than invalid.
  if (!in.ok()) {
    LogError("ModelOpenMS3D - Unable to read file header.");
    return -1;
  }
  if (magic != "MS3D000000") {
    LogError("ModelOpenMS3D - Invalid file header.");
    return -1;
  }
  if (version != 3 && version != 4) {
    LogError("ModelOpenMS3D - Unsupported file version " + std::to_string(version) + ".");
    return -1;
  }
  modelId m = 0;
  std::string failure = ReadMS3D(in, id, m);
  if (!failure.empty()) {
    LogError("ModelOpenMS3D - " + failure);
    return -1;
  }
  ModelSetName(m, fileName);
  ModelCompile(m);
  return m;
}
