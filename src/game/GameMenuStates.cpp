/*
 * Drives the menu, room-loading and quit states through callbacks handed to the state machine.
 * Plain pages share PageEnter and PageUpdate, which take their differences from a row of kPages;
 * the main menu, the quit confirmation and room loading have callbacks of their own, and the game
 * state's come from GamePlay. A menu tick passes on Escape, runs scripts, serves the sound and
 * draws. The one piece of shared state is the quit origin, set on entering the confirmation and
 * read on each of its ticks to choose the picture beneath.
 */
#include "game/GameMenuStates.h"

#include <initializer_list>
#include <string>

#include "audio/rynAudio.h"
#include "framework/rynLog.h"
#include "game/GamePlay.h"
#include "game/GameRoom.h"
#include "game/GameSaves.h"
#include "game/GameScripts.h"
#include "game/GameShell.h"
#include "game/GameSound.h"
#include "graphics/rynGraphics.h"
#include "input/rynInput.h"
#include "script/rynScriptCode.h"
#include "script/rynScriptRender.h"
#include "state/rynState.h"
#include "state/rynStateData.h"

namespace {

struct menuStatesState {
  uint32_t quitOrigin = 0;
};
menuStatesState g;

// A menu state: its script, the parent drawn under it, its enter message
// and whether its tick collects finished sound effects.
struct menuPage {
  stateId state;
  gameScript page;
  gameScript parent;  // kGameScriptCount: none
  const char* enterFailure;
  bool collectsEffects;
};

// The enum's count is no real script, so it can stand for "no parent" in the table and in Draw's
// list.
constexpr gameScript kNone = kGameScriptCount;

// Rows are found by state, so their order does not matter. The main menu and quit rows serve only
// LoadPage and QuitUpdate, as those two states have callbacks of their own.
constexpr menuPage kPages[] = {
    {kStateCredits, kScriptCredits, kNone, "AppStateCreditsEnter - Unable to load credits script.", false},
    {kStateCreditsInvestigations, kScriptCreditsInvestigations, kScriptCredits,
     "AppStateCreditsInvestigationsEnter - Unable to load credits investigations script.", false},
    {kStateCreditsRating, kScriptCreditsRating, kScriptCredits,
     "AppStateCreditsRatingEnter - Unable to load credits rating script.", false},
    {kStateCreditsSpecial, kScriptCreditsSpecial, kScriptCredits,
     "AppStateCreditsSpecialEnter - Unable to load credits special script.", true},
    {kStateJournal, kScriptJournal, kNone, "AppStateJournalEnter - Unable to load journal script.", false},
    {kStateJournalHints, kScriptJournalHints, kScriptJournal,
     "AppStateJournalHintsEnter - Unable to load journal hints script.", false},
    {kStateJournalInvestigations, kScriptJournalInvestigations, kScriptJournal,
     "AppStateJournalInvestigationsEnter - Unable to load journal investigations script.", false},
    {kStateJournalOptions, kScriptJournalOptions, kScriptJournal,
     "AppStateJournalOptionsEnter - Unable to load journal options script.", false},
    {kStateJournalSpecial, kScriptJournalSpecial, kScriptJournal,
     "AppStateJournalSpecialEnter - Unable to load journal special script.", true},
    {kStateJournalSuspects, kScriptJournalSuspects, kScriptJournal,
     "AppStateJournalSuspectsEnter - Unable to load journal Suspects script.", false},
    {kStateMainMenu, kScriptMainMenu, kNone, "AppStateMainMenuEnter - Unable to load main menu script.", false},
    {kStateOptions, kScriptOptions, kScriptMainMenu, "AppStateOptionsEnter - Unable to load options script.", false},
    {kStateQuitConfirm, kScriptQuit, kNone, "AppStateQuitConfirmEnter - Unable to load quit confirmation script.",
     false},
    {kStateMainSpecial, kScriptMainSpecial, kScriptMainMenu,
     "AppStateMainSpecialEnter - Unable to load main special script.", true},
};

// Null for a state without a row, such as kStateGame or kStateLoadRoom; callers that dereference
// the result at once must pass a state from the table.
const menuPage* FindPage(stateId state) {
  for (const menuPage& p : kPages)
    if (p.state == state) return &p;
  return nullptr;
}

// Loads a state's script unless it is loaded; a failure is fatal.
bool LoadPage(const menuPage& p) {
  if (GameScriptLoad(p.page)) return true;
  LogError(p.enterFailure);
  StateChange(kStateError);
  return false;
}

void SendEnter(gameScript which) { ScriptEventPost(GameScriptGet(which), kEventEnter, "AppScriptEnter"); }

// Discards the queued action events, so that a click or key from the state just left does not act
// on the new page.
void FlushInput() {
  int32_t menu = InputControlSetMenu();
  InputControlSetActivate(menu);
  InputActionEventsGet(menu, true);
}

// The "Exit" action (Escape, a pad's Start) reaches a menu's own page as the
// typed key "ESCAPE", as it reaches the rooms: every page backs out through
// its handler `on key "ESCAPE"`. It goes before the page's tick, so that a
// forked thread of that tick (one waiting for a key to bind) has not yet
// taken the key as its own.
void ExitKeyTo(gameScript which) {
  const int32_t set = InputControlSetMenu();
  const int32_t exit = InputActionFind(set, "Exit");
  if (exit <= 0) return;
  // Passing false leaves the events queued for the page's own tick. Only a release not yet handled
  // counts, and the first one ends the search, so a tick sends at most one "ESCAPE" from here.
  for (const inputEvent& e : InputActionEventsGet(set, false))
    if (e.id == exit && e.value == 0 && !e.handled) {
      ScriptEventPostExact(GameScriptGet(which), kEventKey, "ESCAPE");
      return;
    }
}

// Draws in list order, so later scripts cover earlier ones. kNone is skipped, which lets a caller
// pass a row's parent without testing it.
void Draw(std::initializer_list<gameScript> scripts) {
  const displayId display = GamePrimaryDisplay();
  GraphicsRenderBegin(display);
  for (gameScript s : scripts)
    if (s != kNone) ScriptRender(GameScriptGet(s), display);
  GraphicsRenderEnd(display);
}

void KeepSoundGoing() {
  MusicFadeStep(MusicClock());
  MusicKeepPlaying();
  AudioUpdate();
}

// The enter callback of a plain menu page.
int32_t PageEnter(const menuPage& p) {
  // Only the page's own script is loaded here, not the parent that PageUpdate also ticks and
  // draws. Returning before SendEnter keeps the enter event from a script that failed to load.
  if (!LoadPage(p)) return 0;
  if (p.state == kStateJournalOptions) SaveSetFirstDisplayed(0);
  if (p.state == kStateOptions) FlushInput();
  SendEnter(p.page);
  return 1;
}

// The update callback of a plain menu page: the page, then its parent.
int32_t PageUpdate(const menuPage& p) {
  // The save page takes Escape with the keys it types.
  if (p.state != kStateJournalOptions) ExitKeyTo(p.page);
  ScriptTick(GameScriptGet(p.page));
  if (p.parent != kNone) ScriptTick(GameScriptGet(p.parent));
  // RoomTypedKeys sends Escape itself, so ExitKeyTo is left out above to avoid sending it twice.
  // Emptying the action events afterwards keeps a typed key that is also bound to an action from
  // acting on a later tick.
  if (p.state == kStateJournalOptions) {
    RoomTypedKeys(GameScriptGet(kScriptJournalOptions));
    InputActionEventsGet(InputControlSetMenu(), true);
  }
  if (p.collectsEffects) SoundEffectsCollect();
  KeepSoundGoing();
  if (p.parent != kNone)
    Draw({p.parent, p.page});
  else
    Draw({p.page});
  return 1;
}

int32_t MainMenuEnter(stateId previous) {
  const menuPage& p = *FindPage(kStateMainMenu);
  if (!LoadPage(p)) return 0;
  // Coming back from the credits starts the music afresh. The range test needs the credits states
  // to stay consecutive in the enum, from kStateCredits to kStateCreditsSpecial.
  if (previous >= kStateCredits && previous <= kStateCreditsSpecial) MusicReset();
  FlushInput();
  SendEnter(kScriptMainMenu);
  return 1;
}

int32_t MainMenuUpdate() {
  ExitKeyTo(kScriptMainMenu);
  GameScriptAdvance(kScriptMainMenu);
  KeepSoundGoing();
  Draw({kScriptMainMenu});
  return 1;
}

// Music is reset only when a room is about to load; going to the options or another page lets it
// play on.
int32_t MainMenuExit(stateId next) {
  if (next == kStateLoadRoom) MusicReset();
  return 1;
}

int32_t LoadRoomUpdate() {
  GameScriptRelease(kScriptMainMenu);
  GameScriptRelease(kScriptMainSpecial);
  GameScriptRelease(kScriptOptions);
  ConfigAudioClose();
  for (gameScript s : {kScriptCredits, kScriptCreditsInvestigations, kScriptCreditsRating, kScriptCreditsSpecial})
    GameScriptRelease(s);
  // The game state is requested only once RoomLoad succeeds, because its enter callback posts to
  // the room script at once.
  if (RoomLoad(StateVariableGetString(kStateGame, kScriptRoomFile))) StateChange(kStateGame);
  return 1;
}

bool QuitFromGame(uint32_t origin) {
  switch (origin) {
    case kStateGame:
    case kStateLoadRoom:
    case kStateJournal:
    case kStateJournalHints:
    case kStateJournalInvestigations:
    case kStateJournalOptions:
    case kStateJournalSuspects: return true;
    default: return false;
  }
}

int32_t QuitEnter(stateId previous) {
  // Recorded before loading, because both the enter message below and QuitUpdate depend on it.
  g.quitOrigin = uint32_t(previous);
  if (!LoadPage(*FindPage(kStateQuitConfirm))) return 0;
  // The script learns where the player came from: asked for in kStateJournal it gets "FROM GAME",
  // in kStateOptions "FROM MENU".
  ScriptEventPost(GameScriptGet(kScriptQuit), kEventEnter, QuitFromGame(g.quitOrigin) ? "FROM GAME" : "FROM MENU");
  return 1;
}

int32_t QuitUpdate() {
  ExitKeyTo(kScriptQuit);
  ScriptTick(GameScriptGet(kScriptQuit));
  const uint32_t origin = g.quitOrigin;
  const menuPage* p = FindPage(stateId(origin));
  // GameRender(false) begins the frame and leaves it open, so the confirmation is drawn over the
  // room before the frame ends. Draw would begin a new frame instead.
  if (origin == kStateGame) {
    GameRender(false);
    ScriptRender(GameScriptGet(kScriptQuit), GamePrimaryDisplay());
    GraphicsRenderEnd(GamePrimaryDisplay());
  } else if (p && p->state != kStateQuitConfirm) {
    Draw({p->parent, p->page, kScriptQuit});
  } else {
    Draw({kScriptQuit});
  }
  KeepSoundGoing();
  return 1;
}

int32_t NoCallback(stateId) { return 1; }

// The state must have a row, since the callbacks dereference the pointer unchecked. Capturing it
// is sound because kPages lasts for the whole run.
void RegisterPage(stateId state) {
  const menuPage* p = FindPage(state);
  StateSetEnter(state, [p](stateId) { return PageEnter(*p); });
  StateSetUpdate(state, [p]() { return PageUpdate(*p); });
}

}  // namespace

void MenuStatesReset() { g = {}; }

uint32_t MenuQuitOrigin() { return g.quitOrigin; }

void MenuStatesRegister() {
  for (stateId s : {kStateCredits, kStateCreditsInvestigations, kStateCreditsRating, kStateCreditsSpecial})
    RegisterPage(s);
  // The fatal-error and quit states have no callbacks of their own; an
  // empty enter callback puts them in the table so that they can be entered.
  StateSetEnter(kStateError, NoCallback);
  StateSetEnter(kStateGame, GameStateEnter);
  StateSetUpdate(kStateGame, GameStateUpdate);
  StateSetSaveName(kStateGame, "Game");
  StateSetUpdate(kStateLoadRoom, LoadRoomUpdate);
  for (stateId s : {kStateJournal, kStateJournalHints, kStateJournalInvestigations, kStateJournalOptions,
                    kStateJournalSpecial, kStateJournalSuspects})
    RegisterPage(s);
  StateSetEnter(kStateMainMenu, MainMenuEnter);
  StateSetUpdate(kStateMainMenu, MainMenuUpdate);
  StateSetExit(kStateMainMenu, MainMenuExit);
  RegisterPage(kStateMainSpecial);
  RegisterPage(kStateOptions);
  StateSetEnter(kStateQuit, NoCallback);
  StateSetEnter(kStateQuitConfirm, QuitEnter);
  StateSetUpdate(kStateQuitConfirm, QuitUpdate);
}
