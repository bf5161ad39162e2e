/*
 * Serves game data by name from three sources, tried in this order: files held in memory, entries
 * of .VPA archives, and loose files on disk. DataFileStart fills the shared state g with the
 * archive index and the patch prefixes; opening a name first resolves it against the patches, then
 * returns an integer handle with its own position and buffer. Fetch is where buffered reads of
 * archive entries and disk files part ways, while memory files are copied directly. A second,
 * separate set of raw handles reads and writes disk paths without any name resolution.
 * DataFileStart must run before names are opened, because it resets g and sets the game folder.
 */
#include "framework/rynDataFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <system_error>
#include <unordered_map>
#include <utility>

#include "framework/rynBytes.h"
#include "framework/rynLog.h"
#include "framework/rynUtilities.h"
#include "platform/Platform.h"

namespace fs = std::filesystem;

namespace {

constexpr int32_t kBufferSize = 4096;
// A buffer with fewer unread bytes than this is topped up before the next copy, so each refill
// asks for more than 2048 bytes and small reads rarely cost a system call.
constexpr int32_t kRefillBelow = 2048;

// Owns one POSIX file descriptor.
class fileDescriptor {
 public:
  fileDescriptor() = default;
  explicit fileDescriptor(int fd) : fd_(fd) {}
  // Leaving -1 behind keeps a single owner: the moved-from object's destructor then closes
  // nothing.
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
  void Reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

// Returns an empty descriptor on failure. The type check uses the descriptor just opened, not the
// path, so it judges the very file that will be read.
fileDescriptor OpenForReading(const std::string& path) {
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

int64_t FileSizeOf(int fd) {
  struct stat st {};
  return ::fstat(fd, &st) == 0 ? int64_t(st.st_size) : 0;
}

// Positions and sizes are 64-bit inside but 32-bit to callers; a 3,000,000,000-byte file reports
// 2,147,483,647 instead of a negative size.
int32_t ClampToInt32(int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// Reads up to count bytes at offset (or at the file position when offset is
// negative), retrying after interruptions and partial reads. Returns the
// number of bytes read; an error counts as the end.
size_t ReadUpTo(int fd, void* destination, size_t count, int64_t offset) {
  auto* at = static_cast<uint8_t*>(destination);
  size_t done = 0;
  while (done < count) {
    // pread does not move the descriptor's file position, so several handles can read different
    // entries through one archive descriptor without disturbing each other.
    ssize_t n = offset >= 0 ? ::pread(fd, at + done, count - done, off_t(offset + int64_t(done)))
                            : ::read(fd, at + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += size_t(n);
  }
  return done;
}

// ---- Archive directories -------------------------------------------------

// A sequential source of bytes for the directory parser: the archive file
// through a 4096-byte buffer, or bytes in memory.
class fileSource {
 public:
  explicit fileSource(int fd) : fd_(fd) {}
  // One call may span several buffer fills. On false, some bytes may already have been copied and
  // consumed, so the source is of no further use to the parser, which stops there.
  bool Read(void* destination, size_t count) {
    auto* out = static_cast<uint8_t*>(destination);
    while (count > 0) {
      if (start_ == end_) {
        start_ = 0;
        end_ = ReadUpTo(fd_, buffer_.data(), buffer_.size(), -1);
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
  // Counts the bytes handed out, not those fetched ahead into the buffer, so it is the file offset
  // of the next unparsed byte.
  int64_t Position() const { return position_; }

 private:
  int fd_;
  std::array<uint8_t, kBufferSize> buffer_{};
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

// Reads a 5-byte magic, a 16-bit version and a 32-bit entry count, then the entries back to back.
// On damage it returns the entries read up to that point, with stoppedAt giving the offset of the
// field or entry that failed and complete left unset; callers may still use the partial list.
template <typename Source>
archiveDirectory ParseDirectory(Source& source) {
  archiveDirectory dir;
  auto stop = [&](int64_t at, std::string problem) {
    dir.stoppedAt = at;
    dir.problem = std::move(problem);
    return dir;
  };
  auto u16 = [](const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); };
  auto i32 = [](const uint8_t* p) {
    return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
  };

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
  // A count of zero or less skips the loop and yields a complete, empty directory.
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
    // The length byte counts the header bytes after itself, of which 10 are known: offset 4, size
    // 4, name length 2. A value of 14 therefore means 4 extra bytes to step over, and the largest,
    // 255, means 245, which fits the scratch array. Values below 10 are treated as 10.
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

// ---- Module records ------------------------------------------------------

struct archiveInfo {
  std::string name;  // upper-cased file name
  std::string path;  // the file as found on disk
  int64_t fileSize = 0;
  // Counts the handles that share the descriptor below; it is opened for the first one and closed
  // with the last.
  int32_t openCount = 0;
  fileDescriptor file;  // open while openCount > 0
};

struct archiveFileInfo {
  std::string name;  // upper-cased
  int32_t archive = 0;
  int32_t size = 0;
  int32_t offset = 0;
};

struct memoryFile {
  std::string name;  // the resolved name, as given
  std::vector<uint8_t> data;
  int32_t size = 0;
};

// The source of a handle is told by its fields: cache set means memory, otherwise archive of 0 or
// more is an index into g.archives, otherwise the file is the disk descriptor. The code tests them
// in that sense, so only one may be set.
struct dataFileHandle {
  int32_t id = 0;
  int32_t archive = -1;
  bool open = false;
  // The offset the caller has consumed up to, relative to the start of the file or entry. The read
  // position of the source runs ahead of it by the unread bytes in the buffer.
  int64_t position = 0;
  // Absolute offset in the archive file of the next byte to fetch, not relative to the entry.
  int64_t archiveReadPosition = 0;
  int32_t size = 0;
  int64_t startOffset = 0;
  // Shared with the cache list, so the bytes stay alive as long as a handle refers to them.
  std::shared_ptr<memoryFile> cache;
  fileDescriptor disk;
  // Set when a disk read came up short; further fetches then return nothing until a seek clears
  // it.
  bool diskAtEnd = false;
  // Bytes [bufferStart, bufferStart + bufferCount) of the buffer are unread.
  std::array<uint8_t, kBufferSize> buffer{};
  int32_t bufferStart = 0;
  int32_t bufferCount = 0;
};

struct rawFileHandle {
  int32_t id = 0;
  bool open = false;
  bool writing = false;
  bool writeFailed = false;
  fileDescriptor file;
  std::array<uint8_t, kBufferSize> buffer{};
  int32_t bufferStart = 0;
  int32_t bufferCount = 0;
};

// One folder's listing for the case-insensitive lookup: upper-cased name to
// the name on disk (the smallest, when several differ only in case). Kept
// while the folder's modification time stays the same; a listing taken
// within kSettleNs of that time is not trusted (file times are coarser than
// the clock, so a change right after it could leave the time unchanged).
struct folderListing {
  struct timespec modified {};
  bool settled = false;
  std::unordered_map<std::string, std::string> byUpperName;
};
constexpr int64_t kSettleNs = 100'000'000;

struct dataFileState {
  bool logLow = false;
  std::string gameFolder;
  std::vector<archiveInfo> archives;
  std::vector<archiveFileInfo> index;
  // Holds positions rather than pointers, because the index vector moves its elements as it grows.
  std::unordered_map<std::string, size_t> firstInIndex;  // upper-cased name -> first index position
  utilArrayString patches;
  std::vector<std::shared_ptr<memoryFile>> cache;
  std::vector<std::unique_ptr<dataFileHandle>> handles;
  std::vector<std::unique_ptr<rawFileHandle>> raws;
  int32_t nextHandle = 1;
  int32_t nextRaw = 1;
  std::map<std::string, folderListing> listings;
};
dataFileState g;

dataFileHandle* FindHandle(int32_t id) {
  for (auto& h : g.handles)
    if (h->id == id) return h->open ? h.get() : nullptr;
  return nullptr;
}

rawFileHandle* FindRaw(int32_t id) {
  for (auto& h : g.raws)
    if (h->id == id) return h->open ? h.get() : nullptr;
  return nullptr;
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Empty parts are dropped, so "a\\b//c" gives a, b, c and leading or trailing separators make no
// difference.
std::vector<std::string> SplitName(const std::string& name) {
  std::vector<std::string> parts;
  std::string part;
  for (char c : name) {
    if (IsSeparator(c)) {
      if (!part.empty()) parts.push_back(std::move(part));
      part.clear();
    } else {
      part += c;
    }
  }
  if (!part.empty()) parts.push_back(std::move(part));
  return parts;
}

// Returns null when the folder cannot be read as one. The pointer leads into g.listings, and a
// later call for the same folder may replace the contents behind it, so use it at once and do not
// keep it.
const folderListing* Listing(const std::string& folder) {
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return nullptr;
  auto it = g.listings.find(folder);
  if (it != g.listings.end() && it->second.settled && it->second.modified.tv_sec == st.st_mtim.tv_sec &&
      it->second.modified.tv_nsec == st.st_mtim.tv_nsec)
    return &it->second;
  folderListing listing;
  listing.modified = st.st_mtim;
  struct timespec now {};
  ::clock_gettime(CLOCK_REALTIME, &now);
  auto ns = [](const struct timespec& t) { return int64_t(t.tv_sec) * 1'000'000'000 + t.tv_nsec; };
  listing.settled = ns(now) - ns(st.st_mtim) > kSettleNs;
  std::error_code ec;
  for (fs::directory_iterator at(folder, ec), end; !ec && at != end; at.increment(ec)) {
    std::string name = at->path().filename().string();
    auto [slot, added] = listing.byUpperName.emplace(UtilUpperCase(name), name);
    if (!added && name < slot->second) slot->second = name;
  }
  return &(g.listings[folder] = std::move(listing));
}

bool PathExists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

bool IsDiskFile(const std::string& path) {
  struct stat st {};
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

// Absolute names are taken as they stand instead of under the game folder.
bool IsAbsoluteName(const std::string& name) {
  // Besides a leading slash, a colon anywhere in a name of two or more characters makes it
  // absolute, which covers drive-letter names such as "C:\\x".
  if (!name.empty() && name[0] == '/') return true;
  if (name.size() < 2) return false;
  return name.find(':') != std::string::npos || name.compare(0, 2, "\\\\") == 0 || name.compare(0, 2, "//") == 0;
}

// Only names that start with a slash get the case-insensitive walk from the root. The other
// absolute forms must exist exactly as spelled, and an empty result means not found.
std::string DiskPathOf(const std::string& name) {
  if (!IsAbsoluteName(name)) return DataFileFindOnDisk(g.gameFolder, name);
  if (name[0] == '/') return DataFileFindOnDisk("/", name);
  return PathExists(name) ? name : std::string();
}

const archiveFileInfo* FindInIndex(const std::string& upperName) {
  auto it = g.firstInIndex.find(upperName);
  return it == g.firstInIndex.end() ? nullptr : &g.index[it->second];
}

// Tries the patches in list order, sorted descending, and takes the first that has the file. With
// PATCH000002 and PATCH000001 present, "a.ogg" is looked for as "PATCH000002\\a.ogg", then
// "PATCH000001\\a.ogg", and only then left as it is. The returned name is not checked: opening it
// may still fail.
std::string Resolve(const std::string& name) {
  for (const std::string& patch : g.patches) {
    std::string candidate = patch + "\\" + name;
    if (IsDiskFile(DataFileFindOnDisk(g.gameFolder, candidate)) || FindInIndex(UtilUpperCase(candidate)))
      return candidate;
  }
  return name;
}

void ReadArchives() {
  const folderListing* listing = Listing(g.gameFolder);
  if (!listing) return;
  utilArrayString names;
  std::map<std::string, std::string> onDisk;  // upper-cased name -> name on disk
  for (const auto& [upper, name] : listing->byUpperName) {
    if (upper.size() < 4 || upper.compare(upper.size() - 4, 4, ".VPA") != 0) continue;
    std::error_code ec;
    if (!fs::is_regular_file(g.gameFolder + name, ec)) continue;
    names.push_back(upper);
    onDisk[upper] = name;
  }
  // Archive order decides which entry wins when two archives hold the same name, and the listing
  // is an unordered map, so sorting is what makes the result repeatable.
  UtilSortStringsAscending(names);
  for (const std::string& upper : names) {
    archiveInfo info;
    info.name = upper;
    info.path = g.gameFolder + onDisk[upper];
    fileDescriptor fd = OpenForReading(info.path);
    if (!fd) continue;
    info.fileSize = FileSizeOf(fd.get());
    fileSource source(fd.get());
    // A directory that stops early still contributes the entries read before the damage. The
    // descriptor used here closes at the end of this pass; the archive is opened again when one of
    // its entries is.
    archiveDirectory dir = ParseDirectory(source);
    int32_t archive = int32_t(g.archives.size());
    for (archiveEntry& e : dir.entries) {
      archiveFileInfo entry;
      entry.name = UtilUpperCase(std::move(e.name));
      entry.archive = archive;
      entry.size = e.size;
      entry.offset = e.offset;
      // emplace leaves an existing key alone, so the first entry of a name, in archive order, is
      // the one found later.
      g.firstInIndex.emplace(entry.name, g.index.size());
      g.index.push_back(std::move(entry));
    }
    g.archives.push_back(std::move(info));
  }
}

bool IsPatchNumber(const std::string& upper) {
  // Accepts names that begin with PATCH and a six-character number, such as PATCH000123. Longer
  // names pass too, so that full entry names can be tested; callers check what follows the 11
  // characters.
  return upper.size() >= 11 && upper.compare(0, 5, "PATCH") == 0 && UtilIsPositiveInteger(upper.substr(5, 6));
}

// Collects patches from names in the game folder and from the leading folder of archive entries:
// "PATCH000002\\MUSIC\\A.OGG" adds PATCH000002. It reads g.index, so it must run after
// ReadArchives.
void ReadPatches() {
  if (const folderListing* listing = Listing(g.gameFolder)) {
    for (const auto& [upper, name] : listing->byUpperName)
      if (upper.size() == 11 && IsPatchNumber(upper) && !UtilStringInList(upper, g.patches)) g.patches.push_back(upper);
  }
  for (const archiveFileInfo& e : g.index) {
    if (e.name.size() < 12 || !IsSeparator(e.name[11]) || !IsPatchNumber(e.name)) continue;
    std::string patch = e.name.substr(0, 11);
    if (!UtilStringInList(patch, g.patches)) g.patches.push_back(patch);
  }
  UtilSortStringsDescending(g.patches);
}

// Ids start at 1 and count up, so 0 is free to mean that opening failed, and a closed id is not
// handed out again until the module state is reset.
int32_t AddHandle(std::unique_ptr<dataFileHandle> h) {
  h->id = g.nextHandle++;
  h->open = true;
  g.handles.push_back(std::move(h));
  return g.handles.back()->id;
}

// Expects a name that has been through Resolve. Memory files match by exact spelling, archive
// entries in upper case. If the archive itself can no longer be opened, the search goes on to the
// disk instead of failing.
int32_t OpenResolved(const std::string& resolved) {
  for (const auto& cached : g.cache) {
    if (cached->name != resolved) continue;
    auto h = std::make_unique<dataFileHandle>();
    h->cache = cached;
    h->size = cached->size;
    return AddHandle(std::move(h));
  }

  if (const archiveFileInfo* entry = FindInIndex(UtilUpperCase(resolved))) {
    archiveInfo& archive = g.archives[size_t(entry->archive)];
    if (archive.openCount == 0) archive.file = OpenForReading(archive.path);
    if (archive.file) {
      // Counted only once the archive is open, so that each count is matched by one CloseHandle.
      ++archive.openCount;
      auto h = std::make_unique<dataFileHandle>();
      h->archive = entry->archive;
      h->startOffset = entry->offset;
      h->archiveReadPosition = entry->offset;
      // A negative size in a damaged directory reads as an empty entry.
      h->size = std::max(entry->size, 0);
      return AddHandle(std::move(h));
    }
  }

  std::string path = DiskPathOf(resolved);
  if (path.empty()) return 0;
  fileDescriptor fd = OpenForReading(path);
  if (!fd) return 0;
  auto h = std::make_unique<dataFileHandle>();
  h->size = ClampToInt32(FileSizeOf(fd.get()));
  h->disk = std::move(fd);
  if (g.logLow) LogWrite("File \"" + resolved + "\" read from disk.");
  return AddHandle(std::move(h));
}

// Fetches up to count bytes of a file or archive entry at its read position:
// never past the entry's end. Returns the number of bytes fetched.
int32_t Fetch(dataFileHandle& h, uint8_t* destination, int32_t count) {
  if (h.archive >= 0) {
    // For an entry of 300 bytes at offset 1000 with the read position at 1200, 100 bytes are left,
    // so a request for 4096 fetches 100 and never runs into the next entry.
    int64_t left = h.startOffset + h.size - h.archiveReadPosition;
    // The negative check matters because ReadUpTo takes a negative offset to mean the descriptor's
    // own position, which would return bytes from an unrelated place when a damaged directory
    // gives a negative offset.
    if (left <= 0 || h.archiveReadPosition < 0) return 0;
    size_t want = size_t(std::min<int64_t>(count, left));
    size_t got = ReadUpTo(g.archives[size_t(h.archive)].file.get(), destination, want, h.archiveReadPosition);
    h.archiveReadPosition += int64_t(got);
    return int32_t(got);
  }
  if (h.diskAtEnd) return 0;
  size_t got = ReadUpTo(h.disk.get(), destination, size_t(count), -1);
  if (got < size_t(count)) h.diskAtEnd = true;
  return int32_t(got);
}

// Slides the unread bytes to the front and fills the space behind them. With 1096 unread bytes
// starting at 3000, those move to 0 and up to 3000 more are fetched. The regions can overlap,
// hence memmove.
void Refill(dataFileHandle& h) {
  if (h.bufferStart > 0 && h.bufferCount > 0)
    std::memmove(h.buffer.data(), h.buffer.data() + h.bufferStart, size_t(h.bufferCount));
  h.bufferStart = 0;
  h.bufferCount += Fetch(h, h.buffer.data() + h.bufferCount, kBufferSize - h.bufferCount);
}

void EmptyBuffer(dataFileHandle& h) {
  h.bufferStart = 0;
  h.bufferCount = 0;
}

bool HandleAtEnd(const dataFileHandle& h) {
  if (h.cache) return h.position >= h.size;
  // Must come before the descriptor is asked: its position is already past the bytes waiting in
  // the buffer.
  if (h.bufferCount > 0) return false;
  if (h.archive >= 0) return h.position >= h.size;
  if (h.diskAtEnd) return true;
  off_t at = ::lseek(h.disk.get(), 0, SEEK_CUR);
  return at < 0 || int64_t(at) >= FileSizeOf(h.disk.get());
}

// The open flag keeps a second call from lowering the archive's count twice. The record stays in
// g.handles, and a disk descriptor closes only when the record is destroyed.
void CloseHandle(dataFileHandle& h) {
  if (h.open && !h.cache && h.archive >= 0) {
    archiveInfo& archive = g.archives[size_t(h.archive)];
    if (--archive.openCount <= 0) {
      archive.openCount = 0;
      archive.file.Reset();
    }
  }
  h.open = false;
}

}  // namespace

// ---- Module start and stop -------------------------------------------------

void DataFileStart() {
  g = dataFileState{};
  g.logLow = ParamPresent("-logLow");
  LogVersion("rynDataFile - Version 1.0");
  g.gameFolder = UtilGameFolder();
  ReadArchives();
  ReadPatches();
}

void DataFileStop() {
  for (auto& h : g.handles) CloseHandle(*h);
  g = dataFileState{};
}

// ---- Finding files on disk -------------------------------------------------

std::string DataFileFindOnDisk(const std::string& folder, const std::string& name) {
  // Walks the name one part at a time, taking the exact spelling if it exists and otherwise the
  // folder listing's match without regard to case. With "music/theme.ogg" under "/game/", the name
  // "Music\\Theme.ogg" becomes "/game/music/theme.ogg". A part without a match gives an empty
  // string, as does an empty name, and a name starting with a slash ignores the folder.
  std::vector<std::string> parts = SplitName(name);
  if (parts.empty()) return {};
  std::string at = (!name.empty() && name[0] == '/') ? "/" : folder;
  if (!at.empty() && !IsSeparator(at.back())) at += '/';
  for (size_t i = 0; i < parts.size(); ++i) {
    const std::string& part = parts[i];
    std::string exact = at + part;
    if (PathExists(exact)) {
      at = std::move(exact);
    } else {
      const folderListing* listing = Listing(at.empty() ? "." : at);
      if (!listing) return {};
      auto found = listing->byUpperName.find(UtilUpperCase(part));
      if (found == listing->byUpperName.end()) return {};
      at += found->second;
    }
    if (i + 1 < parts.size()) at += '/';
  }
  return at;
}

// ---- Game data by name -----------------------------------------------------

int32_t DataFileOpen(const std::string& name) { return OpenResolved(Resolve(name)); }

int32_t DataFileRead(int32_t handle, void* destination, int32_t count) {
  dataFileHandle* h = FindHandle(handle);
  if (!h || count <= 0) return 0;
  auto* out = static_cast<uint8_t*>(destination);

  if (h->cache) {
    // A seek may have put the position beyond the end; the clamp turns that into a read of 0
    // bytes.
    int64_t n = std::clamp<int64_t>(int64_t(h->size) - h->position, 0, count);
    if (n > 0) std::memcpy(out, h->cache->data.data() + h->position, size_t(n));
    h->position += n;
    return int32_t(n);
  }

  int32_t done = 0;
  // With 96 bytes buffered, a read of 10000 from a long file first tops the buffer up to 4096 and
  // copies that, then fetches the other 5904 straight to the destination. Buffered bytes must go
  // first, since they precede what the source delivers next.
  while (count > 0) {
    // With the buffer empty, whole buffers' worth go straight to the
    // destination: the same bytes, without copying them twice.
    if (h->bufferCount == 0 && count >= kBufferSize) {
      int32_t n = Fetch(*h, out + done, count);
      if (n == 0) break;
      done += n;
      count -= n;
      h->position += n;
      continue;
    }
    if (h->bufferCount < kRefillBelow) Refill(*h);
    if (h->bufferCount == 0) break;  // nothing left before the end
    int32_t take = std::min(h->bufferCount, count);
    std::memcpy(out + done, h->buffer.data() + h->bufferStart, size_t(take));
    h->bufferStart += take;
    h->bufferCount -= take;
    if (h->bufferCount == 0) h->bufferStart = 0;
    done += take;
    count -= take;
    h->position += take;
  }
  return done;
}

// On false, the bytes that were available have still been copied and consumed. A count of 0
// succeeds even for an unknown handle.
bool DataFileReadBlock(int32_t handle, void* destination, int32_t count) {
  return DataFileRead(handle, destination, count) == count;
}

// A carriage return ends the line and line feeds are dropped wherever they occur, so in "ab\r\ncd"
// the feed left over from the first line vanishes at the start of the second. The result is empty
// both for a blank line and at the end; DataFileEof tells them apart.
std::string DataFileReadLine(int32_t handle) {
  std::string line;
  char c;
  while (DataFileReadBlock(handle, &c, 1)) {
    if (c == '\r') break;
    if (c != '\n') line += c;
  }
  return line;
}

// Positions past the end are accepted, and reads there deliver nothing. The buffer has to be
// emptied because its bytes belong to the old place, and the source's own read position is moved
// along with it.
bool DataFileSeek(int32_t handle, int32_t position) {
  dataFileHandle* h = FindHandle(handle);
  if (!h || position < 0) return false;
  if (!h->cache && h->archive < 0) {
    if (::lseek(h->disk.get(), off_t(position), SEEK_SET) < 0) return false;
    h->diskAtEnd = false;
  }
  if (h->archive >= 0) h->archiveReadPosition = h->startOffset + position;
  EmptyBuffer(*h);
  h->position = position;
  return true;
}

int32_t DataFilePosition(int32_t handle) {
  dataFileHandle* h = FindHandle(handle);
  return h ? ClampToInt32(h->position) : -1;
}

int32_t DataFileSize(int32_t handle) {
  dataFileHandle* h = FindHandle(handle);
  return h ? h->size : 0;
}

bool DataFileEof(int32_t handle) {
  dataFileHandle* h = FindHandle(handle);
  // An unknown handle counts as ended, so a loop that reads until the end also stops after a
  // failed open.
  return !h || HandleAtEnd(*h);
}

void DataFileClose(int32_t handle) {
  auto it = std::find_if(g.handles.begin(), g.handles.end(), [&](const auto& h) { return h->id == handle; });
  if (it == g.handles.end()) return;
  CloseHandle(**it);
  g.handles.erase(it);
}

bool DataFileCache(const std::string& name) {
  std::string resolved = Resolve(name);
  // Caching a name twice succeeds without loading it again.
  for (const auto& cached : g.cache)
    if (cached->name == resolved) return true;
  int32_t handle = OpenResolved(resolved);
  if (!handle) return false;
  dataFileHandle* h = FindHandle(handle);
  // An archive entry whose data lies past the end of its archive cannot be
  // read whole: fail before allocating for a size that is not there.
  if (h->archive >= 0 &&
      (h->startOffset < 0 || h->startOffset + h->size > g.archives[size_t(h->archive)].fileSize)) {
    DataFileClose(handle);
    return false;
  }
  auto file = std::make_shared<memoryFile>();
  file->name = resolved;
  file->size = h->size;
  file->data.resize(size_t(file->size));
  // A file that delivers fewer bytes than its size is not kept, so a cached file always holds all
  // the bytes it declares.
  bool ok = DataFileReadBlock(handle, file->data.data(), file->size);
  DataFileClose(handle);
  if (ok) g.cache.push_back(std::move(file));
  return ok;
}

void DataFileUncache(const std::string& name) {
  std::string resolved = Resolve(name);
  auto it = std::find_if(g.cache.begin(), g.cache.end(), [&](const auto& c) { return c->name == resolved; });
  if (it == g.cache.end()) return;
  // Handles still reading this memory file are removed with it; their ids then behave like unknown
  // ones.
  std::erase_if(g.handles, [&](const auto& h) { return h->cache == *it; });
  g.cache.erase(it);
}

// ---- Raw disk files ----------------------------------------------------------

namespace {

// Raw ids are counted apart from data-file ids, so the same number can name one of each, and a
// handle must only be passed to its own family of calls.
int32_t AddRaw(fileDescriptor fd, bool writing) {
  auto h = std::make_unique<rawFileHandle>();
  h->id = g.nextRaw++;
  h->open = true;
  h->writing = writing;
  h->file = std::move(fd);
  g.raws.push_back(std::move(h));
  return g.raws.back()->id;
}

// Looks at the descriptor alone: unread bytes may still wait in the buffer when this is true.
bool RawAtEnd(const rawFileHandle& h) {
  off_t at = ::lseek(h.file.get(), 0, SEEK_CUR);
  return at < 0 || int64_t(at) >= FileSizeOf(h.file.get());
}

}  // namespace

int32_t DataFileRawOpen(const std::string& path) {
  fileDescriptor fd = OpenForReading(path);
  return fd ? AddRaw(std::move(fd), false) : 0;
}

int32_t DataFileRawCreate(const std::string& path) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  return fd >= 0 ? AddRaw(fileDescriptor(fd), true) : 0;
}

bool DataFileRawRead(int32_t handle, void* destination, int32_t count) {
  rawFileHandle* h = FindRaw(handle);
  if (!h) return false;
  auto* out = static_cast<uint8_t*>(destination);
  bool complete = true;
  while (count > 0) {
    if (h->bufferCount < kRefillBelow && !RawAtEnd(*h)) {
      if (h->bufferStart > 0 && h->bufferCount > 0)
        std::memmove(h->buffer.data(), h->buffer.data() + h->bufferStart, size_t(h->bufferCount));
      h->bufferStart = 0;
      h->bufferCount += int32_t(
          ReadUpTo(h->file.get(), h->buffer.data() + h->bufferCount, size_t(kBufferSize - h->bufferCount), -1));
    }
    // When the rest of the file cannot cover the request, the request shrinks to what is buffered.
    // Asking for 16 bytes of a 10-byte file copies 10 and returns false; with nothing buffered the
    // count becomes 0 and the loop ends.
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

// Writes go straight to the descriptor without the handle's buffer, repeating after partial
// writes. An error is remembered in writeFailed, so a caller can make many writes and ask once at
// the end.
bool DataFileRawWrite(int32_t handle, const void* source, int32_t count) {
  rawFileHandle* h = FindRaw(handle);
  if (!h || count < 0) return false;
  const auto* at = static_cast<const uint8_t*>(source);
  size_t left = size_t(count);
  while (left > 0) {
    ssize_t n = ::write(h->file.get(), at, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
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
  h->bufferStart = 0;
  h->bufferCount = 0;
  if (position < 0 || ::lseek(h->file.get(), off_t(position), SEEK_SET) < 0) {
    // Data written after a failed seek would land in the wrong place, so this counts as a failed
    // write.
    if (h->writing) h->writeFailed = true;
    return false;
  }
  return true;
}

int32_t DataFileRawPosition(int32_t handle) {
  rawFileHandle* h = FindRaw(handle);
  if (!h) return -1;
  off_t at = ::lseek(h->file.get(), 0, SEEK_CUR);
  // Reading runs ahead of the caller: with the descriptor at 4096 and 4086 bytes unread, the
  // caller is at 10.
  return at < 0 ? -1 : ClampToInt32(int64_t(at) - h->bufferCount);
}

int32_t DataFileRawSize(int32_t handle) {
  rawFileHandle* h = FindRaw(handle);
  return h ? ClampToInt32(FileSizeOf(h->file.get())) : 0;
}

bool DataFileRawEof(int32_t handle) {
  rawFileHandle* h = FindRaw(handle);
  if (!h) return true;
  return h->bufferCount == 0 && RawAtEnd(*h);
}

void DataFileRawClose(int32_t handle) {
  // Destroying the record closes its file; an unknown handle is ignored.
  std::erase_if(g.raws, [&](const auto& h) { return h->id == handle; });
}

bool DataFileRawWriteFailed(int32_t handle) {
  rawFileHandle* h = FindRaw(handle);
  // An unknown handle reports failure, so a file that could not be created is not taken for a good
  // one.
  return !h || h->writeFailed;
}

bool DataFileRawSync(int32_t handle) {
  rawFileHandle* h = FindRaw(handle);
  return h && ::fsync(h->file.get()) == 0;
}

// ---- Other -----------------------------------------------------------------

// The dynamic linker's own search (its cache, LD_LIBRARY_PATH, the system
// folders) stands in for the folders a library is looked for in.
bool DataFileFindInSearchPath(const std::string& fileName) { return PlatformLibraryPresent(fileName); }

// Takes a plain path, with no patch or game-folder lookup, and leaves the module state alone, so
// it works without DataFileStart.
archiveDirectory DataFileReadArchiveDirectory(const std::string& path) {
  fileDescriptor fd = OpenForReading(path);
  if (!fd) {
    archiveDirectory dir;
    dir.problem = "the file cannot be opened";
    return dir;
  }
  fileSource source(fd.get());
  return ParseDirectory(source);
}

archiveDirectory DataFileParseArchiveDirectory(const void* data, size_t size) {
  memorySource source(data, size);
  return ParseDirectory(source);
}

std::optional<std::vector<uint8_t>> DataFileReadAll(const std::string& name) {
  int32_t file = DataFileOpen(name);
  if (file <= 0) return std::nullopt;
  // Read in pieces, so that a damaged size field cannot make this allocate
  // more than the source really delivers. A small file is read in one piece
  // of its size (and one byte to see the end), so nothing more is cleared.
  constexpr int32_t kPiece = 1 << 20;
  std::vector<uint8_t> bytes;
  int32_t declared = DataFileSize(file);
  if (declared > 0) bytes.reserve(size_t(std::min(declared, int32_t(1) << 28)) + 1);
  // A size of 300 asks for 301 bytes, gets 300 and is done after one read, as the short count
  // proves the end. A size of 3 MiB is read in three full pieces, and a fourth read of 0 bytes
  // ends the loop.
  for (int32_t piece = declared > 0 && declared < kPiece ? declared + 1 : kPiece;; piece = kPiece) {
    size_t at = bytes.size();
    bytes.resize(at + size_t(piece));
    int32_t got = DataFileRead(file, bytes.data() + at, piece);
    bytes.resize(at + size_t(std::max(got, 0)));
    if (got < piece) break;
  }
  DataFileClose(file);
  return bytes;
}
