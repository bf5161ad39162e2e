/*
 * Writes one line per pass to a file that stays open between FrameLogStart and FrameLogStop; an
 * open file in g is the switch that turns logging on.
 */
#include "shell/FrameLog.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>

namespace {

struct fileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

struct frameLogState {
  std::unique_ptr<std::FILE, fileCloser> file;
  uint64_t framesSeen = 0;
};
frameLogState g;

double MonotonicMilliseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1e6;
}

}  // namespace

void FrameLogStart() {
  // Replacing the whole state closes any file still open and sets the frame count back to 0.
  g = frameLogState{};
  const char* path = std::getenv("HL_FRAME_LOG");
  if (path == nullptr || *path == '\0') return;
  g.file.reset(std::fopen(path, "w"));
}

void FrameLogStop() { g = frameLogState{}; }

void FrameLogPass(uint64_t framesPresented, int32_t state, std::string (*room)()) {
  if (!g.file) return;
  // Turns the running count into this pass's share: 41 then 42 gives 1, 42 again gives 0.
  const uint64_t presented = framesPresented - g.framesSeen;
  g.framesSeen = framesPresented;
  const std::string where = room ? room() : std::string();
  std::fprintf(g.file.get(), "%.3f %d %llu %s\n", MonotonicMilliseconds(), int(state),
               static_cast<unsigned long long>(presented), where.empty() ? "-" : where.c_str());
  // Flushed on each pass so that another process can read the line at once.
  std::fflush(g.file.get());
}
