// What the audio module's files share: the sound table with its emitters,
// Ogg and WAV streams, the device and the levels (one state, kept in
// rynAudio.cpp), and the helpers its readers use. Only the audio folder
// includes this header.
#pragma once

#include <AL/al.h>
#include <AL/alc.h>
#include <vorbis/vorbisfile.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "audio/rynAudio.h"
#include "framework/rynDataFile.h"
#include "framework/rynLog.h"

constexpr int32_t kOggDecodeBytes = 4096;
constexpr int32_t kOggMaxPassErrors = 8;  // decoder errors in one pass that end the stream
constexpr int32_t kOggSearchBlock = 8192;
constexpr int32_t kOggPageHeader = 28;
constexpr int32_t kOggVorbisInfo = 16;
constexpr int32_t kWavRiffHeader = 12;
constexpr int32_t kWavFormatHead = 24;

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

// The module's state.
audioState& AudioTable();
// The table index of a soundId, -1 when there is none.
int32_t AudioFindIndex(int32_t id);
bool AudioValidIndex(int32_t index);
int32_t AudioClampMilliseconds(int64_t ms);
// Hands PCM bytes to an OpenAL buffer; the OpenAL error, 0 when none.
int AudioBufferPcm(const soundData& s, ALuint buffer, const std::vector<uint8_t>& bytes);
// Copies the last whole pass of a looping sound's fill after it while passes
// fit; the fill's new end.
size_t AudioRepeatPass(std::vector<uint8_t>& bytes, size_t passStart, size_t end);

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

inline std::string AudioQuoted(const std::string& text) { return "\"" + text + "\""; }
