/*
 * Streams PCM from the Ogg and WAV readers into OpenAL sources, four buffers per sound. One state
 * object holds a table of sounds and a table of emitters that refer to each other by index, so a
 * removal from either has to renumber the other. Opening picks the reader by extension and leaves
 * a silent record; playing finds an emitter, rewinds the data and queues the first fills; the
 * regular update then refills finished buffers. Playback needs a successful start step, and the
 * stop step closes the sounds while the OpenAL context still exists.
 */
#include "audio/rynAudio.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <vector>

#include "audio/OggBinding.h"
#include "audio/OpenALBinding.h"
#include "audio/rynAudioTable.h"
#include "framework/rynBytes.h"
#include "framework/rynDataFile.h"
#include "framework/rynIni.h"
#include "framework/rynLog.h"
#include "framework/rynUtilities.h"
#include "platform/Platform.h"

// The header only forward-declares oggStream, and a unique_ptr can destroy its object only where
// the type is complete, so these four are defaulted here instead of inline.
soundData::soundData() = default;
soundData::~soundData() = default;
soundData::soundData(soundData&&) noexcept = default;
soundData& soundData::operator=(soundData&&) noexcept = default;

namespace {

constexpr int32_t kResumeAttempts = 16;  // starts of a paused source before giving up

// A sound's emitter is an index into g.emitters, and an emitter's sound is an index into g.sounds.
// Both links change together when an emitter is created, taken over or deleted, and stored indexes
// above a removed entry drop by one.
audioState g;

// The sound libraries' own messages go to the log as trace lines.
void TraceLibraryMessages() {
  for (const std::string& line : OpenALBindingTakeMessages()) LogTrace(line);
}

// The file name's extension with its dot ("" when it has none).
std::string FileExtension(const std::string& fileName) {
  // A dot before the last slash belongs to a directory: "voices.old/intro" has its dot at 6 and
  // its slash at 10, so the result is empty.
  size_t slash = fileName.find_last_of("\\/");
  size_t dot = fileName.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  return fileName.substr(dot);
}

float CategoryLevel(uint8_t category) {
  switch (category) {
    case kAudioCategoryMusic: return g.music;
    case kAudioCategoryVoice: return g.voice;
    default: return g.sound;
  }
}

// The factors multiply, so one level at 0 silences the sound whatever the others are. A music
// sound of volume 0.5 with app 1, master 0.8 and music 0.5 gets 0.5 * 1 * 0.8 * 0.5 = 0.2.
float Gain(const soundData& s) { return float(s.volume) * g.app * g.master * CategoryLevel(s.category); }

// The state starts as AL_STOPPED so that a caller that goes on after a failed query, as
// AudioGetRating does, treats the source as not playing.
ALint SourceState(ALuint source, int& error) {
  ALint state = AL_STOPPED;
  error = OpenALCall([&] { alGetSourcei(source, AL_SOURCE_STATE, &state); });
  return state;
}

// Starts a paused source until it reports playing; the messages carry the
// calling operation's name.
void ResumeSource(ALuint source, const std::string& prefix) {
  int error = 0;
  ALint state = SourceState(source, error);
  if (error) {
    LogError(prefix + "Failed to determine emitter status.  RC Error = " + OpenALErrorText(error));
    return;
  }
  // Playing a stopped source would start its queue from the front, and one that already plays
  // would restart, so just a paused source goes on to the loop.
  if (state != AL_PAUSED) return;
  for (int attempt = 0; attempt < kResumeAttempts; ++attempt) {
    error = OpenALCall([&] { alSourcePlay(source); });
    if (error) {
      LogError(prefix + "Failed to play emitter.  RC Error = " + OpenALErrorText(error));
      return;
    }
    state = SourceState(source, error);
    if (error) {
      LogError(prefix + "Failed to determine emitter status on resume.  RC Error = " + OpenALErrorText(error));
      return;
    }
    if (state == AL_PLAYING) return;
  }
}

// One buffer fill by the sound's reader: the Ogg fill, then the WAV fill when
// the sound has a WAV stream; the last result counts.
bool FillBuffer(int32_t index, ALuint buffer) {
  // For a WAV sound the Ogg reader returns false before it touches the buffer, because the record
  // has no decoder. The WAV result then replaces that false.
  bool filled = AudioOggBufferData(index, buffer);
  if (g.sounds[size_t(index)].wavStream >= 0) filled = AudioWavBufferData(index, buffer);
  return filled;
}

}  // namespace

// --- What the readers share.

audioState& AudioTable() { return g; }

// Ids stay fixed while indexes shift down whenever an earlier sound is closed, so an index is
// looked up afresh and not kept across a close.
int32_t AudioFindIndex(int32_t id) {
  for (size_t i = 0; i < g.sounds.size(); ++i)
    if (g.sounds[i].id == id) return int32_t(i);
  return -1;
}

bool AudioValidIndex(int32_t index) { return index >= 0 && size_t(index) < g.sounds.size(); }

// Milliseconds as the 32-bit result of a measurement.
int32_t AudioClampMilliseconds(int64_t ms) {
  return int32_t(std::clamp<int64_t>(ms, 0, std::numeric_limits<int32_t>::max()));
}

// Hands PCM bytes to an OpenAL buffer; the OpenAL error, 0 when none.
int AudioBufferPcm(const soundData& s, ALuint buffer, const std::vector<uint8_t>& bytes) {
  // alBufferData copies the bytes, so the caller's vector may go away afterwards. The buffer must
  // not be queued on a source at this moment, or OpenAL refuses the new data.
  return OpenALCall(
      [&] { alBufferData(buffer, ALenum(s.format), bytes.data(), ALsizei(bytes.size()), ALsizei(s.frequency)); });
}

// A short looping sound goes round its data many times per fill. Once a
// whole pass lies in the fill (from passStart to the end), the passes that
// still fit whole are copied from it instead of being read or decoded again,
// so that a fill rewinds the file at most twice however short the sound.
// The fill holds its bytes in [0, end); returns the new end.
size_t AudioRepeatPass(std::vector<uint8_t>& bytes, size_t passStart, size_t end) {
  size_t length = end - passStart;
  // An empty pass would never advance end, and the loop below would not finish.
  if (length == 0) return end;
  // With passStart 1000 and end 4000 the pass is 3000 bytes long. Twelve copies bring end to
  // 40000; a thirteenth would reach 43000, past 40960, so the caller gets the last 960 bytes from
  // the rewound file.
  while (end + length <= size_t(kAudioBufferBytes)) {
    if (bytes.size() < end + length) bytes.resize(end + length);
    std::memcpy(bytes.data() + end, bytes.data() + passStart, length);
    end += length;
  }
  return end;
}

// --- Start and stop.

void AudioInit() {
  LogVersion("rynAudio - Version 1.0");
  g = audioState{};
  if (!OpenALBindingLoaded()) {
    LogError("OpenAL is not installed.  Audio playback is not possible.");
    return;
  }
  g.device.reset(alcOpenDevice(nullptr));
  TraceLibraryMessages();
  if (!g.device) {
    LogError("AudioInit - No OpenAL output device could be opened.  Audio playback is not possible.");
    return;
  }
  g.context.reset(alcCreateContext(g.device.get(), nullptr));
  TraceLibraryMessages();
  if (!g.context || !alcMakeContextCurrent(g.context.get())) {
    LogError("AudioInit - No OpenAL context could be created.  Audio playback is not possible.");
    g = audioState{};
    return;
  }
  alGetError();
  // Set before the settings are loaded, because AudioSettingsLoad does nothing while the module is
  // disabled. A missing Ogg library switches off Ogg files alone; WAV files can still be opened.
  g.enabled = true;
  if (OggBindingLoaded())
    g.oggEnabled = true;
  else
    LogError("Ogg Vorbis is not installed.  Ogg Vorbis playback is not possible.");
  AudioSettingsLoad();
}

void AudioShutdown() {
  if (g.enabled) {
    // The order matters: deleting sources and buffers needs the current context, the context has
    // to go before its device, and AudioSettingsSave needs the enabled flag and the levels, which
    // the final reset wipes.
    AudioCloseAll();
    g.context.reset();
    g.device.reset();
    TraceLibraryMessages();
    AudioSettingsSave();
  }
  g = audioState{};
}

bool AudioEnabled() { return g.enabled; }
bool AudioOggEnabled() { return g.enabled && g.oggEnabled; }

// --- Sounds.

int32_t AudioNew() {
  soundData s;
  s.id = g.nextSoundId++;
  if (g.enabled) {
    int error = OpenALCall([&] { alGenBuffers(4, s.buffers); });
    if (error) LogError("AudioNew - Failed to generate buffers.  RC Error = " + OpenALErrorText(error));
  }
  // Appending may move the records, so a reference into g.sounds taken before this call must not
  // be used after it.
  g.sounds.push_back(std::move(s));
  return int32_t(g.sounds.size() - 1);
}

int32_t AudioOpen(const std::string& fileName, uint8_t category, bool loop, int32_t rating) {
  if (!g.enabled) return -1;
  traceScope trace("AudioOpen - ");
  std::string extension = FileExtension(fileName);
  int32_t id = -1;
  bool opened = false;
  if (UtilUpperCase(extension) == ".OGG") {
    opened = AudioOggOpen(fileName, id);
  } else if (UtilUpperCase(extension) == ".WAV") {
    opened = AudioWavOpen(fileName, id);
  } else {
    LogError("AudioOpen - Unrecognized file extension " + AudioQuoted(extension) + ".  Sound not loaded.");
    return -1;
  }
  if (!opened) {
    LogError("AudioOpen - Audio file " + AudioQuoted(fileName) + " could not be opened.");
    // The reader may have failed after adding its record. Then id names that record and AudioClose
    // frees its file, decoder and buffers; when it failed earlier, id is -1 and nothing happens.
    AudioClose(id);
    return -1;
  }
  soundData& s = g.sounds[size_t(AudioFindIndex(id))];
  s.category = category;
  s.loop = loop;
  s.fileName = fileName;
  s.rating = rating;
  return id;
}

// Releases things in order of dependency: the emitter first, so that its source no longer holds
// the buffers, then the decoder or WAV stream with its data file, then the buffers, and last the
// record itself, which the Ogg close callback still looks up by id. For an unknown id the caller's
// variable is set to -1 and nothing else happens.
void AudioClose(int32_t& id) {
  if (!g.enabled) return;
  traceScope trace("AudioClose - ");
  int32_t index = AudioFindIndex(id);
  id = -1;
  if (index < 0) return;
  soundData& s = g.sounds[size_t(index)];

  if (s.emitter >= 0) {
    int32_t e = s.emitter;
    // AudioStop reaches the source through s.emitter, so the link is cut only afterwards. It is
    // cut before the loop below, which would otherwise take this sound for another user of the
    // same emitter.
    AudioStop(s.id);
    s.emitter = -1;
    ALuint source = g.emitters[size_t(e)].source;
    int error = OpenALCall([&] { alDeleteSources(1, &source); });
    if (error) LogError("AudioClose - Failed to delete emitter source.  RC Error = " + OpenALErrorText(error));
    g.emitters.erase(g.emitters.begin() + e);
    for (soundData& other : g.sounds) {
      if (other.emitter == e) {
        LogError("AudioClose - Additional sounds using same emitter.");
        other.emitter = -1;
      } else if (other.emitter > e) {
        --other.emitter;
      }
    }
  }

  if (s.ogg) {
    // Clearing the decoder closes the data file through the close callback.
    if (s.ogg->open) {
      ov_clear(&s.ogg->decoder);
      s.ogg->open = false;
    }
    s.ogg.reset();
  }
  if (s.wavStream >= 0) {
    int32_t w = s.wavStream;
    DataFileClose(s.dataFile);
    s.dataFile = -1;
    if (size_t(w) < g.wavStreams.size()) g.wavStreams.erase(g.wavStreams.begin() + w);
    s.wavStream = -1;
    for (soundData& other : g.sounds)
      if (other.wavStream > w) --other.wavStream;
  }
  // A decoder that never opened leaves the data file to us.
  if (s.dataFile > 0) {
    DataFileClose(s.dataFile);
    s.dataFile = -1;
  }

  // OpenAL refuses to delete a buffer that is still attached to a source, which is why the emitter
  // was stopped and detached above.
  int error = OpenALCall([&] { alDeleteBuffers(4, s.buffers); });
  if (error) LogError("AudioClose - Failed to delete buffers.  RC Error = " + OpenALErrorText(error));

  g.sounds.erase(g.sounds.begin() + index);
  // Emitters store the sound's index, so those of later sounds follow the move: closing index 2
  // turns an emitter's 5 into 4.
  for (audioEmitter& e : g.emitters)
    if (e.sound > index) --e.sound;
}

void AudioCloseAll() {
  if (!g.enabled) return;
  traceScope trace("AudioCloseAll - ");
  while (!g.sounds.empty()) {
    int32_t id = g.sounds.back().id;
    AudioClose(id);
  }
}

void AudioPlay(int32_t id) {
  if (!g.enabled || AudioGetStatus(id) == kAudioStatusPlaying) return;
  traceScope trace("AudioPlay - ");
  int32_t index = AudioFindIndex(id);
  if (index < 0) return;
  soundData& s = g.sounds[size_t(index)];

  if (s.emitter < 0) {
    ALuint source = 0;
    int error = OpenALCall([&] { alGenSources(1, &source); });
    // OpenAL reports running out of sources as an error from alGenSources, so a failure here leads
    // to taking over an emitter; with none in the table there is nothing to take.
    if (!error) {
      g.emitters.push_back(audioEmitter{index, source, 0});
      s.emitter = int32_t(g.emitters.size() - 1);
    } else if (g.emitters.empty()) {
      LogError("AudioPlay - Unable to find emitter for sound.");
      return;
    } else {
      // Take over the emitter of a less important sound: the last one in
      // table order rated above this one, else the earliest started of those
      // rated the same.
      int32_t rating = AudioGetRating(index, true);
      int32_t candidate = -1;
      uint32_t candidateTick = 0;
      // For a new sound rated 50, one rated 10 that is still playing keeps its emitter, since 10
      // is neither above nor equal to 50. If it has stopped, it counts 1010 and can lose the
      // emitter.
      for (size_t i = 0; i < g.sounds.size(); ++i) {
        if (int32_t(i) == index || g.sounds[i].emitter < 0) continue;
        int32_t other = AudioGetRating(int32_t(i), false);
        uint32_t started = g.emitters[size_t(g.sounds[i].emitter)].started;
        if (other > rating || (other == rating && (candidateTick == 0 || started < candidateTick))) {
          candidate = int32_t(i);
          candidateTick = started;
        }
      }
      if (candidate < 0) return;
      soundData& loser = g.sounds[size_t(candidate)];
      AudioStop(loser.id);
      int32_t e = loser.emitter;
      loser.emitter = -1;
      g.emitters[size_t(e)].sound = index;
      s.emitter = e;
    }
  }

  audioEmitter& emitter = g.emitters[size_t(s.emitter)];
  emitter.started = PlatformTicks();
  ALuint source = emitter.source;
  // The stop has to come before the detach: OpenAL does not let a playing or paused source change
  // its buffer.
  int error = OpenALCall([&] { alSourceStop(source); });
  if (error) LogError("AudioPlay - Failed to stop emitter.  RC Error = " + OpenALErrorText(error));
  // Buffers still queued (a paused or unfinished sound) cannot take new data
  // until they are detached from the source.
  error = OpenALCall([&] { alSourcei(source, AL_BUFFER, 0); });
  if (error) LogError("AudioPlay - Failed to detach buffers.  RC Error = " + OpenALErrorText(error));

  // Rewinds and clears exhausted, so the fills below start with the first sample and AudioUpdate
  // refills the queue again.
  AudioSeekData(index);
  // A fill of 40960 bytes is 20480 16-bit samples, at 22050 Hz some 0.93 s, so a full queue of
  // four bridges roughly 3.7 s between updates. A short non-looping sound runs dry earlier: the
  // fill that delivers nothing ends the loop, and only the buffers before it are queued.
  int32_t queued = 0;
  while (queued < 4 && FillBuffer(index, s.buffers[queued])) ++queued;
  s.queuedCount = queued;
  if (queued > 0) {
    error = OpenALCall([&] { alSourceQueueBuffers(source, queued, s.buffers); });
    if (error) {
      LogError("AudioPlay - File: " + s.fileName);
      LogError("AudioPlay - Error queueing buffers.  " + OpenALErrorText(error));
      LogError("AudioPlay - Emitter: " + std::to_string(source));
      LogError("AudioPlay - Buffer Count: " + std::to_string(queued));
    }
  }
  ALint relative = s.category == kAudioCategoryPositioned ? AL_FALSE : AL_TRUE;
  error = OpenALCall([&] { alSourcei(source, AL_SOURCE_RELATIVE, relative); });
  if (error) LogError("AudioPlay - Failed to set emitter relativity.  RC Error = " + OpenALErrorText(error));
  error = OpenALCall([&] { alSourcef(source, AL_GAIN, Gain(s)); });
  if (error) LogError("AudioPlay - Failed to set emitter volume.  RC Error = " + OpenALErrorText(error));
  // With OpenAL's own looping the source would repeat its queue and not hand finished buffers back
  // to AudioUpdate.
  error = OpenALCall([&] { alSourcei(source, AL_LOOPING, AL_FALSE); });
  if (error) LogError("AudioPlay - Failed to set emitter to not loop.  RC Error = " + OpenALErrorText(error));
  error = OpenALCall([&] { alSourcefv(source, AL_POSITION, s.position); });
  if (error) LogError("AudioPlay - Failed to set emitter position.  RC Error = " + OpenALErrorText(error));
  error = OpenALCall([&] { alSourcefv(source, AL_VELOCITY, s.velocity); });
  if (error) LogError("AudioPlay - Failed to set emitter velocity.  RC Error = " + OpenALErrorText(error));
  error = OpenALCall([&] { alSourcef(source, AL_PITCH, 1.0f); });
  if (error) LogError("AudioPlay - Failed to set emitter pitch.  RC Error = " + OpenALErrorText(error));
  error = OpenALCall([&] { alSourcePlay(source); });
  if (error) LogError("AudioPlay - Failed to play emitter.  RC Error = " + OpenALErrorText(error));
}

// The emitter stays with the sound after the stop. Detaching empties the queue, so AudioUpdate
// finds no processed buffers to refill, and AudioPlay has to queue everything anew.
void AudioStop(int32_t id) {
  if (!g.enabled) return;
  traceScope trace("AudioStop - ");
  int32_t index = AudioFindIndex(id);
  if (index < 0 || g.sounds[size_t(index)].emitter < 0) return;
  ALuint source = g.emitters[size_t(g.sounds[size_t(index)].emitter)].source;
  int error = OpenALCall([&] { alSourceStop(source); });
  if (error) LogError("AudioStop - Unable to stop sound.  " + OpenALErrorText(error));
  error = OpenALCall([&] { alSourcei(source, AL_BUFFER, 0); });
  if (error) LogError("AudioStop - Unable to detach buffers.  " + OpenALErrorText(error));
}

void AudioPause(int32_t id) {
  if (!g.enabled) return;
  traceScope trace("AudioPause - ");
  int32_t index = AudioFindIndex(id);
  if (index < 0 || g.sounds[size_t(index)].emitter < 0) return;
  ALuint source = g.emitters[size_t(g.sounds[size_t(index)].emitter)].source;
  int error = OpenALCall([&] { alSourcePause(source); });
  if (error) LogError("AudioPause - Failed to pause emitter.  RC Error = " + OpenALErrorText(error));
}

// Works on the sources directly and keeps no list, unlike AudioPausePlaying. AudioResumeAll
// therefore also wakes sounds that were paused one by one.
void AudioPauseAll() {
  if (!g.enabled) return;
  traceScope trace("AudioPauseAll - ");
  for (const audioEmitter& e : g.emitters) {
    int error = 0;
    ALint state = SourceState(e.source, error);
    if (error) {
      LogError("AudioPauseAll - Failed to determine emitter state.  RC Error = " + OpenALErrorText(error));
      continue;
    }
    if (state != AL_PLAYING) continue;
    ALuint source = e.source;
    error = OpenALCall([&] { alSourcePause(source); });
    if (error) LogError("AudioPauseAll - Failed to pause emitter.  RC Error = " + OpenALErrorText(error));
  }
}

void AudioResume(int32_t id) {
  if (!g.enabled) return;
  traceScope trace("AudioResume - ");
  int32_t index = AudioFindIndex(id);
  if (index < 0 || g.sounds[size_t(index)].emitter < 0) return;
  ResumeSource(g.emitters[size_t(g.sounds[size_t(index)].emitter)].source, "AudioResume - ");
}

void AudioResumeAll() {
  if (!g.enabled) return;
  traceScope trace("AudioResumeAll - ");
  for (const audioEmitter& e : g.emitters) ResumeSource(e.source, "AudioResumeAll - ");
}

void AudioPausePlaying() {
  if (!g.enabled) return;
  traceScope trace("AudioPausePlaying - ");
  // The list holds the sounds that this call pauses, so AudioResumePlaying leaves alone those that
  // were already paused. Ids are stored rather than indexes: a sound closed in the meantime is
  // simply not found.
  g.pausedSounds.clear();
  for (size_t i = 0; i < g.sounds.size(); ++i) {
    int32_t id = g.sounds[i].id;
    if (AudioGetStatus(id) != kAudioStatusPlaying) continue;
    AudioPause(id);
    g.pausedSounds.push_back(id);
  }
}

void AudioResumePlaying() {
  if (!g.enabled) return;
  traceScope trace("AudioResumePlaying - ");
  for (int32_t id : g.pausedSounds) AudioResume(id);
}

int32_t AudioGetStatus(int32_t id) {
  if (!g.enabled) return kAudioStatusStopped;
  int32_t index = AudioFindIndex(id);
  if (index < 0 || g.sounds[size_t(index)].emitter < 0) return kAudioStatusStopped;
  int error = 0;
  ALint state = SourceState(g.emitters[size_t(g.sounds[size_t(index)].emitter)].source, error);
  if (error) {
    LogError("AudioGetStatus - Failed to get emitter state.  RC Error = " + OpenALErrorText(error));
    return kAudioStatusStopped;
  }
  if (state == AL_PLAYING) return kAudioStatusPlaying;
  if (state == AL_PAUSED) return kAudioStatusPaused;
  return kAudioStatusStopped;
}

int32_t AudioGetRating(int32_t index, bool force) {
  if (!g.enabled || !AudioValidIndex(index)) return -1;
  const soundData& s = g.sounds[size_t(index)];
  if (s.emitter < 0 && !force) return -1;
  // Computed in 64 bits so that adding 1000 to a rating near the 32-bit maximum cannot overflow;
  // the return clamps it to 2147483647.
  int64_t rating = s.rating;
  if (rating > 0 && s.emitter >= 0) {
    int error = 0;
    ALint state = SourceState(g.emitters[size_t(s.emitter)].source, error);
    if (error) LogError("AudioGetRating - Failed to determine emitter state.  RC Error = " + OpenALErrorText(error));
    if (state != AL_PLAYING) rating += 1000;
  }
  return int32_t(std::min<int64_t>(rating, std::numeric_limits<int32_t>::max()));
}

void AudioSeekData(int32_t index) {
  if (!g.enabled || !AudioValidIndex(index)) return;
  soundData& s = g.sounds[size_t(index)];
  if (s.ogg) {
    if (!AudioOggSeekData(index)) LogError("AudioSeekData - " + std::to_string(s.dataFile));
  } else if (s.wavStream >= 0) {
    AudioWavSeekData(index);
  }
  // AudioUpdate passes over exhausted sounds, so a sound that played to its end needs this before
  // it can be refilled.
  s.exhausted = false;
}

// Each processed buffer is taken off the front of the queue, refilled and put back at the end,
// which keeps the queue in playing order. A buffer of an exhausted sound is taken off but not put
// back, so the queue shrinks until the source stops by itself.
void AudioUpdate() {
  if (!g.enabled) return;
  TraceLibraryMessages();
  for (size_t e = 0; e < g.emitters.size(); ++e) {
    ALuint source = g.emitters[e].source;
    ALint processed = 0;
    int error = OpenALCall([&] { alGetSourcei(source, AL_BUFFERS_PROCESSED, &processed); });
    if (error) {
      LogError("AudioUpdate - Could not determine number of buffers processed.  RC = " + std::to_string(error));
      continue;
    }
    for (ALint k = 0; k < processed; ++k) {
      ALuint buffer = 0;
      error = OpenALCall([&] { alSourceUnqueueBuffers(source, 1, &buffer); });
      if (error) {
        LogError("AudioUpdate - Error unqueueing buffer.  RC = " + std::to_string(error));
        break;
      }
      int32_t owner = g.emitters[e].sound;
      if (!AudioValidIndex(owner) || g.sounds[size_t(owner)].exhausted) continue;
      if (!FillBuffer(owner, buffer)) continue;
      error = OpenALCall([&] { alSourceQueueBuffers(source, 1, &buffer); });
      if (error) LogError("AudioUpdate - Error requeueing buffer.  " + OpenALErrorText(error));
    }
  }
}

int32_t AudioFileGetMS(const std::string& fileName) {
  traceScope trace("AudioFileGetMS - ");
  std::string extension = FileExtension(fileName);
  if (UtilUpperCase(extension) == ".OGG") return AudioOggGetMS(fileName);
  if (UtilUpperCase(extension) == ".WAV") return AudioWavGetMS(fileName);
  LogError("AudioFileGetMS - Unrecognized file extension " + AudioQuoted(extension) + ".  Duration not calculated.");
  return 0;
}

// --- Volumes.

void AudioVolumeClamp(double& volume) {
  // Written as a negated comparison so that NaN, which fails the test, also becomes 0.
  if (!(volume >= 0))
    volume = 0;
  else if (volume > 1)
    volume = 1;
}

void AudioVolumeSet(int32_t id, double volume) {
  if (!g.enabled) return;
  traceScope trace("AudioVolumeSet - ");
  AudioVolumeClamp(volume);
  int32_t index = AudioFindIndex(id);
  if (index < 0) return;
  soundData& s = g.sounds[size_t(index)];
  s.volume = volume;
  if (s.emitter < 0) return;
  ALuint source = g.emitters[size_t(s.emitter)].source;
  int error = OpenALCall([&] { alSourcef(source, AL_GAIN, Gain(s)); });
  if (error) LogError("AudioVolumeSet - Failed to set emitter volume.  RC Error = " + OpenALErrorText(error));
}

float AudioVolumeGetApp() { return g.enabled ? g.app : 0.0f; }
float AudioVolumeGetMusic() { return g.enabled ? g.music : 0.0f; }
float AudioVolumeGetSound() { return g.enabled ? g.sound : 0.0f; }
float AudioVolumeGetVoice() { return g.enabled ? g.voice : 0.0f; }

namespace {

void SetLevel(float& level, double value) {
  if (!g.enabled) return;
  AudioVolumeClamp(value);
  level = float(value);
  AudioVolumeUpdate();
}

// Pairs a settings key with the member it fills, so that loading and saving go through one table
// and cannot disagree on a name.
struct levelSetting {
  const char* key;
  float audioState::*level;
};
constexpr levelSetting kLevelSettings[] = {
    {"App Volume", &audioState::app},     {"Master Volume", &audioState::master}, {"Music Volume", &audioState::music},
    {"Sound Volume", &audioState::sound}, {"Voice Volume", &audioState::voice},
};

}  // namespace

void AudioVolumeSetApp(double level) { SetLevel(g.app, level); }
void AudioVolumeSetMusic(double level) { SetLevel(g.music, level); }
void AudioVolumeSetSound(double level) { SetLevel(g.sound, level); }
void AudioVolumeSetVoice(double level) { SetLevel(g.voice, level); }

void AudioVolumeUpdate() {
  if (!g.enabled) return;
  traceScope trace("AudioVolumeUpdate - ");
  for (const audioEmitter& e : g.emitters) {
    if (!AudioValidIndex(e.sound)) continue;
    float gain = Gain(g.sounds[size_t(e.sound)]);
    ALuint source = e.source;
    int error = OpenALCall([&] { alSourcef(source, AL_GAIN, gain); });
    if (error) LogError("AudioVolumeUpdate - Failed to set emitter volume.  RC Error = " + OpenALErrorText(error));
  }
}

void AudioSettingsLoad() {
  if (!g.enabled) return;
  traceScope trace("AudioSettingsLoad - ");
  for (const levelSetting& setting : kLevelSettings) {
    std::string text = IniReadString("Audio", setting.key, "100");
    // "75" gives 0.75, "150" is held at 100, and a text that is not an integer counts as 100.
    int32_t percent = UtilIsInteger(text) ? std::clamp(UtilIntegerValue(text), 0, 100) : 100;
    g.*setting.level = float(percent) / 100.0f;
  }
}

void AudioSettingsSave() {
  if (!g.enabled) return;
  traceScope trace("AudioSettingsSave - ");
  // Rounding instead of truncating keeps a loaded value unchanged: 29 is held as a float just
  // below 0.29, and cutting off 28.999999 would write back 28.
  for (const levelSetting& setting : kLevelSettings) {
    // Rounded to the nearest integer, halves to even.
    long percent = std::lrint(double(g.*setting.level) * 100.0);
    IniWriteString("Audio", setting.key, std::to_string(percent));
  }
}

// --- Inspection.

int32_t AudioSoundIndex(int32_t id) { return AudioFindIndex(id); }

const soundData* AudioSoundGet(int32_t id) {
  int32_t index = AudioFindIndex(id);
  return index < 0 ? nullptr : &g.sounds[size_t(index)];
}

int32_t AudioEmitterCount() { return int32_t(g.emitters.size()); }

uint32_t AudioEmitterSource(int32_t emitter) {
  if (emitter < 0 || size_t(emitter) >= g.emitters.size()) return 0;
  return g.emitters[size_t(emitter)].source;
}

bool AudioFileGetFormat(const std::string& fileName, int32_t& channels, int32_t& rate) {
  channels = 0;
  rate = 0;
  std::string extension = UtilUpperCase(FileExtension(fileName));
  bool ogg = extension == ".OGG";
  if (!ogg && extension != ".WAV") {
    LogError("AudioFileGetFormat - Unrecognized file extension " + AudioQuoted(extension) + ".");
    return false;
  }
  int32_t file = DataFileOpen(fileName);
  if (file <= 0) {
    LogError("AudioFileGetFormat - Unable to open file " + AudioQuoted(fileName) + ".");
    return false;
  }
  dataFileGuard guard(file);
  // WAV: the RIFF header and the format chunk's head; Ogg: the first page
  // header and the Vorbis identification packet.
  uint8_t head[kWavRiffHeader + kWavFormatHead + kOggVorbisInfo];
  size_t length = ogg ? kOggPageHeader + kOggVorbisInfo : kWavRiffHeader + kWavFormatHead;
  if (!DataFileReadBlock(file, head, int32_t(length))) {
    LogError("AudioFileGetFormat - Unable to read the header of " + AudioQuoted(fileName) + ".");
    return false;
  }
  byteReader reader(head, length);
  if (ogg) {
    if (head[kOggPageHeader] != 1 || std::memcmp(head + kOggPageHeader + 1, "vorbis", 6) != 0) {
      LogError("AudioFileGetFormat - Invalid vorbis info signature in file " + AudioQuoted(fileName) + ".");
      return false;
    }
    // The type byte, the 6 letters and 4 bytes of version come first, so the channel count sits at
    // 1 + 6 + 4 = 11, one byte, followed by the 32-bit rate.
    reader.Seek(kOggPageHeader + 11);
    channels = reader.U8();
    rate = int32_t(reader.U32());
  } else {
    // 12 bytes of RIFF header, 8 of chunk head and 2 of format tag come first: 12 + 8 + 2 = 22.
    // This expects the format chunk directly behind the RIFF header.
    reader.Seek(22);
    channels = reader.U16();
    rate = int32_t(reader.U32());
  }
  return true;
}
