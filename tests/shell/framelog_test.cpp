// The frame log: one line per pass, with the monotonic clock, the state,
// the frames the pass presented and the room; nothing at all without
// HL_FRAME_LOG or when its file cannot be made.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <sstream>

#include "shell/FrameLog.h"
#include "support/TestSupport.h"

namespace {

// Counts how often the log asks for the room, which shows whether a pass did any work while the
// log is off.
int roomAsked = 0;
std::string Office() {
  ++roomAsked;
  return "Office";
}
// An empty name is logged as "-", so that each line keeps its four fields separated by spaces.
std::string Nowhere() {
  ++roomAsked;
  return "";
}

// Reads the clock the log uses, so that its times can be checked against readings taken before and
// after the passes.
double MonotonicMilliseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1e6;
}

class FrameLogTest : public ::testing::Test {
 protected:
  void Start(const std::string& path) {
    // The variable must be set before FrameLogStart for the log to find its path.
    setenv("HL_FRAME_LOG", path.c_str(), 1);
    FrameLogStart();
    roomAsked = 0;
  }
  void TearDown() override {
    FrameLogStop();
    unsetenv("HL_FRAME_LOG");
  }
  test::TempDir dir;
};

TEST_F(FrameLogTest, WritesALinePerPassWithClockStateFramesPresentedAndRoom) {
  const std::string path = (dir.path() / "frames.log").string();
  Start(path);
  const double before = MonotonicMilliseconds();
  // The first argument is a running total, while the log writes the increase since the last pass:
  // totals 0, 1, 1, 2 give 0, 1, 0, 1.
  FrameLogPass(0, 15, Office);  // nothing presented yet
  FrameLogPass(1, 15, Nowhere);
  FrameLogPass(1, 15, Nowhere);  // the picture on the screen was already this one
  FrameLogPass(2, 6, Office);
  const double after = MonotonicMilliseconds();
  EXPECT_EQ(roomAsked, 4);

  // The file is read while the log is still open, so each line must reach it during its own pass.
  const std::vector<std::string> lines = test::ReadLines(path);
  ASSERT_EQ(lines.size(), 4u);
  const struct {
    int state, frames;
    std::string room;
  } expected[] = {{15, 0, "Office"}, {15, 1, "-"}, {15, 0, "-"}, {6, 1, "Office"}};
  double previous = before;
  for (size_t n = 0; n < lines.size(); ++n) {
    std::istringstream fields(lines[n]);
    double time = 0;
    int state = 0, frames = -1;
    std::string room;
    ASSERT_TRUE(fields >> time >> state >> frames >> room) << lines[n];
    // The margin of 0.001 ms allows for rounding when the time is written as text.
    EXPECT_GE(time, previous - 0.001) << lines[n];
    EXPECT_LE(time, after + 0.001) << lines[n];
    EXPECT_EQ(state, expected[n].state);
    EXPECT_EQ(frames, expected[n].frames);
    EXPECT_EQ(room, expected[n].room);
    previous = time;
  }
}

TEST_F(FrameLogTest, StaysOffWithoutAUsableFile) {
  // Tries no variable at all, a folder in place of a file, and a file in a folder that does not
  // exist. In each case a pass must not even ask for the room.
  for (const std::string& path : {std::string(), dir.path().string(), (dir.path() / "no" / "such.log").string()}) {
    SCOPED_TRACE(path);
    if (path.empty())
      unsetenv("HL_FRAME_LOG");
    else
      setenv("HL_FRAME_LOG", path.c_str(), 1);
    FrameLogStart();
    roomAsked = 0;
    FrameLogPass(1, 6, Office);
    EXPECT_EQ(roomAsked, 0);
    FrameLogStop();
  }
  // The log must not create missing folders to make its path work.
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "no"));
}

}  // namespace
