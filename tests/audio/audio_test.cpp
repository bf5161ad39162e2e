// The audio module and its readers on OpenAL Soft's null backend, limited to
// three sources so that emitters run out.
#include <AL/al.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>

#include "audio/AudioFixtures.h"
#include "audio/rynAudio.h"
#include "framework/rynLog.h"
#include "support/EngineStart.h"
#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using audiotest::Count;
using audiotest::Pcm;
using audiotest::Wav;
using audiotest::wavParts;

// OpenAL Soft reads its configuration once per process, when the first device
// opens, so it is set up before any test runs.
const test::TempDir& ConfigFolder() {
  // A static inside a function is built on the first call, so the initialiser below can use the
  // folder during static initialisation. It lasts until the program ends, well past the moment the
  // first device reads the file.
  static test::TempDir folder;
  return folder;
}
// The value itself does not matter: initialising this constant runs the lambda before main, and so
// before the first test opens a device.
const bool kConfigured = [] {
  fs::path conf = ConfigFolder().path() / "alsoft.conf";
  // The emitter tests are written for exactly three sources: three playing sounds use them up and
  // a fourth has to take one over.
  test::WriteFile(conf, "[general]\nsources = 3\n");
  setenv("ALSOFT_CONF", conf.c_str(), 1);
  // A backend named in the environment is kept. The null backend needs no sound hardware but still
  // consumes queued buffers in real time, so sounds do come to their end.
  if (!getenv("ALSOFT_DRIVERS")) setenv("ALSOFT_DRIVERS", "null", 1);
  return true;
}();

// Gives each test its own game folder. A test usually writes its files first, calls Start, drives
// the audio module through its public functions and checks statuses, OpenAL's own view of the
// sources, and the log. Files may also be added while the engine runs, as OpenLooping does.
class AudioTest : public ::testing::Test {
 protected:
  // Runs after a failed assertion too, so the engine does not stay up for the next test. The flag
  // prevents a second stop when the test has already called Stop.
  void TearDown() override {
    if (started_) test::StopEngine();
  }
  void Start() {
    test::StartEngine(game.folder());
    // Set before the assertions: if one of them fails, Start returns early and TearDown still has
    // to stop the engine.
    started_ = true;
    ASSERT_TRUE(AudioEnabled());
    ASSERT_TRUE(AudioOggEnabled());
  }
  // For tests that check what is written on stopping, such as the settings file; the engine must
  // be down before they read it.
  void Stop() {
    test::StopEngine();
    started_ = false;
  }
  void Write(const std::string& name, const std::string& bytes) { test::WriteFile(game.path() / name, bytes); }
  std::string Log() { return test::ReadFile(LogGetFilePath()); }
  // Keeps the streams going until the sound stops or the time runs out.
  bool PlayUntilStopped(int32_t id, int timeoutMs = 5000) {
    // Uses the steady clock, so a change of the system time can neither shorten nor stretch the
    // wait.
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < end) {
      // Updating comes before the status check, because a stream longer than its queued buffers
      // needs refills to reach its real end. A full buffer of 40960 bytes lasts about 213 ms even
      // at 96000 Hz, so a round every 5 ms is frequent enough.
      AudioUpdate();
      if (AudioGetStatus(id) == kAudioStatusStopped) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }
  static void Pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
  // A sound that keeps playing: a short looping WAV.
  int32_t OpenLooping(const std::string& name, int32_t rating, uint8_t category = kAudioCategorySound) {
    // The file is written on the first use of a name and shared afterwards. Its 1000 samples at
    // 22050 Hz last about 45 ms, so the sound goes on only by looping.
    if (!fs::exists(game.path() / name)) Write(name, Wav(wavParts().Data(Pcm(1000))));
    return AudioOpen(name, category, true, rating);
  }
  // Goes from the sound to its emitter and on to the OpenAL source. The sound must exist and hold
  // an emitter, as neither is checked here. The value stays -1 when OpenAL rejects the query.
  static ALint SourceInt(int32_t id, ALenum what) {
    ALint value = -1;
    alGetSourcei(AudioEmitterSource(AudioSoundGet(id)->emitter), what, &value);
    return value;
  }
  static float SourceGain(int32_t id) {
    // A gain is never negative, so -1 shows that the query gave no answer.
    float gain = -1;
    alGetSourcef(AudioEmitterSource(AudioSoundGet(id)->emitter), AL_GAIN, &gain);
    return gain;
  }

  // As a member it is still alive during TearDown, so the engine is stopped before the folder
  // object goes away.
  test::TempDir game;

 private:
  bool started_ = false;
};

// A test-owned OpenAL buffer for driving the readers' fills directly.
class alBuffer {
 public:
  // Needs a current OpenAL context, so an object can be made only after Start. Being local to a
  // test body, it is also destroyed before TearDown stops the engine.
  alBuffer() { alGenBuffers(1, &name_); }
  ~alBuffer() { alDeleteBuffers(1, &name_); }
  // Not copyable, since two objects with the same name would both delete it.
  alBuffer(const alBuffer&) = delete;
  alBuffer& operator=(const alBuffer&) = delete;
  ALuint name() const { return name_; }
  // Size in bytes of the last accepted fill, which tells how much a reader delivered.
  ALint Size() const {
    ALint size = -1;
    alGetBufferi(name_, AL_SIZE, &size);
    return size;
  }

 private:
  ALuint name_ = 0;
};

// --- Durations.

TEST_F(AudioTest, WavDurationCountsOnlyTheDataChunk) {
  struct durationCase {
    const char* what;
    wavParts parts;
    int32_t ms;
  };
  // The expected time is the data size times 1000 divided by the byte rate. 11025 samples are
  // 22050 bytes, at 44100 bytes per second 500 ms. For 3,000,000 bytes the product is
  // 3,000,000,000, beyond a signed 32-bit number, and the result is 68027. The claimed size counts
  // even when the file holds less: 441000 bytes give 10000 ms. A byte rate of zero gives 0 instead
  // of a division.
  const durationCase cases[] = {
      {"plain", wavParts().Rate(22050).Data(Pcm(11025)), 500},
      {"chunk between format and data",
       wavParts().Rate(22050).BeforeData(audiotest::Chunk("LIST", std::string(1234, 'x'))).Data(Pcm(22050)), 1000},
      {"3,000,000 bytes at 44100 bytes per second",
       wavParts().Rate(22050).ByteRate(44100).Data(std::string(3000000, '\0')), 68027},
      {"data chunk claims more than the file holds", wavParts().Rate(22050).Data(Pcm(100)).ClaimedSize(441000), 10000},
      {"zero byte rate", wavParts().Rate(22050).ByteRate(0).Data(Pcm(100)), 0},
      // A size that would be -8 as a signed number must not walk backwards.
      {"chunk size near 4 GB",
       wavParts().Rate(22050).BeforeData(std::string("junk\xf8\xff\xff\xff", 8)).Data(Pcm(2205)), 100},
  };
  for (size_t i = 0; i < std::size(cases); ++i) Write("d" + std::to_string(i) + ".wav", Wav(cases[i].parts));
  Start();
  // The files were written as ".wav" but are asked for as ".WAV", so the lookup and the choice of
  // reader must both ignore case. Messages show the name as it was asked for.
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(AudioFileGetMS("d" + std::to_string(i) + ".WAV"), cases[i].ms) << cases[i].what;
  // The sixth file has a "junk" header with no body. The failed skip is reported once, and the
  // walk goes on right behind that header, where it finds the "data" chunk.
  EXPECT_EQ(Count(Log(), "Error: AudioWavGetMS - Unable to seek past chunk \"junk\" in \"d5.WAV\"."), 1u);
}

// Each file breaks off or is wrong at a different point of the measurement, and must give 0
// together with the message for that point.
TEST_F(AudioTest, BrokenFilesMeasureZeroWithTheirMessage) {
  std::string ogg;
  {
    audiotest::OggFile(game.path() / "good.ogg", 22050, 0.3);
    ogg = test::ReadFile(game.path() / "good.ogg");
  }
  std::string badSignature = ogg, zeroRate = ogg;
  // The first Ogg page has a 27-byte header and one segment length, so its packet starts at byte
  // 28 with the packet type. The word "vorbis" begins at byte 29, and changing its first letter
  // spoils the signature alone.
  badSignature[29] = 'V';
  // Behind the signature come four version bytes and the channel count, which puts the 32-bit
  // sample rate at bytes 40 to 43.
  for (int i = 40; i < 44; ++i) zeroRate[size_t(i)] = 0;
  struct brokenCase {
    std::string name, bytes, message;
  };
  // The cuts are chosen by layout. An empty WAV from the fixture is 44 bytes: 20 bytes end just
  // before the format chunk's body, and 40 bytes end between the "data" tag and its size. In the
  // Ogg file 28 bytes are the page header without its packet, and 10 bytes do not even complete
  // the header.
  const brokenCase cases[] = {
      {"empty.wav", "", "AudioWavGetMS - Unable to read file header of wav file \"empty.wav\"."},
      {"short.wav", Wav(wavParts().Data("")).substr(0, 20),
       "AudioWavGetMS - Unable to read head of wave file \"short.wav\"."},
      {"nodata.wav", Wav(wavParts().WithDataChunk(false)), "AudioWavGetMS - No \"data\" chunk in \"nodata.wav\"."},
      {"cut.wav", Wav(wavParts().Data("")).substr(0, 40), "AudioWavGetMS - Unable to read chunk size in \"cut.wav\"."},
      {"head.ogg", ogg.substr(0, 28), "AudioOggGetMS - Unable to read vorbis info from file \"head.ogg\"."},
      {"tiny.ogg", ogg.substr(0, 10), "AudioOggGetMS - Unable to read file header of ogg file \"tiny.ogg\"."},
      {"sig.ogg", badSignature, "AudioOggGetMS - Invalid vorbis info signature in file \"sig.ogg\"."},
      {"rate.ogg", zeroRate, "AudioOggGetMS - Invalid sample rate in file \"rate.ogg\"."},
      {"wav-named.ogg", Wav(wavParts().Data(Pcm(1000))),
       "AudioOggGetMS - Invalid vorbis info signature in file \"wav-named.ogg\"."},
      {"ogg-named.wav", ogg, "AudioWavGetMS - "},
      {"missing.ogg", "", "AudioOggGetMS - Unable to open file \"missing.ogg\"."},
      {"sound.mp3", "ID3", "AudioFileGetMS - Unrecognized file extension \".mp3\".  Duration not calculated."},
  };
  // The missing file is left out so that opening it fails; the empty one is written, because it
  // must open and then fail on reading.
  for (const brokenCase& c : cases)
    if (c.name != "missing.ogg") Write(c.name, c.bytes);
  Start();
  for (const brokenCase& c : cases) {
    EXPECT_EQ(AudioFileGetMS(c.name), 0) << c.name;
    EXPECT_NE(Log().find("Error: " + c.message), std::string::npos) << c.name;
  }
}

TEST_F(AudioTest, OggDurationComesFromTheLastPage) {
  // Shorter than one 8192-byte search block, and several blocks long.
  audiotest::OggFile(game.path() / "short.ogg", 8000, 0.25);
  // 3.3 s at 44100 Hz are 145530 samples, and the short file has 2000 samples at 8000 Hz; both
  // divide into whole milliseconds, so the results can be compared exactly.
  audiotest::OggFile(game.path() / "long.ogg", 44100, 3.3);
  // These two checks guard the test itself: should the encoder's output change in size, one of the
  // two search paths would no longer be covered.
  ASSERT_LT(fs::file_size(game.path() / "short.ogg"), 8192u);
  ASSERT_GT(fs::file_size(game.path() / "long.ogg"), 8192u);
  Start();
  EXPECT_EQ(AudioFileGetMS("short.Ogg"), 250);
  EXPECT_EQ(AudioFileGetMS("long.ogg"), 3300);
  int32_t channels = 0, rate = 0;
  EXPECT_TRUE(AudioFileGetFormat("long.ogg", channels, rate));
  EXPECT_EQ(channels, 1);
  EXPECT_EQ(rate, 44100);
}

// --- Opening.

TEST_F(AudioTest, OpenChoosesTheReaderByExtensionAndRefusesOthers) {
  audiotest::OggFile(game.path() / "mixed.OgG", 22050, 0.2);
  Write("plain.Wav", Wav(wavParts().Data(Pcm(100))));
  Write("noise.mp3", "ID3");
  Start();
  int32_t ogg = AudioOpen("mixed.OgG", kAudioCategoryMusic, false, 2);
  ASSERT_GT(ogg, 0);
  const soundData* s = AudioSoundGet(ogg);
  ASSERT_NE(s, nullptr);
  // A sound has one reader: an Ogg sound has its decoder set and a WAV stream of -1, while the WAV
  // sound below has a valid stream handle.
  EXPECT_NE(s->ogg, nullptr);
  EXPECT_EQ(s->wavStream, -1);
  // 0x1101 is OpenAL's AL_FORMAT_MONO16.
  EXPECT_EQ(s->format, 0x1101);
  EXPECT_EQ(s->frequency, 22050);
  EXPECT_EQ(s->category, kAudioCategoryMusic);
  EXPECT_EQ(s->rating, 2);
  EXPECT_FALSE(s->exhausted);
  EXPECT_EQ(s->fileName, "mixed.OgG");

  int32_t wav = AudioOpen("plain.Wav", kAudioCategoryVoice, true, 0);
  // Ids are handed out one after the other, so the second sound gets the next number.
  ASSERT_EQ(wav, ogg + 1);
  EXPECT_GE(AudioSoundGet(wav)->wavStream, 0);
  EXPECT_TRUE(AudioSoundGet(wav)->loop);

  EXPECT_EQ(AudioOpen("noise.mp3", 2, false, 0), -1);
  EXPECT_EQ(AudioOpen("noextension", 2, false, 0), -1);
  EXPECT_EQ(AudioOpen("missing.ogg", 2, false, 0), -1);
  // An unknown extension is refused by AudioOpen alone and gives one line. A missing file gives
  // two, one from the reader and one from AudioOpen. A name without a dot is reported with an
  // empty extension.
  std::string log = Log();
  EXPECT_NE(log.find("Error: AudioOpen - Unrecognized file extension \".mp3\".  Sound not loaded."), std::string::npos);
  EXPECT_NE(log.find("Error: AudioOpen - Unrecognized file extension \"\".  Sound not loaded."), std::string::npos);
  EXPECT_NE(log.find("Error: AudioOggOpen - Unable to open file \"missing.ogg\"."), std::string::npos);
  EXPECT_NE(log.find("Error: AudioOpen - Audio file \"missing.ogg\" could not be opened."), std::string::npos);
}

TEST_F(AudioTest, StereoAndBrokenFilesAreRefusedAndLeaveNoSoundBehind) {
  audiotest::SoxWav(game.path() / "stereo.wav", 22050, 0.2, 2);
  audiotest::OggFile(game.path() / "stereo.ogg", 22050, 0.2, 2);
  audiotest::OggFile(game.path() / "good.ogg", 22050, 0.2);
  std::string ogg = test::ReadFile(game.path() / "good.ogg");
  // 100 bytes reach past the first Ogg page but end inside the Vorbis headers, so the decoder
  // cannot open the stream.
  Write("cut.ogg", ogg.substr(0, 100));
  Write("wav-named.ogg", Wav(wavParts().Data(Pcm(100))));
  Write("empty.wav", "");
  Write("short.wav", Wav(wavParts().Data("")).substr(0, 30));
  Start();
  struct refusedCase {
    const char* name;
    const char* message;
  };
  // Code -132 is the Vorbis library's OV_ENOTVORBIS, for data that is not Vorbis. For the cut file
  // the text stops at the minus sign, so any negative code is accepted.
  const refusedCase cases[] = {
      {"stereo.wav", "AudioWavOpen - Wave file \"stereo.wav\" does not contain 16-bit mono sound data."},
      {"stereo.ogg", "AudioOggOpen - Ogg Vorbis file \"stereo.ogg\" does not contain 16-bit mono sound data."},
      {"cut.ogg", "AudioOggOpen - Could not open Ogg Vorbis callbacks.  RC = -"},
      {"wav-named.ogg", "AudioOggOpen - Could not open Ogg Vorbis callbacks.  RC = -132"},
      {"empty.wav", "AudioWavOpen - Unable to read file header of wav file \"empty.wav\"."},
      {"short.wav", "AudioWavOpen - Unable to read head of wave file \"short.wav\"."},
  };
  for (const refusedCase& c : cases) {
    EXPECT_EQ(AudioOpen(c.name, kAudioCategorySound, false, 0), -1) << c.name;
    std::string log = Log();
    EXPECT_NE(log.find(std::string("Error: ") + c.message), std::string::npos) << c.name;
    EXPECT_NE(log.find(std::string("Error: AudioOpen - Audio file \"") + c.name + "\" could not be opened."),
              std::string::npos);
  }
  // Every refused file used up an id and was closed again: the next sound is
  // alone in the table, with the next id.
  int32_t id = AudioOpen("good.ogg", kAudioCategorySound, false, 0);
  // Six files were refused, so this sound gets id 7, while its table index is 0.
  EXPECT_EQ(id, int32_t(std::size(cases)) + 1);
  EXPECT_EQ(AudioSoundIndex(id), 0);
  // Opening a sound takes no emitter; that happens on play.
  EXPECT_EQ(AudioEmitterCount(), 0);
}

// --- The readers' fills.

TEST_F(AudioTest, WavFillsAreAtMost40960BytesAndEndExhausted) {
  // At 40960 bytes per fill, 50000 bytes make one full buffer and one of 9040.
  Write("fifty.wav", Wav(wavParts().Rate(96000).Data(std::string(50000, '\x11'))));
  Start();
  int32_t id = AudioOpen("fifty.wav", kAudioCategorySound, false, 0);
  ASSERT_GT(id, 0);
  int32_t index = AudioSoundIndex(id);
  alBuffer buffer;
  // The fills read on from the current position, so the stream has to be placed at the start of
  // its data before a reader is driven directly.
  AudioSeekData(index);
  ASSERT_TRUE(AudioWavBufferData(index, buffer.name()));
  EXPECT_EQ(buffer.Size(), 40960);
  EXPECT_FALSE(AudioSoundGet(id)->exhausted);
  ASSERT_TRUE(AudioWavBufferData(index, buffer.name()));
  EXPECT_EQ(buffer.Size(), 9040);
  EXPECT_TRUE(AudioSoundGet(id)->exhausted);
  // Once exhausted, a sound that does not loop reports false and gets no further data.
  EXPECT_FALSE(AudioWavBufferData(index, buffer.name()));

  // The stream was read to its end above, yet two buffers are queued again: playing rewinds the
  // data and clears the exhausted mark before it fills.
  AudioPlay(id);
  EXPECT_EQ(AudioSoundGet(id)->queuedCount, 2);
  EXPECT_EQ(SourceInt(id, AL_BUFFERS_QUEUED), 2);
  EXPECT_EQ(Log().find("Error:"), std::string::npos) << Log();
}

TEST_F(AudioTest, LoopingFillsContinueFromTheStartAndNeverExhaust) {
  Write("loop.wav", Wav(wavParts().Data(Pcm(500))));  // 1000 bytes
  audiotest::OggFile(game.path() / "loop.ogg", 22050, 0.1);
  Start();
  for (const char* name : {"loop.wav", "loop.ogg"}) {
    int32_t id = AudioOpen(name, kAudioCategorySound, true, 0);
    ASSERT_GT(id, 0);
    int32_t index = AudioSoundIndex(id);
    alBuffer buffer;
    AudioSeekData(index);
    // A fill of 40960 bytes holds 40 whole passes of the WAV and part of the next, so each fill
    // ends inside a pass and the following one has to carry on from there.
    for (int fill = 0; fill < 3; ++fill) {
      bool filled =
          AudioSoundGet(id)->ogg ? AudioOggBufferData(index, buffer.name()) : AudioWavBufferData(index, buffer.name());
      ASSERT_TRUE(filled) << name;
      // Ogg decodes in pieces of up to 4096 bytes, so its fill may overshoot.
      EXPECT_GE(buffer.Size(), 40960) << name;
      EXPECT_LT(buffer.Size(), 40960 + 4096) << name;
      EXPECT_FALSE(AudioSoundGet(id)->exhausted) << name;
    }
  }
  // The looping WAV's samples repeat across the fills: its data begins again
  // right after the 1000th byte.
  EXPECT_EQ(Log().find("Error:"), std::string::npos) << Log();
}

// A loop that goes back to the start after reading nothing would never complete a fill. Both
// readers therefore have to give up when a stream yields no bytes, looping or not.
TEST_F(AudioTest, StreamsThatDeliverNothingStopFillingInsteadOfLooping) {
  // Data chunks that claim bytes the file does not hold, a file without a
  // data chunk, an empty one, and an Ogg stream without samples; each looping
  // and not.
  Write("claims.wav", Wav(wavParts().Data("").ClaimedSize(1000)));
  Write("nodata.wav", Wav(wavParts().WithDataChunk(false)));
  Write("emptydata.wav", Wav(wavParts().Data("")));
  Write("silent.wav", Wav(wavParts().Data("")));
  audiotest::Tool(
      {"/usr/bin/oggenc", "-Q", (game.path() / "silent.wav").string(), "-o", (game.path() / "silent.ogg").string()});
  Start();
  for (bool loop : {false, true}) {
    for (const char* name : {"claims.wav", "nodata.wav", "emptydata.wav", "silent.ogg"}) {
      SCOPED_TRACE(std::string(name) + (loop ? " looping" : ""));
      int32_t id = AudioOpen(name, kAudioCategorySound, loop, 0);
      // Opening succeeds for all four files; that there is nothing to play shows only at the first
      // fill.
      ASSERT_GT(id, 0);
      int32_t index = AudioSoundIndex(id);
      alBuffer buffer;
      AudioSeekData(index);
      bool filled =
          AudioSoundGet(id)->ogg ? AudioOggBufferData(index, buffer.name()) : AudioWavBufferData(index, buffer.name());
      EXPECT_FALSE(filled);
      // The mark is set for looping sounds as well, which keeps later updates from trying again.
      EXPECT_TRUE(AudioSoundGet(id)->exhausted);
      AudioPlay(id);
      // With nothing queued the sound must still come to the stopped state, or a caller waiting
      // for its end would wait forever.
      EXPECT_EQ(AudioSoundGet(id)->queuedCount, 0);
      EXPECT_TRUE(PlayUntilStopped(id));
      AudioClose(id);
    }
  }
  std::string log = Log();
  EXPECT_NE(log.find("Error: AudioWavSeekData - No \"data\" chunk in \"nodata.wav\"."), std::string::npos);
  EXPECT_NE(log.find("Error: AudioWavBufferData - Wave file \"nodata.wav\" contains no data."), std::string::npos);
  EXPECT_NE(log.find("Error: AudioWavBufferData - Wave file \"emptydata.wav\" contains no data."), std::string::npos);
}

TEST_F(AudioTest, WavWithoutDataLogsOncePerFillAttempt) {
  Write("nodata.wav", Wav(wavParts().WithDataChunk(false)));
  Start();
  int32_t id = AudioOpen("nodata.wav", kAudioCategorySound, false, 0);
  ASSERT_GT(id, 0);
  int32_t index = AudioSoundIndex(id);
  alBuffer buffer;
  // Drives the seek and the fill directly instead of through AudioPlay, so the number of walks
  // through the chunks is known exactly.
  for (int attempt = 0; attempt < 3; ++attempt) {
    AudioSeekData(index);
    EXPECT_FALSE(AudioWavBufferData(index, buffer.name()));
  }
  std::string log = Log();
  EXPECT_EQ(Count(log, "Error: AudioWavBufferData - Wave file \"nodata.wav\" contains no data."), 3u);
  // One walk for each rewind and one for each fill.
  EXPECT_EQ(Count(log, "Error: AudioWavSeekData - No \"data\" chunk in \"nodata.wav\"."), 6u);
}

TEST_F(AudioTest, DamagedFilesPlayWhatTheyHoldAndStop) {
  audiotest::OggFile(game.path() / "good.ogg", 44100, 0.6, 1, true);
  std::string ogg = test::ReadFile(game.path() / "good.ogg");
  // The damage and the cut below are made at the middle of the file. With more than 16000 bytes
  // the middle lies beyond 8000, clear of the headers, so the files still open.
  ASSERT_GT(ogg.size(), 16000u);  // the headers take the first 4000 bytes or so
  Write("half.ogg", ogg.substr(0, ogg.size() / 2));
  std::string corrupt = ogg;
  // Overwrites 300 bytes with a fixed pattern, so the damage is the same on each run for the same
  // encoded file.
  for (size_t i = corrupt.size() / 2; i < corrupt.size() / 2 + 300; ++i) corrupt[i] = char(i * 37);
  Write("corrupt.ogg", corrupt);
  // Holds 4000 bytes of samples but claims 400000; the fill must end where the file does.
  Write("truncated.wav", Wav(wavParts().Data(Pcm(2000)).ClaimedSize(400000)));
  // An odd byte count cannot be 16-bit samples: OpenAL refuses the last fill.
  Write("odd.wav", Wav(wavParts().Data(Pcm(2000) + "x")));
  struct damagedCase {
    const char* name;
    int32_t queuedWithoutLoop;
    const char* message;
  };
  // 4294967293 is -3 printed as an unsigned 32-bit number, the Vorbis library's OV_HOLE for a gap
  // in the data. 40963 is 0xA003, OpenAL's AL_INVALID_VALUE. The odd file has 4001 bytes: played
  // once, its only fill is refused and nothing is queued; looped, the fills are filled up to an
  // even 40960 bytes and accepted.
  const damagedCase cases[] = {
      {"half.ogg", 1, nullptr},
      {"corrupt.ogg", 1, "AudioOggBufferData - Decoded 4294967293 bytes in Ogg Segment "},
      {"truncated.wav", 1, nullptr},
      {"odd.wav", 0, "AudioWavBufferData - Failed to buffer Wave data.  RC Error = 40963"},
  };
  Start();
  for (const damagedCase& c : cases) {
    for (bool loop : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (loop ? " looping" : ""));
      int32_t id = AudioOpen(c.name, kAudioCategorySound, loop, 0);
      ASSERT_GT(id, 0);
      AudioPlay(id);
      if (loop) {
        // A looping sound fills all four of its buffers at once, because its data does not run
        // out.
        EXPECT_EQ(AudioSoundGet(id)->queuedCount, 4);
        EXPECT_FALSE(AudioSoundGet(id)->exhausted);
      } else {
        EXPECT_EQ(AudioSoundGet(id)->queuedCount, c.queuedWithoutLoop);
        EXPECT_TRUE(PlayUntilStopped(id));
      }
      // AudioClose takes the id by reference and sets it to -1, so a closed sound cannot be
      // addressed by accident.
      AudioClose(id);
      EXPECT_EQ(id, -1);
    }
    // A null message marks a file whose early end is not expected to be reported.
    if (c.message) {
      EXPECT_NE(Log().find(std::string("Error: ") + c.message), std::string::npos) << c.name;
    }
  }
}

TEST_F(AudioTest, AWavWhoseChunksCannotBeWalkedPlaysOnceAndReportsOnce) {
  // Looping or not, the data found behind the chunk that cannot be skipped
  // plays once: a loop does not walk the damaged file again. Playing it
  // again, and filling on, adds no further message.
  Write("slow.wav", audiotest::UnskippableListWav());
  // 36 bytes up to the end of the format chunk, 32 of "LIST" and its false headers, 8 for the
  // "data" header, 194 of samples and the pad byte make 271. A different size would move the
  // "data" chunk off the walk's eight-byte steps.
  ASSERT_EQ(test::ReadFile(game.path() / "slow.wav").size(), 271u);
  Start();
  const std::string walkLine = "Error: AudioWavSeekData - Unable to seek past chunk \"LIST\" in \"slow.wav\".";
  for (bool loop : {false, true}) {
    SCOPED_TRACE(loop ? "looping" : "once");
    // The log covers both rounds, so the errors of this round are counted as a difference, while
    // the check on the walk message below expects the running total of 1 and then 2.
    size_t errorsBefore = Count(Log(), "Error:");
    int32_t id = AudioOpen("slow.wav", kAudioCategorySound, loop, 0);
    ASSERT_GT(id, 0);
    for (int play = 0; play < 3; ++play) {
      AudioPlay(id);
      const soundData* s = AudioSoundGet(id);
      ASSERT_EQ(s->queuedCount, 1);
      // Holds in the looping round too: the sound is treated as ended after its one pass.
      EXPECT_TRUE(s->exhausted);
      ALint size = -1;
      alGetBufferi(s->buffers[0], AL_SIZE, &size);
      // 97 samples of two bytes each; the pad byte at the end of the file must not be counted.
      EXPECT_EQ(size, 194);
      EXPECT_TRUE(PlayUntilStopped(id));
      EXPECT_EQ(AudioGetStatus(id), kAudioStatusStopped);
    }
    // Updates after the end must neither refill the sound nor log anything.
    for (int pass = 0; pass < 10; ++pass) AudioUpdate();
    AudioClose(id);
    std::string log = Log();
    EXPECT_EQ(Count(log, walkLine), loop ? 2u : 1u) << log;
    EXPECT_EQ(Count(log, "Error:") - errorsBefore, 1u) << log;
  }
  // The measurement reports the chunk once as well and counts the data found.
  EXPECT_EQ(AudioFileGetMS("slow.wav"), 12);
  EXPECT_EQ(Count(Log(), "Error: AudioWavGetMS - Unable to seek past chunk \"LIST\" in \"slow.wav\"."), 1u);
  EXPECT_EQ(Count(Log(), "Unable to seek past chunk \"ABCD\""), 0u);
}

TEST_F(AudioTest, DamagedAndCutOggLoopsKeepGoingAndReportOncePerPlay) {
  // A cut stream ends early without an error; a damaged one has a hole that
  // the decoder skips on every pass. Both loop on through many passes; the
  // hole is reported on the first pass only, and again after a new start.
  audiotest::OggFile(game.path() / "good.ogg", 44100, 0.6, 1, true);
  std::string ogg = test::ReadFile(game.path() / "good.ogg");
  Write("cut.ogg", ogg.substr(0, ogg.size() / 2));
  std::string damaged = ogg;
  for (size_t i = damaged.size() / 2; i < damaged.size() / 2 + 300; ++i) damaged[i] = char(i * 37);
  Write("damaged.ogg", damaged);
  const std::string holeLine = "Error: AudioOggBufferData - Decoded 4294967293 bytes in Ogg Segment ";
  Start();
  for (const char* name : {"cut.ogg", "damaged.ogg"}) {
    SCOPED_TRACE(name);
    int32_t id = AudioOpen(name, kAudioCategorySound, true, 0);
    ASSERT_GT(id, 0);
    int32_t index = AudioSoundIndex(id);
    alBuffer buffer;
    for (int play = 0; play < 2; ++play) {
      // The seek begins a new play: it rewinds the stream and lets the hole be reported once more.
      AudioSeekData(index);
      // Each pass is shorter than a fill, so eight fills go round at least eight times.
      for (int fill = 0; fill < 8; ++fill) {
        ASSERT_TRUE(AudioOggBufferData(index, buffer.name()));
        EXPECT_GE(buffer.Size(), 40960);
        EXPECT_FALSE(AudioSoundGet(id)->exhausted);
      }
    }
    AudioClose(id);
  }
  std::string log = Log();
  // One report for each of the two plays of the damaged file. As the total is also 2, the cut file
  // has logged nothing.
  EXPECT_EQ(Count(log, holeLine), 2u) << log;
  EXPECT_EQ(Count(log, "Error:"), 2u) << log;
}

TEST_F(AudioTest, AnOggLoopThatCannotGoBackToItsStartEnds) {
  // The file is cut short under the open sound: the decoder reaches the end
  // and cannot seek back to the first page. The sound ends there, reported
  // once, instead of trying again on every fill.
  audiotest::OggFile(game.path() / "gone.ogg", 44100, 1.0, 1, true);
  Start();
  int32_t id = AudioOpen("gone.ogg", kAudioCategorySound, true, 0);
  ASSERT_GT(id, 0);
  int32_t index = AudioSoundIndex(id);
  AudioSeekData(index);
  // Emptied only after opening and seeking, so the decoder has its headers and fails later, when
  // it has to go back.
  fs::resize_file(game.path() / "gone.ogg", 0);
  alBuffer buffer;
  // Which fill meets the failure depends on how much the decoder has already read, so the return
  // values are ignored. The limit of four keeps the test finite should the sound never end.
  for (int fill = 0; fill < 4 && !AudioSoundGet(id)->exhausted; ++fill) AudioOggBufferData(index, buffer.name());
  EXPECT_TRUE(AudioSoundGet(id)->exhausted);
  std::string log = Log();
  EXPECT_EQ(Count(log, "Error: AudioOggBufferData - Could not seek start of \"gone.ogg\" for looping."), 1u) << log;
  EXPECT_LE(Count(log, "Error:"), 4u) << log;
}

// --- Emitters.

TEST_F(AudioTest, EmittersAreTakenOverByRating) {
  Start();
  Pause(10);  // start ticks above 0
  struct takeOverCase {
    const char* what;
    std::vector<int32_t> ratings;  // of the three sounds holding the emitters, in table order
    std::vector<int> playOrder;    // order their plays started in
    int32_t newRating;
    int loser;  // table position of the sound that loses its emitter, -1 none
  };
  // A higher number means less important. The loser is the last sound in the table rated above the
  // newcomer: with 5, 7, 6 against 1 that is position 2, not the 7. If none is above, the earliest
  // started of equal rating loses: play order 2, 0, 1 gives position 2. Ratings of 2 against 3
  // yield nothing, and the newcomer stays silent. In the last case the 9 loses although an equal 4
  // stands before it.
  const takeOverCase cases[] = {
      {"the last one rated above wins, not the highest", {5, 7, 6}, {0, 1, 2}, 1, 2},
      {"equal ratings: the earliest started", {3, 3, 3}, {2, 0, 1}, 3, 2},
      {"nobody rated above or equal", {2, 2, 2}, {0, 1, 2}, 3, -1},
      {"above wins over equal earlier in the table", {4, 9, 4}, {0, 1, 2}, 4, 1},
  };
  for (const takeOverCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<int32_t> ids;
    for (int32_t rating : c.ratings) ids.push_back(OpenLooping("loop.wav", rating));
    for (int k : c.playOrder) {
      AudioPlay(ids[size_t(k)]);
      // Keeps the start ticks apart; with equal ticks there would be no earliest sound to choose.
      Pause(3);
    }
    ASSERT_EQ(AudioEmitterCount(), 3);
    std::string logBefore = Log();
    int32_t newcomer = OpenLooping("loop.wav", c.newRating);
    AudioPlay(newcomer);
    EXPECT_EQ(AudioEmitterCount(), 3);
    for (size_t k = 0; k < ids.size(); ++k) {
      bool lost = int(k) == c.loser;
      // A negative emitter means that the sound holds none. The loser stays open in the table but
      // is stopped.
      EXPECT_EQ(AudioSoundGet(ids[k])->emitter < 0, lost) << "sound " << k;
      EXPECT_EQ(AudioGetStatus(ids[k]), lost ? kAudioStatusStopped : kAudioStatusPlaying) << "sound " << k;
    }
    EXPECT_EQ(AudioGetStatus(newcomer), c.loser >= 0 ? kAudioStatusPlaying : kAudioStatusStopped);
    EXPECT_EQ(Log(), logBefore);  // a newcomer left silent logs nothing
    // Emitter and owner point at each other.
    for (size_t k = 0; k < ids.size(); ++k)
      if (AudioSoundGet(ids[k])->emitter >= 0) {
        EXPECT_EQ(SourceInt(ids[k], AL_SOURCE_STATE), AL_PLAYING);
      }
    // Frees the three sources, so the next case starts with none taken.
    AudioCloseAll();
    EXPECT_EQ(AudioEmitterCount(), 0);
  }
}

// A sound that has played to its end keeps its emitter but should give it up first, so its rating
// number goes up by 1000, here from 3 to 1003. Rating 0 is exempt and stays 0.
TEST_F(AudioTest, FinishedSoundsRateLowerExceptRatingZero) {
  Write("blip.wav", Wav(wavParts().Data(Pcm(200))));
  Start();
  Pause(10);
  int32_t earlier = OpenLooping("loop.wav", 3);
  int32_t finished = AudioOpen("blip.wav", kAudioCategorySound, false, 3);
  int32_t zero = AudioOpen("blip.wav", kAudioCategorySound, false, 0);
  AudioPlay(earlier);
  Pause(3);
  AudioPlay(finished);
  AudioPlay(zero);
  // Both short sounds have to be finished before the ratings are read, since the 1000 is added
  // only to a stopped sound.
  ASSERT_TRUE(PlayUntilStopped(finished));
  ASSERT_TRUE(PlayUntilStopped(zero));
  EXPECT_EQ(AudioGetRating(AudioSoundIndex(finished), false), 1003);
  EXPECT_EQ(AudioGetRating(AudioSoundIndex(zero), false), 0);
  EXPECT_EQ(AudioGetRating(AudioSoundIndex(earlier), false), 3);

  // The finished one is rated above the newcomer; the playing one, equal and
  // started earlier, comes before it in the table and so does not count.
  int32_t newcomer = OpenLooping("loop.wav", 3);
  // Without an emitter the rating reads as -1 when the second argument is false; with true the
  // sound's own rating is returned regardless.
  EXPECT_EQ(AudioGetRating(AudioSoundIndex(newcomer), false), -1);
  EXPECT_EQ(AudioGetRating(AudioSoundIndex(newcomer), true), 3);
  AudioPlay(newcomer);
  EXPECT_EQ(AudioSoundGet(finished)->emitter, -1);
  EXPECT_EQ(AudioGetStatus(newcomer), kAudioStatusPlaying);
  EXPECT_EQ(AudioGetStatus(earlier), kAudioStatusPlaying);
  // An unknown id has no place in the table, and asking for the rating at that index gives -1
  // instead of reading outside it.
  EXPECT_EQ(AudioGetRating(AudioSoundIndex(-5), true), -1);
}

TEST_F(AudioTest, NegativeRatingsNeverTakeAnEmitterFromASoundWithout) {
  Start();
  std::vector<int32_t> playing;
  for (int k = 0; k < 3; ++k) {
    playing.push_back(OpenLooping("loop.wav", 0));
    AudioPlay(playing.back());
    Pause(3);
  }
  // Opened, never played: no emitter, so its rating reads as -1, above the
  // newcomer's.
  int32_t idle = OpenLooping("loop.wav", 0);
  // -5 is more important than 0, so all three playing sounds are rated above it and the last of
  // them loses. The idle sound comes later still in the table, and choosing it would free no
  // source.
  int32_t urgent = OpenLooping("loop.wav", -5);
  AudioPlay(urgent);
  EXPECT_EQ(AudioGetStatus(urgent), kAudioStatusPlaying);
  EXPECT_EQ(AudioSoundGet(idle)->emitter, -1);
  EXPECT_EQ(AudioSoundGet(playing[2])->emitter, -1);  // the last one rated above -5
  EXPECT_EQ(AudioEmitterCount(), 3);
}

TEST_F(AudioTest, ClosingKeepsEmittersAndOwnersLinked) {
  Start();
  std::vector<int32_t> ids;
  for (int k = 0; k < 3; ++k) {
    ids.push_back(OpenLooping("loop.wav", k));
    AudioPlay(ids.back());
  }
  int32_t first = ids[0];
  // Removing the first table entry moves the others down by one. The links between emitters and
  // sounds must follow, or a sound would control another one's source.
  AudioClose(first);
  EXPECT_EQ(first, -1);
  EXPECT_EQ(AudioEmitterCount(), 2);
  for (int k = 1; k < 3; ++k) {
    EXPECT_EQ(AudioSoundIndex(ids[size_t(k)]), k - 1);
    EXPECT_EQ(AudioGetStatus(ids[size_t(k)]), kAudioStatusPlaying);
    EXPECT_EQ(SourceInt(ids[size_t(k)], AL_SOURCE_STATE), AL_PLAYING);
  }
  // The freed source goes to the next sound that plays.
  int32_t next = OpenLooping("loop.wav", 9);
  AudioPlay(next);
  EXPECT_EQ(AudioGetStatus(next), kAudioStatusPlaying);
  // An update after the close runs over the moved entries and must find their links intact.
  AudioUpdate();
  int32_t unknown = 12345;
  // Closing an id that was never given out still sets it to -1 and logs nothing.
  AudioClose(unknown);
  EXPECT_EQ(unknown, -1);
  EXPECT_EQ(Log().find("Error:"), std::string::npos) << Log();
}

// --- Playing, pausing, resuming.

TEST_F(AudioTest, PlayDoesNotRestartAPlayingSoundButRestartsAPausedOne) {
  // Two buffers: 40960 bytes, then 40000.
  Write("two.wav", Wav(wavParts().Rate(44100).Data(Pcm(40480))));
  Start();
  int32_t id = AudioOpen("two.wav", kAudioCategorySound, false, 0);
  AudioPlay(id);
  ASSERT_EQ(SourceInt(id, AL_BUFFERS_QUEUED), 2);
  // Wait until the first buffer is done and unqueued for good.
  for (int i = 0; i < 400 && SourceInt(id, AL_BUFFERS_QUEUED) == 2; ++i) {
    Pause(5);
    AudioUpdate();
  }
  ASSERT_EQ(SourceInt(id, AL_BUFFERS_QUEUED), 1);
  // A restart would queue both buffers again, so a count that stays at 1 shows that the playing
  // sound was left alone.
  AudioPlay(id);
  EXPECT_EQ(SourceInt(id, AL_BUFFERS_QUEUED), 1);
  AudioPause(id);
  EXPECT_EQ(AudioGetStatus(id), kAudioStatusPaused);
  AudioPlay(id);
  EXPECT_EQ(AudioGetStatus(id), kAudioStatusPlaying);
  // Two buffers again: the paused sound was rewound and refilled, not resumed where it stood.
  EXPECT_EQ(SourceInt(id, AL_BUFFERS_QUEUED), 2);
  EXPECT_TRUE(PlayUntilStopped(id));
  EXPECT_EQ(Log().find("Error:"), std::string::npos) << Log();
}

// Two pairs are compared. AudioPausePlaying and AudioResumePlaying work on a remembered list, so a
// sound that was already paused stays paused. AudioPauseAll and AudioResumeAll go by the state
// alone and wake that one too.
TEST_F(AudioTest, PausePlayingRemembersOnlyThePlayingSounds) {
  Start();
  int32_t a = OpenLooping("loop.wav", 0), b = OpenLooping("loop.wav", 0), idle = OpenLooping("loop.wav", 0);
  AudioPlay(a);
  AudioPlay(b);
  AudioPause(b);
  AudioPausePlaying();
  EXPECT_EQ(AudioGetStatus(a), kAudioStatusPaused);
  EXPECT_EQ(AudioGetStatus(b), kAudioStatusPaused);
  AudioResumePlaying();
  EXPECT_EQ(AudioGetStatus(a), kAudioStatusPlaying);
  EXPECT_EQ(AudioGetStatus(b), kAudioStatusPaused);
  // A second resume with the same list must not disturb a sound that is playing again.
  AudioResumePlaying();  // the list is kept
  EXPECT_EQ(AudioGetStatus(a), kAudioStatusPlaying);

  AudioPauseAll();
  EXPECT_EQ(AudioGetStatus(a), kAudioStatusPaused);
  EXPECT_EQ(AudioGetStatus(b), kAudioStatusPaused);
  AudioResumeAll();
  EXPECT_EQ(AudioGetStatus(a), kAudioStatusPlaying);
  EXPECT_EQ(AudioGetStatus(b), kAudioStatusPlaying);
  // This sound was never played, so it was not paused either, and resuming all sounds must not
  // start it.
  EXPECT_EQ(AudioGetStatus(idle), kAudioStatusStopped);
  AudioStop(a);
  EXPECT_EQ(AudioGetStatus(a), kAudioStatusStopped);
  EXPECT_GE(AudioSoundGet(a)->emitter, 0);  // the emitter stays with the sound
  // Stopping empties the source's queue, so no old buffer can be heard at the next play.
  EXPECT_EQ(SourceInt(a, AL_BUFFERS_QUEUED), 0);
  EXPECT_EQ(Log().find("Error:"), std::string::npos) << Log();
}

TEST_F(AudioTest, ANonLoopingSoundStopsByItselfAfterItsData) {
  // More than four buffers' worth, so AudioUpdate has to refill.
  Write("long.wav", Wav(wavParts().Rate(96000).Data(Pcm(120000))));
  audiotest::OggFile(game.path() / "short.ogg", 44100, 0.3);
  Write("between.wav", Wav(wavParts().BeforeData(audiotest::Chunk("LIST", std::string(1234, 'x'))).Data(Pcm(3000))));
  Start();
  for (const char* name : {"long.wav", "short.ogg", "between.wav"}) {
    int32_t id = AudioOpen(name, kAudioCategorySound, false, 0);
    AudioPlay(id);
    EXPECT_EQ(AudioGetStatus(id), kAudioStatusPlaying) << name;
    EXPECT_TRUE(PlayUntilStopped(id)) << name;
    EXPECT_EQ(AudioGetStatus(id), kAudioStatusStopped) << name;
    // A stop alone could also come from a queue that ran dry; the mark shows that the data was
    // read to its end.
    EXPECT_TRUE(AudioSoundGet(id)->exhausted) << name;
  }
  EXPECT_EQ(Log().find("Error:"), std::string::npos) << Log();
}

// --- Volumes.

TEST_F(AudioTest, LevelsComeFromTheSettingsFileAndGoBackToIt) {
  // Levels are stored as percent. Text that is no number falls back to full level, and values
  // outside 0 to 100 are limited: 250 becomes 1.0 and -5 becomes 0.
  Write("settings.ini",
        "[Audio]\nApp Volume=abc\nMaster Volume=80\nMusic Volume=250\nSound Volume=-5\nVoice Volume=55\n");
  Start();
  EXPECT_FLOAT_EQ(AudioVolumeGetApp(), 1.0f);
  EXPECT_FLOAT_EQ(AudioVolumeGetMusic(), 1.0f);
  EXPECT_FLOAT_EQ(AudioVolumeGetSound(), 0.0f);
  EXPECT_FLOAT_EQ(AudioVolumeGetVoice(), 0.55f);

  int32_t music = OpenLooping("loop.wav", 0, kAudioCategoryMusic);
  int32_t voice = OpenLooping("loop.wav", 0, kAudioCategoryVoice);
  int32_t positioned = OpenLooping("loop.wav", 0, kAudioCategoryPositioned);
  for (int32_t id : {music, voice, positioned}) AudioPlay(id);
  // The gain is the product of the app level, the master level, the level of the category and the
  // sound's own volume. Here music is 1 × 0.8 × 1 × 1. The positioned sound follows the sound
  // level, which is 0, and is therefore silent.
  EXPECT_FLOAT_EQ(SourceGain(music), 0.8f);
  EXPECT_FLOAT_EQ(SourceGain(voice), 0.8f * 0.55f);
  EXPECT_FLOAT_EQ(SourceGain(positioned), 0.0f);
  // Sounds without a position are placed relative to the listener, so they do not change as the
  // listener moves; a positioned sound stays in world coordinates.
  EXPECT_EQ(SourceInt(music, AL_SOURCE_RELATIVE), AL_TRUE);
  EXPECT_EQ(SourceInt(positioned, AL_SOURCE_RELATIVE), AL_FALSE);

  AudioVolumeSet(music, 0.5);
  EXPECT_FLOAT_EQ(SourceGain(music), 0.4f);
  // The limit is applied to the stored volume, not just to the gain, so the product below counts
  // this sound's own volume as 1.
  AudioVolumeSet(music, 7.0);
  EXPECT_DOUBLE_EQ(AudioSoundGet(music)->volume, 1.0);
  AudioVolumeSetSound(0.25);
  AudioVolumeSetApp(0.5);
  AudioVolumeSetMusic(0.55);  // as a script sets 55 percent
  EXPECT_EQ(std::lround(AudioVolumeGetMusic() * 100.0), 55);
  // Changing a level reaches sounds that are already playing: 0.5 × 0.8 × 0.25 gives 0.1, and the
  // music's 0.5 × 0.8 × 0.55 gives 0.22.
  EXPECT_FLOAT_EQ(SourceGain(positioned), 0.5f * 0.8f * 0.25f);
  EXPECT_FLOAT_EQ(SourceGain(music), 0.5f * 0.8f * 0.55f);
  // A value that is not a number counts as silence, so it cannot spread into gains or into the
  // settings file.
  AudioVolumeSetVoice(std::nan(""));
  EXPECT_FLOAT_EQ(AudioVolumeGetVoice(), 0.0f);
  EXPECT_FLOAT_EQ(SourceGain(voice), 0.0f);
  // The levels are written on stopping, so the file is read after this.
  Stop();

  std::vector<std::string> lines = test::ReadLines(game.path() / "settings.ini");
  // Compares whole lines, so "Voice Volume=0" is not mistaken for a longer number.
  auto has = [&](const std::string& line) { return std::find(lines.begin(), lines.end(), line) != lines.end(); };
  EXPECT_TRUE(has("App Volume=50"));
  EXPECT_TRUE(has("Master Volume=80"));
  EXPECT_TRUE(has("Music Volume=55"));
  EXPECT_TRUE(has("Sound Volume=25"));
  EXPECT_TRUE(has("Voice Volume=0"));
}

// Needs neither the engine nor a device. Comparisons with a value that is not a number are false,
// so a plain range check could let it through; it has to come out as 0.
TEST(AudioVolumeClampTest, KeepsVolumesBetweenZeroAndOne) {
  const std::pair<double, double> cases[] = {
      {-0.5, 0.0}, {0.0, 0.0},          {0.3, 0.3},       {1.0, 1.0},
      {1.5, 1.0},  {std::nan(""), 0.0}, {-INFINITY, 0.0}, {INFINITY, 1.0},
  };
  for (auto [in, out] : cases) {
    // AudioVolumeClamp changes its argument in place, so it is given a copy and the input remains
    // for the failure message.
    double v = in;
    AudioVolumeClamp(v);
    EXPECT_DOUBLE_EQ(v, out) << in;
  }
}

}  // namespace
