// The main loop's pace: a pass begins 16 milliseconds after the one before
// it, however long its work took, so the loop runs 62 passes a second while
// a pass's work stays under 15 ms. The wait after a pass is what is left of
// its 16 ms, and at least 1 ms, so that the processor is given up even when
// the work ran over. Animation, walking and fades do not depend on it: they
// follow the millisecond clock.
#pragma once

#include <cstdint>

inline constexpr uint32_t kFramePacePeriod = 16;

// The clock and the sleep the pace uses; nullptr restores the platform's
// (PlatformTicks, PlatformSleep). Tests drive the pace with their own.
void FramePaceSetClock(uint32_t (*now)(), void (*sleep)(uint32_t milliseconds));
// A pass begins now (the loop starts, or starts again after a pause).
void FramePaceRestart();
// Ends a pass: waits until its 16 ms are over (at least 1 ms); the next pass
// begins when the wait ends.
void FramePaceWait();
// The wait that ends a pass begun at passStart when the clock reads now.
uint32_t FramePaceDelay(uint32_t passStart, uint32_t now);
