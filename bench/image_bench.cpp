// Decoding speed of large images against the reference decoders, side by
// side in one run: a 3200 x 2400 baseline 4:2:0 JPEG (ours through ImageLoad
// against djpeg) and a 2000 x 1500 GIF (ours against gif2rgb). The files are
// made at start with ImageMagick and cjpeg. The reference programs run as
// child processes writing to /dev/null, so their times include process start
// and writing their output; ours include reading the file through the
// data-file module. The ratios are printed after the table.
//
// The last lines compare, on a 3000 x 2000 4:2:0 JPEG, in processor time, the
// median of several runs taken in turns:
// - whole processes: "hlc image convert big.jpg out.ppm" against
//   "djpeg -ppm -outfile out.ppm big.jpg";
// - decoding in this process: ImageDecodeJPEG against libjpeg-turbo decoding
//   into 32-bit pixels, once with the settings that give our pixels (no
//   smoothing upsampler, the accurate integer transform) and once with its
//   defaults.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "framework/rynLog.h"
#include "framework/rynUtilities.h"
#include "image/rynImage.h"
#include "image/rynImageJPG.h"
#include "platform/Platform.h"
#include "shell/Bootstrap.h"

#ifdef HL_BENCH_LIBJPEG
#include <jpeglib.h>
#endif

extern char** environ;

namespace fs = std::filesystem;

namespace {

fs::path g_folder;

// Runs a program found on PATH with its standard output sent to /dev/null;
// its exit status, or -1. `cpuSeconds`, when given, receives the child's
// processor time (user and system).
int Spawn(const std::vector<std::string>& argv, double* cpuSeconds = nullptr) {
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
  struct rusage usage {};
  wait4(pid, &status, 0, &usage);
  if (cpuSeconds)
    *cpuSeconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                  double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string In(const std::string& name) { return (g_folder / name).string(); }

bool MakeFiles() {
  return Spawn({"convert", "wizard:", "-resize", "3200x2400!", "ppm:" + In("big.ppm")}) == 0 &&
         Spawn({"cjpeg", "-sample", "2x2", "-quality", "85", "-outfile", In("big.jpg"), In("big.ppm")}) == 0 &&
         Spawn({"convert", "wizard:", "-resize", "3000x2000!", "ppm:" + In("big3000.ppm")}) == 0 &&
         Spawn({"cjpeg", "-sample", "2x2", "-quality", "85", "-outfile", In("big3000.jpg"), In("big3000.ppm")}) == 0 &&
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

double ProcessSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

std::vector<uint8_t> ReadAll(const std::string& path) {
  std::vector<uint8_t> bytes;
  if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
    uint8_t buffer[1 << 16];
    for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, f)) > 0;)
      bytes.insert(bytes.end(), buffer, buffer + got);
    std::fclose(f);
  }
  return bytes;
}

#ifdef HL_BENCH_LIBJPEG
// Decodes with libjpeg-turbo into 32-bit pixels laid out as ours
// (0x00RRGGBB in memory order B, G, R, X); empty on failure.
std::vector<uint32_t> LibjpegDecode(const std::vector<uint8_t>& bytes, bool ourSettings) {
  jpeg_decompress_struct info{};
  jpeg_error_mgr errors{};
  info.err = jpeg_std_error(&errors);
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
  std::vector<uint32_t> pixels;
  if (jpeg_read_header(&info, TRUE) == JPEG_HEADER_OK) {
    info.out_color_space = JCS_EXT_BGRX;
    info.dct_method = JDCT_ISLOW;
    if (ourSettings) info.do_fancy_upsampling = FALSE;
    jpeg_start_decompress(&info);
    pixels.resize(size_t(info.output_width) * info.output_height);
    while (info.output_scanline < info.output_height) {
      JSAMPROW row = reinterpret_cast<JSAMPROW>(pixels.data() + size_t(info.output_scanline) * info.output_width);
      jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
  }
  jpeg_destroy_decompress(&info);
  return pixels;
}
#endif

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// One comparison: named sides measured in turns, `runs` times each.
struct comparison {
  std::string ours, theirs;
  std::vector<double> a, b;
  void Print() const {
    double x = Median(a), y = Median(b);
    if (a.empty() || b.empty() || y <= 0) {
      std::printf("%s / %s: not measured\n", ours.c_str(), theirs.c_str());
      return;
    }
    std::printf("%s %.1f ms / %s %.1f ms = %.2f (processor time, median of %zu)\n", ours.c_str(), x * 1e3,
                theirs.c_str(), y * 1e3, x / y, a.size());
  }
};

// The figures on the 3000 x 2000 file, printed as the last lines.
void CompareFigures(int runs) {
  const std::string jpg = In("big3000.jpg");
  comparison process{"hlc image convert", "djpeg -ppm", {}, {}};
  for (int i = 0; i < runs; ++i) {
    double t = 0;
    if (Spawn({HL_HLC_PATH, "image", "convert", jpg, In("ours.ppm")}, &t) == 0) process.a.push_back(t);
    if (Spawn({"djpeg", "-ppm", "-outfile", In("theirs.ppm"), jpg}, &t) == 0) process.b.push_back(t);
  }
  std::vector<uint8_t> bytes = ReadAll(jpg);
  comparison same{"ImageDecodeJPEG", "libjpeg-turbo (same settings)", {}, {}};
  comparison defaults{"ImageDecodeJPEG", "libjpeg-turbo (defaults)", {}, {}};
  // Each side decodes into a new picture, one picture alive at a time; a
  // first untimed round lets the allocator settle for both.
  int maxDifference = -1;
  for (int i = -1; i < runs; ++i) {
    double start = ProcessSeconds();
    {
      imageData frame;
      ImageDecodeJPEG(bytes, frame);
      benchmark::DoNotOptimize(frame.pixels.data());
    }
    double ours = ProcessSeconds() - start;
#ifdef HL_BENCH_LIBJPEG
    start = ProcessSeconds();
    benchmark::DoNotOptimize(LibjpegDecode(bytes, true).data());
    double theirs = ProcessSeconds() - start;
    start = ProcessSeconds();
    benchmark::DoNotOptimize(LibjpegDecode(bytes, false).data());
    double theirDefaults = ProcessSeconds() - start;
    if (i < 0) {
      imageData frame;
      ImageDecodeJPEG(bytes, frame);
      std::vector<uint32_t> reference = LibjpegDecode(bytes, true);
      if (reference.size() == frame.pixels.size()) {
        maxDifference = 0;
        for (size_t p = 0; p < reference.size(); ++p)
          for (int shift : {0, 8, 16})
            maxDifference = std::max(
                maxDifference, std::abs(int((reference[p] >> shift) & 255) - int((frame.pixels[p] >> shift) & 255)));
      }
      continue;
    }
    same.b.push_back(theirs);
    defaults.b.push_back(theirDefaults);
#endif
    if (i < 0) continue;
    same.a.push_back(ours);
    defaults.a.push_back(ours);
  }
  std::printf("\n3000 x 2000 4:2:0 JPEG, runs taken in turns:\n");
  if (maxDifference >= 0) std::printf("largest channel difference from libjpeg-turbo: %d\n", maxDifference);
  process.Print();
  same.Print();
  defaults.Print();
}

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
  CompareFigures(9);

  ModulesStop();
  PlatformStop();
  fs::remove_all(g_folder);
  return 0;
}
