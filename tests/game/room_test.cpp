// Rooms: the depth-layer model and what it writes, the room scale, typed keys
// and clicks for the room script, the music's cross-fade and the room's sound
// effects.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cstdlib>
#include <set>

#include "audio/rynAudio.h"
#include "game/GameActions.h"
#include "game/GameFixture.h"
#include "game/GamePlay.h"
#include "game/GameRoom.h"
#include "game/GameSound.h"
#include "graphics/rynGraphics.h"
#include "graphics/rynModel.h"
#include "input/rynInput.h"
#include "platform/Platform.h"

namespace {

using gamefixture::gameTest;
using gamefixture::MatFile;
using gamefixture::matRunSpec;
using gamefixture::menuScriptPlan;

class RoomTest : public gameTest {
 protected:
  void SetUp() override {
    gameTest::SetUp();
    Menu("Bin\\Menus\\Main\\mainmenu.vmc", {"main", {}});
  }
  // Opens a logging script as the room script.
  void OpenRoomScript(const menuScriptPlan& menu) {
    // The ASSERT below returns from this helper only, so a test goes on after a failed load and
    // fails again at its later checks.
    Menu("Bin\\Rooms\\Test\\Scripts\\Test.vmc", menu);
    ASSERT_TRUE(RoomLoad("Test"));
  }
  // Returns the logged events of one script in order, with the tag cut off. The "started" line is
  // dropped, so expected lists hold only events.
  std::vector<std::string> Tagged(const std::string& tag) {
    std::vector<std::string> out;
    for (const std::string& e : Errors())
      if (e.rfind(tag + " ", 0) == 0 && e != tag + " started") out.push_back(e.substr(tag.size() + 1));
    return out;
  }
};

// The three runs cover 1270 + 30 + 3820 = 5120 pixels, exactly 1280 x 4. The second starts at
// column 1270 and needs 30 pixels where the row has 10 left, so it becomes two rectangles.
TEST_F(RoomTest, ARunPastTheRowEndIsSplitAndRectanglesOverlapByTwo) {
  File("Bin\\Rooms\\Split\\Background\\Depth Layers.mat",
       MatFile(1280, 4, {0x000000, 0x000030}, {{1270, 0}, {30, 1}, {1280 * 3 - 20, 0}}));
  ASSERT_TRUE(Start());
  RoomSetDepthBuffer("Split");
  modelId m = RoomDepthModel();
  ASSERT_GT(m, 0);
  struct corner {
    int index;
    float x, y, z;
  };
  // Each rectangle has four vertices in the order top left, bottom left, top right, bottom right,
  // so the second one starts at index 4. The right edge lies 2 past the run's end (1280 + 2 =
  // 1282), the bottom edge 2 below the row's top, and z is minus the entry's depth, 0x30 = 48.
  const corner expected[] = {
      {0, 0, 0, 0},      {3, 1272, 2, 0},                                          // the first run
      {4, 1270, 0, -48}, {5, 1270, 2, -48}, {6, 1282, 0, -48}, {7, 1282, 2, -48},  // 1270..1279 of row 0
      {8, 0, 1, -48},    {9, 0, 3, -48},    {10, 22, 1, -48},  {11, 22, 3, -48},   // 0..19 of row 1
  };
  for (const corner& c : expected) {
    modelVertex v = ModelGetVertex(m, c.index);
    EXPECT_EQ(v.x, c.x) << c.index;
    EXPECT_EQ(v.y, c.y) << c.index;
    EXPECT_EQ(v.z, c.z) << c.index;
  }
  // Two triangles per rectangle make polygon 3 the second triangle of the second rectangle. It
  // shares the edge between vertices 5 and 6 with the first.
  modelPolygon second = ModelGetPolygon(m, 3);
  EXPECT_EQ(second.corners[0].vertex, 6);
  EXPECT_EQ(second.corners[1].vertex, 5);
  EXPECT_EQ(second.corners[2].vertex, 7);
  // The last run fills the rest of row 1 and rows 2 and 3, ending exactly at
  // the map's end: six rectangles in all.
  EXPECT_EQ(ModelPolygonCount(m), 2 * 6);
  // An empty name drops the model, and a room without a map file leaves none either.
  RoomSetDepthBuffer("");
  EXPECT_EQ(RoomDepthModel(), -1);
  RoomSetDepthBuffer("Missing");
  EXPECT_EQ(RoomDepthModel(), -1);
}

TEST_F(RoomTest, DepthLayersWriteOnlyTheDepthBufferAndOnlyWhereAgentsAreDrawn) {
  // Layer depth 100 over columns 200..399 of rows 100..199, depth 0 elsewhere.
  std::vector<matRunSpec> runs;
  // Rows 100 to 199 take three runs, 200 + 200 + 880 = 1280; the other rows are one run of entry
  // 0.
  for (int y = 0; y < 800; ++y) {
    if (y >= 100 && y < 200)
      runs.insert(runs.end(), {{200, 0}, {200, 1}, {880, 0}});
    else
      runs.push_back({1280, 0});
  }
  File("Bin\\Rooms\\Test\\Background\\Depth Layers.mat", MatFile(1280, 800, {0x000000, 0x000064}, runs));
  ASSERT_TRUE(Start());
  OpenRoomScript({"room",
                  {},
                  {"AppRoomSetDepthBuffer"},
                  "object Color \"BACK\" display 1 order 0\n  left 0\n  top 0\n  width 1280\n  height 800\n"
                  "  color 0x3060C0\n  alpha 255\n  visible 1\n  enabled 1\nend\n"
                  "object Render \"LAYERS\" display 1 order 1\n  appRoutineName \"AppRenderDepthBuffer\"\nend\n",
                  "  push \"Test\"\n  callapp \"AppRoomSetDepthBuffer\"\n  pop\n"});
  ASSERT_GT(RoomDepthModel(), 0);
  auto depthAt = [](int x, int y) {
    // Starts at -1, which is no valid depth, so a read that fails cannot pass for a result.
    float d = -1;
    glReadPixels(x, 799 - y, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &d);
    return d;
  };
  auto colourAt = [](int x, int y) {
    uint8_t p[4] = {0, 0, 0, 0};
    glReadPixels(x, 799 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
  };
  // Without agents nothing reads the depth: the layers are not written.
  GameRender(false);
  glFinish();
  // 1.0 is the cleared value, so even the layer of depth 0, which would give 0.5, has not been
  // written.
  EXPECT_EQ(depthAt(300, 150), 1.0f);
  EXPECT_EQ(depthAt(10, 10), 1.0f);

  // Written where agents are drawn, the area given: inside it as the whole
  // model writes them (z = -depth in a projection from -500 to 500: window
  // depth 0.5 + depth / 1000), cut at its edges, untouched outside.
  RoomRenderDepthBuffer({250, 120, 420, 700});
  glFinish();
  // Depth 100 gives 0.5 + 100 / 1000 = 0.6. The point at x = 410 is inside the area but beyond the
  // layer, so it gets the 0.5 of depth 0.
  EXPECT_NEAR(depthAt(300, 150), 0.6, 0.002);
  EXPECT_NEAR(depthAt(399, 199), 0.6, 0.002);
  EXPECT_NEAR(depthAt(410, 150), 0.5, 0.002);
  EXPECT_NEAR(depthAt(300, 690), 0.5, 0.002);
  // This point lies in the layer but left of the area's edge at 250, so it keeps the cleared
  // value.
  EXPECT_EQ(depthAt(200, 150), 1.0f);
  EXPECT_EQ(depthAt(300, 110), 1.0f);
  EXPECT_EQ(depthAt(430, 150), 1.0f);
  EXPECT_EQ(depthAt(10, 10), 1.0f);
  // The points lie inside and outside the area, and all keep the backdrop's colour: the layers
  // leave the colour buffer alone.
  for (auto [x, y] : {std::pair{300, 150}, {10, 10}, {1279, 799}, {199, 100}}) EXPECT_EQ(colourAt(x, y), 0x3060C0u);
}

// Draws the whole model and then the cut version into a cleared depth buffer and compares every
// pixel, at three viewport sizes of the same 1.6 proportion.
TEST_F(RoomTest, DepthWrittenWhereAgentsAreIsTheWholeModelsDepthAtAnyScale) {
  // Shapes that stress the tiling: a disc, a diagonal band, two entries of
  // one depth side by side, and long runs that cross many row ends.
  auto entryAt = [](int x, int y) {
    if ((x - 400) * (x - 400) + (y - 300) * (y - 300) < 120 * 120) return 1;
    if (std::abs(x - y - 200) < 40) return x < 640 ? 2 : 3;
    return y > 700 && x > 1000 ? 4 : 0;
  };
  std::vector<matRunSpec> runs;
  // Walks the map as one line of pixels, so a run continues over the end of a row. Runs stop at
  // 65535, the largest length that fits in 16 bits, and an equal run follows.
  for (int i = 0; i < 1280 * 800; ++i) {
    const int e = entryAt(i % 1280, i / 1280);
    if (!runs.empty() && runs.back().entry == e && runs.back().length < 65535)
      ++runs.back().length;
    else
      runs.push_back({1, e});
  }
  File("Bin\\Rooms\\Shapes\\Background\\Depth Layers.mat",
       MatFile(1280, 800, {0x000000, 0x000064, 0x00001E, 0xFF001E, 0x0000C8}, runs));
  ASSERT_TRUE(Start());
  RoomSetDepthBuffer("Shapes");
  const modelId model = RoomDepthModel();
  ASSERT_GT(model, 0);
  GraphicsProjection2D(1280, 800);
  auto depths = [](int width, int height) {
    std::vector<float> d(size_t(width) * size_t(height));
    glFinish();
    glReadPixels(0, 0, width, height, GL_DEPTH_COMPONENT, GL_FLOAT, d.data());
    return d;
  };
  auto clear = [] {
    // OpenGL clears the depth buffer only while depth writing is on, and a draw before this may
    // have left it off.
    glDepthMask(GL_TRUE);
    glClear(GL_DEPTH_BUFFER_BIT);
  };
  for (auto [width, height] : {std::pair{1280, 800}, {1000, 625}, {1728, 1080}}) {
    SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
    glViewport(0, 0, width, height);
    clear();
    // OpenGL writes no depth while the depth test is disabled, so it is turned on. GL_ALWAYS then
    // lets every fragment through, so where rectangles overlap the one drawn last counts.
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_ALWAYS);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    ModelDraw(model);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    const std::vector<float> whole = depths(width, height);
    clear();
    RoomRenderDepthBuffer({0, 0, 1280, 800});
    const std::vector<float> cut = depths(width, height);
    size_t differ = 0;
    // The depths must be equal to the bit; no tolerance is allowed here.
    for (size_t i = 0; i < whole.size(); ++i) differ += whole[i] != cut[i];
    EXPECT_EQ(differ, 0u);
    // The five entries give four depths, 0, 100, 30 and 200, because 0x00001E and 0xFF001E differ
    // in colour but share the low byte. A pixel left unwritten would add the cleared 1.0 as a
    // fifth value.
    EXPECT_EQ(std::set<float>(whole.begin(), whole.end()).size(), 4u);  // the four depths, nothing unwritten
  }
  glViewport(0, 0, 1280, 800);
}

TEST_F(RoomTest, RoomScaleFollowsItsLineAndDepthOrderNumbers) {
  ASSERT_TRUE(Start());
  EXPECT_FLOAT_EQ(AgentRoomScale(500), 1.0f);  // (1, 100, 1, 100)
  // The numbers are a y with its percentage, twice: 50% at 100 and 150% at 700. At 400, halfway,
  // that is 100%; at 1000 it is 50 + 900 / 600 * 100 = 200%.
  RoomSetScale({100, 50, 700, 150});
  EXPECT_FLOAT_EQ(AgentRoomScale(400), 1.0f);
  EXPECT_FLOAT_EQ(AgentRoomScale(100), 0.5f);
  EXPECT_FLOAT_EQ(AgentRoomScale(1000), 2.0f);  // the line goes on past y2
  // Both points have the same y, so no slope can be computed; the second percentage, 60, applies.
  RoomSetScale({300, 80, 300, 60});
  EXPECT_FLOAT_EQ(AgentRoomScale(0), 0.6f);
  // Both results fit (255 - first) * 10000 + second + 1. The first argument therefore outweighs
  // any y of the 800 rows.
  EXPECT_EQ(AgentDepthOrder(0, 0), 2550001);
  EXPECT_EQ(AgentDepthOrder(255, 799), 800);
}

TEST_F(RoomTest, TypedKeysReachTheRoomScriptWithTheirCaseAndShiftedSigns) {
  ASSERT_TRUE(Start());
  OpenRoomScript({"room", {}});
  const int32_t menu = InputControlSetMenu();
  // A press and its release; the events stay queued until RoomTypedKeys reads them.
  auto type = [&](inputCode code) {
    InputFeed(menu, code, 100);
    InputFeed(menu, code, 0);
  };
  const inputCode kA = 11, k1 = 1, kSpace = 104, kBackspace = 20, kF1 = 38, kNumpad1 = 73, kLeftShift = 101,
                  kRightShift = 102, kBackslash = 19, kQuote = 96;
  type(kA);
  type(k1);
  type(kSpace);
  type(kBackspace);
  // F1 and the numpad's 1 send the script nothing: no entry for them follows BACKSPACE in the
  // expected list.
  type(kF1);
  type(kNumpad1);
  InputFeed(menu, kLeftShift, 100);
  type(kA);
  type(k1);
  type(kBackslash);
  InputFeed(menu, kLeftShift, 0);
  type(kQuote);
  // Shift let go before the key it shifted.
  InputFeed(menu, kRightShift, 100);
  // Shift counts as it was when the key went down, so this gives "!" although shift is released
  // first.
  InputFeed(menu, k1, 100);
  InputFeed(menu, kRightShift, 0);
  InputFeed(menu, k1, 0);
  // Two things are checked with shift held here. The keys queued earlier must not turn into
  // shifted ones, and the quote typed after the first read must still come out as a double quote,
  // so the shift state has to carry over from one read to the next.
  InputFeed(menu, kRightShift, 100);  // still held when the tick reads the keys
  RoomTypedKeys(GameScriptGet(kScriptRoom));
  type(kQuote);
  RoomTypedKeys(GameScriptGet(kScriptRoom));
  EXPECT_EQ(Tagged("room"),
            (std::vector<std::string>{"a 2", "1 2", "  2", "BACKSPACE 2", "A 2", "! 2", "| 2", "' 2", "! 2", "\" 2"}));
}

TEST_F(RoomTest, ClicksReachTheRoomScriptOnRelease) {
  ASSERT_TRUE(Start());
  OpenRoomScript({"room", {}});
  const int32_t menu = InputControlSetMenu();
  const inputCode kMouseLeft = 114, kMouseRight = 116;
  InputFeed(menu, kMouseLeft, 100);
  InputFeed(menu, kMouseLeft, 0);
  InputFeed(menu, kMouseRight, 100);
  InputFeed(menu, kMouseRight, 0);
  // One read delivers both clicks in order. Each press and release pair makes a single event.
  RoomInput();
  RoomInput();  // the events were taken
  EXPECT_EQ(Tagged("room"), (std::vector<std::string>{"LEFTCLICK -4", "RIGHTCLICK -9"}));
}

// Replaces the music's clock with the field now, so a fade advances only when a test changes that
// number and its volumes can be checked exactly.
class MusicTest : public RoomTest {
 protected:
  void SetUp() override {
    RoomTest::SetUp();
    File("a.wav", gamefixture::WavFile(22050));
    File("b.wav", gamefixture::WavFile(22050));
    File("short.wav", gamefixture::WavFile(200));
    MusicSetClockSource([this] { return now; });
  }
  void TearDown() override {
    // The clock source captures this fixture, so it has to be removed before the fixture is
    // destroyed.
    MusicSetClockSource(nullptr);
    RoomTest::TearDown();
  }
  double Volume(int32_t id) {
    const soundData* s = AudioSoundGet(id);
    // A closed sound gives -1, which cannot be mistaken for a sound that is open at volume 0.
    return s ? s->volume : -1;
  }
  uint32_t now = 5000;
};

TEST_F(MusicTest, ACrossFadeRaisesTheNewPieceAndClosesTheOld) {
  ASSERT_TRUE(Start());
  if (!AudioEnabled()) GTEST_SKIP() << "no sound device";
  MusicPlay("a.wav", 0);
  int32_t a = MusicState().current;
  ASSERT_GT(a, 0);
  EXPECT_EQ(Volume(a), 0.0);
  MusicFadeStep(now);  // fade time 0: full volume at the next step
  EXPECT_EQ(Volume(a), 1.0);

  MusicPlay("b.wav", 1000);
  int32_t b = MusicState().current;
  EXPECT_EQ(MusicState().previous, a);
  // The fade runs from 5000 to 6000, so after 250 a quarter is done: the new piece is at 0.25 and
  // the old one at 0.75.
  now += 250;
  MusicFadeStep(now);
  EXPECT_NEAR(Volume(b), 0.25, 1e-9);
  EXPECT_NEAR(Volume(a), 0.75, 1e-9);
  // The playing piece again: nothing changes, not even the fade.
  MusicPlay("b.wav", 0);
  EXPECT_EQ(MusicState().current, b);
  EXPECT_EQ(MusicState().fadeEnd, 6000u);
  now += 750;
  MusicFadeStep(now);
  EXPECT_EQ(Volume(b), 1.0);
  EXPECT_EQ(MusicState().previous, -1);
  EXPECT_EQ(AudioSoundGet(a), nullptr) << "the old piece is closed";
  // A fade started at the end of the tick counter's range carries over.
  now = 0xFFFFFF00u;
  MusicPlay("a.wav", 512);
  // The fade's end, 0xFFFFFF00 + 512, wraps around to 0x100, and the clock now wraps to 0. Half of
  // the fade has passed, which only comes out right if the difference is taken in unsigned
  // arithmetic.
  now += 256;
  MusicFadeStep(now);
  EXPECT_NEAR(Volume(MusicState().current), 0.5, 1e-9);
}

TEST_F(MusicTest, FinishedEffectsCompleteTheirActionAndLoopingOnesStay) {
  ASSERT_TRUE(Start());
  if (!AudioEnabled()) GTEST_SKIP() << "no sound device";
  OpenRoomScript({"room", {}});
  scriptId room = GameScriptGet(kScriptRoom);
  // Both effects are started under action 7, but only the one that ends may keep it pending;
  // otherwise the action would never complete.
  int32_t looping = SoundEffectPlay(room, 7, "a.wav", true, true);
  int32_t once = SoundEffectPlay(room, 7, "short.wav", false, true);
  ASSERT_GT(looping, 0);
  ASSERT_GT(once, 0);
  EXPECT_TRUE(ActionsPending(room, 7));
  EXPECT_EQ(SoundEffectPlay(room, 7, "missing.wav", false, true), -1);
  // The sound plays in real time, so the loop polls, sleeping about a second in total at most, and
  // stops as soon as one effect is left.
  for (int i = 0; i < 100 && SoundEffectCount() > 1; ++i) {
    AudioUpdate();
    SoundEffectsCollect();
    PlatformSleep(10);
  }
  EXPECT_EQ(SoundEffectCount(), 1);
  EXPECT_FALSE(ActionsPending(room, 7)) << "the looping effect carries no action";
  EXPECT_EQ(AudioGetStatus(looping), kAudioStatusPlaying);
  // A room change closes it.
  OpenRoomScript({"room", {}});
  EXPECT_EQ(SoundEffectCount(), 0);
  EXPECT_EQ(AudioSoundGet(looping), nullptr);
}

TEST_F(RoomTest, TheCapturedBackgroundIsTheDimmedPictureAndSurvivesADisplaySwitch) {
  ASSERT_TRUE(Start());
  OpenRoomScript({"room",
                  {},
                  {},
                  "object Color \"BACK\" display 1 order 0\n  left 0\n  top 0\n  width 1280\n  height 800\n"
                  "  color 0x3060C0\n  alpha 255\n  visible 1\n  enabled 0\nend\n"});
  GameScreenShot();
  int32_t w = 0, h = 0;
  GameBackgroundSize(w, h);
  EXPECT_EQ(w, 1280);
  EXPECT_EQ(h, 800);
  ASSERT_GT(GameBackgroundModel(), 0);
  // A room that draws nothing shows the background alone: the grey level
  // (0x30 + 0x60 + 0xC0) / 3 * 2 / 3 = 74, in blue only.
  OpenRoomScript({"room", {}});
  auto centre = [] {
    GameRender(false);
    glFinish();
    uint8_t p[4] = {0, 0, 0, 0};
    glReadPixels(640, 400, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
  };
  EXPECT_EQ(centre(), 74u);
  GameDisplayReset(false);
  EXPECT_EQ(centre(), 74u) << "rebuilt from the kept picture";
  // With the background closed the same room renders black, which confirms that the 74 came from
  // the captured picture.
  GameBackgroundClose();
  EXPECT_EQ(GameBackgroundModel(), -1);
  EXPECT_EQ(centre(), 0u);
}

}  // namespace
