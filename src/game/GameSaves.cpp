/*
 * Writes, loads and lists saved games, and clears the game layer when a game starts. The functions
 * share one state, g: the list with its thumbnail models, the slot positions, and the record and
 * pixels of a save in progress. Saving fills g.current and g.pendingThumbnail before
 * StateDataSave, because SaveGameAppData, handed to it as the writer, takes its data from there;
 * the list changes only after a successful write. Loading checks the file, clears the game, then
 * has StateDataLoad use FileLoadGameAppData to restore the agents. Drawing needs the list loaded
 * and the positions set beforehand.
 */
#include "game/GameSaves.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "audio/rynAudio.h"
#include "framework/rynDataFile.h"
#include "framework/rynLog.h"
#include "framework/rynUtilities.h"
#include "game/GameAgents.h"
#include "game/GameDialog.h"
#include "game/GameInventory.h"
#include "game/GameMenuStates.h"
#include "game/GamePlay.h"
#include "game/GameRoom.h"
#include "game/GameSaveFile.h"
#include "game/GameShell.h"
#include "game/GameSound.h"
#include "game/GameStates.h"
#include "graphics/rynGraphics.h"
#include "script/rynScript.h"
#include "state/rynState.h"
#include "state/rynStateData.h"

namespace {

// Save files larger than this are not read (ours are about 100 KB).
constexpr int32_t kSaveMaxBytes = 64 << 20;

struct slotPosition {
  int32_t x = 0, y = 0;
};

// The list owns the thumbnail models of its entries, so an entry goes through CloseThumbnail
// before it is erased or overwritten.
struct savesState {
  std::vector<saveData> list;
  // Added to slot numbers from 1 up in SaveRender; slot 0 does not scroll.
  int32_t firstDisplayed = 0;
  std::vector<slotPosition> slots;
  // An index into the list; 0 or less means no dialog picture, so the autosave in entry 0 is not
  // drawn there.
  int32_t dialogImage = 0;
  slotPosition dialog;
  // Its thumbnail id stays -1, so this copy owns no model and can be overwritten without closing
  // anything.
  saveData current;
  // The thumbnail of the save being written, 0x00RRGGBB, top row first.
  std::vector<uint32_t> pendingThumbnail;
};
savesState g;

bool ValidIndex(int32_t index) { return index >= 0 && size_t(index) < g.list.size(); }

// Resetting the id to -1 makes a second call on the same entry harmless.
void CloseThumbnail(saveData& entry) {
  if (entry.thumbnail > 0) ModelDelete(entry.thumbnail);
  entry.thumbnail = -1;
}

// Empty when the file cannot be opened, exceeds the size limit or fails to read; a file of zero
// bytes gives a present but empty vector instead.
std::optional<std::vector<uint8_t>> ReadFile(const std::string& path) {
  const int32_t file = DataFileRawOpen(path);
  if (!file) return std::nullopt;
  const int32_t size = DataFileRawSize(file);
  std::optional<std::vector<uint8_t>> bytes;
  if (size >= 0 && size <= kSaveMaxBytes) {
    bytes.emplace(size_t(size));
    if (size > 0 && !DataFileRawRead(file, bytes->data(), size)) bytes.reset();
  }
  DataFileRawClose(file);
  return bytes;
}

std::string FileNamePart(const std::string& path) { return std::filesystem::path(path).filename().string(); }

// The thumbnail model of a picture (0x00RRGGBB values, top row first).
modelId ThumbnailModel(const std::vector<uint32_t>& pixels, int32_t w, int32_t h, const std::string& name) {
  // The sides are multiplied as size_t so that large values do not overflow 32 bits; 192 x 120
  // needs exactly 23040 pixels. A mismatch gives -1, which the drawing functions skip.
  if (w <= 0 || h <= 0 || pixels.size() != size_t(w) * size_t(h)) return -1;
  imageLink image;
  imageData* frame = ImageNew(image);
  frame->name = name;
  frame->width = w;
  frame->height = h;
  frame->bitsPerPixel = 24;
  frame->pixels = pixels;
  // The reload function is handed over because the image is freed right after this; later the
  // pixels come from the save file again.
  modelId model = ModelOpenImage(GamePrimaryDisplay(), frame, SaveThumbnailReload, true);
  ImageFree(image);
  return model > 0 ? model : -1;
}

// The game picture drawn without presenting it, read back and made into a
// thumbnail.
std::vector<uint32_t> CaptureThumbnail() {
  GameRender(false);
  const graphicsPixels picture = GraphicsReadPixels();
  return SaveThumbnailMake(picture.rgba, picture.width, picture.height);
}

// Joins the stored record with the agents as they stand at the moment of the call.
saveAppData AppDataOf(const saveData& record, std::vector<uint32_t> thumbnail) {
  saveAppData data;
  data.description = record.description;
  data.date = record.date;
  data.playTime = record.playTime;
  data.percentComplete = record.percentComplete;
  data.difficulty = record.difficulty;
  data.thumbnailWidth = kSaveThumbnailWidth;
  data.thumbnailHeight = kSaveThumbnailHeight;
  data.thumbnail = std::move(thumbnail);
  for (int32_t i = 0; i < AgentCount(); ++i) {
    const agent* a = AgentAt(i);
    saveAgent out{a->name, a->standingCycle, a->x, a->y, {}};
    for (const inventoryItem& item : a->inventory) out.items.push_back({item.name, item.image});
    data.agents.push_back(std::move(out));
  }
  return data;
}

// A written save takes its place in the list: the autosave in entry 0, any
// other save in entry 1 (replacing its old entry, others moving down).
void ListUpdate(saveData record) {
  // Needs g.pendingThumbnail still filled, so Save clears it only after this call.
  record.thumbnail =
      ThumbnailModel(g.pendingThumbnail, kSaveThumbnailWidth, kSaveThumbnailHeight, FileNamePart(record.fileName));
  // SaveListClose leaves no entries at all; the reserved autosave entry must exist before
  // g.list[0] is touched or anything is inserted at position 1.
  if (g.list.empty()) g.list.emplace_back();
  if (UtilUpperCase(record.fileName).find("AUTOSAVE.SAV") != std::string::npos) {
    CloseThumbnail(g.list[0]);
    g.list[0] = std::move(record);
    return;
  }
  const std::string wanted = UtilUpperCase(record.fileName);
  // Starts at 1 to leave the autosave alone. Names are compared in upper case, so writing
  // "Savegame1.SAV" replaces the entry of "savegame1.sav" in the same folder.
  for (size_t i = 1; i < g.list.size(); ++i)
    if (UtilUpperCase(g.list[i].fileName) == wanted) {
      CloseThumbnail(g.list[i]);
      g.list.erase(g.list.begin() + std::ptrdiff_t(i));
      break;
    }
  // No date comparison is made here: the record was dated by SaveDateNow a moment ago and goes in
  // front as the newest.
  g.list.insert(g.list.begin() + 1, std::move(record));
}

void Save(const std::string& path, const std::string& description, int32_t percentComplete) {
  saveData record;
  record.description = description;
  record.date = SaveDateNow();
  record.playTime = StateGetTime(kStateGame);
  record.percentComplete = percentComplete;
  record.difficulty = StateVariableGetInteger(kStateGame, "difficulty");
  // Set before StateDataSave because SaveGameAppData builds the chunk from it. This copy has no
  // file name yet.
  g.current = record;
  g.pendingThumbnail = CaptureThumbnail();
  // On failure the list keeps whatever entry it had for this path, with its old thumbnail.
  if (StateDataSave(path, SaveGameAppData)) {
    record.fileName = path;
    ListUpdate(std::move(record));
  }
  g.pendingThumbnail.clear();
}

// One listed save read from its file; empty (logged) when the file holds no
// readable game data.
std::optional<saveData> ListEntryRead(const std::string& folder, const std::string& name, bool thumbnail) {
  const std::string path = folder + name;
  std::optional<std::vector<uint8_t>> bytes = ReadFile(path);
  if (!bytes) return std::nullopt;
  // The chunk is a view into bytes, which must therefore outlive both readers below.
  std::optional<std::span<const uint8_t>> chunk = SaveFileAppChunk(*bytes);
  saveAppData data;
  byteReader header(chunk ? *chunk : std::span<const uint8_t>());
  // A missing chunk counts as damaged, so after the two checks below chunk is sure to hold a
  // value.
  saveReadResult r = chunk ? SaveAppDataRead(header, data, kSaveReadHeader) : kSaveReadDamaged;
  if (r == kSaveReadNewerVersion) {
    LogError("SaveListLoad - Unsupported file version \"" + std::to_string(data.version) + "\" in save game \"" + path +
             "\".");
    return std::nullopt;
  }
  if (r != kSaveReadOk) {
    LogError("SaveListLoad - Unable to read save game \"" + path + "\".");
    return std::nullopt;
  }
  saveData entry{data.description, data.date, data.playTime, data.percentComplete, data.difficulty, path, -1};
  // A second reader starts at the front of the chunk again, since the first has moved past the
  // header. A failure here is only logged: the save stays listed with its thumbnail at -1.
  byteReader whole(*chunk);
  if (SaveAppDataRead(whole, data, kSaveReadThumbnail) != kSaveReadOk)
    LogError("SaveListLoad - Unable to read the thumbnail of save game \"" + path + "\".");
  else if (thumbnail)
    entry.thumbnail = ThumbnailModel(data.thumbnail, data.thumbnailWidth, data.thumbnailHeight, name);
  return entry;
}

// Entries go newest first; a save goes before saves of the same date.
void ListInsert(std::vector<saveData>& list, saveData entry, const std::string& name) {
  // Relies on the list already having its reserved first entry, which SaveListScan creates.
  if (UtilUpperCase(name) == "AUTOSAVE.SAV") {
    CloseThumbnail(list[0]);
    list[0] = std::move(entry);
    return;
  }
  // With dates 45000 and 44990 in entries 1 and 2, a save dated 44990 stops at 2 and pushes the
  // equal one to 3.
  size_t at = 1;
  while (at < list.size() && list[at].date > entry.date) ++at;
  list.insert(list.begin() + std::ptrdiff_t(at), std::move(entry));
}

// Separators and the colon are refused so that appending the name to a folder cannot lead
// elsewhere. Two dots in a row are refused anywhere, so "a..b.sav" fails too.
bool PlainFileName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\:") == std::string::npos &&
         name.find("..") == std::string::npos;
}

}  // namespace

// Forgets the model ids without deleting the models; close the list first if it holds thumbnails.
void SavesReset() { g = {}; }

std::vector<saveData> SaveListScan(const std::string& folderName, bool thumbnails) {
  const std::string folder = folderName.empty() || folderName.back() == '/' ? folderName : folderName + "/";
  std::vector<saveData> list(1);
  std::error_code ec;
  std::vector<std::string> names;
  // With the error code overloads, a folder that cannot be opened ends the loop instead of
  // throwing, and the result is just the empty autosave entry.
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    const std::string upper = UtilUpperCase(name);
    // The length is tested first because size() - 4 would wrap around for shorter names.
    if (upper.size() < 4 || upper.compare(upper.size() - 4, 4, ".SAV") != 0) continue;
    if (!it->is_regular_file(ec)) continue;
    names.push_back(name);
  }
  for (const std::string& name : names)
    if (std::optional<saveData> entry = ListEntryRead(folder, name, thumbnails))
      ListInsert(list, std::move(*entry), name);
  return list;
}

void SaveListLoad() {
  // The old models must be deleted before the assignment below overwrites their ids.
  SaveListClose();
  g.list = SaveListScan(UtilUserDataFolder(), true);
}

void SaveListClose() {
  for (saveData& s : g.list) CloseThumbnail(s);
  g.list.clear();
}

const std::vector<saveData>& SaveList() { return g.list; }

void SaveSetFirstDisplayed(int32_t index) { g.firstDisplayed = index; }
int32_t SaveGetFirstDisplayed() { return g.firstDisplayed; }

void SaveSetPosition(int32_t slot, int32_t x, int32_t y) {
  if (slot < 0) return;
  // Slots may be placed in any order: placing slot 4 first makes five, with 0 to 3 at 0, 0 until
  // they are set.
  if (size_t(slot) >= g.slots.size()) g.slots.resize(size_t(slot) + 1);
  g.slots[size_t(slot)] = {x, y};
}

void SaveSetDialogImage(int32_t index) { g.dialogImage = index; }
void SaveSetDialogPosition(int32_t x, int32_t y) { g.dialog = {x, y}; }

std::optional<std::string> SaveFilePath(const std::string& fileName) {
  const std::string folder = UtilUserDataFolder();
  if (fileName.empty()) {
    // If savegame1.sav and savegame2.sav exist, the result is savegame3.sav. A number whose
    // existence check reports an error is passed over rather than taken as free.
    for (int32_t n = 1; n < 1000000; ++n) {
      std::string path = folder + "savegame" + std::to_string(n) + ".sav";
      std::error_code ec;
      if (!std::filesystem::exists(path, ec) && !ec) return path;
    }
    return std::nullopt;
  }
  if (PlainFileName(fileName)) return folder + fileName;
  // A path the list handed out: a plain file name directly in the folder.
  const std::filesystem::path given(fileName);
  // The folder's parent_path only strips its trailing separator: "data/" becomes "data", which
  // equals the parent of "data/x.sav" but not that of "data/sub/x.sav".
  const std::string name = given.filename().string();
  if (fileName.find('\\') == std::string::npos && fileName.find("..") == std::string::npos && PlainFileName(name) &&
      given.parent_path() == std::filesystem::path(folder).parent_path())
    return folder + name;
  LogError("SaveGame - Invalid save file name \"" + fileName + "\".  Game not saved.");
  return std::nullopt;
}

void SaveGame(const std::string& fileName, const std::string& description, int32_t percentComplete) {
  if (std::optional<std::string> path = SaveFilePath(fileName)) Save(*path, description, percentComplete);
}

void SaveGameAuto(int32_t percentComplete) {
  // The fixed name skips SaveFilePath, and it is also what makes ListUpdate put the record in
  // entry 0.
  Save(UtilUserDataFolder() + "autosave.sav", "< Autosave >", percentComplete);
}

// Gives the right content only while Save is running, when both the record and the pending pixels
// are set.
void SaveGameAppData(int32_t file, const std::string&) {
  const std::vector<uint8_t> bytes = SaveAppDataBytes(AppDataOf(g.current, g.pendingThumbnail));
  DataFileRawWrite(file, bytes.data(), int32_t(bytes.size()));
}

bool FileLoadGameAppData(int32_t file, const std::string& fileName) {
  // Takes everything from the current position to the end of the file; a negative remainder
  // becomes an empty buffer.
  const int32_t left = DataFileRawSize(file) - DataFileRawPosition(file);
  std::vector<uint8_t> bytes(size_t(std::max(left, 0)));
  // A failed read empties the buffer, so that the parser never sees partly filled bytes.
  if (!bytes.empty() && !DataFileRawRead(file, bytes.data(), int32_t(bytes.size()))) bytes.clear();
  byteReader in(bytes);
  saveAppData data;
  const saveReadResult r = SaveAppDataRead(in, data, kSaveReadAll);
  if (r == kSaveReadNewerVersion) {
    LogError("FileLoadGameAppData -  Unsupported file version \"" + std::to_string(data.version) +
             "\" in save game \"" + fileName + "\".");
    return false;
  }
  if (r != kSaveReadOk) {
    LogError("FileLoadGameAppData - Unable to read save game \"" + fileName + "\".");
    return false;
  }
  g.current = saveData{data.description, data.date, data.playTime, data.percentComplete, data.difficulty, fileName, -1};
  StateSetTime(kStateGame, data.playTime);
  for (const saveAgent& saved : data.agents) {
    // An agent that already exists is reused, so a saved name does not add a second one.
    int32_t index = AgentFind(saved.name);
    if (index < 0) index = AgentAdd(saved.name);
    agent* a = AgentAt(index);
    if (!a) continue;
    a->standingCycle = saved.standingCycle;
    // The agent resumes in its standing cycle, as only that cycle is saved.
    a->currentCycle = saved.standingCycle;
    AgentSetPosition(index, saved.x, saved.y);
    a->firstShownItem = 0;
    for (const saveItem& item : saved.items) InventoryAdd(saved.name, item.name, item.image);
  }
  GameBackgroundClose();
  return true;
}

void LoadGame(int32_t index) {
  // With the autosave entry unused, index 0 falls through to entry 1, the newest of the other
  // saves.
  if (index == 0 && !g.list.empty() && g.list[0].fileName.empty()) index = 1;
  if (!ValidIndex(index) || g.list[size_t(index)].fileName.empty()) return;
  const std::string path = g.list[size_t(index)].fileName;
  // The whole file is read before anything is cleared: a save that cannot be
  // loaded leaves the game as it is.
  std::optional<std::vector<uint8_t>> bytes = ReadFile(path);
  std::string error = "The file cannot be opened.";
  std::optional<saveFile> file = bytes ? SaveFileRead(*bytes, error) : std::nullopt;
  if (!file && !(bytes && error.rfind("Unsupported app version", 0) == 0)) {
    LogError("LoadGame - Unable to load save game \"" + path + "\": " + error);
    return;
  }
  // Must come before StateDataLoad: GameClear removes every agent and would wipe out the restored
  // ones.
  FileGameStateInit();
  if (StateDataLoad(path, FileLoadGameAppData)) StateChange(kStateLoadRoom);
}

const saveData& SaveCurrent() { return g.current; }

void SaveThumbnailReload(textureId texture, imageData& image) {
  // Cleared up front so that every early return, and a texture no listed save uses, leaves an
  // empty image.
  image.width = 0;
  image.height = 0;
  image.pixels.clear();
  for (const saveData& s : g.list) {
    if (s.thumbnail <= 0) continue;
    // A save is recognised by the first texture of its model's first polygon.
    const modelPolygon polygon = ModelGetPolygon(s.thumbnail, 0);
    if (polygon.textures.empty() || polygon.textures[0].texture != texture) continue;
    std::optional<std::vector<uint8_t>> bytes = ReadFile(s.fileName);
    std::optional<std::span<const uint8_t>> chunk = bytes ? SaveFileAppChunk(*bytes) : std::nullopt;
    if (!chunk) return;
    byteReader in(*chunk);
    saveAppData data;
    if (SaveAppDataRead(in, data, kSaveReadThumbnail) != kSaveReadOk) return;
    image.name = FileNamePart(s.fileName);
    image.width = data.thumbnailWidth;
    image.height = data.thumbnailHeight;
    image.bitsPerPixel = 24;
    image.pixels = std::move(data.thumbnail);
    return;
  }
}

void SaveGetDesc(int32_t index, std::string& description, std::string& details) {
  description.clear();
  details.clear();
  if (!ValidIndex(index) || g.list[size_t(index)].fileName.empty()) return;
  const saveData& s = g.list[size_t(index)];
  description = s.description;
  details = SaveDetailsText(s.date, s.playTime, s.percentComplete, s.difficulty);
}

void SaveRender(int32_t slot) {
  if (slot < 0 || size_t(slot) >= g.slots.size()) return;
  // Slot 0 shows the autosave. With firstDisplayed at 2, slot 3 shows entry 5; the sum is 64-bit
  // so that it cannot overflow.
  const int64_t index = slot == 0 ? 0 : int64_t(slot) + g.firstDisplayed;
  if (index < 0 || size_t(index) >= g.list.size()) return;
  const saveData& s = g.list[size_t(index)];
  if (s.fileName.empty() || s.thumbnail <= 0) return;
  // Placed anew on each draw, because scrolling moves the same model to another slot.
  ModelSetPosition(s.thumbnail, float(g.slots[size_t(slot)].x), float(g.slots[size_t(slot)].y), -5);
  ModelDraw(s.thumbnail);
}

void SaveRenderDialog() {
  if (g.dialogImage <= 0 || !ValidIndex(g.dialogImage)) return;
  const saveData& s = g.list[size_t(g.dialogImage)];
  if (s.fileName.empty() || s.thumbnail <= 0) return;
  ModelSetPosition(s.thumbnail, float(g.dialog.x), float(g.dialog.y), -5);
  ModelDraw(s.thumbnail);
}

void GameClear() {
  RoomCloseDepthModel();
  AgentsRemoveAll();
  BubbleTypesClose();
  GameBackgroundClose();
  AudioCloseAll();
  MusicForget();
}

bool FileGameStateInit() {
  GameClear();
  scriptId start = ScriptOpen("Bin\\gameStart.vmc");
  if (start <= 0) {
    LogError("FileGameStateInit - Unable to load game start script.");
    StateChange(kStateError);
    return false;
  }
  // The script is needed only for its start code, so it is not kept.
  ScriptRelease(start);
  return true;
}
