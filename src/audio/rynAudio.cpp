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
#include "framework/rynBytes.h"
#include "framework/rynDataFile.h"
#include "framework/rynIni.h"
#include "framework/rynLog.h"
#include "framework/rynUtilities.h"
#include "platform/Platform.h"

// The Ogg decoding state of one sound. The decoder reads through the
// callbacks below, which find the sound (and its data file) by soundId.
struct oggStream {
  int32_t sound = -1;
  OggVorbis_File decoder{};
  int32_t section = 0;
  int32_t decodeCount = 0;
  bool open = false;  // the decoder was opened and not yet cleared
  // Decoder errors met since the stream was last rewound. A looping stream
  // meets the same damage at the same places on every pass, so once a pass
  // has reported its errors the later passes skip them without a message.
  int32_t passErrors = 0;
  bool quiet = false;

  ~oggStream() {
    // Normally cleared by AudioClose. As a last resort only free the
    // decoder's memory: the close callback must not run while the sound
    // table itself is being torn down.
    if (open) {
      decoder.datasource = nullptr;
      ov_clear(&decoder);
    }
  }
};

soundData::soundData() = default;
soundData::~soundData() = default;
soundData::soundData(soundData&&) noexcept = default;
soundData& soundData::operator=(soundData&&) noexcept = default;

namespace {

constexpr int32_t kOggDecodeBytes = 4096;
constexpr int32_t kOggMaxPassErrors = 8;      // decoder errors in one pass that end the stream
constexpr int32_t kResumeAttempts = 16;       // starts of a paused source before giving up
constexpr int32_t kOggSearchBlock = 8192;
constexpr int32_t kOggPageHeader = 28;
constexpr int32_t kOggVorbisInfo = 16;
constexpr int32_t kWavRiffHeader = 12;
constexpr int32_t kWavFormatHead = 24;

struct wavStream {
  int32_t consumed = 0;
  int32_t size = 0;
  int32_t dataStart = -1;  // file position of the first sample, found by the last walk
  // A walk had to step over a chunk it could not skip (or could not even
  // start): the data it found lies where it does only by chance, so the
  // stream does not loop back to it, and the failure is reported only once.
  bool damaged = false;
};

struct audioEmitter {
  int32_t sound = -1;  // table index of the owner
  ALuint source = 0;
  uint32_t started = 0;
};

struct deviceCloser {
  void operator()(ALCdevice* d) const { alcCloseDevice(d); }
};
struct contextDestroyer {
  void operator()(ALCcontext* c) const {
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(c);
  }
};

struct audioState {
  bool enabled = false;
  bool oggEnabled = false;
  // The context is declared after the device so that it is destroyed first.
  std::unique_ptr<ALCdevice, deviceCloser> device;
  std::unique_ptr<ALCcontext, contextDestroyer> context;
  std::vector<soundData> sounds;
  std::vector<audioEmitter> emitters;
  std::vector<wavStream> wavStreams;
  std::vector<int32_t> pausedSounds;
  int32_t nextSoundId = 1;
  float app = 1.0f, master = 1.0f, music = 1.0f, sound = 1.0f, voice = 1.0f;
};
audioState g;

// Begin/End trace lines around an operation.
class traceScope {
 public:
  explicit traceScope(const char* name) : name_(name) { LogTraceBegin(name_); }
  ~traceScope() { LogTraceEnd(name_); }
  traceScope(const traceScope&) = delete;
  traceScope& operator=(const traceScope&) = delete;

 private:
  const char* name_;
};

// Closes a data file when the measurement that opened it returns.
class dataFileGuard {
 public:
  explicit dataFileGuard(int32_t handle) : handle_(handle) {}
  ~dataFileGuard() { DataFileClose(handle_); }
  dataFileGuard(const dataFileGuard&) = delete;
  dataFileGuard& operator=(const dataFileGuard&) = delete;

 private:
  int32_t handle_;
};

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// The sound libraries' own messages go to the log as trace lines.
void TraceLibraryMessages() {
  for (const std::string& line : OpenALBindingTakeMessages()) LogTrace(line);
}

int32_t FindIndex(int32_t id) {
  for (size_t i = 0; i < g.sounds.size(); ++i)
    if (g.sounds[i].id == id) return int32_t(i);
  return -1;
}

bool ValidIndex(int32_t index) { return index >= 0 && size_t(index) < g.sounds.size(); }

// The file name's extension with its dot ("" when it has none).
std::string FileExtension(const std::string& fileName) {
  size_t slash = fileName.find_last_of("\\/");
  size_t dot = fileName.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  return fileName.substr(dot);
}

float CategoryLevel(uint8_t category) {
  switch (category) {
    case kAudioCategoryMusic:
      return g.music;
    case kAudioCategoryVoice:
      return g.voice;
    default:
      return g.sound;
  }
}

float Gain(const soundData& s) { return float(s.volume) * g.app * g.master * CategoryLevel(s.category); }

// Milliseconds as the 32-bit result of a measurement.
int32_t ClampMilliseconds(int64_t ms) {
  return int32_t(std::clamp<int64_t>(ms, 0, std::numeric_limits<int32_t>::max()));
}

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
  bool filled = AudioOggBufferData(index, buffer);
  if (g.sounds[size_t(index)].wavStream >= 0) filled = AudioWavBufferData(index, buffer);
  return filled;
}

wavStream* WavStreamOf(int32_t index) {
  if (!ValidIndex(index)) return nullptr;
  int32_t w = g.sounds[size_t(index)].wavStream;
  if (w < 0 || size_t(w) >= g.wavStreams.size()) return nullptr;
  return &g.wavStreams[size_t(w)];
}

// --- Ogg decoder callbacks: all file access goes to the sound's data file.

size_t AudioOggRead(void* destination, size_t size, size_t count, void* datasource) {
  // libvorbisfile takes a zero result with errno set as a read error.
  errno = 0;
  if (size == 0 || count == 0) return 0;
  auto* stream = static_cast<oggStream*>(datasource);
  int32_t index = FindIndex(stream->sound);
  if (index < 0) {
    LogError("AudioOggRead - Invalid soundId = " + std::to_string(stream->sound));
    return 0;
  }
  size_t limit = size_t(std::numeric_limits<int32_t>::max()) / size;
  int32_t bytes = int32_t(std::min(count, limit) * size);
  int32_t got = DataFileRead(g.sounds[size_t(index)].dataFile, destination, bytes);
  return got > 0 ? size_t(got) / size : 0;
}

int AudioOggSeek(void* datasource, ogg_int64_t offset, int origin) {
  auto* stream = static_cast<oggStream*>(datasource);
  int32_t index = FindIndex(stream->sound);
  if (index < 0) {
    LogError("AudioOggSeek - Invalid soundId = " + std::to_string(stream->sound));
    return -1;
  }
  const soundData& s = g.sounds[size_t(index)];
  // Only the low 32 bits of the offset count, added with wrapping.
  uint32_t low = uint32_t(uint64_t(offset));
  bool known = true;
  uint32_t base = 0;
  switch (origin) {
    case SEEK_SET:
      break;
    case SEEK_CUR:
      base = uint32_t(DataFilePosition(s.dataFile));
      break;
    case SEEK_END:
      base = uint32_t(DataFileSize(s.dataFile));
      break;
    default:
      known = false;
  }
  int32_t target = int32_t(base + low);
  if (!known || target < 0 || !DataFileSeek(s.dataFile, target)) {
    LogError("AudioOggSeek - Unable to seek to position in " + Quoted(s.fileName) + ".");
    return -1;
  }
  return 0;
}

int AudioOggClose(void* datasource) {
  auto* stream = static_cast<oggStream*>(datasource);
  int32_t index = FindIndex(stream->sound);
  if (index < 0) {
    LogError("AudioOggClose - Invalid soundId = " + std::to_string(stream->sound));
    return 0;
  }
  soundData& s = g.sounds[size_t(index)];
  DataFileClose(s.dataFile);
  s.dataFile = -1;
  return 0;
}

long AudioOggTell(void* datasource) {
  auto* stream = static_cast<oggStream*>(datasource);
  int32_t index = FindIndex(stream->sound);
  if (index < 0) {
    LogError("AudioOggTell - Invalid soundId = " + std::to_string(stream->sound));
    return -1;
  }
  return DataFilePosition(g.sounds[size_t(index)].dataFile);
}

// Hands PCM bytes to an OpenAL buffer; the OpenAL error, 0 when none.
int BufferPcm(const soundData& s, ALuint buffer, const std::vector<uint8_t>& bytes) {
  return OpenALCall(
      [&] { alBufferData(buffer, ALenum(s.format), bytes.data(), ALsizei(bytes.size()), ALsizei(s.frequency)); });
}

// A short looping sound goes round its data many times per fill. Once a
// whole pass lies in the fill (from passStart to the end), the passes that
// still fit whole are copied from it instead of being read or decoded again,
// so that a fill rewinds the file at most twice however short the sound.
// The fill holds its bytes in [0, end); returns the new end.
size_t RepeatPass(std::vector<uint8_t>& bytes, size_t passStart, size_t end) {
  size_t length = end - passStart;
  if (length == 0) return end;
  while (end + length <= size_t(kAudioBufferBytes)) {
    if (bytes.size() < end + length) bytes.resize(end + length);
    std::memcpy(bytes.data() + end, bytes.data() + passStart, length);
    end += length;
  }
  return end;
}

// The outcome of a walk over a WAV file's chunks.
struct wavWalk {
  std::optional<uint32_t> dataSize;  // the "data" chunk's size; empty when none was found
  bool skipFailed = false;           // a chunk could not be skipped
};

// Walks the RIFF chunks from the file's current position to the "data" chunk
// and leaves the file at its first sample. A chunk that cannot be skipped
// (its size runs past what a seek can reach) is reported once, when
// reportSkip is set; the walk then goes on with the bytes that follow its
// size as the next chunk. Every step reads eight bytes and seeks only
// forward, so the walk ends. The messages begin with the caller's name.
wavWalk WalkToData(int32_t file, const std::string& fileName, const std::string& caller, bool reportSkip) {
  wavWalk walk;
  for (;;) {
    char chunkId[4];
    if (!DataFileReadBlock(file, chunkId, 4)) {
      LogError(caller + "No \"data\" chunk in " + Quoted(fileName) + ".");
      return walk;
    }
    uint8_t sizeBytes[4];
    if (!DataFileReadBlock(file, sizeBytes, 4)) {
      LogError(caller + "Unable to read chunk size in " + Quoted(fileName) + ".");
      return walk;
    }
    uint32_t size = byteReader(sizeBytes, 4).U32();
    std::string name(chunkId, 4);
    if (name == "data") {
      walk.dataSize = size;
      return walk;
    }
    int64_t next = int64_t(DataFilePosition(file)) + size;
    if (next <= std::numeric_limits<int32_t>::max() && DataFileSeek(file, int32_t(next))) continue;
    if (reportSkip && !walk.skipFailed)
      LogError(caller + "Unable to seek past chunk " + Quoted(name) + " in " + Quoted(fileName) + ".");
    walk.skipFailed = true;
  }
}

// Takes a looping WAV stream back to its first sample by seeking to where
// the last walk found it. A damaged stream is not taken back: its walk found
// the data only by chance, and walking again would only repeat the failure.
bool RewindWavData(const soundData& s, wavStream& stream) {
  if (stream.damaged || stream.dataStart < 0) return false;
  if (!DataFileSeek(s.dataFile, stream.dataStart)) {
    LogError("AudioWavBufferData - Unable to seek back to the data of " + Quoted(s.fileName) + " for looping.");
    stream.damaged = true;
    return false;
  }
  stream.consumed = 0;
  return true;
}

}  // namespace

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
  g.enabled = true;
  if (OggBindingLoaded())
    g.oggEnabled = true;
  else
    LogError("Ogg Vorbis is not installed.  Ogg Vorbis playback is not possible.");
  AudioSettingsLoad();
}

void AudioShutdown() {
  if (g.enabled) {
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
    LogError("AudioOpen - Unrecognized file extension " + Quoted(extension) + ".  Sound not loaded.");
    return -1;
  }
  if (!opened) {
    LogError("AudioOpen - Audio file " + Quoted(fileName) + " could not be opened.");
    AudioClose(id);
    return -1;
  }
  soundData& s = g.sounds[size_t(FindIndex(id))];
  s.category = category;
  s.loop = loop;
  s.fileName = fileName;
  s.rating = rating;
  return id;
}

void AudioClose(int32_t& id) {
  if (!g.enabled) return;
  traceScope trace("AudioClose - ");
  int32_t index = FindIndex(id);
  id = -1;
  if (index < 0) return;
  soundData& s = g.sounds[size_t(index)];

  if (s.emitter >= 0) {
    int32_t e = s.emitter;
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

  int error = OpenALCall([&] { alDeleteBuffers(4, s.buffers); });
  if (error) LogError("AudioClose - Failed to delete buffers.  RC Error = " + OpenALErrorText(error));

  g.sounds.erase(g.sounds.begin() + index);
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
  int32_t index = FindIndex(id);
  if (index < 0) return;
  soundData& s = g.sounds[size_t(index)];

  if (s.emitter < 0) {
    ALuint source = 0;
    int error = OpenALCall([&] { alGenSources(1, &source); });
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
  int error = OpenALCall([&] { alSourceStop(source); });
  if (error) LogError("AudioPlay - Failed to stop emitter.  RC Error = " + OpenALErrorText(error));
  // Buffers still queued (a paused or unfinished sound) cannot take new data
  // until they are detached from the source.
  error = OpenALCall([&] { alSourcei(source, AL_BUFFER, 0); });
  if (error) LogError("AudioPlay - Failed to detach buffers.  RC Error = " + OpenALErrorText(error));

  AudioSeekData(index);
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

void AudioStop(int32_t id) {
  if (!g.enabled) return;
  traceScope trace("AudioStop - ");
  int32_t index = FindIndex(id);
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
  int32_t index = FindIndex(id);
  if (index < 0 || g.sounds[size_t(index)].emitter < 0) return;
  ALuint source = g.emitters[size_t(g.sounds[size_t(index)].emitter)].source;
  int error = OpenALCall([&] { alSourcePause(source); });
  if (error) LogError("AudioPause - Failed to pause emitter.  RC Error = " + OpenALErrorText(error));
}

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
  int32_t index = FindIndex(id);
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
  int32_t index = FindIndex(id);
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
  if (!g.enabled || !ValidIndex(index)) return -1;
  const soundData& s = g.sounds[size_t(index)];
  if (s.emitter < 0 && !force) return -1;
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
  if (!g.enabled || !ValidIndex(index)) return;
  soundData& s = g.sounds[size_t(index)];
  if (s.ogg) {
    if (!AudioOggSeekData(index)) LogError("AudioSeekData - " + std::to_string(s.dataFile));
  } else if (s.wavStream >= 0) {
    AudioWavSeekData(index);
  }
  s.exhausted = false;
}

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
      if (!ValidIndex(owner) || g.sounds[size_t(owner)].exhausted) continue;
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
  LogError("AudioFileGetMS - Unrecognized file extension " + Quoted(extension) + ".  Duration not calculated.");
  return 0;
}

// --- Volumes.

void AudioVolumeClamp(double& volume) {
  if (!(volume >= 0))
    volume = 0;
  else if (volume > 1)
    volume = 1;
}

void AudioVolumeSet(int32_t id, double volume) {
  if (!g.enabled) return;
  traceScope trace("AudioVolumeSet - ");
  AudioVolumeClamp(volume);
  int32_t index = FindIndex(id);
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
    if (!ValidIndex(e.sound)) continue;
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
    int32_t percent = UtilIsInteger(text) ? std::clamp(UtilIntegerValue(text), 0, 100) : 100;
    g.*setting.level = float(percent) / 100.0f;
  }
}

void AudioSettingsSave() {
  if (!g.enabled) return;
  traceScope trace("AudioSettingsSave - ");
  for (const levelSetting& setting : kLevelSettings) {
    // Rounded to the nearest integer, halves to even.
    long percent = std::lrint(double(g.*setting.level) * 100.0);
    IniWriteString("Audio", setting.key, std::to_string(percent));
  }
}

// --- Ogg Vorbis reader.

bool AudioOggOpen(const std::string& fileName, int32_t& id) {
  id = -1;
  if (!g.enabled || !g.oggEnabled) return false;
  traceScope trace("AudioOggOpen - ");
  int32_t file = DataFileOpen(fileName);
  if (file <= 0) {
    LogError("AudioOggOpen - Unable to open file " + Quoted(fileName) + ".");
    return false;
  }
  int32_t index = AudioNew();
  {
    soundData& s = g.sounds[size_t(index)];
    id = s.id;
    s.fileName = fileName;
    s.dataFile = file;
    s.ogg = std::make_unique<oggStream>();
    s.ogg->sound = s.id;
  }
  oggStream* stream = g.sounds[size_t(index)].ogg.get();
  ov_callbacks callbacks{AudioOggRead, AudioOggSeek, AudioOggClose, AudioOggTell};
  int result = ov_open_callbacks(stream, &stream->decoder, nullptr, 0, callbacks);
  if (result != 0) {
    LogError("AudioOggOpen - Could not open Ogg Vorbis callbacks.  RC = " + std::to_string(result));
    return false;
  }
  stream->open = true;
  vorbis_info* info = ov_info(&stream->decoder, -1);
  int channels = info ? info->channels : 0;
  long rate = info ? info->rate : 0;
  LogTrace(std::string("AudioOggOpen - Ogg Vorbis Channels: ") + (channels == 1 ? "Mono" : "Stereo"));
  LogTrace("AudioOggOpen - Ogg Vorbis Frequency: " + std::to_string(rate) + "Hz");
  if (channels != 1) {
    LogError("AudioOggOpen - Ogg Vorbis file " + Quoted(fileName) + " does not contain 16-bit mono sound data.");
    return false;
  }
  soundData& s = g.sounds[size_t(index)];
  s.format = AL_FORMAT_MONO16;
  s.frequency = int32_t(rate);
  s.exhausted = false;
  return true;
}

bool AudioOggBufferData(int32_t index, uint32_t buffer) {
  if (!g.enabled || !ValidIndex(index) || !g.sounds[size_t(index)].ogg) return false;
  soundData& s = g.sounds[size_t(index)];
  oggStream& stream = *s.ogg;
  std::vector<uint8_t> bytes;
  bytes.reserve(kAudioBufferBytes + kOggDecodeBytes);
  char chunk[kOggDecodeBytes];
  bool rewoundWithoutData = false;
  std::optional<size_t> passStart;  // where the current pass began, when it began in this fill
  while (int32_t(bytes.size()) < kAudioBufferBytes) {
    int section = stream.section;
    long result = ov_read(&stream.decoder, chunk, kOggDecodeBytes, 0, 2, 1, &section);
    stream.section = section;
    if (result > 0 && result <= kOggDecodeBytes) {
      ++stream.decodeCount;
      bytes.insert(bytes.end(), chunk, chunk + result);
      rewoundWithoutData = false;
    } else if (result != 0) {
      // A decoder error: skipped, the decoder resumes at the next good page.
      ++stream.decodeCount;
      if (!stream.quiet)
        LogError("AudioOggBufferData - Decoded " + std::to_string(uint32_t(result)) + " bytes in Ogg Segment " +
                 std::to_string(stream.decodeCount) + " .  Too Many!");
      // A stream that keeps failing delivers nothing more.
      if (++stream.passErrors >= kOggMaxPassErrors) {
        s.exhausted = true;
        break;
      }
    } else if (s.loop && !rewoundWithoutData) {
      bool quiet = stream.quiet || stream.passErrors > 0;
      if (!AudioOggSeekData(index)) {
        LogError("AudioOggBufferData - Could not seek start of " + Quoted(s.fileName) + " for looping.  " +
                 OggErrorText(0));
        // The start cannot be found again: the sound ends instead of trying
        // again on every fill.
        s.exhausted = true;
        return false;
      }
      stream.quiet = quiet;
      if (passStart) bytes.resize(RepeatPass(bytes, *passStart, bytes.size()));
      passStart = bytes.size();
      rewoundWithoutData = true;
    } else {
      // The end of a non-looping stream, or a looping one whose whole pass
      // delivered nothing.
      s.exhausted = true;
      break;
    }
  }
  LogTrace("AudioOggBufferData - Decoded " + std::to_string(bytes.size()) + " bytes.");
  if (bytes.empty()) return false;
  int error = BufferPcm(s, buffer, bytes);
  if (error) {
    LogError("AudioOggBufferData - Failed to buffer Ogg data.  RC Error = " + OpenALErrorText(error));
    return false;
  }
  return true;
}

bool AudioOggSeekData(int32_t index) {
  if (!g.enabled || !ValidIndex(index) || !g.sounds[size_t(index)].ogg) return false;
  soundData& s = g.sounds[size_t(index)];
  int result = ov_pcm_seek(&s.ogg->decoder, 0);
  if (result != 0) {
    LogError("AudioOggSeekData - Unable to seek start of ogg data in " + Quoted(s.fileName) +
             " with soundId = " + std::to_string(s.id) + ".  " + OggErrorText(result));
    return false;
  }
  s.ogg->passErrors = 0;
  s.ogg->quiet = false;
  return true;
}

int32_t AudioOggGetMS(const std::string& fileName) {
  traceScope trace("AudioOggGetMS - ");
  int32_t file = DataFileOpen(fileName);
  if (file <= 0) {
    LogError("AudioOggGetMS - Unable to open file " + Quoted(fileName) + ".");
    return 0;
  }
  dataFileGuard guard(file);
  uint8_t page[kOggPageHeader];
  if (!DataFileReadBlock(file, page, kOggPageHeader)) {
    LogError("AudioOggGetMS - Unable to read file header of ogg file " + Quoted(fileName) + ".");
    return 0;
  }
  uint8_t info[kOggVorbisInfo];
  if (!DataFileReadBlock(file, info, kOggVorbisInfo)) {
    LogError("AudioOggGetMS - Unable to read vorbis info from file " + Quoted(fileName) + ".");
    return 0;
  }
  if (info[0] != 1 || std::memcmp(info + 1, "vorbis", 6) != 0) {
    LogError("AudioOggGetMS - Invalid vorbis info signature in file " + Quoted(fileName) + ".");
    return 0;
  }
  byteReader infoReader(info, sizeof info);
  infoReader.Seek(12);
  uint32_t rate = infoReader.U32();
  if (rate == 0) {
    LogError("AudioOggGetMS - Invalid sample rate in file " + Quoted(fileName) + ".");
    return 0;
  }

  // The last page: search blocks from the end of the file backwards.
  int32_t size = DataFileSize(file);
  int32_t blockLength = std::min(size, kOggSearchBlock);
  int64_t blockStart = int64_t(size) - blockLength;
  std::vector<uint8_t> block(size_t(std::max(blockLength, 0)));
  int64_t found = -1;
  while (blockStart >= 0 && found < 0) {
    if (!DataFileSeek(file, int32_t(blockStart)) || !DataFileReadBlock(file, block.data(), blockLength)) {
      LogError("AudioOggGetMS - Unexpected end of file " + Quoted(fileName) + ".");
      return 0;
    }
    for (int32_t p = blockLength - 4; p >= 0; --p) {
      if (std::memcmp(block.data() + p, "OggS", 4) == 0) {
        found = blockStart + p;
        break;
      }
    }
    blockStart -= kOggSearchBlock;
  }
  if (found < 0) return 0;

  if (!DataFileSeek(file, int32_t(found)) || !DataFileReadBlock(file, page, kOggPageHeader)) {
    LogError("AudioOggGetMS - Unable to read ogg page header in file " + Quoted(fileName) + ".");
    return 0;
  }
  byteReader pageReader(page, sizeof page);
  pageReader.Seek(6);
  uint64_t granule = uint64_t(pageReader.U32());
  granule |= uint64_t(pageReader.U32()) << 32;
  // granule × 1000 in 64 bits (wrapping like the signed product would),
  // then divided by the rate and truncated.
  int64_t product = int64_t(granule * 1000u);
  return ClampMilliseconds(product / int64_t(rate));
}

// --- WAV reader.

bool AudioWavOpen(const std::string& fileName, int32_t& id) {
  id = -1;
  if (!g.enabled) return false;
  traceScope trace("AudioWavOpen - ");
  int32_t index = AudioNew();
  g.wavStreams.push_back(wavStream{});
  {
    soundData& s = g.sounds[size_t(index)];
    s.wavStream = int32_t(g.wavStreams.size() - 1);
    s.fileName = fileName;
    id = s.id;
  }
  soundData& s = g.sounds[size_t(index)];
  int32_t file = DataFileOpen(fileName);
  if (file <= 0) {
    LogError("AudioWavOpen - Unable to open file " + Quoted(fileName) + ".");
    return false;
  }
  s.dataFile = file;
  uint8_t riff[kWavRiffHeader];
  if (!DataFileReadBlock(file, riff, kWavRiffHeader)) {
    LogError("AudioWavOpen - Unable to read file header of wav file " + Quoted(fileName) + ".");
    return false;
  }
  uint8_t head[kWavFormatHead];
  if (!DataFileReadBlock(file, head, kWavFormatHead)) {
    LogError("AudioWavOpen - Unable to read head of wave file " + Quoted(fileName) + ".");
    return false;
  }
  // Channels at byte 22 of the file, sample rate at byte 24.
  byteReader reader(head, sizeof head);
  reader.Seek(22 - kWavRiffHeader);
  uint16_t channels = reader.U16();
  uint32_t rate = reader.U32();
  LogTrace(std::string("AudioWavOpen - Wave Channels: ") + (channels == 1 ? "Mono" : "Stereo"));
  LogTrace("AudioWavOpen - Wave Frequency: " + std::to_string(rate) + "Hz");
  if (channels != 1) {
    LogError("AudioWavOpen - Wave file " + Quoted(fileName) + " does not contain 16-bit mono sound data.");
    return false;
  }
  s.format = AL_FORMAT_MONO16;
  s.frequency = int32_t(rate);
  s.exhausted = false;
  return true;
}

void AudioWavSeekData(int32_t index) {
  wavStream* stream = WavStreamOf(index);
  if (!g.enabled || !stream) return;
  const soundData& s = g.sounds[size_t(index)];
  stream->consumed = 0;
  stream->size = 0;
  stream->dataStart = -1;
  bool report = !stream->damaged;
  if (!DataFileSeek(s.dataFile, kWavRiffHeader)) {
    if (report) LogError("AudioWavSeekData - Unable to skip riff header in " + Quoted(s.fileName) + ".");
    stream->damaged = true;
  }
  wavWalk walk = WalkToData(s.dataFile, s.fileName, "AudioWavSeekData - ", report);
  if (walk.skipFailed) stream->damaged = true;
  if (!walk.dataSize) return;
  stream->size = int32_t(std::min<uint32_t>(*walk.dataSize, std::numeric_limits<int32_t>::max()));
  stream->dataStart = DataFilePosition(s.dataFile);
}

bool AudioWavBufferData(int32_t index, uint32_t buffer) {
  if (!g.enabled || !WavStreamOf(index)) return false;
  soundData& s = g.sounds[size_t(index)];
  std::vector<uint8_t> bytes(static_cast<size_t>(kAudioBufferBytes));
  int32_t collected = 0;
  bool ended = false;               // nothing more can be read in this fill
  bool dataSincePassStart = true;   // the current pass through the data has delivered bytes
  std::optional<int32_t> passStart;  // where the current pass began, when it began in this fill
  while (!ended && collected < kAudioBufferBytes) {
    wavStream& stream = *WavStreamOf(index);
    if (stream.size == 0) {
      // The data chunk has not been found yet, or the stream was reset.
      AudioWavSeekData(index);
      dataSincePassStart = false;
      if (s.exhausted) {
        ended = true;
      } else if (WavStreamOf(index)->size == 0) {
        LogError("AudioWavBufferData - Wave file " + Quoted(s.fileName) + " contains no data.");
        ended = true;
      } else {
        passStart = collected;
      }
      continue;
    }
    int32_t wanted = std::min(stream.size - stream.consumed, kAudioBufferBytes - collected);
    int32_t got = wanted > 0 ? DataFileRead(s.dataFile, bytes.data() + collected, wanted) : 0;
    if (got > 0) {
      stream.consumed += got;
      collected += got;
      dataSincePassStart = true;
      continue;
    }
    // The end of the data chunk. A looping sound goes on from its first
    // sample, but only after a pass that delivered something, so that every
    // pass makes progress through the file.
    if (s.loop && dataSincePassStart && RewindWavData(s, stream)) {
      if (passStart) collected = int32_t(RepeatPass(bytes, size_t(*passStart), size_t(collected)));
      passStart = collected;
      dataSincePassStart = false;
    } else {
      stream.consumed = 0;
      stream.size = 0;
      ended = true;
    }
  }
  if (ended) {
    s.exhausted = true;
    // A looping sound is left at the start of its data again; a damaged one
    // is not walked again, which would only repeat its failure.
    if (s.loop && !WavStreamOf(index)->damaged) AudioWavSeekData(index);
  }
  if (collected == 0) return false;
  bytes.resize(size_t(collected));
  int error = BufferPcm(s, buffer, bytes);
  if (error) {
    LogError("AudioWavBufferData - Failed to buffer Wave data.  RC Error = " + std::to_string(error));
    return false;
  }
  return true;
}

int32_t AudioWavGetMS(const std::string& fileName) {
  traceScope trace("AudioWavGetMS - ");
  int32_t file = DataFileOpen(fileName);
  if (file <= 0) {
    LogError("AudioWavGetMS - Unable to open file " + Quoted(fileName) + ".");
    return 0;
  }
  dataFileGuard guard(file);
  uint8_t riff[kWavRiffHeader];
  if (!DataFileReadBlock(file, riff, kWavRiffHeader)) {
    LogError("AudioWavGetMS - Unable to read file header of wav file " + Quoted(fileName) + ".");
    return 0;
  }
  uint8_t head[kWavFormatHead];
  if (!DataFileReadBlock(file, head, kWavFormatHead)) {
    LogError("AudioWavGetMS - Unable to read head of wave file " + Quoted(fileName) + ".");
    return 0;
  }
  // Byte rate at byte 28 of the file. The walk starts at byte 36, right
  // after a 16-byte format chunk.
  byteReader reader(head, sizeof head);
  reader.Seek(28 - kWavRiffHeader);
  uint32_t byteRate = reader.U32();
  wavWalk walk = WalkToData(file, fileName, "AudioWavGetMS - ", true);
  if (!walk.dataSize) return 0;
  return byteRate == 0 ? 0 : ClampMilliseconds(int64_t(uint64_t(*walk.dataSize) * 1000u / byteRate));
}

// --- Inspection.

int32_t AudioSoundIndex(int32_t id) { return FindIndex(id); }

const soundData* AudioSoundGet(int32_t id) {
  int32_t index = FindIndex(id);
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
    LogError("AudioFileGetFormat - Unrecognized file extension " + Quoted(extension) + ".");
    return false;
  }
  int32_t file = DataFileOpen(fileName);
  if (file <= 0) {
    LogError("AudioFileGetFormat - Unable to open file " + Quoted(fileName) + ".");
    return false;
  }
  dataFileGuard guard(file);
  // WAV: the RIFF header and the format chunk's head; Ogg: the first page
  // header and the Vorbis identification packet.
  uint8_t head[kWavRiffHeader + kWavFormatHead + kOggVorbisInfo];
  size_t length = ogg ? kOggPageHeader + kOggVorbisInfo : kWavRiffHeader + kWavFormatHead;
  if (!DataFileReadBlock(file, head, int32_t(length))) {
    LogError("AudioFileGetFormat - Unable to read the header of " + Quoted(fileName) + ".");
    return false;
  }
  byteReader reader(head, length);
  if (ogg) {
    if (head[kOggPageHeader] != 1 || std::memcmp(head + kOggPageHeader + 1, "vorbis", 6) != 0) {
      LogError("AudioFileGetFormat - Invalid vorbis info signature in file " + Quoted(fileName) + ".");
      return false;
    }
    reader.Seek(kOggPageHeader + 11);
    channels = reader.U8();
    rate = int32_t(reader.U32());
  } else {
    reader.Seek(22);
    channels = reader.U16();
    rate = int32_t(reader.U32());
  }
  return true;
}
