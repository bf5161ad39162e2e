/*
 * Holds a fixed table describing the App routines offered to scripts, and turns its entries into
 * look-ups and readable reference text. A caller takes an entry from the whole list or finds it by
 * name without regard to letter case, and can pass it on to be written out as a signature, a
 * description and one line per parameter. The parameter text of an entry is a small notation that
 * is split into typed records only when asked for. The table is constant and the functions keep no
 * state between calls, so they can be called in any order.
 */
#include "game/GameRoutineList.h"

namespace {

// An entry holds the name, the kind, the parameter text and a description. The parameter text is a
// comma-separated list of "type name" with an optional "out" as the third word, and it is empty
// for a routine without parameters; GameRoutineParams depends on exactly this form. An argument
// that a routine ignores still needs its own item, written "-", or the numbers of the parameters
// after it would shift. Commas in the description are harmless, since that text is copied and not
// parsed.
constexpr gameRoutineDef kRoutines[] = {
    {"AppRenderAgents", kRoutineObjectRender, "text object",
     "draws the agent named by the object name from its sixth character on, depth-tested"},
    {"AppRenderConceptArt", kRoutineObjectRender, "text object",
     "enables the depth test, draws the concept-art model if there is one, disables the depth test"},
    {"AppRenderInventory", kRoutineObjectRender, "text object",
     "draws the inventory of the agent named by the object name from its thirteenth character on"},
    {"AppRenderSave", kRoutineObjectRender, "text object",
     "draws the save thumbnail of the slot numbered by the object name from its eighth character on"},
    {"AppRenderSaveDialog", kRoutineObjectRender, "text object", "draws the thumbnail chosen by AppSaveSetDialogImage"},
    {"AppInObjectAgents", kRoutineObjectHitTest, "text object, int x, int y",
     "whether (x, y) lies in the current frame of the agent named by the object name from its sixth character on"},
    {"AppLog", kRoutineFunction, "text text", "writes the text to the log as an error line"},
    {"AppAchievementLocked", kRoutineFunction, "text name, bool locked out",
     "locked is false when the name is in the achievement list, else true"},
    {"AppAchievementUnlock", kRoutineFunction, "text name",
     "appends the name to the achievement list unless it is already there"},
    {"AppActionsDone", kRoutineFunction, "bool done out",
     "done = not ActionsPending for the calling script and thread"},
    {"AppAgentAdd", kRoutineFunction, "text agent", "adds an agent; nothing if the name exists"},
    {"AppAgentAnimate", kRoutineFunction, "text agent, text sheet",
     "plays the sheet once as the agent's special animation and adds an animation action for the calling thread"},
    {"AppAgentGetPosition", kRoutineFunction, "text agent, int x out, int y out",
     "the agent's position; 0 and 0 for an unknown agent"},
    {"AppAgentInventoryAdd", kRoutineFunction, "text agent, text item, text image",
     "adds or replaces an inventory item"},
    {"AppAgentInventoryCount", kRoutineFunction, "text agent, int count out",
     "number of items; 0 for an unknown agent"},
    {"AppAgentInventoryFirst", kRoutineFunction, "text agent, int first out",
     "the agent's first-shown item index; 0 for an unknown agent"},
    {"AppAgentInventoryName", kRoutineFunction, "text agent, int index, text name out",
     "the item's name; empty for an invalid index or unknown agent"},
    {"AppAgentInventoryRemove", kRoutineFunction, "text agent, text item", "removes the item"},
    {"AppAgentInventorySelect", kRoutineFunction, "text agent, int index",
     "selects the item; an index outside the list clears the selection"},
    {"AppAgentInventorySelectedIndex", kRoutineFunction, "text agent, int index out",
     "the selected index; -1 when none or unknown agent"},
    {"AppAgentInventorySelectedName", kRoutineFunction, "text agent, text name out",
     "the selected item's name; empty when none"},
    {"AppAgentInventorySetHighlight", kRoutineFunction, "text agent, text image",
     "replaces the agent's highlight image"},
    {"AppAgentSay", kRoutineFunction,
     "text agent, text voice, text text, text lipSync, int bubble, bool tail, int lineWidth, bool lipSyncOn",
     "shows a speech bubble, plays the voice and adds a speech action for the calling thread"},
    {"AppAgentSetAnimation", kRoutineFunction, "text agent, int cycle, text sheet",
     "loads the sheet into the agent's cycle 0 to 10"},
    {"AppAgentSetDialogOffset", kRoutineFunction, "text agent, int x, int y", "sets the agent's bubble anchor offset"},
    {"AppAgentSetDirection", kRoutineFunction, "text agent, int direction", "turns a standing agent"},
    {"AppAgentSetPosition", kRoutineFunction, "text agent, int x, int y", "moves the agent to (x, y)"},
    {"AppAgentSetScale", kRoutineFunction, "text agent, int percent",
     "a non-zero percent fixes the agent's scale at percent / 100; 0 makes the scale follow the room scale again"},
    {"AppBubbleOpen", kRoutineFunction, "int bubble, text prefix", "loads the images of a bubble type"},
    {"AppConceptArtSet", kRoutineFunction, "text image",
     "shows the image as the concept art, centred on the 1280 x 800 screen"},
    {"AppConfigActionRebind", kRoutineFunction, "int action, int code, int result out, int other out, int given out",
     "binds the action to the key or pad control in place of its own of that device, swapping with the action that "
     "had it; result 0 bound, 1 swapped (other got given), 2 unchanged, 3 refused (a code the game keeps), "
     "4 refused (other had it and nothing could be given back)"},
    {"AppConfigAudioPlay", kRoutineFunction, "int which, text file",
     "plays the options screen's looping sound sample (which 1) or voice sample (which 2), opening the file the first "
     "time"},
    {"AppConfigAudioStop", kRoutineFunction, "int which", "stops the sound sample (1) or the voice sample (2)"},
    {"AppConfigControlHandGet", kRoutineFunction, "int hand out", "reads the \"Hand\" setting"},
    {"AppConfigControlHandSet", kRoutineFunction, "int hand", "changes the \"Hand\" setting"},
    {"AppConfigControlModeGet", kRoutineFunction, "int mode out", "reads the \"Mode\" setting"},
    {"AppConfigControlModeSet", kRoutineFunction, "int mode", "changes the \"Mode\" setting"},
    {"AppConfigShowFlyoversGet", kRoutineFunction, "bool on out", "reads the \"Show Flyovers\" setting"},
    {"AppConfigShowFlyoversSet", kRoutineFunction, "bool on", "changes the \"Show Flyovers\" setting"},
    {"AppConfigShowPointerGet", kRoutineFunction, "bool on out", "reads the \"Show Pointer\" setting"},
    {"AppConfigShowPointerSet", kRoutineFunction, "bool on", "changes the \"Show Pointer\" setting"},
    {"AppConfigShowTipsGet", kRoutineFunction, "bool on out", "reads the \"Show Tips\" setting"},
    {"AppConfigShowTipsSet", kRoutineFunction, "bool on", "changes the \"Show Tips\" setting"},
    {"AppConfigSpeechBubbleLengthGet", kRoutineFunction, "int percent out",
     "reads the \"Speech Bubble Speed\" setting"},
    {"AppConfigSpeechBubbleLengthSet", kRoutineFunction, "int percent", "changes the \"Speech Bubble Speed\" setting"},
    {"AppConfigSpeechBubblesGet", kRoutineFunction, "bool on out", "reads the \"Show Speech Bubbles\" setting"},
    {"AppConfigSpeechBubblesSet", kRoutineFunction, "bool on", "changes the \"Show Speech Bubbles\" setting"},
    {"AppCredits", kRoutineFunction, "", "goes to state 1"},
    {"AppCreditsInvestigations", kRoutineFunction, "", "goes to state 2"},
    {"AppCreditsRating", kRoutineFunction, "", "goes to state 3"},
    {"AppCreditsSpecial", kRoutineFunction, "", "goes to state 4"},
    {"AppDialogAdvance", kRoutineFunction, "", "ends every agent's current speech now"},
    {"AppDialogSetOffset", kRoutineFunction, "int x, int y", "sets the global bubble offset"},
    {"AppDontQuit", kRoutineFunction, "",
     "goes back to the state that was current when the quit confirmation was entered"},
    {"AppGame", kRoutineFunction, "", "goes to state 6"},
    {"AppGetDisplayId", kRoutineFunction, "int display out", "the displayId of the primary display"},
    {"AppInitGameState", kRoutineFunction, "",
     "clears the game and runs the game start script; a failure stops the calling thread"},
    {"AppJournal", kRoutineFunction, "", "goes to state 8"},
    {"AppJournalHints", kRoutineFunction, "", "goes to state 10"},
    {"AppJournalInvestigations", kRoutineFunction, "", "goes to state 11"},
    {"AppJournalOptions", kRoutineFunction, "", "goes to state 12"},
    {"AppJournalSpecialFeatures", kRoutineFunction, "", "goes to state 13"},
    {"AppJournalSuspects", kRoutineFunction, "", "goes to state 14"},
    {"AppLoadGame", kRoutineFunction, "int save", "loads a saved game and goes to state 7"},
    {"AppMainMenu", kRoutineFunction, "", "goes to state 15"},
    {"AppMainSpecialFeatures", kRoutineFunction, "", "goes to state 19"},
    {"AppMusicPlay", kRoutineFunction, "text file, int fade", "starts music with a cross-fade"},
    {"AppNewGame", kRoutineFunction, "", "resets the running time of state 6 to zero and goes to state 7"},
    {"AppOptions", kRoutineFunction, "", "goes to state 16"},
    {"AppQuitConfirm", kRoutineFunction, "", "goes to state 18"},
    {"AppQuitGame", kRoutineFunction, "", "goes to state 17"},
    {"AppRenderDepthBuffer", kRoutineRenderProcedure, "", "draws the room's depth layers into the depth buffer"},
    {"AppRenderDialog", kRoutineRenderProcedure, "", "draws the speech bubbles of all agents in agent table order"},
    {"AppRoomLoad", kRoutineFunction, "text room", "requests a room change at the next game tick"},
    {"AppRoomSetDepthBuffer", kRoutineFunction, "text room", "builds the depth-layer model of the room"},
    {"AppRoomSetDepthMat", kRoutineFunction, "text room", "loads the room's agent depth map"},
    {"AppRoomSetFloorMat", kRoutineFunction, "text room", "loads the room's walk area map"},
    {"AppRoomSetLightMat", kRoutineFunction, "text room", "loads the room's agent light map"},
    {"AppRoomSetScale", kRoutineFunction, "int y1, int percent1, int y2, int percent2", "sets the room scale line"},
    {"AppRoomSetSoundMat", kRoutineFunction, "text room", "loads the room's sound map"},
    {"AppRoomSetWalkPath", kRoutineFunction, "text room", "loads the room's path tree"},
    {"AppSaveCount", kRoutineFunction, "int count out", "number of entries in the save list minus one"},
    {"AppSaveFirstDisplayed", kRoutineFunction, "int index", "sets the first save shown in the save slots"},
    {"AppSaveGame", kRoutineFunction, "text file, text description, int percent", "saves the game"},
    {"AppSaveGameAuto", kRoutineFunction, "int percent", "saves the game to the autosave file"},
    {"AppSaveGameExists", kRoutineFunction, "bool exists out", "whether any saved game is listed"},
    {"AppSaveGetDesc", kRoutineFunction, "int index, text description out, text details out",
     "the save's description and detail text"},
    {"AppSaveGetFileName", kRoutineFunction, "int index, text file out",
     "the save's file name; empty for an invalid index"},
    {"AppSaveSetDialogImage", kRoutineFunction, "int index",
     "chooses the save whose thumbnail AppRenderSaveDialog draws"},
    {"AppSaveSetDialogPosition", kRoutineFunction, "int x, int y", "where AppRenderSaveDialog draws"},
    {"AppSaveSetPosition", kRoutineFunction, "int slot, int x, int y", "sets the position of a save slot"},
    {"AppScreenShot", kRoutineFunction, "", "captures the game picture as the dimmed background"},
    {"AppSetFullscreen", kRoutineFunction, "bool on", "rebuilds the displays in full screen or windowed"},
    {"AppSetResolution", kRoutineFunction, "int display, int mode",
     "switches the display to the mode of that index on its monitor"},
    {"AppSoundPlay", kRoutineFunction, "text file, bool loop, int sound out",
     "plays a sound effect; sound = its soundId, or -1"},
    {"AppSoundPlayNoWait", kRoutineFunction, "text file, - unused, int sound out",
     "plays a sound effect that nothing waits for; writes parameter 3, parameter 2 is not read"},
    {"AppSpecialFeatureLocked", kRoutineFunction, "text name, bool locked out",
     "locked is false when the name is in the special feature list, else true"},
    {"AppSpecialFeatureUnlock", kRoutineFunction, "text name",
     "appends the name to the special feature list unless it is already there"},
    {"AppStateGetTimeMilli", kRoutineFunction, "int state, int time out", "the state's running time in milliseconds"},
    {"AppWalkTo", kRoutineFunction, "text agent, int x, int y, text event",
     "walks the agent to (x, y) and adds a walk action carrying the event"},
    // Conveniences for players, registered after the routines above.
    {"AppAgentSetHurry", kRoutineFunction, "text agent, int percent",
     "the pace in percent at which a double click in the room makes the agent's walk under way go; 100 (the default) "
     "leaves walks as they are"},
    {"AppConfigLargeBubbleTextGet", kRoutineFunction, "bool on out", "reads the \"Large Bubble Text\" setting"},
    {"AppConfigLargeBubbleTextSet", kRoutineFunction, "bool on",
     "changes the \"Large Bubble Text\" setting; speeches started from then on use the large game font"},
    {"AppConfigShowHotspotNamesGet", kRoutineFunction, "bool on out", "reads the \"Show Hotspot Names\" setting"},
    {"AppConfigShowHotspotNamesSet", kRoutineFunction, "bool on",
     "changes the \"Show Hotspot Names\" setting: the names always shown, not only while the \"Show Hotspots\" action "
     "is held"},
    {"AppRenderHeldItem", kRoutineObjectRender, "text object",
     "draws the item held (selected) by the agent named by the object name from its ninth character on beside the "
     "room's pointer"},
    {"AppRenderHotspotNames", kRoutineRenderProcedure, "",
     "while the \"Show Hotspots\" action is held or the \"Show Hotspot Names\" setting is on, names the room's "
     "hotspots: its Mat regions and clickable agents"},
};

// Compares two names, ignoring the case of the letters A to Z. "AppLog" equals "applog", but not
// "AppLogs": the loop stops after six characters, and the final test sees that the second name has
// one more.
bool SameLetters(const char* a, const std::string& b) {
  size_t i = 0;
  // Stops at the end of the shorter name. The terminator of a is tested before b is read, and i
  // advances one step at a time, so neither name is read past its end.
  for (; a[i] && i < b.size(); ++i) {
    char x = a[i], y = b[i];
    // Folds by character arithmetic, so the result doesn't depend on the locale: 'g' becomes 'G',
    // while digits and bytes outside a to z are compared as they are. The sum is an int, hence the
    // cast back to char.
    if (x >= 'a' && x <= 'z') x = char(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = char(y - 'a' + 'A');
    if (x != y) return false;
  }
  // Equal only if both names ended together; without this test a name would match any longer name
  // that begins with it.
  return !a[i] && i == b.size();
}

}  // namespace

// Gives a view of the table itself, in table order, with nothing copied. The array lasts as long
// as the program, so the span and pointers to its entries stay valid.
std::span<const gameRoutineDef> GameRoutineList() { return kRoutines; }

// Splits a parameter text into one record per item, in call order. "text name, bool locked out"
// gives a text "name" that is read and a bool "locked" that is written. An empty text gives an
// empty vector.
std::vector<gameRoutineParam> GameRoutineParams(const std::string& text) {
  std::vector<gameRoutineParam> out;
  size_t at = 0;
  while (at < text.size()) {
    size_t comma = text.find(',', at);
    // The second argument of substr is a length, not an end position. In "text name, bool locked
    // out" the comma is at 9, so the first item is "text name"; the second starts at 10 with its
    // leading space, which the word loop skips.
    std::string item = text.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
    // Steps past the comma, or to the end of the text after the last item, which is what ends the
    // outer loop.
    at = comma == std::string::npos ? text.size() : comma + 1;
    std::vector<std::string> words;
    // The header has no increment because the two inner loops move k: one over spaces, the other
    // over a word. Whatever character k stands on, one of them consumes it, so every pass makes
    // progress.
    for (size_t k = 0; k < item.size();) {
      while (k < item.size() && item[k] == ' ') ++k;
      size_t start = k;
      while (k < item.size() && item[k] != ' ') ++k;
      // Trailing spaces leave k equal to start; the test keeps them from adding an empty word.
      if (k > start) words.push_back(item.substr(start, k - start));
    }
    // A blank item, as between two commas, adds no record and so takes no position. The "-" form
    // differs: it has a word, so it yields a record and keeps its place in the numbering.
    if (words.empty()) continue;
    gameRoutineParam p;
    // Any word other than "-", "int" and "bool" becomes text, without an error. A new type word
    // therefore needs its own case here, besides a name in GameParamTypeName.
    p.type = words[0] == "-"      ? gameParamType::kUnused
             : words[0] == "int"  ? gameParamType::kInt
             : words[0] == "bool" ? gameParamType::kBool
                                  : gameParamType::kText;
    // The name is simply the second word, whatever it says: "text text" is a text parameter called
    // "text". An item with a type alone keeps the record's default name.
    if (words.size() > 1) p.name = words[1];
    // Only the third word counts, so a name must be a single word; with a two-word name, "out"
    // would be fourth and the parameter would be taken as an input.
    p.out = words.size() > 2 && words[2] == "out";
    out.push_back(p);
  }
  return out;
}

// Searches the table from the top and returns the first entry whose name matches in any letter
// case, or null when there is none. The pointer refers to the constant table, so the caller
// doesn't own it and it never goes stale.
const gameRoutineDef* GameRoutineLookup(const std::string& name) {
  for (const gameRoutineDef& r : kRoutines)
    if (SameLetters(r.name, name)) return &r;
  return nullptr;
}

// Builds the signature and the parameter lines side by side in one pass, then joins them around
// the description. AppSoundPlayNoWait gives "AppSoundPlayNoWait(text file, unused, out int sound):
// function routine", then its description, then three parameter lines. A routine without
// parameters gets "()" and no lines after the description. The result ends with a line break.
std::string GameRoutineReference(const gameRoutineDef& routine) {
  const std::vector<gameRoutineParam> params = GameRoutineParams(routine.params);
  std::string signature, lines;
  for (size_t i = 0; i < params.size(); ++i) {
    const gameRoutineParam& p = params[i];
    // Held as a std::string because the signature below joins "out " or "" to it with +, which two
    // plain character pointers don't allow.
    const std::string type = GameParamTypeName(p.type);
    // The separator is added before the unused case branches off, so an unused parameter is set
    // apart by a comma like the others.
    if (i) signature += ", ";
    // Parameters are numbered from 1, as in descriptions that say "writes parameter 3".
    lines += "  parameter " + std::to_string(i + 1) + ": ";
    // An unused parameter is shown without type, name or direction, but it keeps its number, so
    // the ones after it still match their positions in a call.
    if (p.type == gameParamType::kUnused) {
      signature += "unused";
      lines += "unused, neither read nor written\n";
      continue;
    }
    // The direction moves to the front here: the table's "bool locked out" is printed as "out bool
    // locked".
    signature += (p.out ? "out " : "") + type + " " + p.name;
    lines += p.name + ", " + type + (p.out ? ", out\n" : ", in\n");
  }
  // Starting from a std::string makes the whole chain string concatenation; the name and the "("
  // literal couldn't be added to each other directly.
  return std::string(routine.name) + "(" + signature + "): " + GameRoutineKindName(routine.kind) + "\n  " +
         routine.description + "\n" + lines;
}

// Returns the wording used after the signature in the reference text. The result is a string
// literal, so the caller may keep it and must not free it.
const char* GameRoutineKindName(scriptRoutineKind kind) {
  switch (kind) {
    case kRoutineFunction: return "function routine";
    case kRoutineObjectRender: return "object render routine";
    case kRoutineRenderProcedure: return "render procedure";
    case kRoutineObjectHitTest: return "object hit-test routine";
    // No entry of the table above has this kind; the case covers the rest of the enumeration.
    case kRoutineBuiltin: return "built-in routine";
  }
  // Reached only by a value that matches no case. As the switch has no default, compilers that
  // check enumerations can warn when a new kind is left out.
  return "?";
}

// Gives the type word printed in the reference text. For int, bool and text it is the same word
// that GameRoutineParams reads, so the two should change together; the unused type is written "-"
// in the table but named "unused" here.
const char* GameParamTypeName(gameParamType type) {
  switch (type) {
    case gameParamType::kInt: return "int";
    case gameParamType::kBool: return "bool";
    case gameParamType::kText: return "text";
    case gameParamType::kUnused: return "unused";
  }
  // Keeps the result a valid string even for a value outside the cases, so GameRoutineReference
  // can build a std::string from it without a null check.
  return "?";
}
