/*
 * Turns save files into structures and back, and prepares the picture, date and text shown for a
 * save. SaveFileRead takes a whole file and refuses damage, while SaveFileAppChunk just finds the
 * game data, which SaveAppDataRead can then read to a chosen depth. SaveAppDataBytes writes the
 * same fields in the same order, so the two must change together. Lengths and counts from the file
 * are checked against the bytes left before memory is sized by them. Dates are days since 30
 * December 1899, with the time of day as the fraction.
 */
#include "game/GameSaveFile.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <ctime>

#include "framework/rynUtilities.h"

namespace {

// Type bytes stored before each state variable's value. They are part of the file format, so
// changing one makes existing saves unreadable.
constexpr uint8_t kBoolean = 1;
constexpr uint8_t kInteger = 2;
constexpr uint8_t kString = 3;

// Reads a 32-bit length and then that many bytes. No value means damage, which callers can tell
// apart from a valid empty text.
std::optional<std::string> ReadText(byteReader& in) {
  int32_t length = in.I32();
  if (!in.ok() || length < 0 || size_t(length) > in.Left()) return std::nullopt;
  return in.Text(size_t(length));
}

void WriteText(byteWriter& w, const std::string& text) {
  w.I32(int32_t(text.size()));
  w.Text(text);
}

double ReadDouble(byteReader& in) {
  uint8_t b[8] = {};
  if (!in.Read(b, 8)) return 0;
  uint64_t bits = 0;
  // Builds the number from the last byte down, so the file is little-endian on every machine: 1.0
  // is stored as six zero bytes, then F0 and 3F.
  for (int i = 7; i >= 0; --i) bits = bits << 8 | b[i];
  double value;
  std::memcpy(&value, &bits, 8);
  return value;
}

void WriteDouble(byteWriter& w, double value) {
  uint64_t bits;
  std::memcpy(&bits, &value, 8);
  // Lowest byte first, the order ReadDouble expects.
  for (int i = 0; i < 8; ++i) w.U8(uint8_t(bits >> (8 * i)));
}

bool ReadThumbnail(byteReader& in, saveAppData& out, bool keep) {
  int32_t w = in.I32();
  int32_t h = in.I32();
  // Limiting both sides before the multiplication keeps the byte count small enough to compute. A
  // picture of 0 x 0 passes and takes no bytes.
  if (!in.ok() || w < 0 || h < 0 || w > kSaveThumbnailMaxSide || h > kSaveThumbnailMaxSide) return false;
  size_t bytes = size_t(w) * size_t(h) * 4;
  if (bytes > in.Left()) return false;
  out.thumbnailWidth = w;
  out.thumbnailHeight = h;
  // The width and height are set even when the pixels are skipped. The skip is needed because the
  // agents follow directly.
  if (!keep) return in.Skip(bytes);
  out.thumbnail.resize(size_t(w) * size_t(h));
  for (uint32_t& p : out.thumbnail) p = in.U32() & 0xFFFFFFu;
  return in.ok();
}

bool ReadAgents(byteReader& in, saveAppData& out) {
  int32_t count = in.I32();
  // An agent takes at least 20 bytes (empty name, three integers, no items).
  if (!in.ok() || count < 0 || size_t(count) > in.Left() / 20) return false;
  // The check above runs first so that a damaged count cannot ask for huge memory: with 100 bytes
  // left, 6 agents are already refused.
  out.agents.resize(size_t(count));
  for (saveAgent& a : out.agents) {
    std::optional<std::string> name = ReadText(in);
    if (!name) return false;
    a.name = *name;
    a.standingCycle = in.I32();
    a.x = in.I32();
    a.y = in.I32();
    int32_t items = in.I32();
    // An item takes at least 8 bytes (two empty texts).
    if (!in.ok() || items < 0 || size_t(items) > in.Left() / 8) return false;
    a.items.resize(size_t(items));
    for (saveItem& item : a.items) {
      std::optional<std::string> itemName = ReadText(in);
      // The image is read just when the name was, so the one test below covers a failure of
      // either.
      std::optional<std::string> image = itemName ? ReadText(in) : std::nullopt;
      if (!image) return false;
      item.name = *itemName;
      item.image = *image;
    }
  }
  return true;
}

bool ReadStateRecords(byteReader& chunk, std::vector<saveStateRecord>& out) {
  while (!chunk.AtEnd()) {
    int32_t size = chunk.I32();
    if (!chunk.ok() || size < 0 || size_t(size) > chunk.Left()) return false;
    // The record gets its own reader, so a bad length inside it cannot run into the next record.
    // Bytes left over after its variables are ignored.
    byteReader in(chunk.Bytes(size_t(size)));
    saveStateRecord record;
    std::optional<std::string> name = ReadText(in);
    // A name that cannot be read gives -1, which fails the check below; past that check the name
    // is known to exist.
    int32_t count = name ? in.I32() : -1;
    // A variable takes at least 6 bytes (empty name, type, one value byte).
    if (!in.ok() || count < 0 || size_t(count) > in.Left() / 6) return false;
    record.name = *name;
    for (int32_t i = 0; i < count; ++i) {
      stateVar v;
      std::optional<std::string> variable = ReadText(in);
      if (!variable) return false;
      v.name = *variable;
      v.type = in.U8();
      if (v.type == kBoolean)
        v.booleanValue = in.U8() == 1;
      else if (v.type == kInteger)
        v.integerValue = in.I32();
      else if (v.type == kString) {
        std::optional<std::string> value = ReadText(in);
        if (!value) return false;
        v.stringValue = *value;
      } else {
        // An unknown type has no known size, so the following variables could not be found either.
        return false;
      }
      if (!in.ok()) return false;
      record.variables.push_back(std::move(v));
    }
    out.push_back(std::move(record));
  }
  return true;
}

// Days from 1 March of year 0 style civil date arithmetic (proleptic
// Gregorian), relative to 1970-01-01.
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
  // January and February count as months of the year before, which puts the leap day at the end of
  // the counted year. For 1970-01-01 this gives year 1969, day 306 from 1 March, and a result of
  // 0.
  y -= m <= 2;
  // Division rounds towards zero, so negative years are shifted by 399 to round down: year -1
  // belongs to era -1, not 0.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void CivilFromDays(int64_t z, int32_t& y, int32_t& m, int32_t& d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  // Takes the leap days out of the day count before dividing by 365. Day 0 has 135080 days in its
  // era, giving 134991 / 365 = 369, and ends as 1970-01-01, the inverse of DaysFromCivil.
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  d = int32_t(doy - (153 * mp + 2) / 5 + 1);
  m = int32_t(mp < 10 ? mp + 3 : mp - 9);
  y = int32_t(yoe + era * 400 + (m <= 2));
}

// Day 0 of the stored dates, as days from 1970-01-01: -25569.
const int64_t kEpochDays = DaysFromCivil(1899, 12, 30);

std::string TwoDigits(int64_t v) { return (v < 10 ? "0" : "") + std::to_string(v); }

}  // namespace

saveReadResult SaveAppDataRead(byteReader& in, saveAppData& out, saveReadDepth depth, bool keepThumbnail) {
  out.version = in.I32();
  if (!in.ok()) return kSaveReadDamaged;
  // Tested before any other field, as a newer layout may differ. The version stays in out, where
  // SaveFileRead takes it for its message.
  if (out.version >= 2) return kSaveReadNewerVersion;
  std::optional<std::string> description = ReadText(in);
  if (!description) return kSaveReadDamaged;
  out.description = *description;
  out.date = ReadDouble(in);
  out.playTime = in.I32();
  out.percentComplete = in.I32();
  out.difficulty = in.I32();
  if (!in.ok()) return kSaveReadDamaged;
  if (depth == kSaveReadHeader) return kSaveReadOk;
  // At thumbnail depth the pixels are kept whatever keepThumbnail says; the flag matters just when
  // reading on to the agents.
  if (!ReadThumbnail(in, out, depth == kSaveReadThumbnail || keepThumbnail)) return kSaveReadDamaged;
  if (depth == kSaveReadThumbnail) return kSaveReadOk;
  return ReadAgents(in, out) ? kSaveReadOk : kSaveReadDamaged;
}

std::vector<uint8_t> SaveAppDataBytes(const saveAppData& data) {
  byteWriter w;
  w.I32(1);
  WriteText(w, data.description);
  WriteDouble(w, data.date);
  w.I32(data.playTime);
  w.I32(data.percentComplete);
  w.I32(data.difficulty);
  // A pixel count that does not match the sides is written as a 0 x 0 picture without pixels, so
  // that a reader still finds the agents in the right place.
  const bool whole = data.thumbnail.size() == size_t(data.thumbnailWidth) * size_t(data.thumbnailHeight);
  w.I32(whole ? data.thumbnailWidth : 0);
  w.I32(whole ? data.thumbnailHeight : 0);
  if (whole)
    for (uint32_t p : data.thumbnail) w.U32(p & 0xFFFFFFu);
  w.I32(int32_t(data.agents.size()));
  for (const saveAgent& a : data.agents) {
    WriteText(w, a.name);
    w.I32(a.standingCycle);
    w.I32(a.x);
    w.I32(a.y);
    w.I32(int32_t(a.items.size()));
    for (const saveItem& item : a.items) {
      WriteText(w, item.name);
      WriteText(w, item.image);
    }
  }
  return w.Take();
}

// The result points into the given bytes, so they must outlive it.
std::optional<std::span<const uint8_t>> SaveFileAppChunk(std::span<const uint8_t> bytes) {
  byteReader in(bytes);
  in.I32();
  // A chunk header takes 7 bytes: 3 for the tag and 4 for the size.
  while (in.ok() && in.Left() >= 7) {
    std::string tag = in.Text(3);
    int32_t size = in.I32();
    if (size < 0) return std::nullopt;
    size_t start = in.Position();
    // A chunk cut off by the end of the file is returned as far as it goes, where SaveFileRead
    // would refuse it. The fields at its start may still be readable.
    size_t length = std::min(size_t(size), in.Left());
    if (tag == "APP") return bytes.subspan(start, length);
    if (!in.Skip(length)) return std::nullopt;
  }
  return std::nullopt;
}

std::optional<saveFile> SaveFileRead(std::span<const uint8_t> bytes, std::string& error) {
  byteReader in(bytes);
  saveFile file;
  file.version = in.I32();
  if (!in.ok()) {
    error = "The file is too short for a save.";
    return std::nullopt;
  }
  while (in.Left() > 0) {
    std::string tag = in.Text(3);
    int32_t size = in.I32();
    if (!in.ok() || size < 0 || size_t(size) > in.Left()) {
      error = "A chunk runs past the end of the file.";
      return std::nullopt;
    }
    byteReader chunk(in.Bytes(size_t(size)));
    // The first chunk of each tag counts. Repeated and unknown chunks are passed over, since the
    // reader has already moved beyond their bytes.
    if (tag == "STA" && !file.hasStates) {
      file.hasStates = true;
      if (!ReadStateRecords(chunk, file.states)) {
        error = "The state variables cannot be read.";
        return std::nullopt;
      }
    } else if (tag == "APP" && !file.hasApp) {
      file.hasApp = true;
      saveReadResult r = SaveAppDataRead(chunk, file.app, kSaveReadAll, true);
      if (r == kSaveReadNewerVersion) {
        error = "Unsupported app version " + std::to_string(file.app.version) + ".";
        return std::nullopt;
      }
      if (r != kSaveReadOk) {
        error = "The game data cannot be read.";
        return std::nullopt;
      }
    }
  }
  if (!file.hasStates || !file.hasApp) {
    // When both chunks are absent, the message about the state variables is the one given.
    error = file.hasStates ? "The file holds no game data." : "The file holds no state variables.";
    return std::nullopt;
  }
  return file;
}

std::vector<uint32_t> SaveThumbnailMake(std::span<const uint8_t> rgba, int32_t w, int32_t h) {
  const int32_t tw = kSaveThumbnailWidth, th = kSaveThumbnailHeight;
  std::vector<uint32_t> out(size_t(tw) * size_t(th), 0);
  // Without a usable picture the thumbnail is black but has its full size.
  if (w <= 0 || h <= 0 || rgba.size() < size_t(w) * size_t(h) * 4) return out;
  // The size that covers 192 x 120 keeping the picture's shape.
  const double rx = double(w) / tw, ry = double(h) / th;
  // The side with the smaller ratio is fitted and the other overhangs. For 1920 x 1080 the ratios
  // are 10 and 9, so the scaled size is 213 x 120 and the crop later takes 10 columns off the
  // left.
  int32_t sw = tw, sh = th;
  if (ry >= rx)
    sh = std::max(th, int32_t(std::nearbyint(h / rx)));
  else
    sw = std::max(tw, int32_t(std::nearbyint(w / ry)));
  // Box filter: each target pixel averages the source pixels around its
  // centre, clamped to the picture; red, green and blue apart.
  const int32_t hx = int32_t(std::nearbyint(double(w) / sw / 2));
  const int32_t hy = int32_t(std::nearbyint(double(h) / sh / 2));
  std::vector<uint32_t> scaled(size_t(sw) * size_t(sh));
  for (int32_t j = 0; j < sh; ++j) {
    const int64_t cy = int64_t(j) * h / sh;
    const int64_t y0 = std::max<int64_t>(0, cy - hy), y1 = std::min<int64_t>(h - 1, cy + hy);
    for (int32_t i = 0; i < sw; ++i) {
      const int64_t cx = int64_t(i) * w / sw;
      const int64_t x0 = std::max<int64_t>(0, cx - hx), x1 = std::min<int64_t>(w - 1, cx + hx);
      // The centre lies inside the picture and the window contains it, so n is at least 1 and the
      // divisions below are defined.
      uint64_t r = 0, g = 0, b = 0, n = 0;
      for (int64_t y = y0; y <= y1; ++y)
        for (int64_t x = x0; x <= x1; ++x) {
          const uint8_t* p = rgba.data() + (size_t(y) * size_t(w) + size_t(x)) * 4;
          r += p[0];
          g += p[1];
          b += p[2];
          ++n;
        }
      scaled[size_t(j) * size_t(sw) + size_t(i)] = uint32_t(r / n) | uint32_t(g / n) << 8 | uint32_t(b / n) << 16;
    }
  }
  // Crop around the middle (rows in memory start at the picture's bottom),
  // then flip to top-first rows and turn red-low into 0x00RRGGBB.
  const int32_t left = (sw - tw) / 2, bottom = (sh - th) / 2;
  for (int32_t j = 0; j < th; ++j)
    for (int32_t i = 0; i < tw; ++i) {
      uint32_t p = scaled[size_t(j + bottom) * size_t(sw) + size_t(i + left)];
      // The first scaled row goes to the last row of the result, which flips the picture.
      out[size_t(th - 1 - j) * size_t(tw) + size_t(i)] = UtilSwapRedBlue(p) & 0xFFFFFFu;
    }
  return out;
}

double SaveDateFromParts(const saveDateParts& p) {
  const int64_t days = DaysFromCivil(p.year, p.month, p.day) - kEpochDays;
  // Noon on 1970-01-01 gives 25569.5. The parts are not checked for range.
  return double(days) + (p.hour * 3600.0 + p.minute * 60.0 + p.second) / 86400.0;
}

saveDateParts SaveDateToParts(double date) {
  saveDateParts p;
  // Dates far outside any calendar a save could carry read as the epoch.
  if (!std::isfinite(date) || date < -1e7 || date > 1e7) return p;
  // Rounding down keeps the time of day positive before day 0 too: -0.25 is day -1 with 0.75 left,
  // 18:00 on 29 December 1899.
  int64_t days = int64_t(std::floor(date));
  // Milliseconds are kept to the nearest, then dropped from the time shown.
  int64_t milliseconds = std::llround((date - double(days)) * 86400000.0);
  // A time within half a millisecond of midnight rounds up to a full day. Without the carry it
  // would show as hour 24.
  if (milliseconds >= 86400000) {
    ++days;
    milliseconds -= 86400000;
  }
  const int64_t seconds = milliseconds / 1000;
  CivilFromDays(days + kEpochDays, p.year, p.month, p.day);
  p.hour = int32_t(seconds / 3600);
  p.minute = int32_t(seconds / 60 % 60);
  p.second = int32_t(seconds % 60);
  return p;
}

double SaveDateNow() {
  // Milliseconds count, so that saves made within one second keep their order.
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  const auto milliseconds =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm local{};
  // Saves carry local time without a zone, so the date shown is the one on the player's clock when
  // saving.
  localtime_r(&seconds, &local);
  return SaveDateFromParts(
             {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec}) +
         double(milliseconds) / 86400000.0;
}

std::string SaveDifficultyName(int32_t difficulty) {
  switch (difficulty) {
    case 1: return "Gumshoe";
    case 2: return "Detective";
    case 3: return "Super Sleuth";
    default: return {};
  }
}

std::string SaveDetailsText(double date, int32_t playTime, int32_t percentComplete, int32_t difficulty) {
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const saveDateParts p = SaveDateToParts(date);
  // Hour 0 stays 0 and hour 12 stays 12; both count as AM.
  const int32_t hour12 = (p.hour - 1) % 12 + 1;
  // Play time is in milliseconds: 3725000 becomes 3725 seconds, shown as "1H 02M 05S".
  const int64_t seconds = playTime / 1000;
  std::string text = std::to_string(p.year) + "-" + kMonths[(p.month - 1) % 12] + "-" + std::to_string(p.day) + "  " +
                     std::to_string(hour12) + ":" + TwoDigits(p.minute) + ":" + TwoDigits(p.second) +
                     (p.hour < 13 ? "AM" : "PM");
  text += "\rPlay Time: " + std::to_string(seconds / 3600) + "H " + TwoDigits(seconds / 60 % 60) + "M " +
          TwoDigits(seconds % 60) + "S";
  // A difficulty outside 1 to 3 has no name, so the last line is then empty.
  text += "\r" + std::to_string(percentComplete) + "% Complete\r" + SaveDifficultyName(difficulty);
  return text;
}
