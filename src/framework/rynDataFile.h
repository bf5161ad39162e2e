// Data files: every game file is read through this module by a name relative
// to the game folder, such as "Bin\Menus\Main\mainmenu.vmc".
//
// A name resolves, in this order, to a numbered patch folder's copy (newest
// first), a file cached in memory, an entry of a packed archive (*.vpa in the
// game folder, archives in ascending order of their upper-cased names), or a
// loose file under the game folder. Loose files are found on a case-sensitive
// file system by matching each component of the name (split at "\" and "/")
// exactly first, then ignoring ASCII case. Callers get an integer handle and
// read sequentially through a 4096-byte buffer whatever the source.
//
// Archives ("VOLPA", version up to 511) hold a directory of entries (header
// length, data offset, data size, name) and the data anywhere after it. The
// archive index and the patch list are built once at start: archives and
// patch folders added later are not seen. Archive names compare upper-cased
// with separators as stored, so "bin/x.txt" does not find "BIN\X.TXT".
//
// Patch folders are "Patch" + six digits forming a positive number, in the
// game folder or as the first component of archive entries; the highest
// number is asked first, and a name found in it (on disk or in the index)
// resolves to "PATCHnnnnnn\" + name.
//
// The raw functions (framework/rynDiskFile.h) read and write disk files by
// path (archive index, saved games); DataFileFindInSearchPath tests whether a
// shared library is present.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "framework/rynArchive.h"
#include "framework/rynDiskFile.h"

void DataFileStart();
void DataFileStop();

int32_t DataFileOpen(const std::string& name);
int32_t DataFileRead(int32_t handle, void* destination, int32_t count);
bool DataFileReadBlock(int32_t handle, void* destination, int32_t count);
std::string DataFileReadLine(int32_t handle);
// Negative positions are refused (false); positions past the end are allowed
// and make the next read return 0.
bool DataFileSeek(int32_t handle, int32_t position);
int32_t DataFilePosition(int32_t handle);
int32_t DataFileSize(int32_t handle);
bool DataFileEof(int32_t handle);
void DataFileClose(int32_t handle);
bool DataFileCache(const std::string& name);
void DataFileUncache(const std::string& name);

bool DataFileFindInSearchPath(const std::string& fileName);

// Every byte of a game file, read through a handle; nothing when the file is
// found nowhere. Only what the file really holds is allocated.
std::optional<std::vector<uint8_t>> DataFileReadAll(const std::string& name);

// The disk path of a name relative to folder, matching each component
// exactly or else ignoring case; empty when no such file or folder exists.
// A folder of "/" (or a name starting with "/") walks from the root.
std::string DataFileFindOnDisk(const std::string& folder, const std::string& name);
