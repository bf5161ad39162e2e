// Fuzzes the save file reader: the input is loaded as a save file into a
// state table with two named states, with an app-chunk reader that reads
// the way the game layer does (a version, then a length-prefixed text).
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "framework/rynDataFile.h"
#include "framework/rynUtilities.h"
#include "state/rynState.h"
#include "state/rynStateData.h"

namespace {

std::string gPath;

bool ReadApp(int32_t file, const std::string&) {
  uint8_t word[4];
  if (!DataFileRawRead(file, word, 4)) return false;
  if (!DataFileRawRead(file, word, 4)) return false;
  int32_t length = int32_t(uint32_t(word[0]) | uint32_t(word[1]) << 8 | uint32_t(word[2]) << 16 |
                           uint32_t(word[3]) << 24);
  if (length < 0 || length > DataFileRawSize(file) - DataFileRawPosition(file)) return false;
  std::string text(size_t(length), '\0');
  return DataFileRawRead(file, text.data(), length);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char pattern[] = "/tmp/hl-savegame-fuzz-XXXXXX";
  if (!mkdtemp(pattern)) abort();
  gPath = std::string(pattern) + "/fuzz.sav";
  std::atexit([] { std::filesystem::remove_all(std::filesystem::path(gPath).parent_path()); });
  std::vector<const char*> argv{"savegame_fuzz", "-game", pattern};
  UtilSetCommandLine(int(argv.size()), argv.data());
  DataFileStart();
  StateStart();
  StateSetUpdate(6, [] { return 0; });
  StateSetUpdate(3, [] { return 0; });
  StateSetSaveName(6, "GAME");
  StateSetSaveName(3, "OTHER");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::FILE* f = std::fopen(gPath.c_str(), "wb");
  if (!f) abort();
  if (size) std::fwrite(data, 1, size, f);
  std::fclose(f);
  if (!StateDataLoad(gPath, ReadApp)) abort();
  for (stateDef& s : StateTable()) {
    if (s.variables.size() > size) abort();  // every variable takes bytes of the file
    s.variables.clear();
  }
  return 0;
}
