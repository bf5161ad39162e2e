// Region maps (MAT files): a picture-sized grid divided into coloured, named
// regions. Rooms use them for walkable floor, depth layers, light and sound
// zones; script Mat objects hit-test the pointer against them.
//
// A file holds a list of entries (colour and name) and run-length coded cells
// in row order: each run is a 16-bit length and an entry index. MatOpenRaw
// reads the file as stored; MatOpen expands the runs into one entry index per
// cell. Cells that no run reaches keep entry 0; runs beyond the last row are
// dropped. Any failure logs one line and gives an empty (invalid) map.
//
// Maps are values owned by their callers; the module keeps no state.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct matEntry {
  std::string name;
  uint32_t colour = 0;
};

struct matRun {
  uint16_t length = 0;
  uint8_t index = 0;
};

struct matRaw {
  std::vector<matEntry> entries;
  int32_t width = 0;
  int32_t height = 0;
  std::vector<matRun> runs;
};

struct matData {
  std::vector<matEntry> entries;
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> cells;  // width x height entry indices, row by row
};

// Largest grid a map may declare: 8192 x 8192 cells.
constexpr int64_t kMatMaxCells = int64_t(8192) * 8192;

void MatStart();
void MatStop();

matData MatNew();
matRaw MatRawNew();
matRaw MatOpenRaw(const std::string& fileName);
matData MatOpen(const std::string& fileName);
matData MatExpand(const matRaw& raw);
bool MatValid(const matData& map);
bool MatRawValid(const matRaw& raw);

// Where to name a region: the centre of its cells, or, when that cell lies
// outside the region (a ring, an L), the region's cell nearest to it.
struct matRegionCentre {
  int32_t entry = 0;  // index into the map's entries
  int32_t x = 0, y = 0;
};
// One centre per entry that has cells, in entry order; empty for an invalid map.
std::vector<matRegionCentre> MatRegionCentres(const matData& map);
