#include "hlsRoutines.h"

#include "framework/rynUtilities.h"

namespace {

using K = hlsRoutineKind;

struct row {
  const char* name;
  K kind;
  const char* params;  // "text agent, int x out, - unused, bool on"
};

// The game's app routines, in registration order.
constexpr row kApp[] = {
    {"AppRenderAgents", K::kObjectRender, "text object"},
    {"AppRenderConceptArt", K::kObjectRender, "text object"},
    {"AppRenderInventory", K::kObjectRender, "text object"},
    {"AppRenderSave", K::kObjectRender, "text object"},
    {"AppRenderSaveDialog", K::kObjectRender, "text object"},
    {"AppInObjectAgents", K::kObjectHitTest, "text object, int x, int y"},
    {"AppLog", K::kFunction, "text text"},
    {"AppAchievementLocked", K::kFunction, "text name, bool locked out"},
    {"AppAchievementUnlock", K::kFunction, "text name"},
    {"AppActionsDone", K::kFunction, "bool done out"},
    {"AppAgentAdd", K::kFunction, "text agent"},
    {"AppAgentAnimate", K::kFunction, "text agent, text sheet"},
    {"AppAgentGetPosition", K::kFunction, "text agent, int x out, int y out"},
    {"AppAgentInventoryAdd", K::kFunction, "text agent, text item, text image"},
    {"AppAgentInventoryCount", K::kFunction, "text agent, int count out"},
    {"AppAgentInventoryFirst", K::kFunction, "text agent, int first out"},
    {"AppAgentInventoryName", K::kFunction, "text agent, int index, text name out"},
    {"AppAgentInventoryRemove", K::kFunction, "text agent, text item"},
    {"AppAgentInventorySelect", K::kFunction, "text agent, int index"},
    {"AppAgentInventorySelectedIndex", K::kFunction, "text agent, int index out"},
    {"AppAgentInventorySelectedName", K::kFunction, "text agent, text name out"},
    {"AppAgentInventorySetHighlight", K::kFunction, "text agent, text image"},
    {"AppAgentSay", K::kFunction,
     "text agent, text voice, text text, text lipSync, int bubble, bool tail, int lineWidth, bool lipSyncOn"},
    {"AppAgentSetAnimation", K::kFunction, "text agent, int cycle, text sheet"},
    {"AppAgentSetDialogOffset", K::kFunction, "text agent, int x, int y"},
    {"AppAgentSetDirection", K::kFunction, "text agent, int direction"},
    {"AppAgentSetPosition", K::kFunction, "text agent, int x, int y"},
    {"AppAgentSetScale", K::kFunction, "text agent, int percent"},
    {"AppBubbleOpen", K::kFunction, "int bubble, text prefix"},
    {"AppConceptArtSet", K::kFunction, "text image"},
    {"AppConfigAudioPlay", K::kFunction, "int which, text file"},
    {"AppConfigAudioStop", K::kFunction, "int which"},
    {"AppConfigControlHandGet", K::kFunction, "int hand out"},
    {"AppConfigControlHandSet", K::kFunction, "int hand"},
    {"AppConfigControlModeGet", K::kFunction, "int mode out"},
    {"AppConfigControlModeSet", K::kFunction, "int mode"},
    {"AppConfigShowFlyoversGet", K::kFunction, "bool on out"},
    {"AppConfigShowFlyoversSet", K::kFunction, "bool on"},
    {"AppConfigShowPointerGet", K::kFunction, "bool on out"},
    {"AppConfigShowPointerSet", K::kFunction, "bool on"},
    {"AppConfigShowTipsGet", K::kFunction, "bool on out"},
    {"AppConfigShowTipsSet", K::kFunction, "bool on"},
    {"AppConfigSpeechBubbleLengthGet", K::kFunction, "int percent out"},
    {"AppConfigSpeechBubbleLengthSet", K::kFunction, "int percent"},
    {"AppConfigSpeechBubblesGet", K::kFunction, "bool on out"},
    {"AppConfigSpeechBubblesSet", K::kFunction, "bool on"},
    {"AppCredits", K::kFunction, ""},
    {"AppCreditsInvestigations", K::kFunction, ""},
    {"AppCreditsRating", K::kFunction, ""},
    {"AppCreditsSpecial", K::kFunction, ""},
    {"AppDialogAdvance", K::kFunction, ""},
    {"AppDialogSetOffset", K::kFunction, "int x, int y"},
    {"AppDontQuit", K::kFunction, ""},
    {"AppGame", K::kFunction, ""},
    {"AppGetDisplayId", K::kFunction, "int display out"},
    {"AppInitGameState", K::kFunction, ""},
    {"AppJournal", K::kFunction, ""},
    {"AppJournalHints", K::kFunction, ""},
    {"AppJournalInvestigations", K::kFunction, ""},
    {"AppJournalOptions", K::kFunction, ""},
    {"AppJournalSpecialFeatures", K::kFunction, ""},
    {"AppJournalSuspects", K::kFunction, ""},
    {"AppLoadGame", K::kFunction, "int save"},
    {"AppMainMenu", K::kFunction, ""},
    {"AppMainSpecialFeatures", K::kFunction, ""},
    {"AppMusicPlay", K::kFunction, "text file, int fade"},
    {"AppNewGame", K::kFunction, ""},
    {"AppOptions", K::kFunction, ""},
    {"AppQuitConfirm", K::kFunction, ""},
    {"AppQuitGame", K::kFunction, ""},
    {"AppRenderDepthBuffer", K::kRender, ""},
    {"AppRenderDialog", K::kRender, ""},
    {"AppRoomLoad", K::kFunction, "text room"},
    {"AppRoomSetDepthBuffer", K::kFunction, "text room"},
    {"AppRoomSetDepthMat", K::kFunction, "text room"},
    {"AppRoomSetFloorMat", K::kFunction, "text room"},
    {"AppRoomSetLightMat", K::kFunction, "text room"},
    {"AppRoomSetScale", K::kFunction, "int y1, int percent1, int y2, int percent2"},
    {"AppRoomSetSoundMat", K::kFunction, "text room"},
    {"AppRoomSetWalkPath", K::kFunction, "text room"},
    {"AppSaveCount", K::kFunction, "int count out"},
    {"AppSaveFirstDisplayed", K::kFunction, "int index"},
    {"AppSaveGame", K::kFunction, "text file, text description, int percent"},
    {"AppSaveGameAuto", K::kFunction, "int percent"},
    {"AppSaveGameExists", K::kFunction, "bool exists out"},
    {"AppSaveGetDesc", K::kFunction, "int index, text description out, text details out"},
    {"AppSaveGetFileName", K::kFunction, "int index, text file out"},
    {"AppSaveSetDialogImage", K::kFunction, "int index"},
    {"AppSaveSetDialogPosition", K::kFunction, "int x, int y"},
    {"AppSaveSetPosition", K::kFunction, "int slot, int x, int y"},
    {"AppScreenShot", K::kFunction, ""},
    {"AppSetFullscreen", K::kFunction, "bool on"},
    {"AppSetResolution", K::kFunction, "int display, int mode"},
    {"AppSoundPlay", K::kFunction, "text file, bool loop, int sound out"},
    {"AppSoundPlayNoWait", K::kFunction, "text file, - unused, int sound out"},
    {"AppSpecialFeatureLocked", K::kFunction, "text name, bool locked out"},
    {"AppSpecialFeatureUnlock", K::kFunction, "text name"},
    {"AppStateGetTimeMilli", K::kFunction, "int state, int time out"},
    {"AppWalkTo", K::kFunction, "text agent, int x, int y, text event"},
};

// The engine's built-ins by number; results are the last parameters ("out").
constexpr row kBuiltin[] = {
    {"Random", K::kBuiltin, "int n, int value out"},
    {"StateTime", K::kBuiltin, "int time out"},
    {"MusicVolume", K::kBuiltin, "int percent out"},
    {"SetMusicVolume", K::kBuiltin, "int percent"},
    {"IsFullscreen", K::kBuiltin, "bool on out"},
    {"MonitorModeText", K::kBuiltin, "int monitor, int mode, text text out"},
    {"DisplayModeIndex", K::kBuiltin, "int display, int mode out"},
    {"SoundVolume", K::kBuiltin, "int percent out"},
    {"SetSoundVolume", K::kBuiltin, "int percent"},
    {"ActionBind", K::kBuiltin, "int action, int code, int scale"},
    {"ActionClearBindings", K::kBuiltin, "int action"},
    {"ActionBinding", K::kBuiltin, "int action, int index, int code out"},
    {"ControlSetAction", K::kBuiltin, "int set, int index, int action out"},
    {"ActionName", K::kBuiltin, "int action, text name out"},
    {"AxisCode", K::kBuiltin, "int axis, int code out"},
    {"ActionForCode", K::kBuiltin, "int set, int code, int action out"},
    {"CodeName", K::kBuiltin, "int code, text name out"},
    {"ControlSetFind", K::kBuiltin, "text name, int set out"},
    {"ActionCount", K::kBuiltin, "int set, int count out"},
    {"RawEventsDrop", K::kBuiltin, ""},
    {"RawKeyReleased", K::kBuiltin, "int code out"},
    {"ProgramVolume", K::kBuiltin, "int percent out"},
    {"SetProgramVolume", K::kBuiltin, "int percent"},
    {"Length", K::kBuiltin, "text text, int length out"},
    {"PostEvent", K::kBuiltin, "text script, int code, text name"},
    {"Mid", K::kBuiltin, "text text, int start, int count, text part out"},
    {"TextWidth", K::kBuiltin, "int display, text font, text text, int width out"},
    {"StateGetBool", K::kBuiltin, "int state, text name, bool value out"},
    {"StateGetInt", K::kBuiltin, "int state, text name, int value out"},
    {"StateGetText", K::kBuiltin, "int state, text name, text value out"},
    {"StateSetBool", K::kBuiltin, "int state, text name, bool value"},
    {"StateSetInt", K::kBuiltin, "int state, text name, int value"},
    {"StateSetText", K::kBuiltin, "int state, text name, text value"},
    {"Char", K::kBuiltin, "int code, text text out"},
    {"MouseButtonsSwapped", K::kBuiltin, "bool swapped out"},
    {"VoiceVolume", K::kBuiltin, "int percent out"},
    {"SetVoiceVolume", K::kBuiltin, "int percent"},
    {"JoystickCount", K::kBuiltin, "int count out"},
    {"Contains", K::kBuiltin, "text part, text whole, bool found out"},
    {"ObjectAt", K::kBuiltin, "int x, int y, text name out"},
};

std::vector<hlsParam> Params(const std::string& text) {
  std::vector<hlsParam> out;
  size_t at = 0;
  while (at < text.size()) {
    size_t comma = text.find(',', at);
    std::string item = text.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
    at = comma == std::string::npos ? text.size() : comma + 1;
    std::vector<std::string> words;
    for (size_t k = 0; k < item.size();) {
      while (k < item.size() && item[k] == ' ') ++k;
      size_t start = k;
      while (k < item.size() && item[k] != ' ') ++k;
      if (k > start) words.push_back(item.substr(start, k - start));
    }
    hlsParam p;
    if (words.empty()) continue;
    if (words[0] == "-") {
      p.direction = hlsDirection::kUnused;
      p.type = hlsType::kInt;
    } else {
      p.type = words[0] == "int" ? hlsType::kInt : words[0] == "bool" ? hlsType::kBool : hlsType::kText;
    }
    if (words.size() > 1) p.name = words[1];
    if (words.size() > 2 && words[2] == "out") p.direction = hlsDirection::kOut;
    out.push_back(p);
  }
  return out;
}

std::vector<hlsRoutine> Build(const row* rows, size_t count) {
  std::vector<hlsRoutine> out;
  for (size_t i = 0; i < count; ++i) {
    hlsRoutine r;
    r.name = rows[i].name;
    r.kind = rows[i].kind;
    if (r.kind == K::kBuiltin) r.number = int32_t(i);
    r.params = Params(rows[i].params);
    out.push_back(std::move(r));
  }
  return out;
}

}  // namespace

const char* HlsTypeName(hlsType type) {
  switch (type) {
    case hlsType::kInt: return "int";
    case hlsType::kBool: return "bool";
    case hlsType::kText: return "text";
    case hlsType::kAny: return "any";
    case hlsType::kNone: return "nothing";
  }
  return "?";
}

const std::vector<hlsRoutine>& HlsAppRoutines() {
  static const std::vector<hlsRoutine> table = Build(kApp, std::size(kApp));
  return table;
}

const std::vector<hlsRoutine>& HlsBuiltins() {
  static const std::vector<hlsRoutine> table = Build(kBuiltin, std::size(kBuiltin));
  return table;
}

const hlsRoutine* HlsRoutineFind(const std::string& name) {
  std::string upper = UtilUpperCase(name);
  for (const auto* table : {&HlsAppRoutines(), &HlsBuiltins()})
    for (const hlsRoutine& r : *table)
      if (UtilUpperCase(r.name) == upper) return &r;
  return nullptr;
}
