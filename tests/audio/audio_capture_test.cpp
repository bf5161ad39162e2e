// What the audio module plays, captured by OpenAL Soft's wave backend (a
// mono 16-bit 44100 Hz WAV file written in real time) and compared with the
// files decoded by the reference tools.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>

#include "audio/AudioFixtures.h"
#include "audio/rynAudio.h"
#include "framework/rynBytes.h"
#include "framework/rynLog.h"
#include "support/EngineStart.h"
#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

constexpr int kDeviceRate = 44100;

const test::TempDir& CaptureFolder() {
  static test::TempDir folder;
  return folder;
}
fs::path CapturePath() { return CaptureFolder().path() / "capture.wav"; }

// OpenAL Soft reads its configuration once per process, when the first device
// opens; each device then writes the file anew.
const bool kConfigured = [] {
  fs::path conf = CaptureFolder().path() / "alsoft.conf";
  test::WriteFile(conf, "[general]\nchannels = mono\nsample-type = int16\nfrequency = " + std::to_string(kDeviceRate) +
                            "\ndither = false\n[wave]\nfile = " + CapturePath().string() + "\n");
  setenv("ALSOFT_CONF", conf.c_str(), 1);
  setenv("ALSOFT_DRIVERS", "wave", 1);
  return true;
}();

struct pcm {
  int channels = 0;
  int rate = 0;
  std::vector<int16_t> samples;
};

// A 16-bit PCM WAV file, its chunks walked as RIFF defines them.
pcm ReadWav(const fs::path& path) {
  std::string bytes = test::ReadFile(path);
  byteReader r(bytes.data(), bytes.size());
  pcm out;
  if (r.Text(4) != "RIFF") return out;
  r.Skip(4);
  if (r.Text(4) != "WAVE") return out;
  while (r.ok() && r.Left() >= 8) {
    std::string id = r.Text(4);
    uint32_t size = r.U32();
    size_t start = r.Position();
    if (id == "fmt ") {
      r.Skip(2);
      out.channels = r.U16();
      out.rate = int(r.U32());
    } else if (id == "data") {
      size = uint32_t(std::min<size_t>(size, r.Left()));
      for (uint32_t i = 0; i + 1 < size; i += 2) out.samples.push_back(r.I16());
    }
    if (!r.Seek(start + size + (size & 1))) break;
  }
  return out;
}

// First and last sample louder than the noise floor; {-1, -1} when none.
std::pair<long, long> SignalRange(const std::vector<int16_t>& s, int threshold = 300) {
  long first = -1, last = -1;
  for (size_t i = 0; i < s.size(); ++i) {
    if (std::abs(s[i]) <= threshold) continue;
    if (first < 0) first = long(i);
    last = long(i);
  }
  return {first, last};
}

// Normalised correlation of capture[at + i] with reference[i].
double Correlation(const std::vector<int16_t>& capture, long at, const std::vector<double>& reference) {
  double cr = 0, cc = 0, rr = 0;
  for (size_t i = 0; i < reference.size(); ++i) {
    long k = at + long(i);
    double c = k >= 0 && size_t(k) < capture.size() ? capture[size_t(k)] : 0.0;
    cr += c * reference[i];
    cc += c * c;
    rr += reference[i] * reference[i];
  }
  return cc > 0 && rr > 0 ? cr / std::sqrt(cc * rr) : 0;
}

// The reference at the device rate: linear interpolation, which is enough
// for a signal far below either Nyquist frequency.
std::vector<double> Resample(const pcm& reference) {
  double step = double(reference.rate) / kDeviceRate;
  size_t n = size_t(double(reference.samples.size()) / step);
  std::vector<double> out(n);
  for (size_t i = 0; i < n; ++i) {
    double x = double(i) * step;
    size_t k = size_t(x);
    double f = x - double(k);
    double a = reference.samples[k];
    double b = k + 1 < reference.samples.size() ? reference.samples[k + 1] : 0.0;
    out[i] = a + (b - a) * f;
  }
  return out;
}

// Where the reference starts in the capture: aligned on the first loud
// sample, then the best correlation a few samples around it.
long Align(const std::vector<int16_t>& capture, const std::vector<double>& reference) {
  std::vector<int16_t> asInt(reference.begin(), reference.end());
  long guess = SignalRange(capture).first - SignalRange(asInt).first;
  std::vector<double> head(reference.begin(), reference.begin() + long(std::min<size_t>(reference.size(), 4000)));
  long best = guess;
  double bestValue = -2;
  for (long d = -8; d <= 8; ++d) {
    double c = Correlation(capture, guess + d, head);
    if (c > bestValue) bestValue = c, best = guess + d;
  }
  return best;
}

class AudioCaptureTest : public ::testing::Test {
 protected:
  void Write(const std::string& name, const std::string& bytes) { test::WriteFile(game.path() / name, bytes); }
  // Plays one sound from the start, keeping its stream going, until it stops
  // by itself or playMs have passed; returns what the device received.
  pcm Capture(const std::string& name, bool loop, int playMs) {
    test::StartEngine(game.folder());
    EXPECT_TRUE(AudioEnabled());
    int32_t id = AudioOpen(name, kAudioCategoryMusic, loop, 0);
    EXPECT_GT(id, 0);
    AudioPlay(id);
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(playMs);
    while (std::chrono::steady_clock::now() < end && AudioGetStatus(id) != kAudioStatusStopped) {
      AudioUpdate();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    stoppedByItself = AudioGetStatus(id) == kAudioStatusStopped;
    AudioClose(id);
    log = test::ReadFile(LogGetFilePath());
    test::StopEngine();  // closing the device completes the capture file
    return ReadWav(CapturePath());
  }

  test::TempDir game;
  bool stoppedByItself = false;
  std::string log;
};

TEST_F(AudioCaptureTest, WavPlaysSampleForSampleThroughTheStreamedBuffers) {
  // 2.5 s: more than the four buffers hold, so AudioUpdate must refill.
  audiotest::SoxWav(game.path() / "sweep.wav", kDeviceRate, 2.5);
  pcm reference = ReadWav(game.path() / "sweep.wav");
  ASSERT_EQ(reference.samples.size(), 110250u);
  pcm out = Capture("sweep.wav", false, 10000);
  EXPECT_TRUE(stoppedByItself);
  EXPECT_EQ(log.find("Error:"), std::string::npos) << log;
  ASSERT_EQ(out.channels, 1);
  ASSERT_EQ(out.rate, kDeviceRate);

  std::vector<double> ref(reference.samples.begin(), reference.samples.end());
  long at = Align(out.samples, ref);
  ASSERT_GE(at, 0);
  ASSERT_LE(size_t(at) + ref.size(), out.samples.size());
  int worst = 0;
  for (size_t i = 0; i < ref.size(); ++i)
    worst = std::max(worst, std::abs(int(out.samples[size_t(at) + i]) - int(reference.samples[i])));
  EXPECT_LE(worst, 2);
  // Nothing is played after the last sample.
  auto [first, last] = SignalRange(out.samples);
  auto [refFirst, refLast] = SignalRange(reference.samples);
  EXPECT_NEAR(double(last - first), double(refLast - refFirst), 2.0);
}

TEST_F(AudioCaptureTest, OggPlaysItsDecodedSamplesResampledToTheDevice) {
  audiotest::OggFile(game.path() / "sweep.ogg", 22050, 1.5);
  audiotest::Tool(
      {"/usr/bin/oggdec", "-Q", (game.path() / "sweep.ogg").string(), "-o", (game.path() / "decoded.wav").string()});
  pcm reference = ReadWav(game.path() / "decoded.wav");
  ASSERT_EQ(reference.rate, 22050);
  ASSERT_EQ(reference.samples.size(), 33075u);
  pcm out = Capture("sweep.ogg", false, 10000);
  EXPECT_TRUE(stoppedByItself);
  EXPECT_EQ(log.find("Error:"), std::string::npos) << log;

  std::vector<double> ref = Resample(reference);
  long at = Align(out.samples, ref);
  EXPECT_GT(Correlation(out.samples, at, ref), 0.995);
  auto [first, last] = SignalRange(out.samples);
  auto [refFirst, refLast] = SignalRange(reference.samples);
  EXPECT_NEAR(double(last - first), 2.0 * double(refLast - refFirst), 8.0);
}

TEST_F(AudioCaptureTest, LoopingWavRepeatsWithoutGaps) {
  // 0.25 s of a sweep, looped for a little over a second.
  audiotest::SoxWav(game.path() / "short.wav", kDeviceRate, 0.25);
  pcm reference = ReadWav(game.path() / "short.wav");
  std::vector<double> ref(reference.samples.begin(), reference.samples.end());
  pcm out = Capture("short.wav", true, 1200);
  EXPECT_FALSE(stoppedByItself);
  EXPECT_EQ(log.find("Error:"), std::string::npos) << log;
  long at = Align(out.samples, ref);
  for (long pass = 0; pass < 4; ++pass)
    EXPECT_GT(Correlation(out.samples, at + pass * long(ref.size()), ref), 0.999) << "pass " << pass;
}

TEST_F(AudioCaptureTest, LoopsMuchShorterThanABufferPlayEveryPassInFull) {
  // One period of a 441 Hz tone as a WAV (100 samples) and a 20 ms Ogg: a
  // fill goes round each of them hundreds or dozens of times.
  Write("period.wav", audiotest::Wav(audiotest::wavParts().Rate(kDeviceRate).Data(audiotest::Pcm(100))));
  audiotest::Tool({"/usr/bin/sox", "-n", "-r", std::to_string(kDeviceRate), "-c", "1", "-b", "16",
                   (game.path() / "blip.wav").string(), "synth", "0.02", "sine", "441", "vol", "0.5"});
  audiotest::Tool(
      {"/usr/bin/oggenc", "-Q", (game.path() / "blip.wav").string(), "-o", (game.path() / "blip.ogg").string()});
  audiotest::Tool(
      {"/usr/bin/oggdec", "-Q", (game.path() / "blip.ogg").string(), "-o", (game.path() / "decoded.wav").string()});
  struct loopCase {
    const char* name;
    const char* passFile;  // one pass as the reference decoder gives it
  };
  for (const loopCase& c : {loopCase{"period.wav", "period.wav"}, loopCase{"blip.ogg", "decoded.wav"}}) {
    SCOPED_TRACE(c.name);
    pcm pass = ReadWav(game.path() / c.passFile);
    ASSERT_EQ(pass.rate, kDeviceRate);
    ASSERT_FALSE(pass.samples.empty());
    // 0.6 s of passes back to back.
    std::vector<double> ref;
    while (ref.size() < size_t(kDeviceRate) * 6 / 10) ref.insert(ref.end(), pass.samples.begin(), pass.samples.end());
    pcm out = Capture(c.name, true, 1200);
    EXPECT_FALSE(stoppedByItself);
    EXPECT_EQ(log.find("Error:"), std::string::npos) << log;
    long at = Align(out.samples, ref);
    ASSERT_GE(at, 0);
    ASSERT_LE(size_t(at) + ref.size(), out.samples.size());
    EXPECT_GT(Correlation(out.samples, at, ref), 0.999);
    int worst = 0;
    for (size_t i = 0; i < ref.size(); ++i)
      worst = std::max(worst, std::abs(int(out.samples[size_t(at) + i]) - int(ref[i])));
    EXPECT_LE(worst, 2);
  }
}

}  // namespace
