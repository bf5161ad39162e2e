#include <gtest/gtest.h>

#include "framework/rynLog.h"
#include "framework/rynUtilities.h"
#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

// Starts only the log, on a temporary game folder used as the user folder.
class LogTest : public ::testing::Test {
 protected:
  void Start(std::vector<std::string> switches) {
    // Inserted at the front, so a test's own switches come after these three, as "-startinfo" at
    // index 5 shows.
    switches.insert(switches.begin(), {"-game", dir.path().string(), "-userdatainapp"});
    test::SetCommandLine(switches);
    LogStart();
  }
  void TearDown() override { LogStop(); }
  std::vector<std::string> Lines() { return test::ReadLines(dir.path() / "results.log"); }

  test::TempDir dir;
};

TEST_F(LogTest, StartDeletesTheOldLogAndWritesNothingUntilALine) {
  test::WriteFile(dir.path() / "results.log", "old run\r\n");
  Start({});
  EXPECT_FALSE(fs::exists(dir.path() / "results.log"));
  LogError("Thing - It broke.");
  auto lines = Lines();
  ASSERT_EQ(lines.size(), 6u);
  // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
  EXPECT_EQ(lines[0].rfind("Application \"", 0), 0u);
  EXPECT_NE(lines[0].find("\" started on "), std::string::npos);
  EXPECT_NE(lines[0].find(" at "), std::string::npos);
  EXPECT_EQ(lines[1], "Parameters:");
  EXPECT_EQ(lines[2], "    -game");
  EXPECT_EQ(lines[4], "    -userdatainapp");
  EXPECT_EQ(lines[5], "Error: Thing - It broke.");
  // The raw text is read here because the compared lines do not show the CR LF ending.
  EXPECT_NE(test::ReadFile(dir.path() / "results.log").find("broke.\r\n"), std::string::npos);
}

TEST_F(LogTest, HeaderShowsNoneWithoutParameters) {
  setenv("HARBOR_LANE_GAME", dir.path().string().c_str(), 1);
  setenv("XDG_DATA_HOME", (dir.path() / "xdg").string().c_str(), 1);
  // Start would add its own switches, so the folders come from the environment and the command
  // line stays empty.
  test::SetCommandLine({});
  LogStart();
  LogWrite("line");
  std::string path = LogGetFilePath();
  unsetenv("HARBOR_LANE_GAME");
  unsetenv("XDG_DATA_HOME");
  auto lines = test::ReadLines(path);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[1], "Parameters:");
  EXPECT_EQ(lines[2], "    (None)");
  EXPECT_EQ(lines[3], "line");
}

TEST_F(LogTest, StartInfoWritesTheHeaderAtOnce) {
  Start({"-startinfo"});
  auto lines = Lines();
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[5], "    -startinfo");
}

TEST_F(LogTest, TraceIndentsBetweenBeginAndEndInAnyCase) {
  Start({"-TRACE"});
  LogTraceBegin("AudioPauseAll - ");
  LogWrite("one");
  LogTrace("two");
  LogTraceEnd("AudioPauseAll - ");
  // An end without a begin is still written but must not push the indent below zero, so "three"
  // stays at the left edge.
  LogTraceEnd("Stray - ");
  LogWrite("three");
  auto lines = Lines();
  ASSERT_GE(lines.size(), 6u);
  std::vector<std::string> tail(lines.end() - 6, lines.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"AudioPauseAll - Begin", "  one", "  two", "AudioPauseAll - End",
                                            "Stray - End", "three"}));
}

TEST_F(LogTest, TraceLinesNeedTheSwitch) {
  Start({});
  LogTraceBegin("X - ");
  LogTrace("hidden");
  LogTraceEnd("X - ");
  LogWrite("shown");
  EXPECT_EQ(Lines().back(), "shown");
  EXPECT_EQ(Lines().size(), 6u);
}

TEST_F(LogTest, VersionsAreListedOnceUnderOneHeading) {
  Start({"-ver"});
  LogVersion("rynUtilities - Version 1.0");
  auto lines = Lines();
  ASSERT_GE(lines.size(), 3u);
  std::vector<std::string> tail(lines.end() - 3, lines.end());
  // The rynLog entry appears without a call in this test, so starting with -ver must have logged
  // it.
  EXPECT_EQ(tail, (std::vector<std::string>{"Framework Versions:", "    rynLog - Version 1.0",
                                            "    rynUtilities - Version 1.0"}));
}

TEST_F(LogTest, UnwritableFolderLosesLinesSilently) {
  Start({});
  fs::remove_all(dir.path());
  LogError("nowhere");  // must not crash or recreate the folder
  EXPECT_FALSE(fs::exists(dir.path()));
  // Puts the folder back before TearDown stops the log and the fixture's TempDir goes.
  fs::create_directory(dir.path());
}

}  // namespace
