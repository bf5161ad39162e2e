// The code interpreter against Lua 5.4 on the same loop: an integer counter,
// an add, a compare and a jump, ten million times. The script's loop runs as
// its listener (one event per run); Lua runs as a separate "lua5.4" process
// timed from start to exit. Processor time is the process's own for the
// script and the child's for Lua, so that other load on the machine counts
// less. BM_ScriptLoop and BM_LuaLoop each keep their best time, printed as a
// ratio in processor and in wall time.
//
// Then the two run side by side, pinned to one processor at a time (the
// processors of a virtual machine need not run at the same speed, and a
// program pays for the one it lands on): rounds of three alternating runs of
// each (the fastest of each counts), so that both see the same load. Per
// processor the output gives every round, the spread of the script's and
// Lua's processor times and of the ratios across the rounds ((largest -
// smallest) / median) and the median ratio; the last line gives the largest
// of the processors' median ratios.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <vector>

#include <sched.h>
#include <sys/resource.h>

#include "framework/rynBytes.h"
#include "framework/rynLog.h"
#include "framework/rynUtilities.h"
#include "platform/Platform.h"
#include "script/rynScript.h"
#include "script/rynScriptCode.h"
#include "script/rynScriptFile.h"
#include "shell/Bootstrap.h"

namespace {

constexpr int32_t kIterations = 10000000;
constexpr int kRounds = 7;   // side-by-side rounds
constexpr int kRepeats = 3;  // runs of each program per round, the fastest counts
double bestScript = 0, bestLua = 0, bestScriptCpu = 0, bestLuaCpu = 0;

double ProcessCpu() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

double ChildrenCpu() {
  rusage u{};
  getrusage(RUSAGE_CHILDREN, &u);
  return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

void Keep(double& best, double seconds) {
  if (best == 0 || seconds < best) best = seconds;
}

// listener:  push 0
// loop:      jge %l0, N, done
//            add 1, %l0
//            jmp loop
// done:      pop
//            ret
std::vector<uint8_t> LoopScript() {
  byteWriter c;
  c.U8(kOpReturn);  // start code
  int32_t listener = int32_t(c.Size());
  c.U8(kOpPush);
  c.U8(0);
  c.I32(0);
  int32_t loop = int32_t(c.Size());
  c.U8(kOpJumpGreaterEqual | kOpVariable1);
  c.U8(2);
  c.I32(0);
  c.U8(0);
  c.I32(kIterations);
  size_t doneAt = c.Size();
  c.I32(0);
  c.U8(kOpAdd | kOpVariable2);
  c.U8(0);
  c.I32(1);
  c.U8(2);
  c.I32(0);
  c.U8(kOpJump);
  c.I32(loop);
  c.PatchU32(doneAt, uint32_t(c.Size()));
  c.U8(kOpPop);
  c.U8(kOpReturn);
  scriptFileData data;
  data.version = 11;
  data.listenerFlag = 1;
  data.listenerAddress = listener;
  data.code = c.Take();
  return ScriptFileWrite(data);
}

struct engine {
  std::filesystem::path folder;
  scriptId id = 0;
  engine() {
    folder = std::filesystem::temp_directory_path() / ("script_bench_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    std::vector<uint8_t> bytes = LoopScript();
    std::ofstream(folder / "loop.vmc", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    std::string game = folder.string();
    const char* argv[] = {"script_bench", "-game", game.c_str(), "-userdatainapp"};
    UtilSetCommandLine(4, argv);
    LogSetEcho(true);
    PlatformStart();
    ModulesStart();
    id = ScriptOpen("loop.vmc");
  }
  ~engine() {
    ModulesStop();
    PlatformStop();
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }
};

void BM_ScriptLoop(benchmark::State& state) {
  engine e;
  if (!e.id) {
    state.SkipWithError("the loop script did not load");
    return;
  }
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    double cpu = ProcessCpu();
    ScriptEventPost(e.id, 1, "GO");
    Keep(bestScriptCpu, ProcessCpu() - cpu);
    Keep(bestScript, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
}
BENCHMARK(BM_ScriptLoop)->Unit(benchmark::kMillisecond)->Iterations(10);

// Runs the loop in a lua5.4 process; false when it did not run it.
bool LuaRun(double& cpuSeconds, double& wallSeconds) {
  const std::string command =
      "lua5.4 -e 'local i = 0 while i < " + std::to_string(kIterations) + " do i = i + 1 end print(i)'";
  auto start = std::chrono::steady_clock::now();
  double cpu = ChildrenCpu();
  std::FILE* p = popen(command.c_str(), "r");
  if (!p) return false;
  char line[64] = {};
  bool ran = std::fgets(line, sizeof line, p) != nullptr;
  int status = pclose(p);
  if (!ran || status != 0 || std::atol(line) != kIterations) return false;
  cpuSeconds = ChildrenCpu() - cpu;
  wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return true;
}

void BM_LuaLoop(benchmark::State& state) {
  for (auto _ : state) {
    double cpu, wall;
    if (!LuaRun(cpu, wall)) {
      state.SkipWithError("lua5.4 did not run the loop (is the lua5.4 package installed?)");
      return;
    }
    Keep(bestLuaCpu, cpu);
    Keep(bestLua, wall);
  }
}
BENCHMARK(BM_LuaLoop)->Unit(benchmark::kMillisecond)->Iterations(10);

// One side-by-side round on the current processor: the fastest of kRepeats
// alternating runs of each program. False when Lua did not run.
bool Round(scriptId id, double& scriptCpu, double& luaCpu) {
  scriptCpu = luaCpu = 0;
  for (int i = 0; i < kRepeats; ++i) {
    double cpu = ProcessCpu();
    ScriptEventPost(id, 1, "GO");
    Keep(scriptCpu, ProcessCpu() - cpu);
    double wall;
    if (!LuaRun(cpu, wall)) return false;
    Keep(luaCpu, cpu);
  }
  return true;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

double Spread(const std::vector<double>& v) {
  auto [lo, hi] = std::minmax_element(v.begin(), v.end());
  return (*hi - *lo) / Median(v);
}

// The processors of this machine need not run at the same speed (on a
// virtual machine one may share its core with another guest), and a program
// pays for the processor it lands on. So the rounds run pinned to each
// processor in turn, script and Lua (a child inherits the pinning) on the
// same one, and the figure is the largest of the processors' medians.
void SideBySide() {
  cpu_set_t allowed;
  if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return;
  engine e;
  if (!e.id) return;
  double worst = 0;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (!CPU_ISSET(cpu, &allowed)) continue;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpu, &one);
    if (sched_setaffinity(0, sizeof one, &one) != 0) continue;
    std::vector<double> scriptCpu, luaCpu, ratios;
    for (int i = 0; i < kRounds; ++i) {
      double s = 0, l = 0;
      if (!Round(e.id, s, l)) {
        std::printf("lua5.4 did not run the loop (is the lua5.4 package installed?)\n");
        sched_setaffinity(0, sizeof allowed, &allowed);
        return;
      }
      scriptCpu.push_back(s);
      luaCpu.push_back(l);
      ratios.push_back(s / l);
      std::printf("processor %d, round %d: script %.1f ms, Lua %.1f ms processor time: script/Lua = %.2f\n", cpu, i + 1,
                  s * 1000, l * 1000, ratios.back());
    }
    std::printf(
        "processor %d, %d rounds: spread of processor time: script %.0f %%, Lua %.0f %%, script/Lua %.0f %%; "
        "median script/Lua = %.2f\n",
        cpu, kRounds, Spread(scriptCpu) * 100, Spread(luaCpu) * 100, Spread(ratios) * 100, Median(ratios));
    worst = std::max(worst, Median(ratios));
  }
  sched_setaffinity(0, sizeof allowed, &allowed);
  if (worst > 0)
    std::printf("side by side on each processor: median processor-time ratio script/Lua = %.2f (the largest)\n", worst);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (bestScriptCpu > 0 && bestLuaCpu > 0)
    std::printf("processor time: best script loop %.1f ms, best Lua loop %.1f ms: script/Lua = %.2f\n",
                bestScriptCpu * 1000, bestLuaCpu * 1000, bestScriptCpu / bestLuaCpu);
  if (bestScript > 0 && bestLua > 0)
    std::printf("wall time: best script loop %.1f ms, best Lua loop %.1f ms: script/Lua = %.2f\n", bestScript * 1000,
                bestLua * 1000, bestScript / bestLua);
  SideBySide();
  return 0;
}
