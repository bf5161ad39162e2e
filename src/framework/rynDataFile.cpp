// Interim implementation: loose files and raw files only. Archives, patch
// folders and the memory cache arrive with the full module.
#include "framework/rynDataFile.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>
#include <vector>

#include "framework/rynLog.h"
#include "framework/rynUtilities.h"
#include "platform/Platform.h"

namespace fs = std::filesystem;

namespace {

struct fileCloser {
  void operator()(std::FILE* f) const {
    if (f) std::fclose(f);
  }
};
using filePtr = std::unique_ptr<std::FILE, fileCloser>;

struct dataFileHandle {
  int32_t id = 0;
  filePtr file;
  int32_t size = 0;
};

struct rawFileHandle {
  int32_t id = 0;
  filePtr file;
};

struct dataFileState {
  std::string gameFolder;
  std::vector<dataFileHandle> handles;
  std::vector<rawFileHandle> raws;
  int32_t nextHandle = 1;
  int32_t nextRaw = 1;
};
dataFileState g;

dataFileHandle* FindHandle(int32_t id) {
  for (auto& h : g.handles)
    if (h.id == id) return &h;
  return nullptr;
}

rawFileHandle* FindRaw(int32_t id) {
  for (auto& h : g.raws)
    if (h.id == id) return &h;
  return nullptr;
}

std::vector<std::string> SplitName(const std::string& name) {
  std::vector<std::string> parts;
  std::string part;
  for (char c : name) {
    if (c == '\\' || c == '/') {
      if (!part.empty()) parts.push_back(part);
      part.clear();
    } else {
      part += c;
    }
  }
  if (!part.empty()) parts.push_back(part);
  return parts;
}

int32_t FileSize(std::FILE* f) {
  long here = std::ftell(f);
  std::fseek(f, 0, SEEK_END);
  long size = std::ftell(f);
  std::fseek(f, here, SEEK_SET);
  return size < 0 ? 0 : int32_t(size);
}

}  // namespace

void DataFileStart() {
  LogVersion("rynDataFile - Version 1.0");
  g = dataFileState{};
  g.gameFolder = UtilGameFolder();
}

void DataFileStop() { g = dataFileState{}; }

std::string DataFileFindOnDisk(const std::string& folder, const std::string& name) {
  fs::path at = folder;
  std::error_code ec;
  for (const std::string& part : SplitName(name)) {
    fs::path exact = at / part;
    if (fs::exists(exact, ec)) {
      at = exact;
      continue;
    }
    std::string wanted = UtilUpperCase(part);
    bool found = false;
    for (const auto& entry : fs::directory_iterator(at, ec)) {
      if (UtilUpperCase(entry.path().filename().string()) == wanted) {
        at = entry.path();
        found = true;
        break;
      }
    }
    if (!found) return {};
  }
  return at.string();
}

int32_t DataFileOpen(const std::string& name) {
  std::string path = DataFileFindOnDisk(g.gameFolder, name);
  if (path.empty()) return 0;
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return 0;
  filePtr f(std::fopen(path.c_str(), "rb"));
  if (!f) return 0;
  dataFileHandle h;
  h.id = g.nextHandle++;
  h.size = FileSize(f.get());
  h.file = std::move(f);
  g.handles.push_back(std::move(h));
  return g.handles.back().id;
}

int32_t DataFileRead(int32_t handle, void* destination, int32_t count) {
  dataFileHandle* h = FindHandle(handle);
  if (!h || count <= 0) return 0;
  return int32_t(std::fread(destination, 1, size_t(count), h->file.get()));
}

bool DataFileReadBlock(int32_t handle, void* destination, int32_t count) {
  return DataFileRead(handle, destination, count) == count;
}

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
  return h && std::fseek(h->file.get(), position, SEEK_SET) == 0;
}

int32_t DataFilePosition(int32_t handle) {
  dataFileHandle* h = FindHandle(handle);
  return h ? int32_t(std::ftell(h->file.get())) : -1;
}

int32_t DataFileSize(int32_t handle) {
  dataFileHandle* h = FindHandle(handle);
  return h ? h->size : 0;
}

bool DataFileEof(int32_t handle) {
  dataFileHandle* h = FindHandle(handle);
  return !h || std::ftell(h->file.get()) >= h->size;
}

void DataFileClose(int32_t handle) {
  std::erase_if(g.handles, [&](const dataFileHandle& h) { return h.id == handle; });
}

bool DataFileCache(const std::string&) { return false; }
void DataFileUncache(const std::string&) {}

static int32_t RawOpenMode(const std::string& path, const char* mode) {
  filePtr f(std::fopen(path.c_str(), mode));
  if (!f) return 0;
  rawFileHandle h;
  h.id = g.nextRaw++;
  h.file = std::move(f);
  g.raws.push_back(std::move(h));
  return g.raws.back().id;
}

int32_t DataFileRawOpen(const std::string& path) { return RawOpenMode(path, "rb"); }
int32_t DataFileRawCreate(const std::string& path) { return RawOpenMode(path, "wb"); }

bool DataFileRawRead(int32_t handle, void* destination, int32_t count) {
  rawFileHandle* h = FindRaw(handle);
  if (!h) return false;
  return count <= 0 || std::fread(destination, 1, size_t(count), h->file.get()) == size_t(count);
}

bool DataFileRawWrite(int32_t handle, const void* source, int32_t count) {
  rawFileHandle* h = FindRaw(handle);
  if (!h) return false;
  return count <= 0 || std::fwrite(source, 1, size_t(count), h->file.get()) == size_t(count);
}

bool DataFileRawSeek(int32_t handle, int32_t position) {
  rawFileHandle* h = FindRaw(handle);
  return h && std::fseek(h->file.get(), position, SEEK_SET) == 0;
}

int32_t DataFileRawPosition(int32_t handle) {
  rawFileHandle* h = FindRaw(handle);
  return h ? int32_t(std::ftell(h->file.get())) : -1;
}

int32_t DataFileRawSize(int32_t handle) {
  rawFileHandle* h = FindRaw(handle);
  return h ? FileSize(h->file.get()) : 0;
}

bool DataFileRawEof(int32_t handle) {
  rawFileHandle* h = FindRaw(handle);
  return !h || std::ftell(h->file.get()) >= FileSize(h->file.get());
}

void DataFileRawClose(int32_t handle) {
  std::erase_if(g.raws, [&](const rawFileHandle& h) { return h.id == handle; });
}

bool DataFileFindInSearchPath(const std::string& fileName) { return PlatformLibraryPresent(fileName); }
