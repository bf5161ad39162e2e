// The application states' numbers, known to the state machine, the scripts
// (which change state by number) and the saved games; and the game state's
// variable that names the room being played.
#pragma once

#include <cstdint>

constexpr int32_t kStateCredits = 1;
constexpr int32_t kStateCreditsInvestigations = 2;
constexpr int32_t kStateCreditsRating = 3;
constexpr int32_t kStateCreditsSpecial = 4;
constexpr int32_t kStateError = 5;
constexpr int32_t kStateGame = 6;
constexpr int32_t kStateLoadRoom = 7;
constexpr int32_t kStateJournal = 8;
constexpr int32_t kStateJournalHints = 10;
constexpr int32_t kStateJournalInvestigations = 11;
constexpr int32_t kStateJournalOptions = 12;
constexpr int32_t kStateJournalSpecial = 13;
constexpr int32_t kStateJournalSuspects = 14;
constexpr int32_t kStateMainMenu = 15;
constexpr int32_t kStateOptions = 16;
constexpr int32_t kStateQuit = 17;
constexpr int32_t kStateQuitConfirm = 18;
constexpr int32_t kStateMainSpecial = 19;

// The game state's text variable holding the room's name ("Harbor" for
// "Bin\\Rooms\\Harbor.hls"); saved with the game.
constexpr const char* kScriptRoomFile = "Script Room File";
