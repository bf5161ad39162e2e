/*
 * Spaces the passes by measuring from passStart, which each wait renews, through a clock and sleep
 * that can be replaced.
 */
#include "shell/FramePace.h"

#include "platform/Platform.h"

namespace {

struct framePaceState {
  uint32_t (*now)() = nullptr;
  void (*sleep)(uint32_t) = nullptr;
  uint32_t passStart = 0;
};
framePaceState g;

uint32_t Now() { return g.now ? g.now() : PlatformTicks(); }

}  // namespace

void FramePaceSetClock(uint32_t (*now)(), void (*sleep)(uint32_t milliseconds)) {
  g.now = now;
  g.sleep = sleep;
  // A start time read from the previous clock would mean nothing on the new one.
  FramePaceRestart();
}

void FramePaceRestart() { g.passStart = Now(); }

uint32_t FramePaceDelay(uint32_t passStart, uint32_t now) {
  const uint32_t worked = now - passStart;  // the clock may wrap
  // 5 ms of work leaves 11, 14 leaves 2, and 15 or more gives 1.
  return worked + 1 >= kFramePacePeriod ? 1 : kFramePacePeriod - worked;
}

void FramePaceWait() {
  const uint32_t delay = FramePaceDelay(g.passStart, Now());
  if (g.sleep)
    g.sleep(delay);
  else
    PlatformSleep(delay);
  g.passStart = Now();
}
