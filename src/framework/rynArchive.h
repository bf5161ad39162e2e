// The packed archive format: "VOLPA", a version up to 511, an entry count,
// then a directory of entries (header length, data offset, data size, name)
// and the data anywhere after it. Reading stops at the first damage, keeping
// the entries before it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// One entry of an archive's directory, as stored (name not upper-cased).
struct archiveEntry {
  std::string name;
  int32_t offset = 0;
  int32_t size = 0;
};

// An archive's directory as far as it could be read. A damaged archive keeps
// the entries before the damage; stoppedAt is the byte offset of the field
// that could not be read or failed its check, problem says what was wrong.
struct archiveDirectory {
  std::vector<archiveEntry> entries;
  int32_t declaredCount = 0;
  bool complete = false;
  int64_t stoppedAt = 0;
  std::string problem;
};

// Reads the directory of the archive file at path (not the game index).
archiveDirectory DataFileReadArchiveDirectory(const std::string& path);
// The same, from the archive's bytes in memory.
archiveDirectory DataFileParseArchiveDirectory(const void* data, size_t size);
// The same, from an open archive file, from its current position on.
archiveDirectory ArchiveReadDirectory(int fd);
