/*
 * Gives disk access at two levels: functions that work directly on a POSIX descriptor, and
 * numbered handles kept in one file-wide table. Opening or creating a file adds a handle, and
 * later calls find it again by its number. Reads go through the handle's buffer, so the descriptor
 * usually stands ahead of the caller's position, while writes go straight to the descriptor.
 * Removing a handle from the table also closes its descriptor.
 */
#include "framework/rynDiskFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace {

struct rawFileHandle {
  int32_t id = 0;
  bool open = false;
  bool writing = false;
  bool writeFailed = false;
  fileDescriptor file;
  std::array<uint8_t, kDiskBufferSize> buffer{};
  // The unread bytes are the bufferCount bytes from bufferStart on. The descriptor has already
  // passed them.
  int32_t bufferStart = 0;
  int32_t bufferCount = 0;
};

struct diskFileState {
  // Each handle has its own allocation, so a pointer from FindRaw stays good when the vector
  // grows, until that handle is erased.
  std::vector<std::unique_ptr<rawFileHandle>> raws;
  // Counting starts at 1 because 0 tells callers that opening failed.
  int32_t nextRaw = 1;
};
diskFileState g;

rawFileHandle* FindRaw(int32_t id) {
  for (auto& h : g.raws)
    if (h->id == id) return h->open ? h.get() : nullptr;
  return nullptr;
}

int32_t AddRaw(fileDescriptor fd, bool writing) {
  auto h = std::make_unique<rawFileHandle>();
  h->id = g.nextRaw++;
  h->open = true;
  h->writing = writing;
  h->file = std::move(fd);
  g.raws.push_back(std::move(h));
  return g.raws.back()->id;
}

// Tests the descriptor, not the caller's position: unread bytes may still be in the buffer. A
// failed lseek counts as the end, so read loops stop.
bool RawAtEnd(const rawFileHandle& h) {
  off_t at = ::lseek(h.file.get(), 0, SEEK_CUR);
  return at < 0 || int64_t(at) >= DiskFileSize(h.file.get());
}

}  // namespace

void fileDescriptor::Reset() {
  if (fd_ >= 0) ::close(fd_);
  // Forgetting the number keeps a later Reset or the destructor from closing it twice, when it
  // might already belong to another file.
  fd_ = -1;
}

fileDescriptor DiskFileOpenForReading(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  struct stat st {};
  // Only regular files: a folder or a pipe is not a data file.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return {};
  }
  return fileDescriptor(fd);
}

int64_t DiskFileSize(int fd) {
  struct stat st {};
  return ::fstat(fd, &st) == 0 ? int64_t(st.st_size) : 0;
}

size_t DiskFileReadUpTo(int fd, void* destination, size_t count, int64_t offset) {
  auto* at = static_cast<uint8_t*>(destination);
  size_t done = 0;
  while (done < count) {
    // pread leaves the file position alone; read advances it, which the raw handles depend on.
    ssize_t n = offset >= 0 ? ::pread(fd, at + done, count - done, off_t(offset + int64_t(done)))
                            : ::read(fd, at + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += size_t(n);
  }
  return done;
}

int32_t DiskFileClampToInt32(int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

int32_t DataFileRawOpen(const std::string& path) {
  fileDescriptor fd = DiskFileOpenForReading(path);
  return fd ? AddRaw(std::move(fd), false) : 0;
}

int32_t DataFileRawCreate(const std::string& path) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  return fd >= 0 ? AddRaw(fileDescriptor(fd), true) : 0;
}

// Copies through the buffer until count is met. Reading 4500 bytes of a 5000-byte file takes 4096,
// refills with the last 904, takes 404 and leaves 500 unread. When the file runs short, what
// remains is still copied and the result is false.
bool DataFileRawRead(int32_t handle, void* destination, int32_t count) {
  rawFileHandle* h = FindRaw(handle);
  if (!h) return false;
  auto* out = static_cast<uint8_t*>(destination);
  bool complete = true;
  while (count > 0) {
    if (h->bufferCount < kDiskRefillBelow && !RawAtEnd(*h)) {
      // Unread bytes move to the front so that the refill can append behind them.
      if (h->bufferStart > 0 && h->bufferCount > 0)
        std::memmove(h->buffer.data(), h->buffer.data() + h->bufferStart, size_t(h->bufferCount));
      h->bufferStart = 0;
      h->bufferCount += int32_t(DiskFileReadUpTo(h->file.get(), h->buffer.data() + h->bufferCount,
                                                 size_t(kDiskBufferSize - h->bufferCount), -1));
    }
    // An empty buffer after the refill attempt means that reading failed; without this test the
    // loop would never end.
    if (h->bufferCount < count && (RawAtEnd(*h) || h->bufferCount == 0)) {
      complete = false;
      count = h->bufferCount;
    }
    int32_t take = std::min(h->bufferCount, count);
    if (take > 0) std::memcpy(out, h->buffer.data() + h->bufferStart, size_t(take));
    out += take;
    count -= take;
    h->bufferStart += take;
    h->bufferCount -= take;
    if (h->bufferCount == 0) h->bufferStart = 0;
  }
  return complete;
}

bool DataFileRawWrite(int32_t handle, const void* source, int32_t count) {
  rawFileHandle* h = FindRaw(handle);
  if (!h || count < 0) return false;
  const auto* at = static_cast<const uint8_t*>(source);
  size_t left = size_t(count);
  while (left > 0) {
    ssize_t n = ::write(h->file.get(), at, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // The flag stays set for the life of the handle, so a caller can write many pieces and ask
      // once at the end.
      h->writeFailed = true;
      return false;
    }
    at += n;
    left -= size_t(n);
  }
  return true;
}

bool DataFileRawSeek(int32_t handle, int32_t position) {
  rawFileHandle* h = FindRaw(handle);
  if (!h) return false;
  // The buffered bytes belong to the old position and must not be served after the move.
  h->bufferStart = 0;
  h->bufferCount = 0;
  if (position < 0 || ::lseek(h->file.get(), off_t(position), SEEK_SET) < 0) {
    if (h->writing) h->writeFailed = true;
    return false;
  }
  return true;
}

int32_t DataFileRawPosition(int32_t handle) {
  rawFileHandle* h = FindRaw(handle);
  if (!h) return -1;
  off_t at = ::lseek(h->file.get(), 0, SEEK_CUR);
  // Subtracts what was read ahead: with the descriptor at 5000 and 500 bytes unread, the caller is
  // at 4500.
  return at < 0 ? -1 : DiskFileClampToInt32(int64_t(at) - h->bufferCount);
}

int32_t DataFileRawSize(int32_t handle) {
  rawFileHandle* h = FindRaw(handle);
  return h ? DiskFileClampToInt32(DiskFileSize(h->file.get())) : 0;
}

bool DataFileRawEof(int32_t handle) {
  rawFileHandle* h = FindRaw(handle);
  if (!h) return true;
  return h->bufferCount == 0 && RawAtEnd(*h);
}

void DataFileRawClose(int32_t handle) {
  // Erasing destroys the fileDescriptor, which closes the file. An unknown number changes nothing.
  std::erase_if(g.raws, [&](const auto& h) { return h->id == handle; });
}

bool DataFileRawWriteFailed(int32_t handle) {
  rawFileHandle* h = FindRaw(handle);
  return !h || h->writeFailed;
}

bool DataFileRawSync(int32_t handle) {
  rawFileHandle* h = FindRaw(handle);
  return h && ::fsync(h->file.get()) == 0;
}

void DataFileRawCloseAll() { g = diskFileState{}; }
