/*
 * Connects the names scripts call to the C++ code that does the work. GameRoutinesRegister first
 * has DefineBodies collect a handler per name in a temporary map, then walks the routine list,
 * pairs each row with the handler of the same name and kind, and hands it to the script engine. A
 * function body gets a routineCall, which wraps the calling thread and reads and writes its
 * parameters by number; render and hit-test bodies get an object's name and cut the agent or slot
 * out of it. The parameter numbers used here have to agree with the rows of the list, since
 * registration compares just name and kind.
 */
#include "game/GameRoutines.h"
#include "game/GameOptions.h"

#include <GL/gl.h>

#include <functional>
#include <map>
#include <utility>

#include "framework/rynLog.h"
#include "framework/rynUtilities.h"
#include "game/GameActions.h"
#include "game/GameAgents.h"
#include "game/GameDialog.h"
#include "game/GameHotspotNames.h"
#include "game/GameInventory.h"
#include "game/GameMenuStates.h"
#include "game/GamePlay.h"
#include "game/GameRoom.h"
#include "game/GameSaves.h"
#include "game/GameScripts.h"
#include "game/GameShell.h"
#include "game/GameSound.h"
#include "game/GameStates.h"
#include "game/GameWalk.h"
#include "graphics/rynGraphics.h"
#include "input/rynInput.h"
#include "script/rynScriptInput.h"
#include "script/rynScriptRoutines.h"
#include "state/rynState.h"

namespace {

// The calling script thread and its parameters.
struct routineCall {
  scriptId script;
  int32_t thread;
  // The accessors take the 1-based numbers of the routine list. Nothing here checks the type or
  // direction of a slot, so a body must use the accessor that fits its row.
  int32_t Int(int32_t n) const { return ScriptParamGetInteger(script, thread, n); }
  bool Bool(int32_t n) const { return ScriptParamGetBoolean(script, thread, n); }
  std::string Text(int32_t n) const { return ScriptParamGetString(script, thread, n); }
  void SetInt(int32_t n, int32_t v) const { ScriptParamSetInteger(script, thread, n, v); }
  void SetBool(int32_t n, bool v) const { ScriptParamSetBoolean(script, thread, n, v); }
  void SetText(int32_t n, const std::string& v) const { ScriptParamSetString(script, thread, n, v); }
  // The agent named by parameter n, or null.
  agent* Agent(int32_t n) const { return AgentAt(AgentFind(Text(n))); }
};

using routineBody = std::function<void(const routineCall&)>;

// The body of a routine for the registry of its kind; the one member of its
// kind is set.
struct routineHandler {
  // The default fits function routines, so Function leaves it alone; the other helpers set it,
  // because GameRoutinesRegister compares it with the kind in the list.
  scriptRoutineKind kind = kRoutineFunction;
  scriptFunctionRoutine function;
  scriptRenderProcedure render;
  scriptAppObjRender objectRender = nullptr;
  scriptAppObjInObject hitTest = nullptr;
};

// The table outlives registration and is what GameRoutineTable returns. The bodies are filled and
// emptied within one GameRoutinesRegister call.
struct routinesState {
  std::vector<gameRoutineInfo> table;
  std::map<std::string, routineHandler> bodies;  // by name, while registering
};
routinesState g;

void Body(const std::string& name, routineHandler handler) {
  // emplace keeps the entry already there, so with two bodies of one name the first is used and
  // the second is dropped after the log line.
  if (!g.bodies.emplace(name, std::move(handler)).second)
    LogError("GameRoutinesRegister - Two bodies for " + name + ".");
}

// The part of an object's name from a 1-based character position on.
std::string NameFrom(const std::string& name, size_t position) {
  // From "AGENTANN", position 6 gives "ANN". A name shorter than the position gives empty text,
  // which also keeps substr from throwing.
  return name.size() >= position ? name.substr(position - 1) : std::string();
}

// Wraps a body so that it reports 1 whatever it does, which lets the calling thread go on. A
// routine that has to stop its thread must go to Body directly, as AppInitGameState does.
void Function(const std::string& name, routineBody body) {
  routineHandler h;
  h.function = [body = std::move(body)](scriptId s, int32_t t) {
    body(routineCall{s, t});
    return 1;
  };
  Body(name, std::move(h));
}

// Registers a drawing routine for objects. The engine passes it the object's name, from which it
// works out what to draw.
void ObjectRender(const std::string& name, scriptAppObjRender routine) {
  routineHandler h;
  h.kind = kRoutineObjectRender;
  h.objectRender = routine;
  Body(name, std::move(h));
}

void ObjectHitTest(const std::string& name, scriptAppObjInObject routine) {
  routineHandler h;
  h.kind = kRoutineObjectHitTest;
  h.hitTest = routine;
  Body(name, std::move(h));
}

// The draw function takes no arguments, so the number and text the engine passes to a render
// procedure are dropped here.
void RenderProcedure(const std::string& name, std::function<void()> draw) {
  routineHandler h;
  h.kind = kRoutineRenderProcedure;
  h.render = [draw = std::move(draw)](int32_t, const std::string&) { draw(); };
  Body(name, std::move(h));
}

// Makes a routine without parameters whose one effect is a change to the given state.
void GoTo(const std::string& name, stateId state) {
  Function(name, [state](const routineCall&) { StateChange(state); });
}

// A setting read and written by a Get and a Set routine.
void IntegerSetting(const std::string& name, int32_t gameOptions::*field) {
  // The member pointer is applied to GameOptions() on each call, so Get sees the present value and
  // not the one at registration. Both routines use parameter 1, as output for Get and as input for
  // Set.
  Function(name + "Get", [field](const routineCall& c) { c.SetInt(1, GameOptions().*field); });
  Function(name + "Set", [field](const routineCall& c) { GameOptions().*field = c.Int(1); });
}

void BooleanSetting(const std::string& name, bool gameOptions::*field) {
  Function(name + "Get", [field](const routineCall& c) { c.SetBool(1, GameOptions().*field); });
  Function(name + "Set", [field](const routineCall& c) { GameOptions().*field = c.Bool(1); });
}

// An unlock list: the lock query and the unlock.
void UnlockList(const std::string& prefix, utilArrayString gameOptions::*list) {
  // The result is the inverse of membership: a name missing from the list, even one no feature
  // has, reads as locked. The name is parameter 1 and the answer parameter 2.
  Function(prefix + "Locked",
           [list](const routineCall& c) { c.SetBool(2, !UtilStringInList(c.Text(1), GameOptions().*list)); });
  Function(prefix + "Unlock", [list](const routineCall& c) {
    std::string name = c.Text(1);
    utilArrayString& names = GameOptions().*list;
    // Unlocking the same name twice leaves one entry, so the list does not grow with repeated
    // calls.
    if (!UtilStringInList(name, names)) names.push_back(name);
  });
}

void RoomMapRoutine(const std::string& name, roomMap which) {
  // The map kind is fixed at registration; the script supplies just the text in parameter 1.
  Function(name, [which](const routineCall& c) { RoomSetMap(which, c.Text(1)); });
}

void RenderAgents(const std::string& name) {
  // Depth testing is on just for the agent and off again afterwards, because the other object
  // routines here draw with it off.
  glEnable(GL_DEPTH_TEST);
  AgentRender(AgentFind(NameFrom(name, 6)));
  glDisable(GL_DEPTH_TEST);
}

void RenderConceptArt(const std::string&) { RoomConceptArtRender(); }

void RenderInventory(const std::string& name) {
  // Turned off before drawing so that depth values left by the room or agents cannot hide the
  // inventory. It is not switched back on.
  glDisable(GL_DEPTH_TEST);
  InventoryRender(AgentFind(NameFrom(name, 13)));
}

// The held item goes with the room script's Pointer object, which stays
// still while a scene plays (or with the pointer itself when the room has
// none), in the room's picture coordinates: the space the object is drawn in.
void RenderHeldItem(const std::string& name) {
  std::shared_ptr<script> room = ScriptFind(GameScriptGet(kScriptRoom));
  // Without a room script there is no pointer position to use, so nothing is drawn.
  if (!room) return;
  // This position is the fallback: it stays in use when the loop below finds no Pointer object on
  // the pointer's display.
  scriptPointer p = ScriptPointerGet(*room);
  for (const objEntry& o : room->objects) {
    // Objects of other types or on another display are passed over; the first match decides the
    // position and ends the search.
    if (o.type != kObjPointer || o.displayId != p.display) continue;
    p = ScriptPointerAt(*room, o.displayId, o.pointer.frames.left, o.pointer.frames.top);
    break;
  }
  glDisable(GL_DEPTH_TEST);
  InventoryRenderHeld(AgentFind(NameFrom(name, 9)), p.sx, p.sy);
}

void RenderSave(const std::string& name) {
  const std::string slot = NameFrom(name, 8);
  // A slot part that is not an integer draws nothing, so the conversion runs on checked text.
  if (UtilIsInteger(slot)) SaveRender(UtilIntegerValue(slot));
}

void RenderSaveDialog(const std::string&) { SaveRenderDialog(); }

bool InObjectAgents(const std::string& name, int32_t x, int32_t y) {
  // Takes the agent from the same character position as RenderAgents. The two must stay in step,
  // or clicks would go to a different agent than the one drawn.
  return AgentHitTest(AgentFind(NameFrom(name, 6)), x, y);
}

void SetResolution(const routineCall& c) {
  const displayId display = c.Int(1);
  graphicsMode mode = GraphicsDisplayGetMode(display, c.Int(2));
  // A width of 0 marks a mode that could not be found. Leaving here keeps the display as it was.
  if (mode.width == 0) return;
  GameDisplayResize(display, mode.width, mode.height);
  GraphicsDisplaySetMode(display, mode);
  // Runs after the new mode is set so that the reset can pick it up. The argument is the same
  // fullscreen flag AppSetFullscreen passes, so the game remains fullscreen.
  if (GraphicsIsFullscreen()) GameDisplayReset(true);
}

void RegisterAgentRoutines() {
  Function("AppAgentAdd", [](const routineCall& c) { AgentAdd(c.Text(1)); });
  Function("AppAgentAnimate", [](const routineCall& c) { AgentAnimate(c.script, c.thread, c.Text(1), c.Text(2)); });
  Function("AppAgentGetPosition", [](const routineCall& c) {
    // The pointer is null for an unknown agent. Both outputs are written either way, so the script
    // does not read stale values from its slots.
    const agent* a = c.Agent(1);
    c.SetInt(2, a ? a->x : 0);
    c.SetInt(3, a ? a->y : 0);
  });
}

void RegisterInventoryRoutines() {
  Function("AppAgentInventoryAdd", [](const routineCall& c) { InventoryAdd(c.Text(1), c.Text(2), c.Text(3)); });
  Function("AppAgentInventoryCount", [](const routineCall& c) { c.SetInt(2, InventoryCount(c.Text(1))); });
  Function("AppAgentInventoryFirst", [](const routineCall& c) { c.SetInt(2, InventoryFirstShown(c.Text(1))); });
  // The index is parameter 2, which moves the result to parameter 3; the other queries of this
  // group answer in parameter 2.
  Function("AppAgentInventoryName", [](const routineCall& c) { c.SetText(3, InventoryName(c.Text(1), c.Int(2))); });
  Function("AppAgentInventoryRemove", [](const routineCall& c) { InventoryRemove(c.Text(1), c.Text(2)); });
  Function("AppAgentInventorySelect", [](const routineCall& c) { InventorySelect(c.Text(1), c.Int(2)); });
  Function("AppAgentInventorySelectedIndex",
           [](const routineCall& c) { c.SetInt(2, InventorySelectedIndex(c.Text(1))); });
  Function("AppAgentInventorySelectedName",
           [](const routineCall& c) { c.SetText(2, InventorySelectedName(c.Text(1))); });
  Function("AppAgentInventorySetHighlight", [](const routineCall& c) { InventorySetHighlight(c.Text(1), c.Text(2)); });
}

void RegisterAgentSetters() {
  Function("AppAgentSay", [](const routineCall& c) {
    // The script and thread go along because the speech belongs to the thread that asked for it.
    // AppAgentAnimate and AppWalkTo pass them too.
    AgentSay(c.script, c.thread, c.Text(1), c.Text(2), c.Text(3), c.Text(4), c.Int(5), c.Bool(6), c.Int(7), c.Bool(8));
  });
  Function("AppAgentSetAnimation",
           [](const routineCall& c) { AgentSetAnimation(AgentFind(c.Text(1)), c.Int(2), c.Text(3)); });
  Function("AppAgentSetDialogOffset", [](const routineCall& c) {
    // The offsets are written straight into the agent, so the null check has to be here; for an
    // unknown agent the call does nothing.
    if (agent* a = c.Agent(1)) {
      a->dialogOffsetX = c.Int(2);
      a->dialogOffsetY = c.Int(3);
    }
  });
  Function("AppAgentSetDirection", [](const routineCall& c) { AgentSetDirection(AgentFind(c.Text(1)), c.Int(2)); });
  Function("AppAgentSetPosition",
           [](const routineCall& c) { AgentSetPosition(AgentFind(c.Text(1)), c.Int(2), c.Int(3)); });
  Function("AppAgentSetScale", [](const routineCall& c) { AgentSetScalePercent(AgentFind(c.Text(1)), c.Int(2)); });
}

void RegisterConfigRoutines() {
  Function("AppBubbleOpen", [](const routineCall& c) { BubbleTypeOpen(c.Int(1), c.Text(2)); });
  Function("AppConceptArtSet", [](const routineCall& c) { RoomConceptArtSet(c.Text(1)); });
  Function("AppConfigActionRebind", [](const routineCall& c) {
    // One rebind gives three answers, so it runs once and its result is kept. Parameters 3 to 5
    // receive the outcome as a number, then the other and given fields.
    const inputRebind done = InputActionRebind(c.Int(1), c.Int(2));
    c.SetInt(3, int32_t(done.result));
    c.SetInt(4, done.other);
    c.SetInt(5, done.given);
  });
  Function("AppConfigAudioPlay", [](const routineCall& c) {
    // The file parameter matters only when the sample is opened.
    ConfigAudioPlay(c.Int(1), c.Text(2));
  });
  Function("AppConfigAudioStop", [](const routineCall& c) { ConfigAudioStop(c.Int(1)); });
  // Each call in this group defines two routines, here AppConfigControlHandGet and
  // AppConfigControlHandSet. The list needs a row for both.
  IntegerSetting("AppConfigControlHand", &gameOptions::hand);
  IntegerSetting("AppConfigControlMode", &gameOptions::controlMode);
  BooleanSetting("AppConfigShowFlyovers", &gameOptions::showFlyovers);
  BooleanSetting("AppConfigShowPointer", &gameOptions::showPointer);
  BooleanSetting("AppConfigShowTips", &gameOptions::showTips);
  // The script name speaks of a length while the field is speechBubbleSpeed. The number passes
  // through unchanged in both directions.
  IntegerSetting("AppConfigSpeechBubbleLength", &gameOptions::speechBubbleSpeed);
  BooleanSetting("AppConfigSpeechBubbles", &gameOptions::showSpeechBubbles);
}

// Conveniences for players.
void RegisterPlayerAids() {
  Function("AppAgentSetHurry", [](const routineCall& c) { AgentSetHurry(AgentFind(c.Text(1)), c.Int(2)); });
  BooleanSetting("AppConfigLargeBubbleText", &gameOptions::largeBubbleText);
  BooleanSetting("AppConfigShowHotspotNames", &gameOptions::showHotspotNames);
  ObjectRender("AppRenderHeldItem", RenderHeldItem);
  RenderProcedure("AppRenderHotspotNames", HotspotNamesRender);
}

void RegisterStateRoutines() {
  GoTo("AppCredits", kStateCredits);
  GoTo("AppCreditsInvestigations", kStateCreditsInvestigations);
  GoTo("AppCreditsRating", kStateCreditsRating);
  GoTo("AppCreditsSpecial", kStateCreditsSpecial);
  Function("AppDialogAdvance", [](const routineCall&) { DialogAdvance(); });
  Function("AppDialogSetOffset", [](const routineCall& c) { DialogSetOffset(c.Int(1), c.Int(2)); });
  // Goes back to the state MenuQuitOrigin reports instead of a fixed one, so GoTo does not fit.
  Function("AppDontQuit", [](const routineCall&) { StateChange(stateId(MenuQuitOrigin())); });
  GoTo("AppGame", kStateGame);
  Function("AppGetDisplayId", [](const routineCall& c) { c.SetInt(1, GamePrimaryDisplay()); });
  // Built by hand because the return value matters: 0 when FileGameStateInit fails stops the
  // calling thread, where Function would report 1. The kind keeps its default.
  routineHandler init;
  init.function = [](scriptId, int32_t) { return FileGameStateInit() ? 1 : 0; };
  Body("AppInitGameState", std::move(init));
  GoTo("AppJournal", kStateJournal);
  GoTo("AppJournalHints", kStateJournalHints);
  GoTo("AppJournalInvestigations", kStateJournalInvestigations);
  GoTo("AppJournalOptions", kStateJournalOptions);
  GoTo("AppJournalSpecialFeatures", kStateJournalSpecial);
  GoTo("AppJournalSuspects", kStateJournalSuspects);
  Function("AppLoadGame", [](const routineCall& c) { LoadGame(c.Int(1)); });
  GoTo("AppMainMenu", kStateMainMenu);
  GoTo("AppMainSpecialFeatures", kStateMainSpecial);
  Function("AppMusicPlay", [](const routineCall& c) { MusicPlay(c.Text(1), c.Int(2)); });
  Function("AppNewGame", [](const routineCall&) {
    // The game state's clock is reset before the room starts loading, so time from an earlier game
    // is not carried into the new one.
    StateResetTime(kStateGame);
    StateChange(kStateLoadRoom);
  });
  GoTo("AppOptions", kStateOptions);
  GoTo("AppQuitConfirm", kStateQuitConfirm);
  GoTo("AppQuitGame", kStateQuit);
}

void RegisterRoomRoutines() {
  // The lambda asks for the drawn area at each drawing. Computing it at registration would freeze
  // it before any agent was drawn.
  RenderProcedure("AppRenderDepthBuffer", [] { RoomRenderDepthBuffer(AgentsDrawnArea()); });
  RenderProcedure("AppRenderDialog", DialogRender);
  Function("AppRoomLoad", [](const routineCall& c) { RoomSetPending(c.Text(1)); });
  Function("AppRoomSetDepthBuffer", [](const routineCall& c) { RoomSetDepthBuffer(c.Text(1)); });
  RoomMapRoutine("AppRoomSetDepthMat", kRoomMapDepth);
  RoomMapRoutine("AppRoomSetFloorMat", kRoomMapFloor);
  RoomMapRoutine("AppRoomSetLightMat", kRoomMapLight);
  Function("AppRoomSetScale", [](const routineCall& c) {
    // The four numbers fill roomScale in the order of its members, so reordering that struct would
    // change what scripts set.
    RoomSetScale(roomScale{c.Int(1), c.Int(2), c.Int(3), c.Int(4)});
  });
  RoomMapRoutine("AppRoomSetSoundMat", kRoomMapSound);
  Function("AppRoomSetWalkPath", [](const routineCall& c) { PathTreeLoad(c.Text(1)); });
}

void RegisterSaveRoutines() {
  // The first entry of the save list is not counted: a list of 4 gives 3. An empty list gives -1.
  Function("AppSaveCount", [](const routineCall& c) { c.SetInt(1, int32_t(SaveList().size()) - 1); });
  Function("AppSaveFirstDisplayed", [](const routineCall& c) { SaveSetFirstDisplayed(c.Int(1)); });
  Function("AppSaveGame", [](const routineCall& c) { SaveGame(c.Text(1), c.Text(2), c.Int(3)); });
  Function("AppSaveGameAuto", [](const routineCall& c) { SaveGameAuto(c.Int(1)); });
  Function("AppSaveGameExists", [](const routineCall& c) {
    const std::vector<saveData>& list = SaveList();
    // The first entry may stand in the list without a file, so alone it counts just when it has a
    // file name. A second entry is proof enough of a save.
    c.SetBool(1, list.size() > 1 || (!list.empty() && !list[0].fileName.empty()));
  });
  Function("AppSaveGetDesc", [](const routineCall& c) {
    // Both texts start empty and are written back in any case, so an index that SaveGetDesc does
    // not fill gives empty text.
    std::string description, details;
    SaveGetDesc(c.Int(1), description, details);
    c.SetText(2, description);
    c.SetText(3, details);
  });
  Function("AppSaveGetFileName", [](const routineCall& c) {
    const std::vector<saveData>& list = SaveList();
    int32_t index = c.Int(1);
    // The index counts from 0 and includes the first entry. A negative one is ruled out before the
    // cast to size_t, which would turn it into a huge number; outside the list the script gets
    // empty text.
    c.SetText(2, index >= 0 && size_t(index) < list.size() ? list[size_t(index)].fileName : "");
  });
  Function("AppSaveSetDialogImage", [](const routineCall& c) { SaveSetDialogImage(c.Int(1)); });
  Function("AppSaveSetDialogPosition", [](const routineCall& c) { SaveSetDialogPosition(c.Int(1), c.Int(2)); });
  Function("AppSaveSetPosition", [](const routineCall& c) { SaveSetPosition(c.Int(1), c.Int(2), c.Int(3)); });
}

void RegisterLastRoutines() {
  Function("AppScreenShot", [](const routineCall&) { GameScreenShot(); });
  Function("AppSetFullscreen", [](const routineCall& c) { GameDisplayReset(c.Bool(1)); });
  Function("AppSetResolution", SetResolution);
  // Both sound routines answer in parameter 3. This one takes a flag from parameter 2 and passes
  // true last, while AppSoundPlayNoWait passes false for both and leaves parameter 2 alone.
  Function("AppSoundPlay",
           [](const routineCall& c) { c.SetInt(3, SoundEffectPlay(c.script, c.thread, c.Text(1), c.Bool(2), true)); });
  Function("AppSoundPlayNoWait",
           [](const routineCall& c) { c.SetInt(3, SoundEffectPlay(c.script, c.thread, c.Text(1), false, false)); });
  UnlockList("AppSpecialFeature", &gameOptions::specialFeatures);
  Function("AppStateGetTimeMilli", [](const routineCall& c) { c.SetInt(2, StateGetTime(c.Int(1))); });
  // The arguments are not in parameter order: the text in parameter 4 is passed ahead of the
  // numbers in 2 and 3.
  Function("AppWalkTo",
           [](const routineCall& c) { WalkTo(c.script, c.thread, c.Text(1), c.Text(4), c.Int(2), c.Int(3)); });
}

// Every body of this module, by name.
void DefineBodies() {
  // The order of definitions here has no effect, since the map sorts by name and the registration
  // order comes from the routine list. A new routine needs both a body here and a row there.
  ObjectRender("AppRenderAgents", RenderAgents);
  ObjectRender("AppRenderConceptArt", RenderConceptArt);
  ObjectRender("AppRenderInventory", RenderInventory);
  ObjectRender("AppRenderSave", RenderSave);
  ObjectRender("AppRenderSaveDialog", RenderSaveDialog);
  ObjectHitTest("AppInObjectAgents", InObjectAgents);
  // Script messages go out through LogError, so they appear in the log as errors.
  Function("AppLog", [](const routineCall& c) { LogError(c.Text(1)); });
  UnlockList("AppAchievement", &gameOptions::achievements);
  // Asks about the calling thread alone and inverts the answer: true means that nothing is
  // pending.
  Function("AppActionsDone", [](const routineCall& c) { c.SetBool(1, !ActionsPending(c.script, c.thread)); });
  RegisterAgentRoutines();
  RegisterInventoryRoutines();
  RegisterAgentSetters();
  RegisterConfigRoutines();
  RegisterStateRoutines();
  RegisterRoomRoutines();
  RegisterSaveRoutines();
  RegisterLastRoutines();
  RegisterPlayerAids();
}

// Registers one routine of the list with the registry of its kind.
void Register(const gameRoutineDef& routine, const routineHandler& h) {
  // Each kind has its own registry and its own handler member. The caller has already matched the
  // kinds, so the member read here is the one that was set.
  switch (routine.kind) {
    case kRoutineFunction: ScriptAppRoutineRegister(routine.name, h.function); break;
    case kRoutineObjectRender: ScriptAppObjRenderRegister(routine.name, h.objectRender); break;
    case kRoutineRenderProcedure: ScriptAppRenderRoutineRegister(routine.name, h.render); break;
    case kRoutineObjectHitTest: ScriptAppObjInObjectRegister(routine.name, h.hitTest); break;
    // Returns instead of breaking, so a builtin row does not reach the table below.
    case kRoutineBuiltin: return;  // the machine's own; the game's list holds none
  }
  g.table.push_back({routine.name, routine.kind});
}

}  // namespace

// Drops the table and any bodies of this module; the script engine's registries are not touched.
void GameRoutinesReset() { g = {}; }

// The reference is to the live table, so its entries go away with the next GameRoutinesReset or
// GameRoutinesRegister.
const std::vector<gameRoutineInfo>& GameRoutineTable() { return g.table; }

void GameRoutinesRegister() {
  // Clearing both first lets a repeated call rebuild the table without doubled rows or
  // duplicate-body errors.
  g.table.clear();
  g.bodies.clear();
  DefineBodies();
  for (const gameRoutineDef& routine : GameRoutineList()) {
    auto body = g.bodies.find(routine.name);
    // A body of the wrong kind counts as none, because its member for the wanted kind would be
    // empty. It stays in the map and so is also reported by the loop over the leftovers.
    if (body == g.bodies.end() || body->second.kind != routine.kind) {
      LogError(std::string("GameRoutinesRegister - No ") + GameRoutineKindName(routine.kind) + " body for " +
               routine.name + ".");
      continue;
    }
    Register(routine, body->second);
    // Erasing marks the body as used, so what remains after the loop has no matching row. It must
    // follow Register, which still reads the handler through this iterator.
    g.bodies.erase(body);
  }
  for (const auto& [name, body] : g.bodies)
    LogError("GameRoutinesRegister - " + name + " is not in the routine list; it is not registered.");
  // Frees the leftover handlers and their captures.
  g.bodies.clear();
}
