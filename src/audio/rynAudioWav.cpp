#include "audio/rynAudioWav.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <vector>

#include "audio/OpenALBinding.h"
#include "audio/rynAudioTable.h"
#include "framework/rynBytes.h"

namespace {

wavStream* WavStreamOf(int32_t index) {
  audioState& g = AudioTable();
  if (!AudioValidIndex(index)) return nullptr;
  int32_t w = g.sounds[size_t(index)].wavStream;
  if (w < 0 || size_t(w) >= g.wavStreams.size()) return nullptr;
  return &g.wavStreams[size_t(w)];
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
      LogError(caller + "No \"data\" chunk in " + AudioQuoted(fileName) + ".");
      return walk;
    }
    uint8_t sizeBytes[4];
    if (!DataFileReadBlock(file, sizeBytes, 4)) {
      LogError(caller + "Unable to read chunk size in " + AudioQuoted(fileName) + ".");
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
      LogError(caller + "Unable to seek past chunk " + AudioQuoted(name) + " in " + AudioQuoted(fileName) + ".");
    walk.skipFailed = true;
  }
}

// Takes a looping WAV stream back to its first sample by seeking to where
// the last walk found it. A damaged stream is not taken back: its walk found
// the data only by chance, and walking again would only repeat the failure.
bool RewindWavData(const soundData& s, wavStream& stream) {
  if (stream.damaged || stream.dataStart < 0) return false;
  if (!DataFileSeek(s.dataFile, stream.dataStart)) {
    LogError("AudioWavBufferData - Unable to seek back to the data of " + AudioQuoted(s.fileName) + " for looping.");
    stream.damaged = true;
    return false;
  }
  stream.consumed = 0;
  return true;
}

}  // namespace

bool AudioWavOpen(const std::string& fileName, int32_t& id) {
  audioState& g = AudioTable();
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
    LogError("AudioWavOpen - Unable to open file " + AudioQuoted(fileName) + ".");
    return false;
  }
  s.dataFile = file;
  uint8_t riff[kWavRiffHeader];
  if (!DataFileReadBlock(file, riff, kWavRiffHeader)) {
    LogError("AudioWavOpen - Unable to read file header of wav file " + AudioQuoted(fileName) + ".");
    return false;
  }
  uint8_t head[kWavFormatHead];
  if (!DataFileReadBlock(file, head, kWavFormatHead)) {
    LogError("AudioWavOpen - Unable to read head of wave file " + AudioQuoted(fileName) + ".");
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
    LogError("AudioWavOpen - Wave file " + AudioQuoted(fileName) + " does not contain 16-bit mono sound data.");
    return false;
  }
  s.format = AL_FORMAT_MONO16;
  s.frequency = int32_t(rate);
  s.exhausted = false;
  return true;
}

void AudioWavSeekData(int32_t index) {
  audioState& g = AudioTable();
  wavStream* stream = WavStreamOf(index);
  if (!g.enabled || !stream) return;
  const soundData& s = g.sounds[size_t(index)];
  stream->consumed = 0;
  stream->size = 0;
  stream->dataStart = -1;
  bool report = !stream->damaged;
  if (!DataFileSeek(s.dataFile, kWavRiffHeader)) {
    if (report) LogError("AudioWavSeekData - Unable to skip riff header in " + AudioQuoted(s.fileName) + ".");
    stream->damaged = true;
  }
  wavWalk walk = WalkToData(s.dataFile, s.fileName, "AudioWavSeekData - ", report);
  if (walk.skipFailed) stream->damaged = true;
  if (!walk.dataSize) return;
  stream->size = int32_t(std::min<uint32_t>(*walk.dataSize, std::numeric_limits<int32_t>::max()));
  stream->dataStart = DataFilePosition(s.dataFile);
}

bool AudioWavBufferData(int32_t index, uint32_t buffer) {
  audioState& g = AudioTable();
  if (!g.enabled || !WavStreamOf(index)) return false;
  soundData& s = g.sounds[size_t(index)];
  std::vector<uint8_t> bytes(static_cast<size_t>(kAudioBufferBytes));
  int32_t collected = 0;
  bool ended = false;                // nothing more can be read in this fill
  bool dataSincePassStart = true;    // the current pass through the data has delivered bytes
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
        LogError("AudioWavBufferData - Wave file " + AudioQuoted(s.fileName) + " contains no data.");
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
      if (passStart) collected = int32_t(AudioRepeatPass(bytes, size_t(*passStart), size_t(collected)));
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
  int error = AudioBufferPcm(s, buffer, bytes);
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
    LogError("AudioWavGetMS - Unable to open file " + AudioQuoted(fileName) + ".");
    return 0;
  }
  dataFileGuard guard(file);
  uint8_t riff[kWavRiffHeader];
  if (!DataFileReadBlock(file, riff, kWavRiffHeader)) {
    LogError("AudioWavGetMS - Unable to read file header of wav file " + AudioQuoted(fileName) + ".");
    return 0;
  }
  uint8_t head[kWavFormatHead];
  if (!DataFileReadBlock(file, head, kWavFormatHead)) {
    LogError("AudioWavGetMS - Unable to read head of wave file " + AudioQuoted(fileName) + ".");
    return 0;
  }
  // Byte rate at byte 28 of the file. The walk starts at byte 36, right
  // after a 16-byte format chunk.
  byteReader reader(head, sizeof head);
  reader.Seek(28 - kWavRiffHeader);
  uint32_t byteRate = reader.U32();
  wavWalk walk = WalkToData(file, fileName, "AudioWavGetMS - ", true);
  if (!walk.dataSize) return 0;
  return byteRate == 0 ? 0 : AudioClampMilliseconds(int64_t(uint64_t(*walk.dataSize) * 1000u / byteRate));
}
