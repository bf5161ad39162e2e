/*
 * Checks how the game's options travel between settings.ini and memory, and how requests to quit
 * steer the main loop. The option tests write a settings file, read it into the shared options,
 * sometimes change them, write them back and look at the stored keys. The quitting tests register
 * small counting states, change between them and watch the current state and what the loop's step
 * returns. Each test has its own folder and a freshly started engine, which must be running before
 * options or states are touched.
 */
#include <gtest/gtest.h>

#include "framework/rynIni.h"
#include "game/GameOptions.h"
#include "shell/GameMain.h"
#include "state/rynState.h"
#include "support/EngineStart.h"
#include "support/TestSupport.h"

namespace {

class GameMainTest : public ::testing::Test {
 protected:
  void SetUp() override { test::StartEngine(dir.path().string()); }
  void TearDown() override { test::StopEngine(); }
  // Registers a state whose update counts its ticks and may run an action.
  void Add(stateId id, std::function<void()> action = nullptr) {
    // The tick is counted before the action runs, so a tick that changes the state still counts
    // for the state it began in.
    StateSetUpdate(id, [this, id, action] {
      ++ticks[id];
      if (action) action();
      return 0;
    });
  }
  test::TempDir dir;
  std::map<stateId, int> ticks;
};

// Reading goes from the last entry to the first and skips empty ones, so A, empty, C becomes C, A.
// Writing numbers them from 1 and sets Count to 2. The old third key stays in the file, but it
// lies beyond Count.
TEST_F(GameMainTest, AchievementsReadInReverseAndWrittenBackRenumbered) {
  test::WriteFile(dir.path() / "settings.ini",
                  "[Achievements]\r\nCount=3\r\nAchievement1=A\r\nAchievement2=\r\nAchievement3=C\r\n"
                  "[Special Features]\r\nCount=1\r\nSpecialFeature1=Art\r\n");
  GameReadOptions();
  EXPECT_EQ(GameOptions().achievements, (utilArrayString{"C", "A"}));
  EXPECT_EQ(GameOptions().specialFeatures, (utilArrayString{"Art"}));
  GameWriteOptions();
  EXPECT_EQ(IniReadInteger("Achievements", "Count", 0), 2);
  EXPECT_EQ(IniReadString("Achievements", "Achievement1", ""), "C");
  EXPECT_EQ(IniReadString("Achievements", "Achievement2", ""), "A");
  EXPECT_EQ(IniReadString("Achievements", "Achievement3", ""), "C");
  // Options absent from the file are written too, with their default values.
  EXPECT_EQ(IniReadString("Controls", "Show Pointer", ""), "Yes");
  EXPECT_EQ(IniReadString("Audio", "Speech Bubble Speed", ""), "100");
}

TEST_F(GameMainTest, OptionsHaveTheirDefaultsWithoutSettings) {
  GameReadOptions();
  const gameOptions& o = GameOptions();
  EXPECT_EQ(o.controlMode, 1);
  EXPECT_EQ(o.hand, 2);
  EXPECT_TRUE(o.showPointer && o.showFlyovers && o.showTips && o.showSpeechBubbles);
  EXPECT_EQ(o.speechBubbleSpeed, 100);
  EXPECT_FALSE(o.showHotspotNames || o.largeBubbleText);
  EXPECT_TRUE(o.achievements.empty());
}

// The players' aids are read and written back under their own keys.
TEST_F(GameMainTest, TheAidsForPlayersAreKeptInTheSettings) {
  test::WriteFile(dir.path() / "settings.ini",
                  "[Controls]\r\nShow Hotspot Names=Yes\r\n[Audio]\r\nLarge Bubble Text=Yes\r\n");
  GameReadOptions();
  EXPECT_TRUE(GameOptions().showHotspotNames);
  EXPECT_TRUE(GameOptions().largeBubbleText);
  // Only one of the two is changed, to show that writing keeps them apart.
  GameOptions().showHotspotNames = false;
  GameWriteOptions();
  EXPECT_EQ(IniReadString("Controls", "Show Hotspot Names", ""), "No");
  EXPECT_EQ(IniReadString("Audio", "Large Bubble Text", ""), "Yes");
}

TEST_F(GameMainTest, CloseRequestsFollowTheState) {
  Add(kStateMainMenu), Add(kStateQuitConfirm), Add(kStateQuit), Add(kStateError);
  StateChange(kStateMainMenu);
  // False means that the game may not close yet: the request has only moved it to the
  // confirmation. In the quit and error states the answer is true at once.
  EXPECT_FALSE(GameQuitRequest());
  EXPECT_EQ(StateGetCurrent(), kStateQuitConfirm);
  EXPECT_FALSE(GameQuitRequest());
  EXPECT_EQ(StateGetCurrent(), kStateQuitConfirm);
  StateChange(kStateQuit);
  EXPECT_TRUE(GameQuitRequest());
  StateChange(kStateError);
  EXPECT_TRUE(GameQuitRequest());
}

// The first step returns true although its tick asked to quit, because the state is checked before
// the update. The second step finds the quit state and returns false without running that state's
// update.
TEST_F(GameMainTest, QuitRequestedDuringATickEndsTheLoopBeforeItsUpdate) {
  Add(kStateMainMenu, [] { StateChange(kStateQuit); });
  Add(kStateQuit);
  StateChange(kStateMainMenu);
  EXPECT_TRUE(GameStep());
  EXPECT_EQ(StateGetCurrent(), kStateQuit);
  EXPECT_FALSE(GameStep());
  EXPECT_EQ(ticks[kStateMainMenu], 1);
  EXPECT_EQ(ticks[kStateQuit], 0);
}

}  // namespace
