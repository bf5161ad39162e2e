// Fuzzes the archive directory reader and the data-file module reading the
// entries it found: the input is written as the game folder's only archive,
// the module is started on that folder, and every entry (up to a limit) is
// opened, read in odd-sized pieces, sought, cached and uncached.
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

namespace {

std::string gFolder;

void WriteArchive(const uint8_t* data, size_t size) {
  std::FILE* f = std::fopen((gFolder + "Data.vpa").c_str(), "wb");
  if (!f) abort();
  if (size) std::fwrite(data, 1, size, f);
  std::fclose(f);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char pattern[] = "/tmp/hl-archive-fuzz-XXXXXX";
  if (!mkdtemp(pattern)) abort();
  gFolder = std::string(pattern) + "/";
  std::atexit([] { std::filesystem::remove_all(gFolder); });
  std::vector<const char*> argv{"archive_fuzz", "-game", gFolder.c_str()};
  UtilSetCommandLine(int(argv.size()), argv.data());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  archiveDirectory dir = DataFileParseArchiveDirectory(data, size);
  if (dir.entries.size() > size) abort();  // every entry takes at least 11 bytes

  WriteArchive(data, size);
  DataFileStart();
  std::vector<uint8_t> buffer(9000);
  const int32_t pieces[] = {1, 13, 4096, 5000, 2047};
  size_t limit = 0;
  for (const archiveEntry& e : dir.entries) {
    if (++limit > 32) break;
    int32_t h = DataFileOpen(e.name);
    if (!h) continue;
    int64_t total = 0;
    for (size_t i = 0;; ++i) {
      int32_t n = DataFileRead(h, buffer.data(), pieces[i % 5]);
      if (n < 0 || n > pieces[i % 5]) abort();
      if (n == 0) break;
      total += n;
    }
    if (total > int64_t(size)) abort();  // nothing comes from outside the archive
    if (DataFileSize(h) > 2) {
      DataFileSeek(h, DataFileSize(h) / 2);
      DataFileReadLine(h);
    }
    DataFileEof(h);
    DataFileClose(h);
    if (DataFileCache(e.name)) {
      int32_t c = DataFileOpen(e.name);
      DataFileRead(c, buffer.data(), int32_t(buffer.size()));
      DataFileUncache(e.name);
      DataFileClose(c);
    }
  }
  DataFileStop();
  return 0;
}
