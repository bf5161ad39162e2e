/*
 * Holds the playing sounds in one shared state and moves them on by polling. MusicPlay only sets
 * up a cross-fade; repeated MusicFadeStep calls shift the volumes and finally close the older
 * piece, and their time must come from MusicClock, which also stamped the fade's start.
 * SoundEffectPlay lists an effect, and a later SoundEffectsCollect finds it stopped, ends its
 * action and closes it.
 */
#include "game/GameSound.h"

#include <utility>
#include <vector>

#include "audio/rynAudio.h"
#include "game/GameActions.h"
#include "platform/Platform.h"
#include "state/rynState.h"

namespace {

struct soundEffect {
  int32_t sound = -1;
  int32_t action = -1;
};

struct gameSoundState {
  musicData music;
  std::vector<soundEffect> effects;
  int32_t configSound = -1;
  int32_t configVoice = -1;
  std::function<uint32_t()> clock;
};
gameSoundState g;

void KeepPlaying(int32_t id) {
  if (id > 0 && AudioGetStatus(id) != kAudioStatusPlaying) AudioPlay(id);
}

int32_t* ConfigSample(int32_t which) {
  if (which == 1) return &g.configSound;
  if (which == 2) return &g.configVoice;
  return nullptr;
}

}  // namespace

void GameSoundReset() {
  // The clock source outlives the reset: it is moved out before the state is overwritten and then
  // put back.
  std::function<uint32_t()> clock = std::move(g.clock);
  g = {};
  g.clock = std::move(clock);
}

uint32_t MusicClock() { return g.clock ? g.clock() : PlatformTicks(); }

void MusicSetClockSource(std::function<uint32_t()> source) { g.clock = std::move(source); }

void MusicPlay(const std::string& file, int32_t fadeMilliseconds) {
  musicData& m = g.music;
  // Asking again for the current piece neither restarts it nor disturbs a running fade.
  if (file == m.currentName) return;
  // Only two pieces are kept: when C is asked for while A fades into B, A is closed here and B
  // becomes the one that fades out.
  AudioClose(m.previous);
  m.previous = m.current;
  m.previousName = m.currentName;
  m.current = AudioOpen(file, kAudioCategoryMusic, true, 2);
  m.currentName = file;
  AudioVolumeSet(m.current, 0.0);
  AudioPlay(m.current);
  m.fadeStart = MusicClock();
  m.fadeEnd = m.fadeStart + uint32_t(fadeMilliseconds);
}

void MusicFadeStep(uint32_t t) {
  musicData& m = g.music;
  // Elapsed and total time in wrapping arithmetic; a negative fade time
  // counts as no fade.
  uint32_t total = m.fadeEnd - m.fadeStart;
  uint32_t elapsed = t - m.fadeStart;
  if (int32_t(total) > 0 && elapsed < total) {
    // The product is taken in 64 bits so that a long fade cannot overflow it. With a fade from
    // 1000 to 3000 and t at 1500, p is 25 and the volumes are 0.25 and 0.75.
    uint64_t p = uint64_t(100) * elapsed / total;
    AudioVolumeSet(m.current, double(p) / 100.0);
    AudioVolumeSet(m.previous, double(100 - p) / 100.0);
    return;
  }
  AudioVolumeSet(m.current, 1.0);
  AudioClose(m.previous);
  m.previous = -1;
  m.previousName.clear();
}

void MusicKeepPlaying() {
  if (StateIsPaused()) return;
  KeepPlaying(g.music.current);
  KeepPlaying(g.music.previous);
}

void MusicReset() {
  AudioClose(g.music.current);
  AudioClose(g.music.previous);
  MusicForget();
}

void MusicForget() { g.music = {}; }

const musicData& MusicState() { return g.music; }

int32_t SoundEffectPlay(scriptId script, int32_t thread, const std::string& file, bool loop, bool wait) {
  int32_t id = AudioOpen(file, kAudioCategorySound, loop, loop ? 4 : 3);
  if (id <= 0) return -1;
  AudioPlay(id);
  // A looping effect does not end by itself, so a thread waiting for it would wait on; it gets -1
  // instead of an action.
  int32_t action = (loop || !wait) ? -1 : ActionAdd(script, thread, "SFX", "", kActionSoundEffect);
  g.effects.push_back(soundEffect{id, action});
  return id;
}

void SoundEffectsCollect() {
  for (size_t i = 0; i < g.effects.size();) {
    if (AudioGetStatus(g.effects[i].sound) != kAudioStatusStopped) {
      ++i;
      continue;
    }
    // The entry is copied because the erase moves the next one into slot i, which is also why i
    // does not advance here.
    soundEffect done = g.effects[i];
    g.effects.erase(g.effects.begin() + std::ptrdiff_t(i));
    ActionDone(done.action);
    AudioClose(done.sound);
  }
}

void SoundEffectsCloseAll() {
  for (soundEffect& e : g.effects) AudioClose(e.sound);
  g.effects.clear();
}

int32_t SoundEffectCount() { return int32_t(g.effects.size()); }

void ConfigAudioPlay(int32_t which, const std::string& file) {
  int32_t* sample = ConfigSample(which);
  if (!sample) return;
  // The file matters only for the first play; after that the open sample is reused until
  // ConfigAudioClose.
  if (*sample <= 0) *sample = AudioOpen(file, which == 1 ? kAudioCategorySound : kAudioCategoryVoice, true, 0);
  AudioPlay(*sample);
}

void ConfigAudioStop(int32_t which) {
  if (int32_t* sample = ConfigSample(which)) AudioStop(*sample);
}

void ConfigAudioClose() {
  AudioClose(g.configSound);
  AudioClose(g.configVoice);
  g.configSound = g.configVoice = -1;
}
