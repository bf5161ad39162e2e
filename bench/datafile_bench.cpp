// Reading speed of the data-file module: a 64 MiB archive entry read through
// DataFileRead in 4 KiB and in 1 MiB requests, side by side with reading the
// same bytes of the archive with plain read() calls of the same sizes. The
// ratios (module time / plain time) are printed after the table.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "framework/rynBytes.h"
#include "framework/rynDataFile.h"
#include "framework/rynUtilities.h"

namespace {

constexpr int32_t kEntrySize = 64 << 20;
const std::string kEntryName = "Bin\\Movies\\Big.bin";

struct fixture {
  std::string folder;
  std::string archive;
  int32_t entryOffset = 0;
};
fixture gFixture;

// An archive with a small entry first, so the big one starts at an offset
// that is not a multiple of the buffer size.
void MakeArchive() {
  char pattern[] = "/tmp/hl-datafile-bench-XXXXXX";
  if (!mkdtemp(pattern)) std::abort();
  gFixture.folder = std::string(pattern) + "/";
  gFixture.archive = gFixture.folder + "Data.vpa";
  const std::string small = "a small first entry";
  const std::string smallName = "Bin\\small.txt";
  byteWriter w;
  w.Text("VOLPA");
  w.U16(1);
  w.I32(2);
  int32_t data = int32_t(11 + 11 + smallName.size() + 11 + kEntryName.size());
  for (auto [name, offset, size] : {std::tuple{smallName, data, int32_t(small.size())},
                                    std::tuple{kEntryName, data + int32_t(small.size()), kEntrySize}}) {
    w.U8(10);
    w.I32(offset);
    w.I32(size);
    w.U16(uint16_t(name.size()));
    w.Text(name);
  }
  w.Text(small);
  gFixture.entryOffset = data + int32_t(small.size());
  std::FILE* f = std::fopen(gFixture.archive.c_str(), "wb");
  if (!f) std::abort();
  std::fwrite(w.Data().data(), 1, w.Size(), f);
  std::vector<uint8_t> chunk(1 << 20);
  for (size_t i = 0; i < chunk.size(); ++i) chunk[i] = uint8_t(i * 31 + (i >> 10));
  for (int i = 0; i < kEntrySize / int32_t(chunk.size()); ++i) std::fwrite(chunk.data(), 1, chunk.size(), f);
  std::fclose(f);
}

void ModuleRead(benchmark::State& state) {
  const int32_t request = int32_t(state.range(0));
  std::vector<uint8_t> buffer(static_cast<size_t>(request));
  for (auto _ : state) {
    int32_t h = DataFileOpen(kEntryName);
    int64_t total = 0;
    for (int32_t n; (n = DataFileRead(h, buffer.data(), request)) > 0;) total += n;
    DataFileClose(h);
    benchmark::DoNotOptimize(buffer.data());
    if (total != kEntrySize) state.SkipWithError("short read");
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kEntrySize);
}

void PlainRead(benchmark::State& state) {
  const size_t request = size_t(state.range(0));
  std::vector<uint8_t> buffer(request);
  for (auto _ : state) {
    int fd = ::open(gFixture.archive.c_str(), O_RDONLY);
    ::lseek(fd, gFixture.entryOffset, SEEK_SET);
    int64_t total = 0;
    while (total < kEntrySize) {
      ssize_t n = ::read(fd, buffer.data(), std::min<size_t>(request, size_t(kEntrySize - total)));
      if (n <= 0) break;
      total += n;
    }
    ::close(fd);
    benchmark::DoNotOptimize(buffer.data());
    if (total != kEntrySize) state.SkipWithError("short read");
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kEntrySize);
}

BENCHMARK(PlainRead)->Arg(4 << 10)->Arg(1 << 20)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(ModuleRead)->Arg(4 << 10)->Arg(1 << 20)->UseRealTime()->Unit(benchmark::kMillisecond);

// Prints the usual table and keeps each benchmark's time for the ratios:
// the median when repetitions are asked for, else the single run's time.
class ratioReporter : public benchmark::ConsoleReporter {
 public:
  ratioReporter() : ConsoleReporter(isatty(1) ? OO_Defaults : OO_None) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      std::string name = run.run_name.str();
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
        times[name] = run.GetAdjustedRealTime();
        medians.insert(name);
      } else if (run.run_type == Run::RT_Iteration && !medians.count(name)) {
        times[name] = run.GetAdjustedRealTime();
      }
    }
  }
  std::map<std::string, double> times;
  std::set<std::string> medians;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  MakeArchive();
  std::vector<const char*> args{"datafile_bench", "-game", gFixture.folder.c_str()};
  UtilSetCommandLine(int(args.size()), args.data());
  DataFileStart();

  ratioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);

  std::printf("\nDataFileRead time / plain read() time, 64 MiB archive entry:\n");
  for (const char* size : {"4096", "1048576"}) {
    auto module = reporter.times.find(std::string("ModuleRead/") + size + "/real_time");
    auto plain = reporter.times.find(std::string("PlainRead/") + size + "/real_time");
    if (module == reporter.times.end() || plain == reporter.times.end() || plain->second <= 0) continue;
    std::printf("  %7s-byte requests: %.2f\n", size, module->second / plain->second);
  }
  DataFileStop();
  std::filesystem::remove_all(gFixture.folder);
  benchmark::Shutdown();
  return 0;
}
