// Speech bubbles: how long a speech lasts, how its text is wrapped, where
// the bubble and its tail go, what is drawn, and how speeches end.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include "audio/rynAudio.h"
#include "framework/rynBytes.h"
#include "game/GameActions.h"
#include "game/GameAgents.h"
#include "game/GameDialog.h"
#include "game/GameFixture.h"
#include "game/GameMenuStates.h"
#include "game/GameOptions.h"
#include "game/GamePlay.h"
#include "game/GameRoom.h"
#include "graphics/rynFont.h"
#include "platform/Platform.h"
#include "shell/GameMain.h"

namespace {

// Fixed-width measure: every character 10 units.
int32_t Width(const std::string& s) { return int32_t(s.size()) * 10; }

TEST(DialogWrap, LinesOfAboutEqualWidth) {
  // Narrower than the line width: one line, upper case.
  EXPECT_EQ(DialogWrap("Hello there", 400, Width, 10), (std::vector<std::string>{"HELLO THERE"}));
  // Twenty four-letter words: 1000 units over lines of 400 make 3 lines of
  // about 333: 7, 7 and 6 words.
  std::string text;
  for (int i = 0; i < 20; ++i) text += (i ? " " : "") + std::string("word");
  std::vector<std::string> lines = DialogWrap(text, 400, Width, 10);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].size(), 34u);
  EXPECT_EQ(lines[1].size(), 34u);
  EXPECT_EQ(lines[2].size(), 29u);
  // Empty text, a zero measure and a zero width never divide by zero.
  EXPECT_EQ(DialogWrap("", 400, Width, 10), (std::vector<std::string>{""}));
  EXPECT_EQ(DialogWrap(
                "a b", 0, [](const std::string&) { return 0; }, 0)
                .size(),
            1u);
}

class DialogTest : public gamefixture::gameTest {
 protected:
  void SetUp() override {
    gameTest::SetUp();
    Menu("Bin\\Menus\\Main\\mainmenu.vmc", {"main", {}});
    // Pieces of 40 x 40 (20 x 20 on screen): white frame, red tails.
    for (const char* piece : {"Top Left", "Top", "Top Right", "Left", "Center", "Right", "Bottom Left", "Bottom",
                              "Bottom Right", "Tail Point Left", "Tail Point Right"}) {
      const bool tail = std::string(piece).rfind("Tail", 0) == 0;
      File(std::string("Bubbles\\Plain ") + piece + ".gif", SolidGif(tail ? 0xFF0000 : 0xFFFFFF));
    }
    File("voice.wav", gamefixture::WavFile(44100));  // 2000 ms at 22050 Hz
    ASSERT_TRUE(Start());
    BubbleTypeOpen(1, "Bubbles\\Plain");
    sam = AgentAdd("Sam");
    AgentMove(sam, 640, 600);
    StateSetTime(kStateGame, 10000);
  }
  // A 40 x 40 GIF of one colour. The LZW codes stay 3 bits wide: a clear
  // code before every two pixels keeps the table from growing.
  static std::string SolidGif(uint32_t rgb) {
    byteWriter w;
    w.Text("GIF89a");
    w.U16(40);
    w.U16(40);
    w.U8(0x80);  // a global table of two colours
    w.U8(0);
    w.U8(0);
    w.U8(uint8_t(rgb >> 16));
    w.U8(uint8_t(rgb >> 8));
    w.U8(uint8_t(rgb));
    w.U8(0);
    w.U8(0);
    w.U8(0);
    w.U8(0x2C);
    w.U16(0);
    w.U16(0);
    w.U16(40);
    w.U16(40);
    w.U8(0);
    w.U8(2);  // minimum code size: clear 4, end 5
    std::vector<uint8_t> data;
    uint32_t bits = 0;
    int count = 0;
    auto code = [&](uint32_t c) {
      bits |= c << count;
      count += 3;
      while (count >= 8) {
        data.push_back(uint8_t(bits));
        bits >>= 8;
        count -= 8;
      }
    };
    for (int i = 0; i < 40 * 40; i += 2) {
      code(4);
      code(0);
      code(0);
    }
    code(5);
    if (count > 0) data.push_back(uint8_t(bits));
    for (size_t at = 0; at < data.size(); at += 255) {
      const size_t n = std::min<size_t>(255, data.size() - at);
      w.U8(uint8_t(n));
      w.Bytes(std::span<const uint8_t>(data.data() + at, n));
    }
    w.U8(0);
    w.U8(0x3B);
    return w.AsString();
  }
  const dialog& Speech() { return AgentAt(sam)->speech; }
  void Say(const std::string& text, const std::string& voice = "", int32_t type = 1, int32_t width = 0) {
    AgentSay(1, 0, "Sam", voice, text, "", type, true, width, true);
  }
  int32_t sam = 0;
};

TEST_F(DialogTest, BubbleTypesAndTheirPieces) {
  ASSERT_EQ(BubbleTypeCount(), 2);
  EXPECT_EQ(BubbleTypeGet(0)->pieces[kPieceTop], -1);
  const bubbleType* plain = BubbleTypeGet(1);
  EXPECT_EQ(plain->pieceWidth, 19);
  EXPECT_EQ(plain->pieceHeight, 19);
  for (modelId piece : plain->pieces) EXPECT_GT(piece, 0);
  // A second prefix keeps the pieces already loaded; a negative type does nothing.
  modelId top = plain->pieces[kPieceTop];
  BubbleTypeOpen(1, "Bubbles\\Other");
  EXPECT_EQ(BubbleTypeGet(1)->pieces[kPieceTop], top);
  BubbleTypeOpen(-1, "Bubbles\\Plain");
  EXPECT_EQ(BubbleTypeCount(), 2);
  BubbleTypesClose();
  EXPECT_EQ(BubbleTypeCount(), 0);
}

TEST_F(DialogTest, ASpeechLastsByItsTextOrItsVoice) {
  const std::string forty(40, 'a');
  struct row {
    int32_t speed;
    const char* voice;
    double level;
    uint32_t length;
  };
  for (const row& r :
       {row{100, "", 1.0, 3000}, row{50, "", 1.0, 1500}, row{50, "voice.wav", 0.0, 1000},
        row{100, "voice.wav", 0.0, 2000}, row{50, "voice.wav", 1.0, 2000}, row{100, "missing.wav", 1.0, 3000}}) {
    SCOPED_TRACE(std::to_string(r.speed) + " " + r.voice + " " + std::to_string(r.level));
    GameOptions().speechBubbleSpeed = r.speed;
    AudioVolumeSetVoice(r.level);
    Say(forty, r.voice);
    EXPECT_EQ(Speech().start, 10000u);
    EXPECT_EQ(Speech().end - Speech().start, r.length);
    EXPECT_EQ(Speech().lipSyncText, std::string(40, 'A'));
    if (r.level == 0) {
      EXPECT_EQ(Speech().voice, 0);  // no sound plays
    }
  }
  // A voice that plays keeps the speech going past its end.
  AudioVolumeSetVoice(1.0);
  Say("Hi", "voice.wav");
  ASSERT_GT(Speech().voice, 0);
  EXPECT_EQ(AudioGetStatus(Speech().voice), kAudioStatusPlaying);
  StateSetTime(kStateGame, 12500);
  AgentSpeechUpdate(sam);
  EXPECT_NE(Speech().end, 0u);
  AudioStop(Speech().voice);
  AgentSpeechUpdate(sam);
  EXPECT_EQ(Speech().end, 0u);
}

TEST_F(DialogTest, BadTypesAndEmptyTextKeepTheGameGoing) {
  Say("First words");
  for (int32_t type : {2, -1, 300}) {
    Say("Never shown", "", type);
    EXPECT_TRUE(Logged("AgentSay - Invalid bubble type \"" + std::to_string(type) + "\".  Dialog not run."));
    EXPECT_EQ(Speech().text, "First words");
  }
  Say("");
  EXPECT_EQ(Speech().end, Speech().start);
  EXPECT_EQ(Speech().lines.size(), 1u);
  AgentSay(1, 0, "Nobody", "", "Hello", "", 1, true, 0, true);
  GameRender(false);  // drawing an empty bubble is fine too
}

TEST_F(DialogTest, TheBubbleSitsAboveTheFeetAndStaysOnThePicture) {
  const int32_t pw = 19;
  Say("Three lines of text about equal in their width when wrapped", "", 1, 200);
  const dialog centred = Speech();
  ASSERT_EQ(centred.lines.size(), 3u);
  const int32_t w = pw * (centred.columns + 2);
  EXPECT_NEAR(centred.x + w / 2, 640, pw);
  const int32_t lineHeight = FontGetHeight(FontFindByName(GamePrimaryDisplay(), "Bin\\Common\\Fonts\\Cubes.fot")) + 2;
  EXPECT_EQ(centred.y, 600 - 3 * lineHeight - 2 * pw);
  EXPECT_EQ(centred.tailModel, BubbleTypeGet(1)->pieces[kPieceTailRight]);  // standing left
  // Near the left edge the bubble is pushed to x = -ox and its tail moves
  // left by the same amount relative to it.
  DialogSetOffset(30, 0);
  AgentMove(sam, 10 - 640, 0);
  Say("Three lines of text about equal in their width when wrapped", "", 1, 200);
  const int32_t unpushed = centred.x - 630;
  EXPECT_EQ(Speech().x, -30);
  EXPECT_EQ(Speech().tailX, centred.tailX + (30 + unpushed));
  // At the right and top edges.
  DialogSetOffset(0, 0);
  AgentMove(sam, 1270 - 10, -580);
  Say("Three lines of text about equal in their width when wrapped", "", 1, 200);
  EXPECT_EQ(Speech().x + w, 1280);
  EXPECT_EQ(Speech().y, 0);
  // Facing right the tail points left.
  AgentAt(sam)->currentCycle = kCycleStandRight;
  Say("Hi");
  EXPECT_EQ(Speech().tailModel, BubbleTypeGet(1)->pieces[kPieceTailLeft]);
}

TEST_F(DialogTest, BubblesAreDrawnUnlessAVoiceReplacesThem) {
  Menu("Bin\\Rooms\\Test\\Scripts\\Test.vmc",
       {"room",
        {},
        {},
        "object Color \"BACK\" display 1 order 0\n  left 0\n  top 0\n  width 1280\n  height 800\n"
        "  color 0x000040\n  alpha 255\n  visible 1\n  enabled 0\nend\n"
        "object Render \"BUBBLES\" display 1 order 1\n  appRoutineName \"AppRenderDialog\"\nend\n"});
  ASSERT_TRUE(RoomLoad("Test"));
  auto colourAt = [](int x, int y) {
    uint8_t p[4] = {0, 0, 0, 0};
    glReadPixels(x, 799 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
  };
  const int32_t ph = 19;
  Say("Three lines of text about equal in their width when wrapped", "", 1, 200);
  const dialog d = Speech();
  ASSERT_GE(d.rows, 2);
  GameRender(false);
  glFinish();
  EXPECT_EQ(colourAt(d.x + 2, d.y + 2), 0xFFFFFFu);
  EXPECT_EQ(colourAt(d.x - 2, d.y + 2), 0x000040u);
  EXPECT_EQ(colourAt(d.x + d.tailX + 10, d.y + ph * (d.rows - 1) + 10), 0xFF0000u);
  // Some text is drawn in black inside the bubble.
  bool black = false;
  for (int y = d.y + d.lines[0].y; y < d.y + d.lines[0].y + 14 && !black; ++y)
    for (int x = d.x + d.lines[0].x; x < d.x + d.lines[0].x + 60 && !black; ++x) black = colourAt(x, y) == 0;
  EXPECT_TRUE(black);

  // "Show Speech Bubbles" off: a speech with a voice that plays shows none,
  // one without a voice still does.
  GameOptions().showSpeechBubbles = false;
  AudioVolumeSetVoice(1.0);
  Say("Three lines of text about equal in their width when wrapped", "voice.wav", 1, 200);
  ASSERT_GT(Speech().voice, 0);
  GameRender(false);
  glFinish();
  EXPECT_EQ(colourAt(d.x + 2, d.y + 2), 0x000040u);
  Say("Three lines of text about equal in their width when wrapped", "", 1, 200);
  GameRender(false);
  glFinish();
  EXPECT_EQ(colourAt(d.x + 2, d.y + 2), 0xFFFFFFu);
}

// The game's large font, built once per test program.
const std::string& LargeFont() {
  static std::string font = [] {
    test::TempDir tmp;
    std::string out = (tmp.path() / "Cubes Large.fot").string();
    test::Run({test::HlcPath(), "font", "build", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "20", out});
    return test::ReadFile(out);
  }();
  return font;
}

// The rows of a bubble's first line that hold black text pixels.
int InkRows(const dialog& d) {
  GameRender(false);
  glFinish();
  // Only the first line: as high as the lines are apart.
  const int x0 = d.x + d.lines[0].x, y0 = d.y + d.lines[0].y, w = 80;
  const int h = d.lines.size() > 1 ? d.lines[1].y - d.lines[0].y : 20;
  std::vector<uint8_t> p(size_t(w * h * 4));
  glReadPixels(x0, 799 - (y0 + h - 1), w, h, GL_RGBA, GL_UNSIGNED_BYTE, p.data());
  int rows = 0;
  for (int r = 0; r < h; ++r) {
    bool ink = false;
    for (int c = 0; c < w && !ink; ++c) ink = p[size_t((r * w + c) * 4)] < 80;
    rows += ink;
  }
  return rows;
}

class LargeTextTest : public DialogTest {
 protected:
  void SetUp() override {
    File("Bin\\Common\\Fonts\\Cubes Large.fot", LargeFont());
    DialogTest::SetUp();
    Menu("Bin\\Rooms\\Test\\Scripts\\Test.vmc",
         {"room",
          {},
          {},
          "object Color \"BACK\" display 1 order 0\n  left 0\n  top 0\n  width 1280\n  height 800\n"
          "  color 0x000040\n  alpha 255\n  visible 1\n  enabled 0\nend\n"
          "object Render \"BUBBLES\" display 1 order 1\n  appRoutineName \"AppRenderDialog\"\nend\n"});
    ASSERT_TRUE(RoomLoad("Test"));
  }
};

// With "Large Bubble Text" on, a speech is laid out and drawn in the large
// game font: taller lines, fewer words to a line of the same width, taller
// letters on the screen. A speech started before the change keeps its size.
TEST_F(LargeTextTest, LargeBubbleTextIsLaidOutAndDrawnLarger) {
  const std::string text = "Three lines of text about equal in their width when wrapped";
  Say(text, "", 1, 200);
  const dialog normal = Speech();
  const int normalInk = InkRows(normal);
  GameOptions().largeBubbleText = true;
  EXPECT_FALSE(Speech().large);
  EXPECT_EQ(InkRows(Speech()), normalInk);
  Say(text, "", 1, 200);
  const dialog large = Speech();
  EXPECT_TRUE(large.large);
  ASSERT_GE(normal.lines.size(), 2u);
  ASSERT_GE(large.lines.size(), 2u);
  EXPECT_GT(large.lines.size(), normal.lines.size());
  EXPECT_GT(large.lines[1].y - large.lines[0].y, (normal.lines[1].y - normal.lines[0].y) * 4 / 3);
  EXPECT_GT(large.rows, normal.rows);
  const int largeInk = InkRows(large);
  EXPECT_GT(normalInk, 5);
  EXPECT_GT(largeInk, normalInk * 4 / 3) << "normal " << normalInk;
}

// A game without the large font draws large bubble text in the game font.
TEST_F(DialogTest, WithoutTheLargeFontLargeTextKeepsTheGameFont) {
  const std::string text = "Three lines of text about equal in their width when wrapped";
  Say(text, "", 1, 200);
  const dialog normal = Speech();
  GameOptions().largeBubbleText = true;
  Say(text, "", 1, 200);
  EXPECT_EQ(Speech().lines.size(), normal.lines.size());
  EXPECT_EQ(Speech().rows, normal.rows);
  GameOptions().largeBubbleText = false;
}

TEST_F(DialogTest, AdvancingEndsEverySpeechAtTheNextUpdate) {
  int32_t anna = AgentAdd("Anna");
  AudioVolumeSetVoice(1.0);
  Say("A long speech that would last for a good while", "voice.wav");
  AgentSay(1, 0, "Anna", "", "Me too, for quite a while longer", "", 1, false, 0, false);
  ASSERT_TRUE(ActionsPending(1, 0));
  DialogAdvance();
  EXPECT_EQ(Speech().end, 10000u);
  EXPECT_NE(AudioGetStatus(Speech().voice), kAudioStatusPlaying);
  StateSetTime(kStateGame, 10001);
  AgentSpeechUpdate(sam);
  AgentSpeechUpdate(anna);
  EXPECT_EQ(Speech().end, 0u);
  EXPECT_EQ(AgentAt(anna)->speech.end, 0u);
  EXPECT_FALSE(ActionsPending(1, 0));
}

TEST_F(DialogTest, AScriptWaitsForItsSpeechToEnd) {
  Menu("Bin\\Rooms\\Talk\\Scripts\\Talk.vmc",
       {"room",
        {},
        {"AppBubbleOpen", "AppAgentSay", "AppActionsDone"},
        "",
        "",
        "  jeq %a1, 1, enter\n",
        "enter:\n"
        "  push \"Bubbles\\\\Plain\"\n  push 1\n  callapp \"AppBubbleOpen\"\n  pop\n  pop\n"
        "  push true\n  push 0\n  push true\n  push 1\n  push \"\"\n  push \"Hi\"\n  push \"\"\n  push \"Sam\"\n"
        "  callapp \"AppAgentSay\"\n  pop\n  pop\n  pop\n  pop\n  pop\n  pop\n  pop\n  pop\n"
        "wait:\n  yield\n  push false\n  callapp \"AppActionsDone\"\n  jeq %l0, true, done\n  pop\n  jmp wait\n"
        "done:\n  pop\n  push \"spoken\"\n  callapp \"AppLog\"\n  pop\n  ret\n"});
  ASSERT_TRUE(RoomLoad("Talk"));
  StateChange(kStateGame);
  Ticks(2);
  EXPECT_NE(Speech().end, 0u);
  EXPECT_FALSE(Logged("spoken"));
  for (int i = 0; i < 100 && !Logged("spoken"); ++i) {
    PlatformSleep(20);
    Ticks(1);
  }
  EXPECT_TRUE(Logged("spoken")) << test::ReadFile(dir.path() / "results.log");
  EXPECT_EQ(Speech().end, 0u);
}

}  // namespace
