/*
 * Reports files written in one folder tree by reading inotify events from a non-blocking
 * descriptor. Starting walks the tree and records each folder's watch descriptor with its path;
 * collecting drains the queue and joins that path with an event's file name. Folders that appear
 * later go through the same walk. Everything lives in one global state without a lock, so the
 * calls belong on one thread.
 */
#include "platform/PlatformFileWatch.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <map>

namespace {

constexpr uint32_t kFileEvents = IN_CLOSE_WRITE | IN_MOVED_TO;
// IN_CREATE is asked for only to learn of new folders; a new plain file is reported when its
// writer closes it.
constexpr uint32_t kFolderEvents = kFileEvents | IN_CREATE;

struct fileWatchState {
  int fd = -1;
  std::map<int, std::string> folders;  // watch descriptor -> folder path, with a trailing "/"
};
fileWatchState g;

bool IsFolder(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void Note(std::vector<std::string>& changed, const std::string& path) {
  if (std::find(changed.begin(), changed.end(), path) == changed.end()) changed.push_back(path);
}

// Watches folder and, depth first, the folders below it, until the limit.
// The files found are noted in `found` when given: in a folder made while
// the tree is watched they were written before anyone watched.
void WatchTree(std::string folder, std::vector<std::string>* found = nullptr) {
  if (g.folders.size() >= kPlatformFileWatchFolders) return;
  if (folder.empty() || folder.back() != '/') folder += '/';
  // The watch is set before the listing, so a file finished during the walk is seen by one or the
  // other; Note drops the duplicate.
  const int wd = inotify_add_watch(g.fd, folder.c_str(), kFolderEvents | IN_ONLYDIR);
  if (wd < 0) return;
  // A folder renamed inside the tree keeps its watch descriptor, so this replaces its old path.
  g.folders[wd] = folder;
  DIR* dir = opendir(folder.c_str());
  if (!dir) return;
  std::vector<std::string> below;
  while (const dirent* e = readdir(dir)) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    if (IsFolder(folder + name))
      below.push_back(folder + name);
    else if (found)
      Note(*found, folder + name);
  }
  closedir(dir);
  std::sort(below.begin(), below.end());
  for (const std::string& b : below) WatchTree(b, found);
}

}  // namespace

bool PlatformFileWatchStart(const std::string& folder) {
  PlatformFileWatchStop();
  if (!IsFolder(folder)) {
    errno = ENOTDIR;
    return false;
  }
  g.fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (g.fd < 0) return false;
  WatchTree(folder);
  if (g.folders.empty()) {
    // Closing may overwrite errno, which the caller reads for the reason.
    const int error = errno;
    PlatformFileWatchStop();
    errno = error;
    return false;
  }
  return true;
}

void PlatformFileWatchStop() {
  if (g.fd >= 0) close(g.fd);
  g = fileWatchState{};
}

bool PlatformFileWatchActive() { return g.fd >= 0; }

std::vector<std::string> PlatformFileWatchChanged() {
  std::vector<std::string> changed;
  if (g.fd < 0) return changed;
  alignas(inotify_event) char buffer[16384];
  for (;;) {
    const ssize_t got = read(g.fd, buffer, sizeof buffer);
    if (got <= 0) break;
    for (ssize_t at = 0; at + ssize_t(sizeof(inotify_event)) <= got;) {
      const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
      // len covers the name and its padding; stepping on before the checks lets skipped events
      // pass.
      at += ssize_t(sizeof(inotify_event)) + ssize_t(e->len);
      auto folder = g.folders.find(e->wd);
      if (folder == g.folders.end() || e->len == 0) continue;
      const std::string path = folder->second + e->name;
      if (e->mask & IN_ISDIR) {
        if (e->mask & (IN_CREATE | IN_MOVED_TO)) WatchTree(path, &changed);
      } else if (e->mask & kFileEvents) {
        Note(changed, path);
      }
    }
  }
  return changed;
}
