// Save files as bytes: the game layer's "APP" chunk, the walk over a save
// file's chunks, the thumbnail made from a read-back picture, and the dates
// and detail texts of the save list. Nothing here touches the screen or the
// game's tables, so the toolkit reads saves with the same code.
//
// A save file is a 32-bit version, then chunks: a 3-byte tag, a 32-bit size
// of what follows, the content. Readers continue after each chunk at its
// start + 7 + its size, so unknown tags are skipped. "STA" holds state
// records (record size, save name, variable count, variables as name, type
// byte, value); "APP" holds the game layer's data:
//
//   app version (1), description, date (64-bit float: days since
//   30 December 1899, time of day as fraction), play time (ms), percent
//   complete, difficulty, thumbnail width and height, width x height pixels
//   as bytes blue, green, red, 0 (top row first), agent count, and per agent
//   its name, standing cycle, x, y, item count and items (name, image file).
//
// Integers are 32-bit little-endian; a text is a 32-bit byte count and its
// bytes. Every count and size is checked against the bytes left before
// anything is allocated for it, so damaged or hostile files read as failures.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "framework/rynBytes.h"
#include "state/rynState.h"

constexpr int32_t kSaveThumbnailWidth = 192;
constexpr int32_t kSaveThumbnailHeight = 120;
// A thumbnail side beyond this is taken for damage.
constexpr int32_t kSaveThumbnailMaxSide = 4096;

struct saveItem {
  std::string name;
  std::string image;
};

struct saveAgent {
  std::string name;
  int32_t standingCycle = 0;
  int32_t x = 0, y = 0;
  std::vector<saveItem> items;
};

struct saveAppData {
  int32_t version = 1;
  std::string description;
  double date = 0;
  int32_t playTime = 0;
  int32_t percentComplete = 0;
  int32_t difficulty = 0;
  int32_t thumbnailWidth = 0, thumbnailHeight = 0;
  std::vector<uint32_t> thumbnail;  // 0x00RRGGBB, top row first
  std::vector<saveAgent> agents;
};

// How far a reader goes into the app data.
enum saveReadDepth : int32_t {
  kSaveReadHeader = 0,     // up to the difficulty
  kSaveReadThumbnail = 1,  // and the thumbnail's pixels
  kSaveReadAll = 2,        // and the agents (the thumbnail's pixels skipped unless asked for)
};

enum saveReadResult : int32_t { kSaveReadOk = 0, kSaveReadDamaged, kSaveReadNewerVersion };

// Reads app data from the reader's position. With kSaveReadAll the
// thumbnail's pixels are kept only when keepThumbnail is set.
saveReadResult SaveAppDataRead(byteReader& in, saveAppData& out, saveReadDepth depth, bool keepThumbnail = false);
std::vector<uint8_t> SaveAppDataBytes(const saveAppData& data);

struct saveStateRecord {
  std::string name;
  std::vector<stateVar> variables;
};

struct saveFile {
  int32_t version = 0;
  std::vector<saveStateRecord> states;
  bool hasStates = false;
  saveAppData app;
  bool hasApp = false;
};

// The content of the first "APP" chunk, walking the chunks by their sizes (a
// chunk that runs past the file's end is cut at it); empty when there is none.
std::optional<std::span<const uint8_t>> SaveFileAppChunk(std::span<const uint8_t> bytes);
// Reads a whole save file. Fails (with a sentence in error) when any chunk
// runs past the end, a state record or the app data cannot be read, or the
// file lacks either chunk; a newer app version is reported the same way.
std::optional<saveFile> SaveFileRead(std::span<const uint8_t> bytes, std::string& error);

// The thumbnail of a picture read back from the screen: w x h pixels of
// bytes red, green, blue, alpha, bottom row first. Scaled with a box filter
// to cover 192 x 120, cropped to it around the middle, top row first, as
// 0x00RRGGBB values.
std::vector<uint32_t> SaveThumbnailMake(std::span<const uint8_t> rgba, int32_t w, int32_t h);

// Dates as days since 30 December 1899 with the time of day as fraction.
struct saveDateParts {
  int32_t year = 1899, month = 12, day = 30, hour = 0, minute = 0, second = 0;
};
double SaveDateFromParts(const saveDateParts& parts);
saveDateParts SaveDateToParts(double date);
double SaveDateNow();

// "Gumshoe", "Detective", "Super Sleuth" for 1 to 3, else empty.
std::string SaveDifficultyName(int32_t difficulty);
// The detail text of a save: date and time, play time, percent, difficulty,
// lines separated by carriage returns.
std::string SaveDetailsText(double date, int32_t playTime, int32_t percentComplete, int32_t difficulty);
