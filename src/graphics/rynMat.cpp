/*
 * Turns the bytes of a map file into a matRaw, expands that into a grid of entry indices, and
 * finds a point at which to name each region. MatOpen chains the first two steps: MatOpenRaw reads
 * the file and lets Parse decode it, then MatExpand fills the cells. Parse hands its first failure
 * back as text, which MatOpenRaw logs. An empty value stands for failure, so the steps chain
 * without checks in between: MatExpand turns an empty matRaw into an empty map, and
 * MatRegionCentres turns that into an empty list.
 */
#include "graphics/rynMat.h"

#include <algorithm>

#include "framework/rynBytes.h"
#include "framework/rynDataFile.h"
#include "framework/rynLog.h"

namespace {

// The parse of a map file: the first failure's message, or the map.
matRaw Parse(byteReader& in, std::string& failure) {
  matRaw raw;
  // Returning a fresh matRaw drops whatever was read so far; the non-empty failure text is what
  // tells MatOpenRaw that the parse stopped.
  auto fail = [&](const std::string& message) {
    failure = "MatOpenRaw - " + message;
    return matRaw{};
  };
  std::string magic = in.Text(3);
  if (!in.ok()) return fail("Unable to read mat header.");
  if (magic != "MAT") return fail("Unrecognized mat header.");
  uint8_t major = in.U8();
  if (!in.ok()) return fail("Unable to read mat major version.");
  if (major != 1) return fail("Unsupported mat major version \"" + std::to_string(major) + "\".");
  uint8_t minor = in.U8();
  if (!in.ok()) return fail("Unable to read mat minor version.");
  if (minor != 0) return fail("Unsupported mat minor version \"" + std::to_string(minor) + "\".");
  raw.width = in.I32();
  if (!in.ok()) return fail("Unable to read mat width.");
  if (raw.width == 0) return fail("No mat width.");
  raw.height = in.I32();
  if (!in.ok()) return fail("Unable to read mat height.");
  if (raw.height == 0) return fail("No mat height.");
  uint8_t count = in.U8();
  if (!in.ok()) return fail("Unable to read mat entry count.");
  if (count == 0) return fail("No mat entries.");
  // Counting from 1 serves the messages; runs refer to entries from 0.
  for (int i = 1; i <= count; ++i) {
    std::string n = "\"" + std::to_string(i) + "\".";
    matEntry entry;
    entry.colour = in.U32();
    if (!in.ok()) return fail("Unable to read mat color for entry " + n);
    uint8_t length = in.U8();
    if (!in.ok()) return fail("Unable to read mat name length for entry " + n);
    entry.name = in.Text(length);
    if (!in.ok()) return fail("Unable to read mat name for entry " + n);
    raw.entries.push_back(std::move(entry));
  }
  // A run takes 3 bytes, two of length and one of index, so 300 bytes left reserve room for 100
  // runs.
  raw.runs.reserve(in.Left() / 3);
  while (!in.AtEnd()) {
    matRun run;
    run.length = in.U16();
    if (!in.ok()) return fail("Unable to read mat run length.");
    run.index = in.U8();
    if (!in.ok()) return fail("Unable to read mat run index.");
    // MatExpand copies the index into the cells unchecked, so it is tested here: with 4 entries, 0
    // to 3 pass and 4 is refused.
    if (run.index >= raw.entries.size()) return fail("Invalid mat run index \"" + std::to_string(run.index) + "\".");
    raw.runs.push_back(run);
  }
  return raw;
}

bool SizeAcceptable(int32_t width, int32_t height) {
  // The signs are tested first because two negative sides have a positive product. The 64-bit
  // product keeps 65536 x 65536 from overflowing, so it is compared as 4294967296 and refused.
  return width > 0 && height > 0 && int64_t(width) * height <= kMatMaxCells;
}

}  // namespace

void MatStart() { LogVersion("rynMat - Version 1.0"); }

void MatStop() {}

matData MatNew() { return {}; }

matRaw MatRawNew() { return {}; }

matRaw MatOpenRaw(const std::string& fileName) {
  std::optional<std::vector<uint8_t>> bytes = DataFileReadAll(fileName);
  if (!bytes) {
    LogError("MatOpenRaw - Unable to open \"" + fileName + "\".");
    return {};
  }
  byteReader in(*bytes);
  std::string failure;
  matRaw raw = Parse(in, failure);
  if (!failure.empty()) {
    LogError(failure);
    return {};
  }
  if (!SizeAcceptable(raw.width, raw.height)) {
    LogError("MatOpenRaw - Unsupported mat size " + std::to_string(raw.width) + " x " + std::to_string(raw.height) +
             " in \"" + fileName + "\".");
    return {};
  }
  return raw;
}

matData MatExpand(const matRaw& raw) {
  if (!MatRawValid(raw)) return {};
  matData map;
  map.entries = raw.entries;
  map.width = raw.width;
  map.height = raw.height;
  map.cells.assign(size_t(raw.width) * size_t(raw.height), 0);
  size_t at = 0;
  for (const matRun& run : raw.runs) {
    // The run is cut to the room left: in a map of 10 cells, runs of 6 and 7 fill 6 and then 4.
    size_t n = std::min<size_t>(run.length, map.cells.size() - at);
    std::fill_n(map.cells.begin() + long(at), n, run.index);
    at += n;
    if (at == map.cells.size()) break;
  }
  return map;
}

matData MatOpen(const std::string& fileName) { return MatExpand(MatOpenRaw(fileName)); }

bool MatValid(const matData& map) {
  return map.width != 0 && map.height != 0 && !map.entries.empty() && !map.cells.empty();
}

bool MatRawValid(const matRaw& raw) {
  return SizeAcceptable(raw.width, raw.height) && !raw.entries.empty() && !raw.runs.empty();
}

std::vector<matRegionCentre> MatRegionCentres(const matData& map) {
  if (!MatValid(map)) return {};
  struct sums {
    int64_t count = 0, x = 0, y = 0;
    int64_t best = -1;  // squared distance of the nearest cell found to the centre
    int32_t bestX = 0, bestY = 0;
  };
  std::vector<sums> regions(map.entries.size());
  const size_t cells = std::min(map.cells.size(), size_t(map.width) * size_t(map.height));
  for (size_t i = 0; i < cells; ++i) {
    const uint8_t e = map.cells[i];
    if (e >= regions.size()) continue;
    sums& r = regions[e];
    ++r.count;
    r.x += int64_t(i % size_t(map.width));
    r.y += int64_t(i / size_t(map.width));
  }
  for (size_t i = 0; i < cells; ++i) {
    const uint8_t e = map.cells[i];
    if (e >= regions.size()) continue;
    sums& r = regions[e];
    const int64_t x = int64_t(i % size_t(map.width)), y = int64_t(i / size_t(map.width));
    const int64_t dx = x * r.count - r.x, dy = y * r.count - r.y;  // scaled by count, to stay in integers
    const int64_t d = (dx / r.count) * (dx / r.count) + (dy / r.count) * (dy / r.count);
    // The strict comparison keeps the first of equally near cells in row order. Four cells at x 0
    // to 3 have count 4 and sum 6; x = 1 gives dx = 4 - 6 = -2, which divides to 0, so it wins,
    // and x = 2 only ties.
    if (r.best < 0 || d < r.best) {
      r.best = d;
      r.bestX = int32_t(x);
      r.bestY = int32_t(y);
    }
  }
  std::vector<matRegionCentre> out;
  for (size_t e = 0; e < regions.size(); ++e)
    if (regions[e].count > 0) out.push_back({int32_t(e), regions[e].bestX, regions[e].bestY});
  return out;
}
