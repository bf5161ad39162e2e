// Region map files: parse and expand arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "framework/rynDataFile.h"
#include "framework/rynLog.h"
#include "framework/rynUtilities.h"
#include "graphics/rynMat.h"

namespace {

// The static initialiser runs once, on the first call, so the folder and the data-file layer are
// set up before the first input and reused by later ones.
const std::string& Folder() {
  static const std::string folder = [] {
    std::string f = (std::filesystem::temp_directory_path() / ("hl-mat-fuzz-" + std::to_string(getpid()))).string();
    std::filesystem::create_directories(f);
    const char* argv[] = {"fuzz", "-game", f.c_str(), "-userdatainapp"};
    UtilSetCommandLine(4, argv);
    LogSetEcho(false);
    DataFileStart();
    return f;
  }();
  return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The stream is a temporary that closes at the end of this statement, so the bytes are on disk
  // before MatOpen reads the file.
  std::ofstream(Folder() + "/m.mat", std::ios::binary).write(reinterpret_cast<const char*>(data), long(size));
  matData map = MatOpen("m.mat");
  if (MatValid(map)) {
    // Each cell is an index into entries: with three entries, 2 passes and 3 traps.
    for (uint8_t cell : map.cells)
      if (cell >= map.entries.size()) __builtin_trap();
  }
  return 0;
}
