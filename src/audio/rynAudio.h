// Audio: music, sound effects and voices played through OpenAL.
//
// A sound is a file (Ogg Vorbis or WAV, 16-bit mono only) read through the
// data-file module, so it may lie loose on disk or inside an archive. It is
// never loaded whole: its reader decodes at most 40960 bytes at a time into
// one of the sound's four OpenAL buffers, and AudioUpdate, called once per
// state tick, refills the buffers the source has finished. Looping is done by
// the readers (they rewind at the end of the data), never by OpenAL. A loop
// goes round only after a pass that delivered samples, and a stream that
// cannot be read again (a failed rewind, a WAV whose chunks could not be
// walked, an Ogg stream that keeps failing) ends like a non-looping one: the
// sound plays what is queued and stops, its failure logged once.
//
// OpenAL sources are called emitters here and are scarce: a sound receives
// one when it is first played and keeps it until it is closed or a more
// important sound takes it over. Importance is the sound's rating, lower is
// more important; a sound that holds an emitter but has stopped playing
// counts 1000 less important (ratings above 0 only).
//
// A sound's gain is its own volume times the app, master and category levels
// (music, voice, or sound for every other category). The levels live in the
// "Audio" section of "settings.ini" as percentages; the master level has no
// setter and comes only from that file.
//
// Sounds are named by soundId (from 1, never reused, -1 for none). The
// readers and a few inspection calls work with the sound's index in the
// table instead, as noted. Without an OpenAL device the module is disabled:
// every operation returns at once with its neutral value and the game runs
// silent; measuring a file's duration still works.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "audio/rynAudioOgg.h"
#include "audio/rynAudioWav.h"

// Volume categories.
constexpr uint8_t kAudioCategoryMusic = 0;
constexpr uint8_t kAudioCategoryVoice = 1;
constexpr uint8_t kAudioCategorySound = 2;
constexpr uint8_t kAudioCategoryPositioned = 3;
constexpr uint8_t kAudioCategoryUnset = 4;

// AudioGetStatus results.
constexpr int32_t kAudioStatusPaused = 1;
constexpr int32_t kAudioStatusPlaying = 2;
constexpr int32_t kAudioStatusStopped = 3;

// Bytes one buffer fill delivers at most.
constexpr int32_t kAudioBufferBytes = 40960;

struct oggStream;

struct soundData {
  int32_t id = 0;
  uint8_t category = kAudioCategoryUnset;
  std::string fileName;
  int32_t dataFile = -1;
  int32_t rating = 0;
  bool loop = false;
  bool exhausted = true;
  int32_t queuedCount = 0;
  uint32_t buffers[4] = {0, 0, 0, 0};
  int32_t format = 0;
  int32_t frequency = 0;
  double volume = 1.0;
  float position[3] = {0, 0, 0};
  float velocity[3] = {0, 0, 0};
  int32_t emitter = -1;
  std::unique_ptr<oggStream> ogg;
  int32_t wavStream = -1;

  soundData();
  ~soundData();
  soundData(soundData&&) noexcept;
  soundData& operator=(soundData&&) noexcept;
};

// Start and stop steps.
void AudioInit();
void AudioShutdown();

// Appends a new, empty sound and returns its table index (readers only).
int32_t AudioNew();
int32_t AudioOpen(const std::string& fileName, uint8_t category, bool loop, int32_t rating);
void AudioClose(int32_t& id);
void AudioCloseAll();
void AudioPlay(int32_t id);
void AudioStop(int32_t id);
void AudioPause(int32_t id);
void AudioPauseAll();
void AudioResume(int32_t id);
void AudioResumeAll();
void AudioPausePlaying();
void AudioResumePlaying();
int32_t AudioGetStatus(int32_t id);
int32_t AudioGetRating(int32_t index, bool force);
void AudioSeekData(int32_t index);
void AudioUpdate();
int32_t AudioFileGetMS(const std::string& fileName);

void AudioVolumeSet(int32_t id, double volume);
float AudioVolumeGetApp();
float AudioVolumeGetMusic();
float AudioVolumeGetSound();
float AudioVolumeGetVoice();
void AudioVolumeSetApp(double level);
void AudioVolumeSetMusic(double level);
void AudioVolumeSetSound(double level);
void AudioVolumeSetVoice(double level);
void AudioVolumeClamp(double& volume);
void AudioVolumeUpdate();
void AudioSettingsLoad();
void AudioSettingsSave();

// Inspection, for the toolkit and tests.
bool AudioEnabled();
bool AudioOggEnabled();
// Table index of a sound, or -1.
int32_t AudioSoundIndex(int32_t id);
// The sound's record, or null; valid until the table next changes.
const soundData* AudioSoundGet(int32_t id);
int32_t AudioEmitterCount();
// The OpenAL source of an emitter (by emitter index), or 0.
uint32_t AudioEmitterSource(int32_t emitter);
// Channel count and sample rate from a sound file's header, read the way the
// duration measurement reads it; false (and a logged reason) when unreadable.
bool AudioFileGetFormat(const std::string& fileName, int32_t& channels, int32_t& rate);
