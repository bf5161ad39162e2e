// hlc save: look into saved games.
//   hlc save info FILE [--thumbnail OUT.pam]
//   hlc save list FOLDER
//
// info reads a save file whole and prints its header, the state variables
// (name, type, value), the game data (date, play time, percent complete,
// difficulty, thumbnail size) and every agent with its items; the thumbnail
// can be written as a PAM picture. list prints the saves of a folder in the
// order the game lists them (the autosave slot first, then newest first),
// with the texts the journal shows for each.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "framework/rynUtilities.h"
#include "game/GameSaveFile.h"
#include "game/GameSaves.h"
#include "hlcCommand.h"

namespace {

namespace fs = std::filesystem;

// Names the type codes that Value below also switches on; the two must stay in step when a type is
// added.
const char* TypeName(uint8_t type) {
  switch (type) {
    case 1: return "boolean";
    case 2: return "integer";
    case 3: return "string";
    default: return "unknown";
  }
}

// Strings are quoted so that empty ones and trailing blanks show. A variable of unknown type also
// prints its string field.
std::string Value(const stateVar& v) {
  switch (v.type) {
    case 1: return v.booleanValue ? "true" : "false";
    case 2: return std::to_string(v.integerValue);
    default: return "\"" + v.stringValue + "\"";
  }
}

// The journal's detail text with its carriage returns as " | ".
std::string OneLine(std::string text) {
  // The search resumes where the replacement was made; as " | " holds no carriage return, the loop
  // ends. "A\rB" becomes "A | B".
  for (size_t at = text.find('\r'); at != std::string::npos; at = text.find('\r', at)) text.replace(at, 1, " | ");
  return text;
}

// Writes a text header followed by three raw bytes per pixel, which is why the stream is opened in
// binary mode: text mode could alter bytes that look like line ends.
bool WritePam(const std::string& path, const saveAppData& app) {
  std::ofstream out(path, std::ios::binary);
  out << "P7\nWIDTH " << app.thumbnailWidth << "\nHEIGHT " << app.thumbnailHeight
      << "\nDEPTH 3\nMAXVAL 255\nTUPLTYPE RGB\nENDHDR\n";
  for (uint32_t p : app.thumbnail) {
    // Red, green and blue are taken from the high to the low byte, and the top byte is dropped:
    // 0x00FF8040 is written as FF 80 40.
    const char rgb[3] = {char(p >> 16), char(p >> 8), char(p)};
    out.write(rgb, 3);
  }
  return bool(out);
}

// Decodes the file from memory and prints it without starting the engine, so the error returns
// have nothing to shut down.
int Info(const std::string& path, const std::string& thumbnail) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return HlcFail("save", "cannot read " + path);
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration.
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string error;
  std::optional<saveFile> save = SaveFileRead({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()}, error);
  if (!save) return HlcFail("save", path + ": " + error);
  const saveAppData& app = save->app;
  std::printf("file version: %d\n", save->version);
  for (const saveStateRecord& state : save->states) {
    std::printf("state \"%s\": %zu variables\n", state.name.c_str(), state.variables.size());
    for (const stateVar& v : state.variables)
      std::printf("  \"%s\" %s %s\n", v.name.c_str(), TypeName(v.type), Value(v).c_str());
  }
  std::printf("app version: %d\n", app.version);
  std::printf("description: \"%s\"\n", app.description.c_str());
  // The details text has several parts split by carriage returns, and only the first, the date, is
  // printed here. Without a carriage return, find gives npos and substr keeps the whole text.
  const std::string details = SaveDetailsText(app.date, app.playTime, app.percentComplete, app.difficulty);
  std::printf("date: %s (%.6f)\n", details.substr(0, details.find('\r')).c_str(), app.date);
  // The play time is in milliseconds. 3725000 ms is 3725 seconds, printed as "1H 02M 05S"; hours
  // are not wrapped into days.
  const int64_t seconds = app.playTime / 1000;
  std::printf("play time: %d ms (%lldH %02lldM %02lldS)\n", app.playTime, static_cast<long long>(seconds / 3600),
              static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
  std::printf("percent complete: %d\n", app.percentComplete);
  std::printf("difficulty: %d %s\n", app.difficulty, SaveDifficultyName(app.difficulty).c_str());
  std::printf("thumbnail: %dx%d\n", app.thumbnailWidth, app.thumbnailHeight);
  std::printf("agents: %zu\n", app.agents.size());
  for (const saveAgent& a : app.agents) {
    std::printf("  \"%s\" standing cycle %d at %d,%d, %zu items\n", a.name.c_str(), a.standingCycle, a.x, a.y,
                a.items.size());
    for (const saveItem& item : a.items) std::printf("    \"%s\" \"%s\"\n", item.name.c_str(), item.image.c_str());
  }
  // The thumbnail comes last, so the description is printed even if writing the picture fails. A
  // save without a thumbnail is an error only when the picture was asked for.
  if (!thumbnail.empty()) {
    if (app.thumbnail.empty()) return HlcFail("save", path + " holds no thumbnail");
    if (!WritePam(thumbnail, app)) return HlcFail("save", "cannot write " + thumbnail);
  }
  return 0;
}

// Prints the saves in the order SaveListScan returns them. The engine runs only around the scan;
// the printing works on the returned list.
int List(const std::string& folder) {
  if (!fs::is_directory(folder)) return HlcFail("save", "no such folder: " + folder);
  // The folder is made absolute and cleared of "." and ".." parts, and the same string goes to
  // both the engine and the scan.
  const std::string absolute = fs::absolute(folder).lexically_normal().string();
  HlcEngineStart(absolute);
  std::vector<saveData> list = SaveListScan(absolute, false);
  HlcEngineStop();
  for (size_t i = 0; i < list.size(); ++i) {
    const saveData& s = list[i];
    // An entry without a file name stands for an empty slot. It is still printed with its number,
    // so the numbers of the saves after it match their places in the list.
    if (s.fileName.empty()) {
      std::printf("%zu: (no save)\n", i);
      continue;
    }
    // The temporary path made by filename() lives until printf returns, so its c_str() stays valid
    // for the call.
    std::printf("%zu: %s \"%s\"\n", i, fs::path(s.fileName).filename().c_str(), s.description.c_str());
    std::printf("   %s\n", OneLine(SaveDetailsText(s.date, s.playTime, s.percentComplete, s.difficulty)).c_str());
  }
  return 0;
}

// Filled by the parser before the work runs. Both subcommands use file: info takes it as a save,
// list as a folder.
struct saveArgs {
  std::string file;
  std::string thumbnail;
};
saveArgs gArgs;

void DefineSave(CLI::App& save) {
  CLI::App* info = HlcSubcommand(save, "info", "describe a saved game",
                                 "Prints a save's header, date, play time, percent complete, difficulty, state\n"
                                 "variables (name, type, value) and agents with their items; writes the\n"
                                 "thumbnail as a PAM picture.");
  HlcArgument(info, "FILE", gArgs.file, "the saved game");
  info->add_option("--thumbnail", gArgs.thumbnail, "write the thumbnail")->type_name("OUT.pam");
  // The work reads gArgs when it is called, not here, where the options have not been parsed yet.
  HlcWork(info, [] { return Info(gArgs.file, gArgs.thumbnail); });
  CLI::App* list = HlcSubcommand(save, "list", "list the saves of a folder",
                                 "Prints the saves of a folder in the game's order (the autosave slot first,\n"
                                 "then newest first) with the texts the journal shows.");
  HlcArgument(list, "FOLDER", gArgs.file, "the folder holding the saves");
  HlcWork(list, [] { return List(gArgs.file); });
}

// Its constructor runs before main and adds the command to the toolkit's table, so nothing else
// has to list it.
const hlcRegistration kSave{{"save", "look into saved games", DefineSave}};

}  // namespace
