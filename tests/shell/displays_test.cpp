// The game's display: opened by the start sequence in a real window, switched
// to full screen and back, released and rebuilt by the focus handlers, closed
// at shutdown; the window's close box asks the game to quit.
#include <gtest/gtest.h>

#include "framework/rynIni.h"
#include "graphics/FakeMonitors.h"
#include "graphics/rynGraphics.h"
#include "input/rynInput.h"
#include "shell/GameMain.h"
#include "shell/UntMain.h"
#include "state/rynState.h"
#include "support/EngineStart.h"
#include "support/TestSupport.h"

namespace {

// Tests call Start themselves instead of relying on SetUp, because the settings file and the
// monitors must be in place before the engine starts.
class DisplaysTest : public ::testing::Test {
 protected:
  // Empty settings mean that no settings file is written, so the game's defaults apply. An empty
  // monitor list leaves the current monitor source in place.
  void Start(const std::string& settings, std::vector<test::fakeMonitor> monitors = {}) {
    if (!settings.empty()) test::WriteFile(dir.path() / "settings.ini", settings);
    if (!monitors.empty()) PlatformSetMonitorSource(std::make_unique<test::fakeMonitorSource>(std::move(monitors)));
    test::StartEngine(dir.path().string(), {"-quiet"});
    // Stand-ins for the game's states, registered first so that the game's
    // own (which load menu scripts this folder lacks) are refused.
    for (stateId id : {kStateMainMenu, kStateQuit, kStateQuitConfirm, kStateError}) {
      StateSetEnter(id, [](stateId) { return 1; });
      // The update only counts its calls, which lets a test tell whether a pass reached the
      // state's tick.
      StateSetUpdate(id, [this, id] {
        ++ticks[id];
        return 0;
      });
    }
    started = true;
  }
  void TearDown() override {
    // A test that ended before Start finished has no engine to stop. Otherwise the game is marked
    // as not running first, then the displays are closed while the engine they depend on is still
    // up.
    if (!started) return;
    MainSetGameRunning(false);
    MainCloseDisplays();
    test::StopEngine();
  }
  // Returns the log's error lines in their order, without the seven characters of "Error: ".
  // Comparing the whole list also catches errors a test did not expect.
  std::vector<std::string> Errors() {
    std::vector<std::string> errors;
    for (const std::string& line : test::ReadLines(dir.path() / "results.log"))
      if (line.rfind("Error: ", 0) == 0) errors.push_back(line.substr(7));
    return errors;
  }
  // Handles messages for about 100 ms, because a window system applies moves and size changes some
  // time after they are asked for. Call it before reading a window's place or size.
  void Pump() {
    for (int i = 0; i < 10; ++i) {
      MainProcessMessages();
      PlatformSleep(10);
    }
  }
  // Looked up afresh on each call, so a test does not hold on to a window across a rebuild of the
  // displays.
  platformWindow Window() { return MainDisplayWindow(GamePrimaryDisplay()); }
  test::TempDir dir;
  bool started = false;
  std::map<stateId, int> ticks;
  // The test folder has no font, so GameInit fails at this step. The display is already open by
  // then, which is why tests may ignore the result of GameInit and go on using it.
  const std::string kFont = "FontOpen - Unable to load font \"Bin\\Common\\Fonts\\Cubes.fot\".";
};

TEST_F(DisplaysTest, StartOpensThePrimaryDisplayInTheConfiguredMode) {
  Start("[Video]\r\nFullscreen=No\r\n");
  EXPECT_FALSE(GameInit()) << "this build has no fonts yet";
  EXPECT_EQ(Errors(), (std::vector<std::string>{kFont})) << "every step before the font succeeded";
  displayId primary = GamePrimaryDisplay();
  ASSERT_TRUE(GraphicsDisplayValid(primary));
  EXPECT_EQ(GraphicsDisplayCurrent(), primary);
  EXPECT_EQ(GraphicsDisplayGetWidth(primary), 1280);
  EXPECT_EQ(GraphicsDisplayGetHeight(primary), 800);
  EXPECT_FALSE(GraphicsIsFullscreen());
  Pump();
  int32_t left = 0, top = 0, width = 0, height = 0;
  PlatformWindowGetPosition(Window(), left, top);
  PlatformWindowGetClientSize(Window(), width, height);
  // The window is centred on a 1920 x 1080 desktop: (1920 - 1280) / 2 = 320 and (1080 - 800) / 2 =
  // 140.
  EXPECT_EQ(std::vector<int32_t>({left, top, width, height}), std::vector<int32_t>({320, 140, 1280, 800}));

  // "Screenshot" joins the menu set, bound to P, after its six actions.
  int32_t menu = InputControlSetMenu();
  EXPECT_EQ(InputActionCount(menu), 7);
  EXPECT_EQ(InputControlSetGetAction(menu, 6), GameScreenshotAction());
  EXPECT_EQ(InputActionFind(menu, "screenshot"), GameScreenshotAction());
  EXPECT_EQ(InputActionForCode(menu, 90), GameScreenshotAction());

  // Shutdown writes the mode back and closes the display and its window.
  GameShutdown();
  EXPECT_FALSE(GraphicsDisplayValid(primary));
  EXPECT_FALSE(PlatformWindowExists(MainDisplayWindow(primary)));
  // The settings file named no size or depth and the fallback here is 0, so these values can only
  // have been written by the game.
  EXPECT_EQ(IniReadInteger("Video", "Width", 0), 1280);
  EXPECT_EQ(IniReadInteger("Video", "Height", 0), 800);
  EXPECT_EQ(IniReadInteger("Video", "BPP", 0), 32);
  EXPECT_EQ(IniReadString("Video", "Fullscreen", ""), "No");
}

// The monitor lacks 1280 x 800. The game then takes 800 x 600 although the larger 1024 x 768 is
// offered first, so the fallback is a fixed mode and not the best one available.
TEST_F(DisplaysTest, AMonitorWithoutTheConfiguredModeStartsIn800x600) {
  Start("[Video]\r\nFullscreen=No\r\n", {test::Monitor(1920, 1080, {{1024, 768, 32}, {800, 600, 32}})});
  GameInit();
  EXPECT_EQ(GraphicsDisplayGetWidth(GamePrimaryDisplay()), 800);
  EXPECT_EQ(GraphicsDisplayGetHeight(GamePrimaryDisplay()), 600);
}

// Both the configured size and the default one are offered, but only at 16 bits, so the depth
// alone rules them out. The start ends before a display is added, hence the count of 0 and no font
// error.
TEST_F(DisplaysTest, AMonitorWithoutAnySuitableModeStopsTheStart) {
  Start("[Video]\r\nWidth=1024\r\nHeight=768\r\n", {test::Monitor(1920, 1080, {{1024, 768, 16}, {1280, 800, 16}})});
  EXPECT_FALSE(GameInit());
  EXPECT_EQ(Errors(), (std::vector<std::string>{"GameInit - Unable to find suitable display mode."}));
  EXPECT_EQ(GraphicsDisplayCount(), 0);
}

TEST_F(DisplaysTest, FullScreenByDefaultAndBack) {
  Start("");
  GameInit();
  displayId primary = GamePrimaryDisplay();
  EXPECT_TRUE(GraphicsIsFullscreen());
  EXPECT_TRUE(PlatformWindowIsFullscreen(Window()));
  EXPECT_EQ(PlatformMonitorBounds(0).width, 1280) << "the monitor runs the game's mode";
  // Leaving full screen must give the monitor its desktop mode back and keep the same display id
  // current, since the game goes on using that id.
  GameDisplayReset(false);
  Pump();
  int32_t left = 0, top = 0, width = 0, height = 0;
  PlatformWindowGetPosition(Window(), left, top);
  PlatformWindowGetClientSize(Window(), width, height);
  EXPECT_EQ(std::vector<int32_t>({left, top, width, height}), std::vector<int32_t>({320, 140, 1280, 800}));
  EXPECT_EQ(PlatformMonitorBounds(0).width, 1920);
  EXPECT_EQ(GraphicsDisplayCurrent(), primary);
  EXPECT_EQ(Errors(), (std::vector<std::string>{kFont}));
}

TEST_F(DisplaysTest, LosingTheFocusInFullScreenGivesTheDesktopBackUntilRestored) {
  Start("");
  GameInit();
  StateChange(kStateMainMenu);
  MainSetGameRunning(true);
  // The focus goes and returns in separate steps: deactivating frees the monitor, unhooks the
  // keyboard and pauses; activating only hooks the keyboard again; restoring ends the pause.
  MainAppDeactivate();
  EXPECT_TRUE(GraphicsIsFullscreen()) << "the flag stays for the restore";
  EXPECT_EQ(PlatformMonitorBounds(0).width, 1920) << "desktop restored";
  EXPECT_FALSE(InputKeyboardHooked());
  EXPECT_TRUE(StateIsPaused());
  MainAppActivate();
  EXPECT_TRUE(InputKeyboardHooked());
  EXPECT_TRUE(StateIsPaused()) << "a full-screen game resumes only when restored";
  MainAppRestore();
  EXPECT_FALSE(StateIsPaused());
  // The next pass rebuilds the displays in full screen before the tick.
  EXPECT_TRUE(GameStep());
  EXPECT_EQ(PlatformMonitorBounds(0).width, 1280);
  // The pass has already dealt with the lost displays, so no request for another rebuild may be
  // left over.
  EXPECT_FALSE(GraphicsTakeDisplaysLost());
  EXPECT_EQ(ticks[kStateMainMenu], 1);
  EXPECT_TRUE(GraphicsDisplayMakeCurrent(GamePrimaryDisplay()));
}

TEST_F(DisplaysTest, AWindowedGamePausedByItselfStaysPausedAfterTheFocusReturns) {
  Start("[Video]\r\nFullscreen=No\r\n");
  GameInit();
  StateChange(kStateMainMenu);
  MainSetGameRunning(true);
  MainAppDeactivate();
  EXPECT_TRUE(StateIsPaused());
  // In a window, getting the focus back is enough to resume, without the restore a full-screen
  // game needs.
  MainAppActivate();
  EXPECT_FALSE(StateIsPaused());

  StatePause();  // the game pauses itself
  // The game is already paused when the focus goes, so its return must not end a pause the focus
  // did not cause.
  MainAppDeactivate();
  MainAppActivate();
  EXPECT_TRUE(StateIsPaused());
}

TEST_F(DisplaysTest, DisplayChangesAreReportedOnlyWhileTheGameRuns) {
  Start("[Video]\r\nFullscreen=No\r\n");
  GameInit();
  // Before the game runs, a change is dropped and not kept for later. The second change is posted
  // to the window instead, which also checks the path through the message loop.
  MainOnDisplayChange();
  EXPECT_FALSE(GraphicsTakeDisplaysLost());
  MainSetGameRunning(true);
  PlatformPostWindowEvent(Window(), platformEventType::DisplayChanged);
  MainProcessMessages();
  EXPECT_TRUE(GraphicsTakeDisplaysLost());
}

TEST_F(DisplaysTest, TheCloseBoxAsksTheGameToQuit) {
  Start("[Video]\r\nFullscreen=No\r\n");
  GameInit();
  StateChange(kStateMainMenu);
  MainSetGameRunning(true);
  platformWindow window = Window();
  PlatformPostWindowEvent(window, platformEventType::WindowClose);
  MainProcessMessages();
  EXPECT_EQ(StateGetCurrent(), kStateQuitConfirm);
  EXPECT_TRUE(PlatformWindowExists(window)) << "the window stays";
  // Asking again while the confirmation is showing changes nothing.
  PlatformPostWindowEvent(window, platformEventType::WindowClose);
  MainProcessMessages();
  EXPECT_EQ(StateGetCurrent(), kStateQuitConfirm);
  StateChange(kStateQuit);
  // Closing is now agreed to, but the window still has to stay as long as its display exists.
  EXPECT_TRUE(MainThreadAppClose());
  EXPECT_TRUE(PlatformWindowExists(window));

  // Once its display is closed, the window may close.
  MainThreadDisplayClose(GamePrimaryDisplay());
  EXPECT_FALSE(PlatformWindowExists(window));
}

TEST_F(DisplaysTest, AnInvalidMonitorFallsBackToThePrimary) {
  Start("");
  // Monitors count from 0, so the count itself is one past the last valid id. The expected message
  // names id 1, which means the test runs with a single monitor.
  displayId id = MainThreadDisplayAdd(PlatformMonitorCount(), "Second", false);
  EXPECT_NE(id, -1);
  EXPECT_EQ(Errors(), (std::vector<std::string>{"renderForm.SetMonitor - Invalid monitor ID \"1\".  Defaulting to "
                                                "primary monitor."}));
  MainThreadDisplayResize(id, 800, 600);
  Pump();
  int32_t left = 0, top = 0;
  PlatformWindowGetPosition(MainDisplayWindow(id), left, top);
  // Resizing centres the window again: (1920 - 800) / 2 = 560 and (1080 - 600) / 2 = 240.
  EXPECT_EQ(left, 560);
  EXPECT_EQ(top, 240);
}

}  // namespace
