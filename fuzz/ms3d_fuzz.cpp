// MS3D mesh files: read arbitrary bytes into a model (no GL context: the
// model stays uncompiled).
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>

#include "framework/rynDataFile.h"
#include "framework/rynLog.h"
#include "framework/rynUtilities.h"
#include "graphics/rynModel.h"
#include "graphics/rynModelMS3D.h"

namespace {

const std::string& Folder() {
  static const std::string folder = [] {
    std::string f = (std::filesystem::temp_directory_path() / ("hl-ms3d-fuzz-" + std::to_string(getpid()))).string();
    std::filesystem::create_directories(f);
    const char* argv[] = {"fuzz", "-game", f.c_str(), "-userdatainapp", "-nocompile"};
    UtilSetCommandLine(5, argv);
    LogSetEcho(false);
    DataFileStart();
    ModelStart();
    ModelDisplayAdd(1);
    return f;
  }();
  return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::ofstream(Folder() + "/m.ms3d", std::ios::binary).write(reinterpret_cast<const char*>(data), long(size));
  modelId m = ModelOpenMS3D(1, "m.ms3d");
  if (m > 0) ModelDelete(m);
  // A failed read leaves its model on the display; clear them out.
  ModelDisplayRemove(1);
  ModelDisplayAdd(1);
  return 0;
}
