// Sound fixtures for the audio tests: WAV files built byte by byte (for the
// edge cases the reference tools refuse to write) and files made by sox and
// oggenc.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "framework/rynBytes.h"
#include "support/TestSupport.h"

namespace audiotest {

// Little-endian 16-bit samples of a 441 Hz sine at half scale (exactly one
// period per 100 samples at 44100 Hz), as raw bytes.
inline std::string Pcm(size_t samples) {
  byteWriter w;
  for (size_t i = 0; i < samples; ++i)
    w.I16(int16_t(std::lround(16000.0 * std::sin(2 * M_PI * double(i % 100) / 100.0))));
  return w.AsString();
}

// The parts of a WAV file, set one by one: wavParts().Rate(8000).Data(...).
struct wavParts {
  uint16_t channels = 1;
  uint32_t rate = 22050;
  int64_t byteRate = -1;     // -1: rate × channels × 2
  std::string beforeData;    // whole chunks placed between "fmt " and "data"
  std::string data;          // sample bytes
  int64_t claimedSize = -1;  // -1: the size of data
  bool withDataChunk = true;

  wavParts& Channels(uint16_t v) {
    channels = v;
    return *this;
  }
  wavParts& Rate(uint32_t v) {
    rate = v;
    return *this;
  }
  wavParts& ByteRate(int64_t v) {
    byteRate = v;
    return *this;
  }
  wavParts& BeforeData(std::string v) {
    beforeData = std::move(v);
    return *this;
  }
  wavParts& Data(std::string v) {
    data = std::move(v);
    return *this;
  }
  wavParts& ClaimedSize(int64_t v) {
    claimedSize = v;
    return *this;
  }
  wavParts& WithDataChunk(bool v) {
    withDataChunk = v;
    return *this;
  }
};

inline std::string Chunk(const std::string& id, const std::string& body) {
  byteWriter w;
  w.Text(id);
  w.U32(uint32_t(body.size()));
  w.Text(body);
  return w.AsString();
}

inline std::string Wav(const wavParts& p) {
  byteWriter w;
  w.Text("RIFF");
  w.U32(0);
  w.Text("WAVE");
  w.Text("fmt ");
  w.U32(16);
  w.U16(1);
  w.U16(p.channels);
  w.U32(p.rate);
  w.U32(p.byteRate >= 0 ? uint32_t(p.byteRate) : p.rate * p.channels * 2u);
  w.U16(uint16_t(p.channels * 2));
  w.U16(16);
  w.Text(p.beforeData);
  if (p.withDataChunk) {
    w.Text("data");
    w.U32(p.claimedSize >= 0 ? uint32_t(p.claimedSize) : uint32_t(p.data.size()));
    w.Text(p.data);
  }
  w.PatchU32(4, uint32_t(w.Size() - 8));
  return w.AsString();
}

// A 271-byte WAV whose "LIST" chunk claims to run far past the end of the
// file: no seek can skip it, so a walk steps through its body eight bytes at
// a time (three more chunk headers that cannot be skipped either) and comes
// upon the "data" chunk (97 samples at 8000 Hz, 12 ms) only because the body
// happens to be a multiple of eight bytes long. A pad byte ends the file.
inline std::string UnskippableListWav() {
  byteWriter list;
  list.Text("LIST");
  list.U32(0xFFFFFF00u);
  for (uint32_t i = 0; i < 3; ++i) {
    list.Text("ABCD");
    list.U32(0xF0000000u + i);
  }
  return Wav(wavParts().Rate(8000).BeforeData(list.AsString()).Data(Pcm(97))) + std::string(1, '\0');
}

// Runs a reference tool; the test fails when it does.
inline void Tool(const std::vector<std::string>& argv) {
  test::runResult r = test::Run(argv);
  ASSERT_EQ(r.status, 0) << argv[0] << " failed: " << r.err;
}

// A 16-bit WAV made by sox: a sine sweep by default, or white noise (which
// Vorbis cannot pack small, for files whose audio outweighs their headers).
inline void SoxWav(const std::filesystem::path& path, uint32_t rate, double seconds, int channels = 1,
                   bool noise = false) {
  std::vector<std::string> argv{"/usr/bin/sox",           "-n", "-r", std::to_string(rate), "-c",
                                std::to_string(channels), "-b", "16", path.string(),        "synth",
                                std::to_string(seconds)};
  if (noise) {
    argv.insert(argv.end(), {"whitenoise", "vol", "0.5"});
  } else {
    argv.insert(argv.end(), {"sine", "300-3000", "vol", "0.5"});
  }
  Tool(argv);
}

// The same made into Ogg Vorbis by oggenc (the WAV stays beside it).
inline void OggFile(const std::filesystem::path& path, uint32_t rate, double seconds, int channels = 1,
                    bool noise = false) {
  std::filesystem::path wav = path;
  wav.replace_extension(".source.wav");
  SoxWav(wav, rate, seconds, channels, noise);
  // Noise at the highest quality gives pages of a few milliseconds each.
  if (noise) {
    Tool({"/usr/bin/oggenc", "-Q", "-q", "10", wav.string(), "-o", path.string()});
  } else {
    Tool({"/usr/bin/oggenc", "-Q", wav.string(), "-o", path.string()});
  }
}

inline size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

}  // namespace audiotest
