/*
 * Finds and reads game data by name through integer handles, whether the bytes lie in memory,
 * inside an archive or in a plain disk file. Starting indexes the archives first and collects the
 * patches second, because patches are also recognised from archive entries. Opening a name settles
 * on a patch that has it, then tries memory, archive and disk in that order; reading, seeking and
 * the end test branch on the source the handle holds. Everything works on one global state without
 * locks, so calls must not overlap between threads.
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

#include "framework/rynArchive.h"
#include "framework/rynDiskFile.h"
#include "framework/rynLog.h"
#include "framework/rynUtilities.h"
#include "platform/Platform.h"

namespace fs = std::filesystem;

namespace {

// ---- Module records ------------------------------------------------------

struct archiveInfo {
  std::string name;  // upper-cased file name
  std::string path;  // the file as found on disk
  // Size when the archives were indexed; DataFileCache checks an entry's range against it.
  int64_t fileSize = 0;
  // Number of open handles on this archive; they share the one descriptor below.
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

// One open file with a single source: cache when set, else the archive when its index is not
// negative, else disk. For the last two, position is what the caller has consumed, and the read
// position in the source is ahead of it by bufferCount bytes.
struct dataFileHandle {
  int32_t id = 0;
  int32_t archive = -1;
  bool open = false;
  int64_t position = 0;
  // Absolute offset in the archive file, kept per handle because handles on one archive share its
  // descriptor and must not disturb each other.
  int64_t archiveReadPosition = 0;
  int32_t size = 0;
  int64_t startOffset = 0;
  std::shared_ptr<memoryFile> cache;
  fileDescriptor disk;
  // Set when a read comes back short, cleared by a seek.
  bool diskAtEnd = false;
  // Bytes [bufferStart, bufferStart + bufferCount) of the buffer are unread.
  std::array<uint8_t, kDiskBufferSize> buffer{};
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
  std::unordered_map<std::string, size_t> firstInIndex;  // upper-cased name -> first index position
  utilArrayString patches;
  std::vector<std::shared_ptr<memoryFile>> cache;
  std::vector<std::unique_ptr<dataFileHandle>> handles;
  // Starts at 1 because 0 is what a failed open returns.
  int32_t nextHandle = 1;
  std::map<std::string, folderListing> listings;
};
dataFileState g;

// The handles are held by unique_ptr, so the pointer stays valid while others are opened, but not
// after this one is closed.
dataFileHandle* FindHandle(int32_t id) {
  for (auto& h : g.handles)
    if (h->id == id) return h->open ? h.get() : nullptr;
  return nullptr;
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Splits at both kinds of slash and drops empty parts, so "A\B//C" and "/A/B/C/" both give A, B
// and C.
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

// Returns null when the path is not a readable folder. The pointer leads into g.listings and its
// contents hold until the same folder is listed again.
const folderListing* Listing(const std::string& folder) {
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return nullptr;
  auto it = g.listings.find(folder);
  if (it != g.listings.end() && it->second.settled && it->second.modified.tv_sec == st.st_mtim.tv_sec &&
      it->second.modified.tv_nsec == st.st_mtim.tv_nsec)
    return &it->second;
  folderListing listing;
  // Taken before the folder is scanned, so a change made during the scan shows as a newer time at
  // the next lookup.
  listing.modified = st.st_mtim;
  struct timespec now {};
  ::clock_gettime(CLOCK_REALTIME, &now);
  auto ns = [](const struct timespec& t) { return int64_t(t.tv_sec) * 1'000'000'000 + t.tv_nsec; };
  // A folder changed 50 ms ago is listed again at the next lookup; one changed 200 ms ago keeps
  // its listing until its time differs.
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

// Accepts anything that exists and is not a folder; an empty path, the lookup's answer for "not
// found", is refused.
bool IsDiskFile(const std::string& path) {
  struct stat st {};
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

// Absolute names are taken as they stand instead of under the game folder.
bool IsAbsoluteName(const std::string& name) {
  if (!name.empty() && name[0] == '/') return true;
  if (name.size() < 2) return false;
  return name.find(':') != std::string::npos || name.compare(0, 2, "\\\\") == 0 || name.compare(0, 2, "//") == 0;
}

std::string DiskPathOf(const std::string& name) {
  if (!IsAbsoluteName(name)) return DataFileFindOnDisk(g.gameFolder, name);
  // From the root the lookup still ignores case; the other absolute names must exist exactly as
  // written.
  if (name[0] == '/') return DataFileFindOnDisk("/", name);
  return PathExists(name) ? name : std::string();
}

const archiveFileInfo* FindInIndex(const std::string& upperName) {
  auto it = g.firstInIndex.find(upperName);
  return it == g.firstInIndex.end() ? nullptr : &g.index[it->second];
}

// Puts the first patch that holds the name in front of it. With PATCH000012 and PATCH000003 both
// holding "A.BIN", the descending order yields "PATCH000012\A.BIN". Within a patch, disk or index
// will do. A name in no patch comes back unchanged, even if it exists nowhere.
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
    // Joined without a separator, so gameFolder has to end in one.
    if (!fs::is_regular_file(g.gameFolder + name, ec)) continue;
    names.push_back(upper);
    onDisk[upper] = name;
  }
  UtilSortStringsAscending(names);
  for (const std::string& upper : names) {
    archiveInfo info;
    info.name = upper;
    info.path = g.gameFolder + onDisk[upper];
    // This descriptor serves only to read the size and directory; info.file stays unset until
    // OpenResolved needs the archive.
    fileDescriptor fd = DiskFileOpenForReading(info.path);
    if (!fd) continue;
    info.fileSize = DiskFileSize(fd.get());
    // The complete flag is not consulted: an archive damaged midway still contributes the entries
    // before the damage.
    archiveDirectory dir = ArchiveReadDirectory(fd.get());
    // The position this archive takes when it is pushed below. Files that could not be opened use
    // up no number, so entry.archive matches g.archives.
    int32_t archive = int32_t(g.archives.size());
    for (archiveEntry& e : dir.entries) {
      archiveFileInfo entry;
      entry.name = UtilUpperCase(std::move(e.name));
      entry.archive = archive;
      entry.size = e.size;
      entry.offset = e.offset;
      // emplace keeps an existing position, so when two archives hold the same name, the one first
      // in ascending order wins.
      g.firstInIndex.emplace(entry.name, g.index.size());
      g.index.push_back(std::move(entry));
    }
    g.archives.push_back(std::move(info));
  }
}

// Tests only the first 11 characters, "PATCH" and a six-character number; callers check what
// follows.
bool IsPatchNumber(const std::string& upper) {
  return upper.size() >= 11 && upper.compare(0, 5, "PATCH") == 0 && UtilIsPositiveInteger(upper.substr(5, 6));
}

// A patch is either an 11-character name in the game folder or the leading folder of an archive
// entry: "PATCH000007\TILES.BIN" yields PATCH000007. The index must be filled before this runs.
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
  // The names are equally long, so with zero-padded numbers text order is number order, and
  // Resolve meets the highest patch first.
  UtilSortStringsDescending(g.patches);
}

// Numbers only go up until the module is restarted, so a stale handle finds nothing instead of
// another file.
int32_t AddHandle(std::unique_ptr<dataFileHandle> h) {
  h->id = g.nextHandle++;
  h->open = true;
  g.handles.push_back(std::move(h));
  return g.handles.back()->id;
}

// Takes a name that has been through Resolve and returns 0 when no source has it. Cached names
// must match exactly, while the index ignores case. An archive that can no longer be opened falls
// through to the disk.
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
    if (archive.openCount == 0) archive.file = DiskFileOpenForReading(archive.path);
    if (archive.file) {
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
  fileDescriptor fd = DiskFileOpenForReading(path);
  if (!fd) return 0;
  auto h = std::make_unique<dataFileHandle>();
  // The clamp limits only the reported size; disk reads run to the real end of the file.
  h->size = DiskFileClampToInt32(DiskFileSize(fd.get()));
  h->disk = std::move(fd);
  if (g.logLow) LogWrite("File \"" + resolved + "\" read from disk.");
  return AddHandle(std::move(h));
}

// Fetches up to count bytes of a file or archive entry at its read position:
// never past the entry's end. Returns the number of bytes fetched.
int32_t Fetch(dataFileHandle& h, uint8_t* destination, int32_t count) {
  if (h.archive >= 0) {
    // For an entry at offset 100 with size 50 and a read position of 140, 10 bytes are left, so a
    // request for 4096 fetches 10.
    int64_t left = h.startOffset + h.size - h.archiveReadPosition;
    // A seek past the entry's end makes left negative. A negative read position, possible with a
    // damaged offset, must not go further, since -1 tells DiskFileReadUpTo to use the descriptor's
    // own position.
    if (left <= 0 || h.archiveReadPosition < 0) return 0;
    size_t want = size_t(std::min<int64_t>(count, left));
    size_t got = DiskFileReadUpTo(g.archives[size_t(h.archive)].file.get(), destination, want, h.archiveReadPosition);
    h.archiveReadPosition += int64_t(got);
    return int32_t(got);
  }
  if (h.diskAtEnd) return 0;
  size_t got = DiskFileReadUpTo(h.disk.get(), destination, size_t(count), -1);
  if (got < size_t(count)) h.diskAtEnd = true;
  return int32_t(got);
}

// Moves the unread bytes to the front and fills the space behind them: with 96 bytes unread at
// 4000 of a 4096-byte buffer, up to 4000 new ones follow the 96.
void Refill(dataFileHandle& h) {
  if (h.bufferStart > 0 && h.bufferCount > 0)
    std::memmove(h.buffer.data(), h.buffer.data() + h.bufferStart, size_t(h.bufferCount));
  h.bufferStart = 0;
  h.bufferCount += Fetch(h, h.buffer.data() + h.bufferCount, kDiskBufferSize - h.bufferCount);
}

void EmptyBuffer(dataFileHandle& h) {
  h.bufferStart = 0;
  h.bufferCount = 0;
}

bool HandleAtEnd(const dataFileHandle& h) {
  if (h.cache) return h.position >= h.size;
  // Buffered bytes are still owed to the caller, even when the source itself has reached its end.
  if (h.bufferCount > 0) return false;
  if (h.archive >= 0) return h.position >= h.size;
  if (h.diskAtEnd) return true;
  // With the buffer empty, the descriptor stands where the caller does, so its position can be
  // compared with the file's size.
  off_t at = ::lseek(h.disk.get(), 0, SEEK_CUR);
  return at < 0 || int64_t(at) >= DiskFileSize(h.disk.get());
}

// The last handle on an archive closes the shared descriptor. The open flag keeps a second call
// from lowering the count twice.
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
  DataFileRawCloseAll();
  g.logLow = ParamPresent("-logLow");
  LogVersion("rynDataFile - Version 1.0");
  g.gameFolder = UtilGameFolder();
  ReadArchives();
  ReadPatches();
}

void DataFileStop() {
  for (auto& h : g.handles) CloseHandle(*h);
  g = dataFileState{};
  DataFileRawCloseAll();
}

// ---- Finding files on disk -------------------------------------------------

std::string DataFileFindOnDisk(const std::string& folder, const std::string& name) {
  std::vector<std::string> parts = SplitName(name);
  if (parts.empty()) return {};
  // A leading slash starts at the root and ignores the folder passed in.
  std::string at = (!name.empty() && name[0] == '/') ? "/" : folder;
  if (!at.empty() && !IsSeparator(at.back())) at += '/';
  for (size_t i = 0; i < parts.size(); ++i) {
    const std::string& part = parts[i];
    std::string exact = at + part;
    // The spelling given is tried first, so it beats a name that differs only in case, and a
    // folder is listed only when needed. There is no backtracking: later parts are sought only
    // below the match already chosen.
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
    // The clamp covers a position sought past the end, which reads as 0 bytes.
    int64_t n = std::clamp<int64_t>(int64_t(h->size) - h->position, 0, count);
    if (n > 0) std::memcpy(out, h->cache->data.data() + h->position, size_t(n));
    h->position += n;
    return int32_t(n);
  }

  int32_t done = 0;
  while (count > 0) {
    // With the buffer empty, whole buffers' worth go straight to the
    // destination: the same bytes, without copying them twice.
    if (h->bufferCount == 0 && count >= kDiskBufferSize) {
      int32_t n = Fetch(*h, out + done, count);
      if (n == 0) break;
      done += n;
      count -= n;
      h->position += n;
      continue;
    }
    // At the end of the source this adds nothing, but bytes still buffered are handed out before
    // the loop stops.
    if (h->bufferCount < kDiskRefillBelow) Refill(*h);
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

// True only for the whole block. On a short read the bytes that were there have been copied and
// the position has moved past them.
bool DataFileReadBlock(int32_t handle, void* destination, int32_t count) {
  return DataFileRead(handle, destination, count) == count;
}

// A line ends at a carriage return, and line feeds are dropped wherever they occur: "AB\r\nCD"
// gives "AB", then "CD", the second call skipping the line feed left behind.
std::string DataFileReadLine(int32_t handle) {
  std::string line;
  char c;
  while (DataFileReadBlock(handle, &c, 1)) {
    if (c == '\r') break;
    if (c != '\n') line += c;
  }
  return line;
}

bool DataFileSeek(int32_t handle, int32_t position) {
  dataFileHandle* h = FindHandle(handle);
  if (!h || position < 0) return false;
  if (!h->cache && h->archive < 0) {
    // Done before any field changes, so a failed seek leaves the handle as it was.
    if (::lseek(h->disk.get(), off_t(position), SEEK_SET) < 0) return false;
    h->diskAtEnd = false;
  }
  if (h->archive >= 0) h->archiveReadPosition = h->startOffset + position;
  // The buffered bytes belong to the old position and would otherwise be delivered as if they lay
  // at the new one.
  EmptyBuffer(*h);
  h->position = position;
  return true;
}

int32_t DataFilePosition(int32_t handle) {
  dataFileHandle* h = FindHandle(handle);
  return h ? DiskFileClampToInt32(h->position) : -1;
}

int32_t DataFileSize(int32_t handle) {
  dataFileHandle* h = FindHandle(handle);
  return h ? h->size : 0;
}

// An unknown handle counts as being at its end, so a loop that reads until then stops.
bool DataFileEof(int32_t handle) {
  dataFileHandle* h = FindHandle(handle);
  return !h || HandleAtEnd(*h);
}

void DataFileClose(int32_t handle) {
  auto it = std::find_if(g.handles.begin(), g.handles.end(), [&](const auto& h) { return h->id == handle; });
  if (it == g.handles.end()) return;
  CloseHandle(**it);
  g.handles.erase(it);
}

// Loads a whole file into memory under its resolved name, the name OpenResolved compares. Caching
// it again succeeds without reading, and an empty file can be cached too.
bool DataFileCache(const std::string& name) {
  std::string resolved = Resolve(name);
  for (const auto& cached : g.cache)
    if (cached->name == resolved) return true;
  int32_t handle = OpenResolved(resolved);
  if (!handle) return false;
  dataFileHandle* h = FindHandle(handle);
  // An archive entry whose data lies past the end of its archive cannot be
  // read whole: fail before allocating for a size that is not there.
  if (h->archive >= 0 && (h->startOffset < 0 || h->startOffset + h->size > g.archives[size_t(h->archive)].fileSize)) {
    DataFileClose(handle);
    return false;
  }
  auto file = std::make_shared<memoryFile>();
  file->name = resolved;
  file->size = h->size;
  file->data.resize(size_t(file->size));
  // A file that delivers fewer bytes than its size is not cached.
  bool ok = DataFileReadBlock(handle, file->data.data(), file->size);
  DataFileClose(handle);
  if (ok) g.cache.push_back(std::move(file));
  return ok;
}

void DataFileUncache(const std::string& name) {
  std::string resolved = Resolve(name);
  auto it = std::find_if(g.cache.begin(), g.cache.end(), [&](const auto& c) { return c->name == resolved; });
  if (it == g.cache.end()) return;
  // Handles still reading from this copy are removed with it, so their numbers stop working. This
  // comes before the erase below because it compares against the element it points to.
  std::erase_if(g.handles, [&](const auto& h) { return h->cache == *it; });
  g.cache.erase(it);
}

// ---- Other -----------------------------------------------------------------

// The dynamic linker's own search (its cache, LD_LIBRARY_PATH, the system
// folders) stands in for the folders a library is looked for in.
bool DataFileFindInSearchPath(const std::string& fileName) { return PlatformLibraryPresent(fileName); }

// Returns nothing only when the file cannot be opened; an empty file gives an empty vector.
std::optional<std::vector<uint8_t>> DataFileReadAll(const std::string& name) {
  int32_t file = DataFileOpen(name);
  if (file <= 0) return std::nullopt;
  // Read in pieces, so that a damaged size field cannot make this allocate
  // more than the source really delivers. A small file is read in one piece
  // of its size (and one byte to see the end), so nothing more is cleared.
  constexpr int32_t kPiece = 1 << 20;
  std::vector<uint8_t> bytes;
  int32_t declared = DataFileSize(file);
  // The reservation is capped at 268,435,456 bytes plus one, whatever the size field claims.
  if (declared > 0) bytes.reserve(size_t(std::min(declared, int32_t(1) << 28)) + 1);
  // A file of 1000 bytes asks for 1001, gets 1000 and is done in one read. One of exactly
  // 1,048,576 bytes fills the first piece and needs a second read, which returns 0, to see the
  // end.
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
