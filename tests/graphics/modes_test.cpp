// Monitors and their mode lists, mode changes and the display table, with
// made-up monitors (no window needed).
#include <gtest/gtest.h>

#include <algorithm>

#include "graphics/FakeMonitors.h"
#include "graphics/rynGraphics.h"
#include "support/EngineStart.h"
#include "support/TestSupport.h"

namespace {

using modeList = std::vector<graphicsMode>;

// Runs the engine on made-up monitors. Each test calls Start with the monitors it wants; the two
// result pointers stay shared with the source, so a test can change the platform's answer while
// the engine runs.
class ModesTest : public ::testing::Test {
 protected:
  void Start(std::vector<test::fakeMonitor> monitors) {
    auto source = std::make_unique<test::fakeMonitorSource>(std::move(monitors));
    // The pointers are copied out before the move below, after which source is empty and can't be
    // asked for them.
    changeResult = source->changeResult;
    restoreResult = source->restoreResult;
    // Has to precede the engine start, so that the engine finds the made-up monitors and not the
    // real ones.
    PlatformSetMonitorSource(std::move(source));
    test::StartEngine(dir.path().string());
    started = true;
  }
  void TearDown() override {
    if (started) test::StopEngine();
  }
  // The list with equal modes collapsed. The fourth number of a mode is its position in the
  // monitor's report, not in this list.
  modeList Modes(int32_t monitor) {
    modeList list;
    for (int32_t i = 0; i < GraphicsMonitorModeCount(monitor); ++i) list.push_back(GraphicsMonitorGetMode(monitor, i));
    return list;
  }
  // The list before collapsing, where equal modes keep separate rows that differ only in their
  // report number.
  modeList FullModes(int32_t monitor) {
    modeList list;
    for (int32_t i = 0; i < GraphicsMonitorFullModeCount(monitor); ++i)
      list.push_back(GraphicsMonitorGetFullMode(monitor, i));
    return list;
  }
  // Reads the log file afresh on each call and keeps just the error lines, without their
  // 7-character prefix. Detail lines that follow an error are dropped, so a test that needs them
  // reads the file itself.
  std::vector<std::string> Errors() {
    std::vector<std::string> errors;
    for (const std::string& line : test::ReadLines(dir.path() / "results.log"))
      if (line.rfind("Error: ", 0) == 0) errors.push_back(line.substr(7));
    return errors;
  }
  test::TempDir dir;
  bool started = false;
  std::shared_ptr<platformModeChange> changeResult, restoreResult;
};

// 800x600 is reported as numbers 0, 1 and 3. The full list keeps all three in that order, the
// short one keeps number 0.
TEST_F(ModesTest, EqualModesAtSeveralRefreshRatesCollapseIntoTheFirstReport) {
  Start({test::Monitor(1024, 768, {{800, 600, 32}, {800, 600, 32}, {640, 480, 32}, {800, 600, 32}, {1024, 768, 32}})});
  EXPECT_EQ(FullModes(0),
            (modeList{{640, 480, 32, 2}, {800, 600, 32, 0}, {800, 600, 32, 1}, {800, 600, 32, 3}, {1024, 768, 32, 4}}));
  EXPECT_EQ(Modes(0), (modeList{{640, 480, 32, 2}, {800, 600, 32, 0}, {1024, 768, 32, 4}}));
  // The answer is the position in the short list; both the report number and the position in the
  // full list would be 4.
  EXPECT_EQ(GraphicsMonitorFindModeIndex(0, 1024, 768, 32), 2);
}

// The lower limits are 640 wide, 480 high and 16 bits. The one survivor keeps report number 4, so
// refused modes still count in the numbering.
TEST_F(ModesTest, SmallAndLowDepthModesNeverAppear) {
  Start({test::Monitor(
      1024, 768, {{639, 480, 32}, {640, 479, 32}, {800, 600, 8}, {800, 600, 15}, {640, 480, 16}, {320, 200, 32}})});
  EXPECT_EQ(Modes(0), (modeList{{640, 480, 16, 4}}));
}

TEST_F(ModesTest, InsertionScansWidthThenHeightThenDepth) {
  // The scans do not restrict the height scan to one width, so modes that
  // arrive out of order are not strictly sorted.
  struct testCase {
    // Modes are inserted in this order, one at a time. In the fourth case 1024x480 stops the width
    // scan at the equal width and the height scan at 768, and so lands before 1024x768.
    std::vector<platformMode> reported;
    modeList expected;
  };
  const testCase cases[] = {
      // 640x480x32 stops the width and height scans at once, then its depth
      // scan passes the 16-bit 800x600.
      {{{1024, 768, 32}, {800, 600, 16}, {800, 600, 32}, {640, 480, 32}},
       {{800, 600, 16, 1}, {640, 480, 32, 3}, {800, 600, 32, 2}, {1024, 768, 32, 0}}},
      {{{800, 600, 32}, {800, 600, 16}}, {{800, 600, 16, 1}, {800, 600, 32, 0}}},
      {{{640, 480, 32}, {1024, 768, 32}, {800, 480, 32}}, {{640, 480, 32, 0}, {800, 480, 32, 2}, {1024, 768, 32, 1}}},
      {{{1024, 768, 32}, {1024, 480, 32}}, {{1024, 480, 32, 1}, {1024, 768, 32, 0}}},
      // 800x600 stops the width scan at 800x480, then its height scan passes
      // both 800x480 and the wider but lower 1024x500: it lands last.
      {{{800, 480, 32}, {1024, 500, 32}, {800, 600, 32}}, {{800, 480, 32, 0}, {1024, 500, 32, 1}, {800, 600, 32, 2}}},
  };
  for (const testCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.expected.size()));
    // Each case needs a fresh engine, as the monitors are handed over before a start. On the first
    // pass nothing is running yet.
    if (started) test::StopEngine();
    Start({test::Monitor(1920, 1080, c.reported)});
    EXPECT_EQ(FullModes(0), c.expected);
  }
}

// A bad monitor, a bad index and an unknown size all give an empty value, with no error to handle.
// Index lookups answer -1, because 0 is a real position.
TEST_F(ModesTest, LookupsOutOfRangeGiveZeros) {
  Start({test::Monitor(1024, 768, {{800, 600, 32}, {1024, 768, 32}})});
  EXPECT_EQ(GraphicsMonitorGetModeText(0, 0), "800x600 32-bit color");
  EXPECT_EQ(GraphicsMonitorGetModeText(0, 1), "1024x768 32-bit color");
  EXPECT_EQ(GraphicsMonitorGetModeText(0, 2), "");
  EXPECT_EQ(GraphicsMonitorGetModeText(0, -1), "");
  EXPECT_EQ(GraphicsMonitorGetModeText(1, 0), "");
  EXPECT_EQ(GraphicsMonitorGetMode(0, 5), graphicsMode{});
  EXPECT_EQ(GraphicsMonitorGetMode(-1, 0), graphicsMode{});
  EXPECT_EQ(GraphicsMonitorFindMode(0, 1280, 800, 32), graphicsMode{});
  EXPECT_EQ(GraphicsMonitorFindMode(0, 800, 600, 32), (graphicsMode{800, 600, 32, 0}));
  EXPECT_EQ(GraphicsMonitorFindModeIndex(0, 800, 600, 16), -1);
  EXPECT_EQ(GraphicsMonitorFindModeIndex(3, 800, 600, 32), -1);
}

TEST_F(ModesTest, EveryMonitorHasItsOwnLists) {
  // The second monitor begins at x 1024, the right edge of the first. Report numbers start at 0
  // again for each monitor.
  Start({{{0, 0, 1024, 768, false}, {{1024, 768, 32}}}, {{1024, 0, 800, 600, true}, {{800, 600, 32}, {640, 480, 32}}}});
  EXPECT_EQ(GraphicsMonitorCount(), 2);
  EXPECT_EQ(Modes(0), (modeList{{1024, 768, 32, 0}}));
  EXPECT_EQ(Modes(1), (modeList{{640, 480, 32, 1}, {800, 600, 32, 0}}));
}

// Monitor 1 is used for the table so that the number in the message can't be mistaken for a
// default 0.
TEST_F(ModesTest, ResolutionChangeResultsAreLoggedByCode) {
  Start({test::Monitor(1024, 768, {{800, 600, 32}}), test::Monitor(1024, 768, {{800, 600, 32}})});
  struct testCase {
    platformModeChange result;
    std::string line;  // empty: no log line
  };
  const testCase cases[] = {
      {platformModeChange::Restart, "GraphicsMonitorSetResolution - Restart needed to set resolution on monitor 1."},
      {platformModeChange::BadParam,
       "GraphicsMonitorSetResolution - Bad parameter encountered setting resolution on monitor 1."},
      {platformModeChange::BadFlags,
       "GraphicsMonitorSetResolution - Bad flags encountered setting resolution on monitor 1."},
      {platformModeChange::BadMode, "GraphicsMonitorSetResolution - Invalid resolution specified for monitor 1."},
      {platformModeChange::Failed, "GraphicsMonitorSetResolution - Resolution change failed on monitor 1."},
      {platformModeChange::NotUpdated, ""},
  };
  for (const testCase& c : cases) {
    *changeResult = c.result;
    // Counting the errors before and after the call shows whether this call logged anything; the
    // last line alone could stem from the case before.
    size_t before = Errors().size();
    EXPECT_FALSE(GraphicsMonitorSetResolution(1, 0));
    auto errors = Errors();
    if (c.line.empty()) {
      EXPECT_EQ(errors.size(), before);
    } else {
      ASSERT_EQ(errors.size(), before + 1);
      EXPECT_EQ(errors.back(), c.line);
    }
    EXPECT_EQ(PlatformMonitorBounds(1).width, 1024) << "a refused change keeps the desktop mode";
  }
  *changeResult = platformModeChange::Successful;
  EXPECT_TRUE(GraphicsMonitorSetResolution(1, 0));
  EXPECT_EQ(PlatformMonitorBounds(1).width, 800);
  // A mode number the monitor never reported is refused by the platform.
  EXPECT_FALSE(GraphicsMonitorSetResolution(0, 7));
  // The stored answer is still Successful here, so the refusal comes from the unknown mode number
  // 7 and not from the table.
  EXPECT_EQ(Errors().back(), "GraphicsMonitorSetResolution - Invalid resolution specified for monitor 0.");
}

// BadParam stays silent here, although setting a resolution logs it. Every result but Successful
// returns false, logged or not.
TEST_F(ModesTest, DesktopRestoreResultsAreLoggedByCode) {
  Start({test::Monitor(1024, 768, {{800, 600, 32}})});
  struct testCase {
    platformModeChange result;
    std::string line;
  };
  const testCase cases[] = {
      {platformModeChange::Restart, "GraphicsMonitorsRestoreDesktop - Restart needed to set resolution."},
      {platformModeChange::BadFlags, "GraphicsMonitorsRestoreDesktop - Bad flags encountered setting resolution."},
      {platformModeChange::BadMode, "GraphicsMonitorsRestoreDesktop - Invalid resolution specified."},
      {platformModeChange::Failed, "GraphicsMonitorsRestoreDesktop - Resolution change failed."},
      {platformModeChange::BadParam, ""},
      {platformModeChange::NotUpdated, ""},
  };
  for (const testCase& c : cases) {
    *restoreResult = c.result;
    size_t before = Errors().size();
    EXPECT_FALSE(GraphicsMonitorsRestoreDesktop());
    auto errors = Errors();
    ASSERT_EQ(errors.size(), before + (c.line.empty() ? 0 : 1));
    if (!c.line.empty()) {
      EXPECT_EQ(errors.back(), c.line);
    }
  }
  *restoreResult = platformModeChange::Successful;
  EXPECT_TRUE(GraphicsMonitorsRestoreDesktop());
}

TEST_F(ModesTest, FullScreenSwitchesEachDisplaysMonitorAndBack) {
  Start({test::Monitor(1920, 1080, {{800, 600, 32}, {1280, 800, 32}})});
  displayId id = GraphicsDisplayOpen(0, "Primary", 0);
  // The mode found carries its report number, 1 for 1280x800, which is the form in which the
  // platform is asked for a mode.
  GraphicsDisplaySetMode(id, GraphicsMonitorFindMode(0, 1280, 800, 32));
  GraphicsSetFullscreen(true);
  EXPECT_TRUE(GraphicsIsFullscreen());
  EXPECT_EQ(PlatformMonitorBounds(0).width, 1280);
  EXPECT_EQ(PlatformMonitorBounds(0).height, 800);
  GraphicsSetFullscreen(false);
  EXPECT_FALSE(GraphicsIsFullscreen());
  // Leaving full screen brings back the desktop's own 1920, which is not among the reported modes.
  EXPECT_EQ(PlatformMonitorBounds(0).width, 1920);
  // A failed change still sets the flag and leaves the monitor as it was.
  *changeResult = platformModeChange::Failed;
  GraphicsSetFullscreen(true);
  // The flag tells what was asked for, not what the monitor did, so code that needs the real size
  // has to ask the monitor.
  EXPECT_TRUE(GraphicsIsFullscreen());
  EXPECT_EQ(PlatformMonitorBounds(0).width, 1920);
}

// Walks the display table through opening, lookups, modes, freeing and closing in one go, with ids
// and table positions deliberately kept apart.
TEST_F(ModesTest, DisplayTableWithoutContexts) {
  Start({test::Monitor(1024, 768, {{800, 600, 32}, {1024, 768, 32}})});
  displayId a = GraphicsDisplayOpen(0, "A", 0), b = GraphicsDisplayOpen(0, "B", 0), c = GraphicsDisplayOpen(0, "C", 0);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 2);
  EXPECT_EQ(c, 3);
  EXPECT_EQ(GraphicsDisplayCurrent(), -1);

  // Unknown ids and displays without a mode.
  EXPECT_EQ(GraphicsDisplayGetWidth(99), 1);
  EXPECT_EQ(GraphicsDisplayGetHeight(99), 1);
  EXPECT_EQ(GraphicsDisplayGetWidth(a), 1);
  EXPECT_EQ(GraphicsDisplayGetModeIndex(99), -1);
  EXPECT_EQ(GraphicsDisplayGetModeIndex(a), -1);
  EXPECT_EQ(GraphicsDisplayGetMode(99, 0), (graphicsMode{0, 0, 0, -1}));
  EXPECT_FALSE(GraphicsDisplayMakeCurrent(99));
  EXPECT_FALSE(GraphicsDisplayMakeCurrent(a)) << "no rendering context yet";
  EXPECT_EQ(GraphicsDisplayGetWindow(99), 0u);
  // Nothing is compared for these two calls; an unknown id just has to pass through both without
  // harm.
  GraphicsRenderBegin(99);
  GraphicsRenderEnd(99);

  GraphicsDisplaySetMode(b, {0, 0, 32, 0});  // width 0: ignored
  EXPECT_EQ(GraphicsDisplayGetModeIndex(b), -1);
  GraphicsDisplaySetMode(b, GraphicsMonitorFindMode(0, 1024, 768, 32));
  // Position 1 in the monitor's short list, after 800x600.
  EXPECT_EQ(GraphicsDisplayGetModeIndex(b), 1);
  EXPECT_EQ(GraphicsDisplayGetWidth(b), 1024);
  EXPECT_EQ(GraphicsDisplayGetHeight(b), 768);
  // The second argument picks from the monitor's list and has nothing to do with the mode set on
  // the display: 0 gives 800x600 although b runs at 1024x768.
  EXPECT_EQ(GraphicsDisplayGetMode(b, 0), (graphicsMode{800, 600, 32, 0}));

  // Freeing: -1 and past the end are refused with the log line; a display
  // that never had a context frees fine.
  EXPECT_FALSE(GraphicsDisplayFreeRC(-1));
  EXPECT_EQ(Errors().back(), "GraphicsDisplayFreeRC - Invalid display Index \"-1.");
  // This function takes a table position, not an id. Three displays fill positions 0 to 2, so 3 is
  // refused even though it is the id of c.
  EXPECT_FALSE(GraphicsDisplayFreeRC(3));
  EXPECT_EQ(Errors().back(), "GraphicsDisplayFreeRC - Invalid display Index \"3.");
  EXPECT_TRUE(GraphicsDisplayFreeRC(0));

  // Closing keeps the order of the others; ids are not reused.
  GraphicsDisplayClose(b);
  GraphicsDisplayClose(99);
  EXPECT_FALSE(GraphicsDisplayValid(b));
  EXPECT_TRUE(GraphicsDisplayValid(a) && GraphicsDisplayValid(c));
  EXPECT_EQ(GraphicsDisplayCount(), 2);
  // Two displays are left and id 2 is free, yet the next id is 4, so an old id can't come to mean
  // another display.
  EXPECT_EQ(GraphicsDisplayOpen(0, "D", 0), 4);
}

// Messages that end in a reason after the colon are compared by their start: rfind with position 0
// gives 0 only if the line begins with the text.
TEST_F(ModesTest, ContextCreationFailuresAreLogged) {
  Start({test::Monitor(1024, 768, {{800, 600, 32}})});
  EXPECT_FALSE(GraphicsDisplayCreateRC(7));
  EXPECT_EQ(Errors().back(), "GraphicsDisplayCreateRC - Can't get display 7.");
  displayId id = GraphicsDisplayOpen(0, "Windowless", 0);
  EXPECT_FALSE(GraphicsDisplayCreateRC(id));
  EXPECT_EQ(Errors().back().rfind("GraphicsDisplayCreateRC - Can't create a GL device context for display "
                                  "\"Windowless\": ",
                                  0),
            0u);
  // A failed frame start names the display and its handles.
  GraphicsRenderBegin(id);
  // One failed frame start writes four lines: the error and three details. The details carry no
  // error prefix, so the whole log is read here.
  auto lines = test::ReadLines(dir.path() / "results.log");
  // Stops the test on a short log, where size() - 4 would wrap round to a huge index.
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[lines.size() - 4].rfind("Error: GraphicsRenderBegin - Unable to make RC current on display "
                                          "\"Windowless\": ",
                                          0),
            0u);
  EXPECT_EQ(lines[lines.size() - 3], "  Handle = 0");
  EXPECT_EQ(lines[lines.size() - 2], "  DC = 0");
  EXPECT_EQ(lines[lines.size() - 1], "  RC = 0");
  // Without any context the frame end's swap fails and says so.
  GraphicsRenderEnd(id);
  EXPECT_EQ(Errors().back().rfind("GraphicsRenderEnd - Unable to SwapBuffers on display \"Windowless\": ", 0), 0u);
}

// A loss marked during a change is dropped, not put off: it does not show up once the change is
// over. This keeps the engine's own mode switches from being taken for a lost display.
TEST_F(ModesTest, LostDisplaysAreIgnoredWhileChanging) {
  Start({test::Monitor(1024, 768, {{800, 600, 32}})});
  EXPECT_FALSE(GraphicsTakeDisplaysLost());
  GraphicsMarkDisplaysLost();
  EXPECT_TRUE(GraphicsTakeDisplaysLost());
  EXPECT_FALSE(GraphicsTakeDisplaysLost()) << "taking clears the report";
  GraphicsSetDisplayChanging(true);
  GraphicsMarkDisplaysLost();
  GraphicsSetDisplayChanging(false);
  EXPECT_FALSE(GraphicsTakeDisplaysLost());
}

// Even monitor 0 is out of range here and gets the same empty answers as any other unknown
// monitor.
TEST_F(ModesTest, NoMonitorsMeansNoModes) {
  Start({});
  EXPECT_EQ(GraphicsMonitorCount(), 0);
  EXPECT_EQ(GraphicsMonitorGetModeText(0, 0), "");
  EXPECT_EQ(GraphicsMonitorFindModeIndex(0, 800, 600, 32), -1);
}

// The numbers are OpenGL error codes, and the texts are compared letter for letter. The function
// needs no running engine, hence no fixture.
TEST(GraphicsErrorTextTest, KnownAndUnknownCodes) {
  EXPECT_EQ(GraphicsErrorText(1280), "Invalid enumerated value passed to OpenGL function.  Error = 1280");
  EXPECT_EQ(GraphicsErrorText(1281), "Invalid value passed to OpenGL function.  Error = 1281");
  EXPECT_EQ(GraphicsErrorText(1282), "Invalid operation for current OpenGL state.  Error = 1282");
  EXPECT_EQ(GraphicsErrorText(1285), "Insufficient memory for OpenGL operation.  Error = 1285");
  // 1283 is a genuine OpenGL code, stack overflow, but has no text of its own and gets the general
  // one.
  EXPECT_EQ(GraphicsErrorText(1283), "Unrecgoznied OpenGL error 1283.");
}

}  // namespace
