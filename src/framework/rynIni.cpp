/*
 * Reads and changes settings by loading the whole file into parsed lines for each call. The typed
 * readers go through IniReadString and LookUp, which finds the first matching section and then the
 * key inside it. The typed writers go through IniWriteString, which loads the file, changes one
 * key with SetKey and hands the joined text to ReplaceFile. Lines keep their text, so comments,
 * blanks and unrecognised lines survive a write. The only state held between calls is the folder
 * and file name in g.
 */
#include "framework/rynIni.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <system_error>
#include <vector>

#include <unistd.h>

#include "framework/rynLog.h"
#include "framework/rynUtilities.h"

namespace fs = std::filesystem;

namespace {

constexpr size_t kMaxValueLength = 2047;

struct iniState {
  std::string folder;
  std::string fileName = "settings.ini";
};
iniState g;

bool FileExists(const std::string& path) {
  std::error_code ec;
  return fs::is_regular_file(path, ec);
}

std::string Trim(const std::string& text) {
  size_t b = text.find_first_not_of(" \t");
  if (b == std::string::npos) return {};
  size_t e = text.find_last_not_of(" \t");
  return text.substr(b, e - b + 1);
}

// One line of the file, classified; the text keeps its own line ending off.
struct iniLine {
  std::string text;
  std::optional<std::string> section;  // set for "[name]" lines
  std::optional<std::string> key;      // set for "key=value" lines
  std::string value;
};

// Blank lines, comments and lines without "=" come back with neither section nor key set, so
// searches pass over them while text still carries them through a rewrite. A comment mark counts
// only at the start of a line: "a=b ; c" gives the value "b ; c".
iniLine ParseLine(std::string text) {
  iniLine line;
  line.text = std::move(text);
  std::string t = Trim(line.text);
  if (t.empty() || t[0] == ';' || t[0] == '#') return line;
  if (t[0] == '[') {
    size_t close = t.find(']');
    // For "[Video]" close is 6, so five characters from index 1 give "Video"; without a "]" the
    // rest of the line is the name.
    line.section = Trim(t.substr(1, close == std::string::npos ? std::string::npos : close - 1));
    return line;
  }
  size_t eq = t.find('=');
  if (eq == std::string::npos) return line;
  line.key = Trim(t.substr(0, eq));
  std::string value = Trim(t.substr(eq + 1));
  if (value.size() >= 2 && (value[0] == '"' || value[0] == '\'') && value.back() == value[0])
    value = value.substr(1, value.size() - 2);
  line.value = value;
  return line;
}

struct iniFile {
  std::vector<iniLine> lines;
  std::string newline = "\r\n";
};

std::optional<iniFile> LoadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream buffer;
  buffer << in.rdbuf();
  if (in.bad()) return std::nullopt;
  std::string text = buffer.str();
  iniFile file;
  // LF is used only when the file has line breaks and none is CRLF; a mixed, single-line or empty
  // file is written back with CRLF throughout.
  if (text.find('\n') != std::string::npos && text.find("\r\n") == std::string::npos) file.newline = "\n";
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    file.lines.push_back(ParseLine(std::move(line)));
    start = end + 1;
  }
  return file;
}

bool SameName(const std::string& a, const std::string& b) { return UtilUpperCase(a) == UtilUpperCase(b); }

// Index of the section's header line, or -1.
int FindSection(const iniFile& file, const std::string& section) {
  for (size_t i = 0; i < file.lines.size(); ++i)
    if (file.lines[i].section && SameName(*file.lines[i].section, section)) return int(i);
  return -1;
}

// Index one past the section's last line (the next header or the end).
size_t SectionEnd(const iniFile& file, int header) {
  size_t i = size_t(header) + 1;
  while (i < file.lines.size() && !file.lines[i].section) ++i;
  return i;
}

// Only the section starting at header is searched; keys in a later section of the same name are
// not reached, because FindSection returns the first.
int FindKey(const iniFile& file, int header, const std::string& key) {
  for (size_t i = size_t(header) + 1; i < SectionEnd(file, header); ++i)
    if (file.lines[i].key && SameName(*file.lines[i].key, key)) return int(i);
  return -1;
}

// A missing file, section or key gives nullopt, so the caller's default applies, while a present
// "key=" gives an empty string that overrides the default.
std::optional<std::string> LookUp(const std::string& path, const std::string& section, const std::string& key) {
  std::optional<iniFile> file = LoadFile(path);
  if (!file) return std::nullopt;
  int header = FindSection(*file, section);
  if (header < 0) return std::nullopt;
  int at = FindKey(*file, header, key);
  if (at < 0) return std::nullopt;
  std::string value = file->lines[size_t(at)].value;
  if (value.size() > kMaxValueLength) value.resize(kMaxValueLength);
  return value;
}

void SetKey(iniFile& file, const std::string& section, const std::string& key, const std::string& value) {
  iniLine line = ParseLine(key + "=" + value);
  int header = FindSection(file, section);
  if (header < 0) {
    if (!file.lines.empty() && !Trim(file.lines.back().text).empty()) file.lines.push_back(ParseLine(""));
    file.lines.push_back(ParseLine("[" + section + "]"));
    file.lines.push_back(std::move(line));
    return;
  }
  int at = FindKey(file, header, key);
  if (at >= 0) {
    file.lines[size_t(at)] = std::move(line);
    return;
  }
  // After the section's last non-blank line, so blank separators stay below it.
  size_t insertAt = SectionEnd(file, header);
  while (insertAt > size_t(header) + 1 && Trim(file.lines[insertAt - 1].text).empty()) --insertAt;
  // With a header at 0, a key at 1, a blank at 2 and the next header at 3, insertAt goes from 3 to
  // 2. It stops just below the header, so a section holding only blanks gets its key directly
  // under the header.
  file.lines.insert(file.lines.begin() + long(insertAt), std::move(line));
}

// Writes the text to a temporary file beside the target, then renames it over
// the target; the old file stays whole when anything fails.
bool ReplaceFile(const std::string& path, const std::string& text) {
  std::string temp = path + ".tmp" + std::to_string(::getpid());
  std::FILE* f = std::fopen(temp.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  // Each call stands before "&& ok" so that it runs even after an earlier failure, and the file is
  // closed in every case. The sync comes before the rename, so the old file is not replaced until
  // the new content has been forced out.
  ok = std::fflush(f) == 0 && ok;
  ok = ::fsync(fileno(f)) == 0 && ok;
  ok = std::fclose(f) == 0 && ok;
  std::error_code ec;
  if (ok) fs::rename(temp, path, ec);
  if (!ok || ec) {
    fs::remove(temp, ec);
    return false;
  }
  return true;
}

}  // namespace

void IniStart() {
  LogVersion("rynIni - Version 1.0");
  g = iniState{};
  g.folder = UtilUserDataFolder();
}

void IniStop() { g = iniState{}; }

std::string IniWritePath() {
  // The folder is empty before IniStart and after IniStop, so the user folder is then asked for
  // directly.
  std::string folder = g.folder.empty() ? UtilUserDataFolder() : g.folder;
  return folder + g.fileName;
}

std::string IniReadPath() {
  std::string own = IniWritePath();
  if (FileExists(own)) return own;
  std::string shipped = UtilGameFolder() + g.fileName;
  if (FileExists(shipped)) return shipped;
  return own;
}

std::string IniReadString(const std::string& section, const std::string& key, const std::string& defaultValue) {
  return LookUp(IniReadPath(), section, key).value_or(defaultValue);
}

int32_t IniReadInteger(const std::string& section, const std::string& key, int32_t defaultValue) {
  std::string text = IniReadString(section, key, std::to_string(defaultValue));
  return UtilIsInteger(text) ? UtilIntegerValue(text) : defaultValue;
}

bool IniReadBoolean(const std::string& section, const std::string& key, bool defaultValue) {
  std::string text = UtilUpperCase(IniReadString(section, key, defaultValue ? "Yes" : "No"));
  // Only yes and no, in any letter case, are recognised; "1" or "true" gives the default.
  if (text == "YES") return true;
  if (text == "NO") return false;
  return defaultValue;
}

void IniWriteString(const std::string& section, const std::string& key, const std::string& value) {
  std::string path = IniWritePath();
  iniFile file;
  if (FileExists(path)) {
    std::optional<iniFile> loaded = LoadFile(path);
    // Going on with an empty file here would replace all the player's other settings with this one
    // key.
    if (!loaded) {
      LogError("IniWriteString - Unable to read \"" + path + "\" before writing \"" + key + "\".");
      return;
    }
    file = std::move(*loaded);
  }
  SetKey(file, section, key, value);
  std::string text;
  for (const iniLine& line : file.lines) text += line.text + file.newline;
  if (!ReplaceFile(path, text))
    LogError("IniWriteString - Unable to write \"" + key + "\" to \"" + path + "\".  " + LogSystemErrorText());
}

void IniWriteInteger(const std::string& section, const std::string& key, int32_t value) {
  IniWriteString(section, key, std::to_string(value));
}

void IniWriteBoolean(const std::string& section, const std::string& key, bool value) {
  IniWriteString(section, key, value ? "Yes" : "No");
}
