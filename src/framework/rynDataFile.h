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
// The raw functions read and write disk files by path (archive index, saved
// games); DataFileFindInSearchPath tests whether a shared library is present.
#pragma once

#include <cstdint>
#include <string>

void DataFileStart();
void DataFileStop();

int32_t DataFileOpen(const std::string& name);
int32_t DataFileRead(int32_t handle, void* destination, int32_t count);
bool DataFileReadBlock(int32_t handle, void* destination, int32_t count);
std::string DataFileReadLine(int32_t handle);
bool DataFileSeek(int32_t handle, int32_t position);
int32_t DataFilePosition(int32_t handle);
int32_t DataFileSize(int32_t handle);
bool DataFileEof(int32_t handle);
void DataFileClose(int32_t handle);
bool DataFileCache(const std::string& name);
void DataFileUncache(const std::string& name);

int32_t DataFileRawOpen(const std::string& path);
int32_t DataFileRawCreate(const std::string& path);
bool DataFileRawRead(int32_t handle, void* destination, int32_t count);
bool DataFileRawWrite(int32_t handle, const void* source, int32_t count);
bool DataFileRawSeek(int32_t handle, int32_t position);
int32_t DataFileRawPosition(int32_t handle);
int32_t DataFileRawSize(int32_t handle);
bool DataFileRawEof(int32_t handle);
void DataFileRawClose(int32_t handle);

bool DataFileFindInSearchPath(const std::string& fileName);

// The disk path of a game-folder-relative name, matching each component
// exactly or else ignoring case; empty when no such file or folder exists.
std::string DataFileFindOnDisk(const std::string& folder, const std::string& name);
