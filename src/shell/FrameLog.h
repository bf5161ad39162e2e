// Frame log: a measuring aid for the speed benchmark (bench/demo_bench) and
// the tests that drive the real program. When the environment variable
// HL_FRAME_LOG names a file, the main loop appends one line to it for every
// pass:
//
//   <monotonic clock in milliseconds, 3 decimals> <state number> <frames> <room>
//
// The clock is the system's monotonic clock (CLOCK_MONOTONIC), the one that
// other processes on the machine read too, so a driver can compare its own
// times (a start, a click) with the game's passes. <frames> is the number of
// frames the pass presented: 1, or 0 when the picture on the screen was
// already the one the pass drew. The room is the game state's current room,
// "-" outside state 6. Without the variable the log does nothing; a file that
// cannot be created leaves it off.
#pragma once

#include <cstdint>
#include <string>

// Opens the file named by HL_FRAME_LOG (truncating it), if any.
void FrameLogStart();
void FrameLogStop();
// Called after each pass of the main loop with the frames presented so far
// (a running count) and the state now current; writes the pass's line.
void FrameLogPass(uint64_t framesPresented, int32_t state, std::string (*room)());
