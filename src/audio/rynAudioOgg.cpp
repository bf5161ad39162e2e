/*
 * Decodes Ogg Vorbis sounds with libvorbisfile, whose file access comes back through four
 * callbacks to the sound's own data file. The library is given the oggStream, which holds the
 * sound's id, and each callback looks the record up by that id, so the record must stay in the
 * table as long as its decoder is open. Opening builds the record before the decoder; filling
 * decodes into one buffer at a time and rewinds for loops. Measuring a duration uses no decoder
 * and reads the file's headers directly.
 */
#include "audio/rynAudioOgg.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <optional>
#include <vector>

#include "audio/OggBinding.h"
#include "audio/OpenALBinding.h"
#include "audio/rynAudioTable.h"
#include "framework/rynBytes.h"

namespace {

// The decoder's callbacks: all file access goes to the sound's data file.
size_t AudioOggRead(void* destination, size_t size, size_t count, void* datasource) {
  audioState& g = AudioTable();
  // libvorbisfile takes a zero result with errno set as a read error.
  errno = 0;
  if (size == 0 || count == 0) return 0;
  auto* stream = static_cast<oggStream*>(datasource);
  int32_t index = AudioFindIndex(stream->sound);
  if (index < 0) {
    LogError("AudioOggRead - Invalid soundId = " + std::to_string(stream->sound));
    return 0;
  }
  // Keeps the byte count within 32 bits while asking for whole items: with size 1 and a count of
  // 3000000000 the request is 2147483647 bytes.
  size_t limit = size_t(std::numeric_limits<int32_t>::max()) / size;
  int32_t bytes = int32_t(std::min(count, limit) * size);
  int32_t got = DataFileRead(g.sounds[size_t(index)].dataFile, destination, bytes);
  return got > 0 ? size_t(got) / size : 0;
}

int AudioOggSeek(void* datasource, ogg_int64_t offset, int origin) {
  audioState& g = AudioTable();
  auto* stream = static_cast<oggStream*>(datasource);
  int32_t index = AudioFindIndex(stream->sound);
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
    case SEEK_SET: break;
    case SEEK_CUR: base = uint32_t(DataFilePosition(s.dataFile)); break;
    case SEEK_END: base = uint32_t(DataFileSize(s.dataFile)); break;
    default: known = false;
  }
  // The sum may wrap, which is how negative offsets work: 100 bytes before the end of a 5000-byte
  // file is 5000 + 4294967196, which wraps to 4900. A target just beyond 2147483647 shows up
  // negative and is refused below.
  int32_t target = int32_t(base + low);
  if (!known || target < 0 || !DataFileSeek(s.dataFile, target)) {
    LogError("AudioOggSeek - Unable to seek to position in " + AudioQuoted(s.fileName) + ".");
    return -1;
  }
  return 0;
}

int AudioOggClose(void* datasource) {
  audioState& g = AudioTable();
  auto* stream = static_cast<oggStream*>(datasource);
  int32_t index = AudioFindIndex(stream->sound);
  if (index < 0) {
    LogError("AudioOggClose - Invalid soundId = " + std::to_string(stream->sound));
    return 0;
  }
  soundData& s = g.sounds[size_t(index)];
  // Runs inside ov_clear while AudioClose is at work; the -1 tells AudioClose that the file is
  // already closed.
  DataFileClose(s.dataFile);
  s.dataFile = -1;
  return 0;
}

long AudioOggTell(void* datasource) {
  audioState& g = AudioTable();
  auto* stream = static_cast<oggStream*>(datasource);
  int32_t index = AudioFindIndex(stream->sound);
  if (index < 0) {
    LogError("AudioOggTell - Invalid soundId = " + std::to_string(stream->sound));
    return -1;
  }
  return DataFilePosition(g.sounds[size_t(index)].dataFile);
}

}  // namespace

// A failure after AudioNew leaves the record in the table with id set, and the caller has to pass
// that id to AudioClose. Before that point id stays -1 and there is no record to release.
bool AudioOggOpen(const std::string& fileName, int32_t& id) {
  audioState& g = AudioTable();
  id = -1;
  if (!g.enabled || !g.oggEnabled) return false;
  traceScope trace("AudioOggOpen - ");
  int32_t file = DataFileOpen(fileName);
  if (file <= 0) {
    LogError("AudioOggOpen - Unable to open file " + AudioQuoted(fileName) + ".");
    return false;
  }
  int32_t index = AudioNew();
  {
    soundData& s = g.sounds[size_t(index)];
    // These fields must be set before ov_open_callbacks, because the library reads and seeks
    // through the callbacks while it opens, and they need the id and the data file.
    id = s.id;
    s.fileName = fileName;
    s.dataFile = file;
    s.ogg = std::make_unique<oggStream>();
    s.ogg->sound = s.id;
  }
  // The stream lives on the heap, so its address, which the decoder keeps as its datasource, stays
  // valid when the table moves its records.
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
    LogError("AudioOggOpen - Ogg Vorbis file " + AudioQuoted(fileName) + " does not contain 16-bit mono sound data.");
    return false;
  }
  soundData& s = g.sounds[size_t(index)];
  s.format = AL_FORMAT_MONO16;
  s.frequency = int32_t(rate);
  s.exhausted = false;
  return true;
}

bool AudioOggBufferData(int32_t index, uint32_t buffer) {
  audioState& g = AudioTable();
  if (!g.enabled || !AudioValidIndex(index) || !g.sounds[size_t(index)].ogg) return false;
  soundData& s = g.sounds[size_t(index)];
  oggStream& stream = *s.ogg;
  std::vector<uint8_t> bytes;
  bytes.reserve(kAudioBufferBytes + kOggDecodeBytes);
  char chunk[kOggDecodeBytes];
  // Set by a rewind and cleared by the next samples, so a loop whose whole pass is empty ends
  // instead of rewinding for ever.
  bool rewoundWithoutData = false;
  std::optional<size_t> passStart;  // where the current pass began, when it began in this fill
  while (int32_t(bytes.size()) < kAudioBufferBytes) {
    int section = stream.section;
    // The arguments ask for little-endian, 16-bit, signed samples, to match the AL_FORMAT_MONO16
    // set on opening.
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
      // Read before the seek, which resets both fields. A looping stream with bad spots thus logs
      // them in the first pass that meets them and stays quiet in the later ones, until AudioPlay
      // seeks anew.
      bool quiet = stream.quiet || stream.passErrors > 0;
      if (!AudioOggSeekData(index)) {
        LogError("AudioOggBufferData - Could not seek start of " + AudioQuoted(s.fileName) + " for looping.  " +
                 OggErrorText(0));
        // The start cannot be found again: the sound ends instead of trying
        // again on every fill.
        s.exhausted = true;
        return false;
      }
      stream.quiet = quiet;
      // passStart is unset at the first end of data, since that pass may have begun in an earlier
      // fill and not be whole here; from the second end on, the pass can be copied.
      if (passStart) bytes.resize(AudioRepeatPass(bytes, *passStart, bytes.size()));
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
  int error = AudioBufferPcm(s, buffer, bytes);
  if (error) {
    LogError("AudioOggBufferData - Failed to buffer Ogg data.  RC Error = " + OpenALErrorText(error));
    return false;
  }
  return true;
}

bool AudioOggSeekData(int32_t index) {
  audioState& g = AudioTable();
  if (!g.enabled || !AudioValidIndex(index) || !g.sounds[size_t(index)].ogg) return false;
  soundData& s = g.sounds[size_t(index)];
  int result = ov_pcm_seek(&s.ogg->decoder, 0);
  if (result != 0) {
    LogError("AudioOggSeekData - Unable to seek start of ogg data in " + AudioQuoted(s.fileName) +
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
    LogError("AudioOggGetMS - Unable to open file " + AudioQuoted(fileName) + ".");
    return 0;
  }
  dataFileGuard guard(file);
  uint8_t page[kOggPageHeader];
  if (!DataFileReadBlock(file, page, kOggPageHeader)) {
    LogError("AudioOggGetMS - Unable to read file header of ogg file " + AudioQuoted(fileName) + ".");
    return 0;
  }
  uint8_t info[kOggVorbisInfo];
  if (!DataFileReadBlock(file, info, kOggVorbisInfo)) {
    LogError("AudioOggGetMS - Unable to read vorbis info from file " + AudioQuoted(fileName) + ".");
    return 0;
  }
  if (info[0] != 1 || std::memcmp(info + 1, "vorbis", 6) != 0) {
    LogError("AudioOggGetMS - Invalid vorbis info signature in file " + AudioQuoted(fileName) + ".");
    return 0;
  }
  byteReader infoReader(info, sizeof info);
  // 1 type byte, 6 of "vorbis", 4 of version and 1 of channels come before the rate: 12 bytes.
  infoReader.Seek(12);
  uint32_t rate = infoReader.U32();
  if (rate == 0) {
    LogError("AudioOggGetMS - Invalid sample rate in file " + AudioQuoted(fileName) + ".");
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
      LogError("AudioOggGetMS - Unexpected end of file " + AudioQuoted(fileName) + ".");
      return 0;
    }
    // Starting 4 bytes before the end keeps the comparison inside the block, and going backwards
    // makes the first match the last one in it.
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
    LogError("AudioOggGetMS - Unable to read ogg page header in file " + AudioQuoted(fileName) + ".");
    return 0;
  }
  byteReader pageReader(page, sizeof page);
  // The 64-bit granule position follows 4 bytes of "OggS", 1 of version and 1 of flags, low half
  // first. On the last page of a Vorbis stream it gives the total number of samples.
  pageReader.Seek(6);
  uint64_t granule = uint64_t(pageReader.U32());
  granule |= uint64_t(pageReader.U32()) << 32;
  // granule × 1000 in 64 bits (wrapping like the signed product would),
  // then divided by the rate and truncated.
  int64_t product = int64_t(granule * 1000u);
  // 66150 samples at 44100 Hz give 66150000 / 44100 = 1500 ms. A negative quotient comes out as 0.
  return AudioClampMilliseconds(product / int64_t(rate));
}
