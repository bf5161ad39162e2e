// Decoding speed of large images against the reference decoders, side by
// side in one run: a 3200 x 2400 baseline 4:2:0 JPEG (ours through ImageLoad
// against djpeg) and a 2000 x 1500 GIF (ours against gif2rgb). The files are
// made at start with ImageMagick and cjpeg. The reference programs run as
// child processes writing to /dev/null, so their times include process start
// and writing their output; ours include reading the file through the
// data-file module. The ratios are printed after the table.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "framework/rynLog.h"
#include "framework/rynUtilities.h"
#include "image/rynImage.h"
#include "platform/Platform.h"
#include "shell/Bootstrap.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

fs::path g_folder;

// Runs a program found on PATH with its standard output sent to /dev/null;
// its exit status, or -1.
int Spawn(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string In(const std::string& name) { return (g_folder / name).string(); }

bool MakeFiles() {
  return Spawn({"convert", "wizard:", "-resize", "3200x2400!", "ppm:" + In("big.ppm")}) == 0 &&
         Spawn({"cjpeg", "-sample", "2x2", "-quality", "85", "-outfile", In("big.jpg"), In("big.ppm")}) == 0 &&
         Spawn({"convert", "wizard:", "-resize", "2000x1500!", In("big.gif")}) == 0;
}

void Ours(benchmark::State& state, const char* name) {
  for (auto _ : state) {
    imageLink image;
    ImageLoad(name, image);
    benchmark::DoNotOptimize(image->pixels.data());
    if (image->width == 0 || image->failed) state.SkipWithError("decoding failed");
  }
}

void Reference(benchmark::State& state, std::vector<std::string> argv) {
  for (auto _ : state)
    if (Spawn(argv) != 0) state.SkipWithError((argv[0] + " failed").c_str());
}

// Collects the real time of each benchmark for the ratios.
class ratioReporter : public benchmark::ConsoleReporter {
 public:
  ratioReporter() : ConsoleReporter(OO_None) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs)
      if (!r.error_occurred && r.iterations > 0) times[r.run_name.function_name] = r.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
  char folderTemplate[] = "/tmp/hl-bench-XXXXXX";
  if (!mkdtemp(folderTemplate)) return 1;
  g_folder = folderTemplate;
  if (!MakeFiles()) {
    std::fprintf(stderr, "image_bench: making the files needs ImageMagick's convert and cjpeg\n");
    fs::remove_all(g_folder);
    return 1;
  }
  std::string game = g_folder.string() + "/";
  const char* engineArgs[] = {"image_bench", "-game", game.c_str()};
  UtilSetCommandLine(3, engineArgs);
  LogSetEcho(true);
  PlatformStart();
  ModulesStart();

  benchmark::RegisterBenchmark("jpeg/ours", Ours, "big.jpg")->UseRealTime()->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("jpeg/djpeg", Reference,
                               std::vector<std::string>{"djpeg", "-nosmooth", "-outfile", "/dev/null", In("big.jpg")})
      ->UseRealTime()
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("gif/ours", Ours, "big.gif")->UseRealTime()->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("gif/gif2rgb", Reference,
                               std::vector<std::string>{"gif2rgb", "-1", "-o", "/dev/null", In("big.gif")})
      ->UseRealTime()
      ->Unit(benchmark::kMillisecond);

  benchmark::Initialize(&argc, argv);
  ratioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto ratio = [&](const char* ours, const char* theirs) {
    if (reporter.times.count(ours) && reporter.times.count(theirs))
      std::printf("%s / %s = %.2f\n", ours, theirs, reporter.times[ours] / reporter.times[theirs]);
  };
  ratio("jpeg/ours", "jpeg/djpeg");
  ratio("gif/ours", "gif/gif2rgb");
  benchmark::Shutdown();

  ModulesStop();
  PlatformStop();
  fs::remove_all(g_folder);
  return 0;
}
