// Watching a folder tree for files that were written (inotify).
//
// One tree is watched at a time. A file counts as changed when a writer
// closes it after writing or when it is moved or renamed into a watched
// folder (how the toolkit replaces its outputs); folders made later inside
// the tree are watched from then on, and the files found in them count as
// changed. Nothing blocks: changes are collected when asked for.
#pragma once

#include <string>
#include <vector>

// Starts watching folder and every folder below it (up to
// kPlatformFileWatchFolders of them); false, with PlatformLastErrorText
// saying why, when the folder cannot be watched at all. A watch already
// running is stopped first.
inline constexpr size_t kPlatformFileWatchFolders = 4096;
bool PlatformFileWatchStart(const std::string& folder);
void PlatformFileWatchStop();
bool PlatformFileWatchActive();
// The full paths of the files changed since the last call, each once, in the
// order they changed first.
std::vector<std::string> PlatformFileWatchChanged();
