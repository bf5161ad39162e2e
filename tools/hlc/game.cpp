// hlc game: checks a whole game folder as the game would read it.
//   hlc game check FOLDER
//
// The folder is opened as the runtime opens it (patch folders, archives,
// loose files). Checked, with one line per problem on standard output:
// - the game start script and the fourteen menu scripts are there and load;
// - every script (those, and each room's "Bin\Rooms\<room>\Scripts\<room>.vmc")
//   names only files that are there: its objects' pictures, region maps,
//   fonts and textures, and the file names written out in its code (texts
//   with a folder and one of the engine's file extensions);
// - every picture a script or exposure sheet names shows as drawn: one the
//   game would show as a placeholder, empty, partly or misread gets a line
//   with the naming file and the image decoder's reason;
// - every file of the game reads as its kind: pictures decode and show as
//   drawn (those no script or sheet names, with their reason), fonts,
//   region maps, scripts, exposure sheets (".xsh") and path trees load,
//   sounds open and have a length;
// - every room's region maps have the picture's size, 1280 x 800, and its
//   walk area map and path tree pass the checks of "hlc path check";
// - every agent (a folder of exposure sheets under "Bin\Agents") stays whole
//   inside the picture wherever it stands on a room's floor, at the scale
//   the room script's AppRoomSetScale call gives there.
// The engine's own messages go to standard error. Exit status 1 when a
// problem was found.
//
//   hlc game usage FOLDER
//
// Counts, over the same scripts, how many use each object type and each app
// routine (called from code, or named by a Render or AppObj object), and
// lists those that no script uses. For authors who want a game, or a test
// game, to exercise everything the engine offers.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>

#include "agentFit.h"
#include "audio/rynAudio.h"
#include "framework/rynDataFile.h"
#include "framework/rynUtilities.h"
#include "game/GameAgents.h"
#include "game/GameRoom.h"
#include "game/GameScripts.h"
#include "game/GameWalk.h"
#include "graphics/rynFontFile.h"
#include "graphics/rynMat.h"
#include "hlcCommand.h"
#include "image/rynImage.h"
#include "pathCheck.h"
#include "script/hlsRoutines.h"
#include "script/rynScriptCode.h"
#include "script/rynScriptFile.h"
#include "vmcCode.h"

namespace {

namespace fs = std::filesystem;

// The game start script; the menu scripts come from the game layer's table.
const char kGameStartScript[] = "Bin\\gameStart.vmc";

const char* const kRoomMaps[] = {"Walk Area.mat", "Depth Agent.mat", "Light Agent.mat", "Sound.mat",
                                 "Depth Layers.mat"};
const char* const kImageExtensions[] = {".ANI", ".BMP", ".CUR", ".GIF", ".ICO", ".JPG", ".PCX", ".TGA"};

struct checker {
  std::vector<std::string> problems;
  // Why each picture decoded so far will not show as drawn (empty when it
  // will), by upper-cased name; the pictures already reported with a file
  // that names them.
  std::map<std::string, std::string> pictureRefusals;
  std::set<std::string> reportedPictures;
  bool checkPictures = false;  // decode the pictures scripts name (a check, not a count)
  // Every file of the game, upper-cased name to the name as stored.
  std::map<std::string, std::string> files;
  // Scripts using each object type and each app routine, by upper-cased name.
  std::map<std::string, std::set<std::string>> uses;
  // Each agent's box around its feet, by agent name.
  std::map<std::string, agentBox> agentBoxes;

  void Problem(const std::string& line) { problems.push_back(line); }

  bool Exists(const std::string& name) { return files.count(UtilUpperCase(Normal(name))) > 0; }

  static std::string Normal(std::string name) {
    std::replace(name.begin(), name.end(), '/', '\\');
    return name;
  }

  static std::string Extension(const std::string& name) {
    size_t dot = name.rfind('.');
    size_t slash = name.find_last_of("\\/");
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    return UtilUpperCase(name.substr(dot));
  }

  // The files under a folder on disk, named relative to it with backslashes.
  void AddFolder(const fs::path& root, const fs::path& folder) {
    std::error_code ec;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
      if (!it->is_regular_file(ec)) continue;
      std::string name = Normal(fs::relative(it->path(), root, ec).string());
      if (UtilUpperCase(name).rfind("BIN\\", 0) == 0) files.emplace(UtilUpperCase(name), name);
    }
  }

  void ListFiles(const fs::path& game) {
    std::error_code ec;
    AddFolder(game, game / "Bin");
    for (const fs::directory_entry& e : fs::directory_iterator(game, ec)) {
      const std::string name = e.path().filename().string();
      const std::string upper = UtilUpperCase(name);
      if (e.is_directory(ec) && upper.rfind("PATCH", 0) == 0) AddFolder(e.path(), e.path() / "Bin");
      if (!e.is_regular_file(ec) || Extension(name) != ".VPA") continue;
      archiveDirectory directory = DataFileReadArchiveDirectory(e.path().string());
      if (directory.entries.empty()) Problem("archive " + name + " cannot be read");
      for (const auto& entry : directory.entries) files.emplace(UtilUpperCase(Normal(entry.name)), entry.name);
    }
  }

  // --- one file by its kind ---

  static bool IsPicture(const std::string& name) {
    return std::find(std::begin(kImageExtensions), std::end(kImageExtensions), Extension(name)) !=
           std::end(kImageExtensions);
  }

  // The decoder's reason why the picture will not show as drawn, with the
  // frame it concerns when the file holds several; empty when it will show.
  std::string PictureRefusal(const std::string& name) {
    auto [it, added] = pictureRefusals.try_emplace(UtilUpperCase(Normal(name)));
    if (!added) return it->second;
    imageLink image;
    ImageLoad(name, image);
    const imageData* refused = ImageRefusedFrame(image.get());
    if (!refused) return it->second;
    it->second = ImageRefusalText(refused->refusal);
    if (image->next) {
      int frame = 1;
      for (const imageData* f = image.get(); f != refused; f = f->next.get()) ++frame;
      it->second = "frame " + std::to_string(frame) + ": " + it->second;
    }
    return it->second;
  }

  // A picture named by a script or sheet: `line` ("<script>: object LOGO's
  // picture <name>") and the reason when it will not show as drawn.
  void CheckNamedPicture(const std::string& name, const std::string& line) {
    if (!ImageIsSupported(name)) return;  // the game does not take it for a picture
    const std::string reason = PictureRefusal(name);
    if (reason.empty()) return;
    reportedPictures.insert(UtilUpperCase(Normal(name)));
    Problem(line + " will not show: " + reason);
  }

  // A picture no script or sheet has reported.
  void CheckImage(const std::string& name) {
    if (reportedPictures.count(UtilUpperCase(Normal(name)))) return;
    const std::string reason = PictureRefusal(name);
    if (!reason.empty()) Problem("picture " + name + " will not show: " + reason);
  }

  void CheckSound(const std::string& name) {
    if (AudioFileGetMS(name) <= 0) return Problem("sound " + name + " has no length the game can measure");
    if (!AudioEnabled()) return;
    int32_t id = AudioOpen(name, 2, false, 0);
    if (id <= 0) Problem("sound " + name + " cannot be played");
    AudioClose(id);
  }

  void CheckFile(const std::string& name) {
    const std::string ext = Extension(name);
    if (IsPicture(name)) return CheckImage(name);
    if (ext == ".OGG" || ext == ".WAV") return CheckSound(name);
    if (ext == ".FOT" && !FontFileRead(name)) return Problem("font " + name + " cannot be read");
    if (ext == ".MAT" && !MatValid(MatOpen(name))) return Problem("region map " + name + " cannot be read");
    if (ext == ".XSH") return CheckSheet(name);
    if (ext == ".PTH") {
      floorData floor;
      if (!PathTreeRead(name, floor)) Problem("path tree " + name + " cannot be read");
    }
  }

  void CheckSheet(const std::string& name) {
    cycle frames;
    if (!AnimationOpen(name, frames)) return Problem("exposure sheet " + name + " cannot be read");
    for (const agentFrame& f : frames) {
      const std::string line = "exposure sheet " + name + " names " + f.file + ", which";
      if (Exists(f.file))
        CheckNamedPicture(f.file, line);
      else
        Problem(line + " is not there");
    }
  }

  // --- scripts ---

  // A file named by a script: there, and a picture that shows as drawn.
  void Named(const std::string& script, const std::string& what, const std::string& name) {
    if (name.empty() || UtilUpperCase(name) == "BACKGROUNDFRAMES") return;
    if (!Exists(name)) return Problem(script + ": " + what + " " + name + " is not there");
    if (checkPictures) CheckNamedPicture(name, script + ": " + what + " " + name);
  }

  // Files named by objects: frame pictures and maps, fonts, map objects,
  // textures.
  void CheckObjects(const std::string& script, const scriptFileData& data) {
    for (const scriptFileObject& o : data.objects) {
      std::span<const scriptFieldInfo> fields;
      if (o.type >= 0 && size_t(o.type) < ScriptFileTypes().size()) fields = ScriptFileTypes()[size_t(o.type)].fields;
      for (size_t i = 0; i < o.values.size() && i < fields.size(); ++i) {
        const scriptFileValue& v = o.values[i];
        const std::string key = fields[i].key;
        for (const scriptFileFrame& f : v.frames.frames) {
          Named(script, "object " + o.name + "'s region map", f.mat);
          for (const std::string& image : f.images) Named(script, "object " + o.name + "'s picture", image);
        }
        if (key == "fontFileName" || key == "fileName" || key == "texture")
          Named(script, "object " + o.name + "'s " + key, v.text);
      }
    }
  }

  // Text literals of the code: file names written out, and room names.
  std::vector<std::string> Literals(const scriptFileData& data) {
    std::vector<int32_t> types;
    for (const scriptFileObject& o : data.objects) types.push_back(o.type);
    std::vector<std::string> out;
    for (size_t at = 0; at < data.code.size();) {
      size_t length = 0;
      std::optional<vmcInstruction> in = VmcDecode(data.code, at, data.version, types, length);
      if (!in || length == 0) break;
      for (const vmcOperand& o : in->operands)
        if (o.kind == vmcOperand::kValue && !o.isVariable && o.literal.type == kParamText)
          out.push_back(o.literal.text);
      at += length;
    }
    return out;
  }

  std::optional<scriptFileData> LoadScript(const std::string& name) {
    std::optional<std::vector<uint8_t>> bytes = DataFileReadAll(name);
    if (!bytes) {
      Problem("script " + name + " is not there");
      return std::nullopt;
    }
    std::optional<scriptFileData> data = ScriptFileParse(*bytes);
    if (!data) Problem("script " + name + " cannot be loaded");
    return data;
  }

  // The object types and app routines a script uses: routines called by
  // its code (the file's name list may hold names the code never calls) and
  // routines named by its Render and AppObj objects.
  void CountUses(const std::string& script, const scriptFileData& data) {
    std::vector<int32_t> types;
    for (const scriptFileObject& o : data.objects) {
      types.push_back(o.type);
      if (o.type < 0 || size_t(o.type) >= ScriptFileTypes().size()) continue;
      const scriptTypeInfo& type = ScriptFileTypes()[size_t(o.type)];
      uses[UtilUpperCase(type.name)].insert(script);
      for (size_t i = 0; i < o.values.size() && i < type.fields.size(); ++i) {
        const std::string key = type.fields[i].key;
        if (key == "appRoutineName" || key.rfind("script", 0) == 0)
          uses[UtilUpperCase(o.values[i].text)].insert(script);
      }
    }
    for (size_t at = 0; at < data.code.size();) {
      size_t length = 0;
      std::optional<vmcInstruction> in = VmcDecode(data.code, at, data.version, types, length);
      if (!in || length == 0) break;
      if (in->op == kOpCallApp && !in->operands.empty() && in->operands[0].number < data.appRoutineNames.size())
        uses[UtilUpperCase(data.appRoutineNames[in->operands[0].number])].insert(script);
      at += length;
    }
  }

  void CheckScript(const std::string& name, std::map<std::string, std::string>& rooms) {
    std::optional<scriptFileData> data = LoadScript(name);
    if (!data) return;
    CountUses(name, *data);
    CheckObjects(name, *data);
    for (const std::string& text : Literals(*data)) {
      if (text.find('\\') != std::string::npos && !Extension(text).empty() && text.size() < 260)
        Named(name, "file", text);
      if (!text.empty() && text.find('\\') == std::string::npos && Exists(RoomScript(text)))
        rooms.emplace(UtilUpperCase(text), text);
    }
  }

  static std::string RoomScript(const std::string& room) {
    return "Bin\\Rooms\\" + room + "\\Scripts\\" + room + ".vmc";
  }

  // --- rooms ---

  // Every agent's box around its feet, from the sheets in its folder
  // "Bin\Agents\<agent>\", by agent name.
  std::map<std::string, agentBox> AgentBoxes() {
    const std::string prefix = "BIN\\AGENTS\\";
    std::map<std::string, std::vector<std::string>> sheets;
    for (const auto& [upper, name] : files) {
      const size_t end = upper.find('\\', prefix.size());
      if (upper.rfind(prefix, 0) != 0 || end == std::string::npos || Extension(name) != ".XSH") continue;
      sheets[name.substr(prefix.size(), end - prefix.size())].push_back(name);
    }
    std::map<std::string, agentBox> boxes;
    for (const auto& [agent, list] : sheets) boxes[agent] = AgentFitBox(list);
    return boxes;
  }

  // The agents standing anywhere on the room's floor (loaded as RoomFloor)
  // at the scale its script sets stay inside the picture.
  void CheckAgentsFit(const std::string& room) {
    std::optional<std::vector<uint8_t>> bytes = DataFileReadAll(RoomScript(room));
    std::optional<scriptFileData> data = bytes ? ScriptFileParse(*bytes) : std::nullopt;
    if (!data) return;  // reported with the scripts
    if (std::optional<std::array<int32_t, 4>> scale = AgentFitRoomScale(*data))
      RoomSetScale(roomScale{(*scale)[0], (*scale)[1], (*scale)[2], (*scale)[3]});
    for (const auto& [agent, box] : agentBoxes)
      for (const std::string& line : AgentFitFloor(agent, box)) Problem("room " + room + ": " + line);
  }

  void CheckRoom(const std::string& room) {
    const std::string folder = "Bin\\Rooms\\" + room + "\\Background\\";
    for (const char* map : kRoomMaps) {
      if (!Exists(folder + map)) continue;
      matData m = MatOpen(folder + map);
      if (MatValid(m) && (m.width != 1280 || m.height != 800))
        Problem("room " + room + ": " + map + " is " + std::to_string(m.width) + " x " + std::to_string(m.height) +
                ", not 1280 x 800");
    }
    if (!Exists(folder + "Walk Area.mat") || !Exists(folder + "Path Tree.pth")) return;
    RoomReset();
    RoomFloor().map = MatOpen(folder + "Walk Area.mat");
    if (!PathTreeRead(folder + "Path Tree.pth", RoomFloor())) return;
    std::optional<std::vector<uint8_t>> tree = DataFileReadAll(folder + "Path Tree.pth");
    const std::string text = tree ? std::string(tree->begin(), tree->end()) : std::string();
    for (const std::string& line : PathCheckFloor(text).lines) Problem("room " + room + ": " + line);
    CheckAgentsFit(room);
    RoomReset();
  }

  void Run(const fs::path& game, bool checkFiles) {
    checkPictures = checkFiles;
    ListFiles(game);
    std::map<std::string, std::string> rooms;  // upper-cased name to the name
    for (const auto& [upper, name] : files) {
      const std::string prefix = "BIN\\ROOMS\\";
      if (upper.rfind(prefix, 0) != 0) continue;
      const size_t end = upper.find('\\', prefix.size());
      if (end == std::string::npos) continue;
      const std::string room = name.substr(prefix.size(), end - prefix.size());
      if (Exists(RoomScript(room))) rooms.emplace(UtilUpperCase(room), room);
    }
    CheckScript(kGameStartScript, rooms);
    for (int32_t which = 0; which < kGameScriptCount; ++which) {
      const std::string file = GameScriptFile(gameScript(which));
      if (!file.empty()) CheckScript(file, rooms);
    }
    if (checkFiles) agentBoxes = AgentBoxes();
    // A room's script may name further rooms; the map keeps its order as
    // they join, so every room is checked once.
    std::set<std::string> checkedRooms;
    for (bool more = true; more;) {
      more = false;
      for (const auto& [upper, room] : std::map<std::string, std::string>(rooms)) {
        if (!checkedRooms.insert(upper).second) continue;
        CheckScript(RoomScript(room), rooms);
        if (checkFiles) CheckRoom(room);
        more = true;
      }
    }
    if (!checkFiles) return;
    // Pictures last: those an exposure sheet names are reported with it.
    for (const auto& [upper, name] : files)
      if (!IsPicture(name)) CheckFile(name);
    for (const auto& [upper, name] : files)
      if (IsPicture(name)) CheckImage(name);
  }

  size_t Uses(const std::string& name) {
    auto it = uses.find(UtilUpperCase(name));
    return it == uses.end() ? 0 : it->second.size();
  }
};

int Check(const std::string& folder) {
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) return HlcFail("game", "no such folder: " + folder);
  HlcEngineStart(fs::absolute(folder).string(), {}, kModulesAll);  // sounds are opened to check them
  checker c;
  c.Run(fs::absolute(folder), true);
  const size_t files = c.files.size();
  HlcEngineStop();
  for (const std::string& line : c.problems) std::printf("%s\n", line.c_str());
  std::printf("%zu files, %zu problems\n", files, c.problems.size());
  return c.problems.empty() ? 0 : 1;
}

// One line per object type and app routine: the number of scripts using
// it, then the names nobody uses and a summary.
int Usage(const std::string& folder) {
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) return HlcFail("game", "no such folder: " + folder);
  HlcEngineStart(fs::absolute(folder).string(), {}, kModulesFiles);  // reads scripts only
  checker c;
  c.Run(fs::absolute(folder), false);
  HlcEngineStop();
  for (const std::string& line : c.problems) std::printf("%s\n", line.c_str());
  std::vector<std::string> unused;
  for (const scriptTypeInfo& type : ScriptFileTypes()) {
    std::printf("object %-28s %zu\n", type.name, c.Uses(type.name));
    if (c.Uses(type.name) == 0) unused.push_back(std::string("object ") + type.name);
  }
  for (const hlsRoutine& routine : HlsAppRoutines()) {
    std::printf("routine %-27s %zu\n", routine.name.c_str(), c.Uses(routine.name));
    if (c.Uses(routine.name) == 0) unused.push_back("routine " + routine.name);
  }
  for (const std::string& name : unused) std::printf("unused %s\n", name.c_str());
  std::printf("%zu object types, %zu app routines, %zu unused\n", ScriptFileTypes().size(), HlsAppRoutines().size(),
              unused.size());
  return c.problems.empty() ? 0 : 1;
}

std::string gFolder;

void DefineGame(CLI::App& game) {
  CLI::App* check = HlcSubcommand(game, "check", "check a game folder as the game reads it",
                                  "Checks a game folder as the game reads it (patch folders, archives, loose\n"
                                  "files): the game start and menu scripts are there; every script names only\n"
                                  "files that are there (objects' pictures, maps, fonts, textures, and file\n"
                                  "names written out in its code); every file reads as its kind (pictures,\n"
                                  "fonts, region maps, scripts, exposure sheets \".xsh\", path trees, sounds);\n"
                                  "every picture shows as drawn, or its line names the file that names it\n"
                                  "and the reason (\"will not show: progressive JPEG\");\n"
                                  "every room's maps are 1280 x 800 and its path tree passes \"hlc path check\";\n"
                                  "every agent (exposure sheets under Bin\\Agents\\<agent>) stays whole inside the\n"
                                  "picture wherever it stands on a room's floor, at the room's scale there.\n"
                                  "Prints one line per problem; exit status 1 when there is one.");
  HlcArgument(check, "FOLDER", gFolder, "the game folder");
  HlcWork(check, [] { return Check(gFolder); });
  CLI::App* usage = HlcSubcommand(game, "usage", "count the scripts using each object type and app routine",
                                  "Counts the scripts that use each object type and each app routine (called\n"
                                  "from code or named by a Render or AppObj object) and lists the unused ones.");
  HlcArgument(usage, "FOLDER", gFolder, "the game folder");
  HlcWork(usage, [] { return Usage(gFolder); });
}

const hlcRegistration kReg{{"game", "check a whole game folder", DefineGame}};

}  // namespace
