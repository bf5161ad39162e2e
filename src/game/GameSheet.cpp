/*
 * Reads an animation exposure sheet, a line-based text file, into the frames of a cycle.
 * AnimationOpen takes the version line, then SheetFrames takes the frame count and, for each
 * frame, an image name, a number of key lines and those lines. The functions share the file's read
 * position, so the order of calls is the order of the format. Only the first frame can give an
 * absolute point; the other anchors are chained from it once all frames are read.
 */
#include "game/GameSheet.h"

#include "framework/rynDataFile.h"
#include "framework/rynLog.h"
#include "framework/rynUtilities.h"

namespace {

// A number of a sheet: blanks around it are ignored, text that is not a
// decimal integer counts as 0.
int32_t SheetNumber(const std::string& text) {
  size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return 0;
  size_t last = text.find_last_not_of(" \t");
  return UtilIntegerValue(text.substr(first, last - first + 1));
}

// "x,y"; false without a comma.
bool SheetPoint(const std::string& value, int32_t& x, int32_t& y) {
  // Splits at the first comma, so "12, -4" gives 12 and -4. Without a comma x and y keep their
  // values.
  size_t comma = value.find(',');
  if (comma == std::string::npos) return false;
  x = SheetNumber(value.substr(0, comma));
  y = SheetNumber(value.substr(comma + 1));
  return true;
}

// Keys must match exactly, including case; unknown keys and lines without an equals sign are
// ignored. The sprite point counts only in the first frame.
void SheetKey(const std::string& line, agentFrame& frame, bool first, int32_t& spriteX, int32_t& spriteY) {
  size_t equals = line.find('=');
  if (equals == std::string::npos) return;
  const std::string key = line.substr(0, equals);
  const std::string value = line.substr(equals + 1);
  if (key == "sprite") {
    if (first) SheetPoint(value, spriteX, spriteY);
  } else if (key == "prev") {
    SheetPoint(value, frame.prevX, frame.prevY);
  } else if (key == "next") {
    SheetPoint(value, frame.nextX, frame.nextY);
  } else if (key == "head") {
    frame.hasHead = true;
    SheetPoint(value, frame.headX, frame.headY);
  } else if (key == "repeat") {
    frame.repeat = SheetNumber(value);
  }
}

// The folder part of a file name, ending in a backslash (empty without one).
std::string SheetFolder(const std::string& file) {
  size_t slash = file.find_last_of("\\/");
  return slash == std::string::npos ? std::string() : file.substr(0, slash) + "\\";
}

bool SheetVersion(const std::string& line, const std::string& file) {
  size_t point = line.find('.');
  if (point == std::string::npos) {
    LogError("AnimationOpen - No major/minor version separator in exposure sheet \"" + file + "\".");
    return false;
  }
  const std::string major = line.substr(0, point);
  const std::string minor = line.substr(point + 1);
  // "1.0" passes both tests, "2.0" fails here and "1.1" fails on the minor part below.
  if (!UtilIsInteger(major) || UtilIntegerValue(major) >= 2) {
    LogError("AnimationOpen - Unsupported major version \"" + major + "\" in exposure sheet \"" + file + "\".");
    return false;
  }
  if (!UtilIsInteger(minor) || UtilIntegerValue(minor) >= 1) {
    LogError("AnimationOpen - Unsupported minor version \"" + minor + "\" in exposure sheet \"" + file + "\".");
    return false;
  }
  return true;
}

// Wrapping sums keep hostile points from overflowing.
int32_t Chain(int32_t previous, int32_t prev, int32_t next) {
  return int32_t(uint32_t(previous) + uint32_t(prev) - uint32_t(next));
}

bool SheetFrames(int32_t handle, const std::string& file, cycle& frames) {
  const std::string countLine = DataFileReadLine(handle);
  // Every frame takes at least two lines: a count beyond the bytes left
  // cannot be real and must not make the reader loop or allocate for it.
  const int64_t left = int64_t(DataFileSize(handle)) - DataFilePosition(handle);
  // With 40 bytes left, at most 20 frames are accepted. The product is 64-bit so that a huge count
  // cannot wrap below the limit.
  if (!UtilIsPositiveInteger(countLine) || int64_t(UtilIntegerValue(countLine)) * 2 > left) {
    LogError("AnimationOpen - Invalid frame count \"" + countLine + "\" in exposure sheet \"" + file + "\".");
    return false;
  }
  const int32_t count = UtilIntegerValue(countLine);
  const std::string folder = SheetFolder(file);
  int32_t spriteX = 0, spriteY = 0;
  frames.resize(size_t(count));
  for (int32_t i = 0; i < count; ++i) {
    agentFrame& frame = frames[size_t(i)];
    frame.file = folder + DataFileReadLine(handle);
    const int32_t keys = SheetNumber(DataFileReadLine(handle));
    // The end-of-file test stops an oversized key count from looping past the data.
    for (int32_t k = 0; k < keys && !DataFileEof(handle); ++k)
      SheetKey(DataFileReadLine(handle), frame, i == 0, spriteX, spriteY);
  }
  frames[0].anchorX = spriteX;
  frames[0].anchorY = spriteY;
  for (size_t i = 1; i < frames.size(); ++i) {
    // Adds this frame's prev point and subtracts the previous frame's next point: anchor 100, prev
    // 5 and next 8 give 97. Each step needs the anchor before it, so the loop runs forward.
    frames[i].anchorX = Chain(frames[i - 1].anchorX, frames[i].prevX, frames[i - 1].nextX);
    frames[i].anchorY = Chain(frames[i - 1].anchorY, frames[i].prevY, frames[i - 1].nextY);
  }
  return true;
}

}  // namespace

bool AnimationOpen(const std::string& fileName, cycle& frames) {
  frames.clear();
  const int32_t handle = DataFileOpen(fileName);
  if (handle <= 0) {
    LogError("AnimationOpen - Unable to open animation exposure sheet \"" + fileName + "\".");
    return false;
  }
  // The frames are read only if the version passes; the file is closed either way.
  const bool ok = SheetVersion(DataFileReadLine(handle), fileName) && SheetFrames(handle, fileName, frames);
  DataFileClose(handle);
  // A sheet that fails partway leaves no half-read frames with the caller.
  if (!ok) frames.clear();
  return ok;
}
