// Plain disk files by path: the descriptor that owns an open file, reading
// that survives interruptions and partial reads, and the raw handles through
// which the archive index and saved games are read and written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

// The buffer every file handle reads through, refilled when fewer bytes
// than kDiskRefillBelow are left in it.
constexpr int32_t kDiskBufferSize = 4096;
constexpr int32_t kDiskRefillBelow = 2048;

// Owns one POSIX file descriptor.
class fileDescriptor {
 public:
  fileDescriptor() = default;
  explicit fileDescriptor(int fd) : fd_(fd) {}
  fileDescriptor(fileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  fileDescriptor& operator=(fileDescriptor&& other) noexcept {
    if (this != &other) {
      Reset();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  fileDescriptor(const fileDescriptor&) = delete;
  fileDescriptor& operator=(const fileDescriptor&) = delete;
  ~fileDescriptor() { Reset(); }
  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  // Closes the file, if one is open.
  void Reset();

 private:
  int fd_ = -1;
};

// A regular file opened for reading; none (false) for a missing file, a
// folder or a pipe.
fileDescriptor DiskFileOpenForReading(const std::string& path);
int64_t DiskFileSize(int fd);
// Reads up to count bytes at offset (or at the file position when offset is
// negative), retrying after interruptions and partial reads. Returns the
// number of bytes read; an error counts as the end.
size_t DiskFileReadUpTo(int fd, void* destination, size_t count, int64_t offset);
int32_t DiskFileClampToInt32(int64_t v);

// Raw handles (0 when the file cannot be opened or made).
int32_t DataFileRawOpen(const std::string& path);
int32_t DataFileRawCreate(const std::string& path);
bool DataFileRawRead(int32_t handle, void* destination, int32_t count);
bool DataFileRawWrite(int32_t handle, const void* source, int32_t count);
bool DataFileRawSeek(int32_t handle, int32_t position);
int32_t DataFileRawPosition(int32_t handle);
int32_t DataFileRawSize(int32_t handle);
bool DataFileRawEof(int32_t handle);
void DataFileRawClose(int32_t handle);
// True when a write or seek on a handle from DataFileRawCreate has failed
// since it was created (also for an unknown handle): the file is incomplete.
bool DataFileRawWriteFailed(int32_t handle);
// Forces what was written to the disk; false when that fails or the handle
// is unknown. Used before a finished file replaces an older one.
bool DataFileRawSync(int32_t handle);
// Closes every raw handle and starts the numbering again (module start and stop).
void DataFileRawCloseAll();
