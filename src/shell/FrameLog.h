// Frame log: a measuring aid for the speed benchmark (bench/demo_bench).
// When the environment variable HL_FRAME_LOG names a file, the main loop
// appends one line to it for every pass that presented a frame:
//
//   <monotonic clock in milliseconds, 3 decimals> <state number> <room>
//
// The clock is the system's monotonic clock (CLOCK_MONOTONIC), the one that
// other processes on the machine read too, so a driver can compare its own
// times (a start, a click) with the game's frames. The room is the game
// state's current room, "-" outside state 6. Without the variable the log
// does nothing; a file that cannot be created leaves it off.
#pragma once

#include <cstdint>
#include <string>

// Opens the file named by HL_FRAME_LOG (truncating it), if any.
void FrameLogStart();
void FrameLogStop();
// Called after each pass of the main loop with the frames presented so far
// (a running count) and the state now current; writes a line when the count
// moved since the last call. `room` is asked only then.
void FrameLogPass(uint64_t framesPresented, int32_t state, std::string (*room)());
