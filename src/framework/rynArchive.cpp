/*
 * Parses an archive's directory into an archiveDirectory, from an open descriptor or from bytes in
 * memory. Two small sources offer the same Read and Position, so one parsing template serves both
 * and reports the same offsets and problems for the same bytes. The fields are read strictly in
 * order, and the first one that is cut short or fails its check ends the parse with the entries
 * gathered so far. Entry offsets and sizes are passed on unchecked, so whoever reads the data has
 * to bound them.
 */
#include "framework/rynArchive.h"

#include <array>
#include <cstring>

#include "framework/rynBytes.h"
#include "framework/rynDiskFile.h"

namespace {

// A sequential source of bytes for the directory parser: the archive file
// through a 4096-byte buffer, or bytes in memory.
class fileSource {
 public:
  explicit fileSource(int fd) : fd_(fd) {}
  // Copies across refills, so a field may straddle two buffers. On false, the bytes before the end
  // have already been consumed and counted in the position.
  bool Read(void* destination, size_t count) {
    auto* out = static_cast<uint8_t*>(destination);
    while (count > 0) {
      if (start_ == end_) {
        start_ = 0;
        // Offset -1 reads on from the descriptor's own position, which runs ahead of the bytes
        // handed out by whatever is still buffered.
        end_ = DiskFileReadUpTo(fd_, buffer_.data(), buffer_.size(), -1);
        if (end_ == 0) return false;
      }
      size_t take = std::min(count, end_ - start_);
      std::memcpy(out, buffer_.data() + start_, take);
      start_ += take;
      out += take;
      count -= take;
      position_ += int64_t(take);
    }
    return true;
  }
  int64_t Position() const { return position_; }

 private:
  int fd_;
  std::array<uint8_t, kDiskBufferSize> buffer_{};
  size_t start_ = 0;
  size_t end_ = 0;
  int64_t position_ = 0;
};

class memorySource {
 public:
  memorySource(const void* data, size_t size) : reader_(data, size) {}
  bool Read(void* destination, size_t count) { return reader_.Read(destination, count); }
  int64_t Position() const { return int64_t(reader_.Position()); }

 private:
  byteReader reader_;
};

template <typename Source>
archiveDirectory ParseDirectory(Source& source) {
  archiveDirectory dir;
  // Records where and why the parse ended and returns a copy of what was gathered; complete stays
  // false.
  auto stop = [&](int64_t at, std::string problem) {
    dir.stoppedAt = at;
    dir.problem = std::move(problem);
    return dir;
  };
  auto u16 = [](const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); };
  auto i32 = [](const uint8_t* p) {
    return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
  };

  // Magic 5 bytes, version 2, count 4: read in three steps so that stoppedAt can name the field
  // that is cut off.
  uint8_t header[11];
  if (!source.Read(header, 5)) return stop(0, "the file ends inside the magic");
  if (std::memcmp(header, "VOLPA", 5) != 0) return stop(0, "wrong magic (not \"VOLPA\")");
  if (!source.Read(header + 5, 2)) return stop(5, "the file ends inside the version");
  uint16_t version = u16(header + 5);
  if (version > 511) return stop(5, "version " + std::to_string(version) + " is above 511");
  if (!source.Read(header + 7, 4)) return stop(7, "the file ends inside the entry count");
  dir.declaredCount = i32(header + 7);

  // Entries are read one by one, never reserved by the count: a damaged
  // count can only make the reading stop at the end of the file.
  std::array<uint8_t, 255> extra{};
  // A zero or negative count skips the loop and gives an empty directory that still counts as
  // complete.
  for (int32_t i = 0; i < dir.declaredCount; ++i) {
    int64_t entryStart = source.Position();
    std::string which = "entry " + std::to_string(i + 1) + " of " + std::to_string(dir.declaredCount);
    uint8_t fields[11];
    if (!source.Read(fields, 11)) return stop(entryStart, which + ": the file ends inside its header");
    uint8_t headerLength = fields[0];
    archiveEntry entry;
    entry.offset = i32(fields + 1);
    entry.size = i32(fields + 5);
    uint16_t nameLength = u16(fields + 9);
    // The length byte does not count itself: 10 covers offset, size and name length, so 14 means 4
    // more bytes to step over. At most 245 can follow, which extra holds.
    if (headerLength > 10 && !source.Read(extra.data(), size_t(headerLength - 10)))
      return stop(entryStart, which + ": the file ends inside its extra header bytes");
    entry.name.resize(nameLength);
    if (nameLength > 0 && !source.Read(entry.name.data(), nameLength))
      return stop(entryStart, which + ": the file ends inside its name");
    dir.entries.push_back(std::move(entry));
  }
  dir.complete = true;
  dir.stoppedAt = source.Position();
  return dir;
}

}  // namespace

archiveDirectory ArchiveReadDirectory(int fd) {
  fileSource source(fd);
  return ParseDirectory(source);
}

archiveDirectory DataFileReadArchiveDirectory(const std::string& path) {
  fileDescriptor fd = DiskFileOpenForReading(path);
  if (!fd) {
    archiveDirectory dir;
    dir.problem = "the file cannot be opened";
    return dir;
  }
  return ArchiveReadDirectory(fd.get());
}

archiveDirectory DataFileParseArchiveDirectory(const void* data, size_t size) {
  memorySource source(data, size);
  return ParseDirectory(source);
}
