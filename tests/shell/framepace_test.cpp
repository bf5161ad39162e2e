// The main loop's pace on a clock the test drives: passes begin 16 ms apart
// whatever share of that their work takes, a pass that runs over still gives
// up the processor for 1 ms, and the clock's wrap changes nothing.
#include <gtest/gtest.h>

#include <vector>

#include "shell/FramePace.h"

namespace {

uint32_t clockNow = 0;
std::vector<uint32_t> sleeps;

uint32_t FakeNow() { return clockNow; }
void FakeSleep(uint32_t ms) {
  sleeps.push_back(ms);
  clockNow += ms;
}

class FramePaceTest : public ::testing::Test {
 protected:
  void TearDown() override { FramePaceSetClock(nullptr, nullptr); }
  // Runs passes of the given work for one second of the clock; returns how
  // many began.
  int PassesInOneSecond(uint32_t start, uint32_t work) {
    clockNow = start;
    sleeps.clear();
    FramePaceSetClock(FakeNow, FakeSleep);
    int passes = 0;
    while (clockNow - start < 1000) {
      ++passes;
      clockNow += work;
      FramePaceWait();
    }
    return passes;
  }
};

TEST_F(FramePaceTest, PassesBeginSixteenMillisecondsApartWhateverTheirWork) {
  const struct {
    uint32_t start, work;
    int passes;
    uint32_t sleep;
  } cases[] = {
      {0, 0, 63, 16},            // an idle loop
      {0, 10, 63, 6},            // 10 ms of work leaves 6 to sleep: still 62.5 a second
      {0, 15, 63, 1},            // the last millisecond is still given up
      {0, 25, 39, 1},            // work over the period: 1 ms, never 0
      {0xFFFFFF00u, 10, 63, 6},  // the millisecond clock wraps during the second
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "start " << c.start << ", work " << c.work);
    EXPECT_EQ(PassesInOneSecond(c.start, c.work), c.passes);
    ASSERT_FALSE(sleeps.empty());
    for (uint32_t s : sleeps) EXPECT_EQ(s, c.sleep);
  }
}

TEST_F(FramePaceTest, TheWaitIsWhatIsLeftOfTheSixteenMillisecondsAndAtLeastOne) {
  EXPECT_EQ(FramePaceDelay(100, 100), 16u);
  EXPECT_EQ(FramePaceDelay(100, 110), 6u);
  EXPECT_EQ(FramePaceDelay(100, 5000), 1u);
  EXPECT_EQ(FramePaceDelay(0xFFFFFFFEu, 3), 11u);
}

}  // namespace
