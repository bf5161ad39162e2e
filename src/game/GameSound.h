// Music, sound effects and the options page's sample sounds.
//
// Music: one current piece and, during a cross-fade, the previous one. A new
// piece starts at volume 0 and rises to full while the previous one falls to
// silence over the fade time; at the end the previous piece is closed. Both
// loop, and a piece that stopped (the device was paused, a stream ran dry) is
// started again every tick unless the current state is paused.
//
// The fade clock is the platform's millisecond tick counter, not a state's
// running time: a fade started in a menu, in the options over the main menu
// or in the game then plays out in real time wherever the player goes, and
// every state that keeps the music playing also steps the fade. A state's
// clock would stand still while another state is current (so a fade begun in
// the options page would freeze there) and two states' clocks are not
// comparable. Time before the fade start (which a monotonic clock only
// reaches after the counter wraps) counts as the start of the fade.
//
// Sound effects: every effect the room plays is listed with the action that
// waits for it; each tick the finished ones complete their actions and are
// closed. Looping effects and effects nothing waits for carry no action.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "script/rynScript.h"

struct musicData {
  int32_t current = -1;
  std::string currentName;
  int32_t previous = -1;
  std::string previousName;
  uint32_t fadeStart = 0;
  uint32_t fadeEnd = 0;
};

// Start-up: no music, no effects, no sample sounds (nothing is closed).
void GameSoundReset();

void MusicPlay(const std::string& file, int32_t fadeMilliseconds);
void MusicFadeStep(uint32_t t);
// The fade clock's time now.
uint32_t MusicClock();
void MusicKeepPlaying();
// Closes both pieces and forgets them.
void MusicReset();
// Forgets both pieces after every sound was closed elsewhere.
void MusicForget();
const musicData& MusicState();
// Replaces the fade clock (tests).
void MusicSetClockSource(std::function<uint32_t()> source);

// Opens and plays an effect: looping (rating 4) or not (rating 3), with an
// action for the calling thread when wait is set and it does not loop.
int32_t SoundEffectPlay(scriptId script, int32_t thread, const std::string& file, bool loop, bool wait);
void SoundEffectsCollect();
// Closes every effect and empties the list (a room is loaded).
void SoundEffectsCloseAll();
int32_t SoundEffectCount();

// The options page's sample sounds: 1 the sound sample, 2 the voice sample.
void ConfigAudioPlay(int32_t which, const std::string& file);
void ConfigAudioStop(int32_t which);
// Closes both samples (the room-loading state).
void ConfigAudioClose();
