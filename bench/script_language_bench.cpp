// The script language's compiler, and the code it makes.
//
// First the compile itself, on a generated source of 5,000 lines: script
// variables, functions with loops, conditions and recursion, routine calls
// with out parameters, forks, and handlers, with objects to address. The
// whole compile (lexing, parsing, checking, code generation and writing the
// file) is timed, with and without the listing.
//
// Then the compiled code against Lua 5.4 running the same programs: a
// counting loop, a loop of calls to a function of the script, and a text
// built by joining in a loop. Each program is compiled here, loaded into the
// engine and run as the handler of one event; Lua runs it as a separate
// "lua5.4" process. Both run pinned to one processor (the child inherits the
// pinning), alternately, kRounds times each; the fastest processor time of
// each counts (the script's own, the child's for Lua, which includes Lua's
// start of about a millisecond). Both programs print or keep their result,
// and a run whose result differs from the other's is reported as wrong.
// The output gives each program's times and the ratio script/Lua.
#include <benchmark/benchmark.h>

#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>

#include "framework/rynLog.h"
#include "framework/rynUtilities.h"
#include "platform/Platform.h"
#include "script/hlsCompiler.h"
#include "script/rynScript.h"
#include "script/rynScriptCode.h"
#include "shell/Bootstrap.h"

namespace {

std::string Source(int lines) {
  std::string s = "routine Out(...)\nconst STEP = 3\nvar total = 0\nvar title = \"Harbor\"\n";
  s += "object Camera \"CAM\" display 0\n  viewLeft 5\nend\n";
  s += "object List \"SAVES\" display 0\n  kind \"vertical\"\nend\n";
  int count = 13;
  for (int f = 0; count < lines; ++f) {
    std::string n = std::to_string(f);
    s += "func work" + n +
         "(limit: int, tag: text): int\n"
         "  var sum = 0\n"
         "  for i = 1 to limit step STEP\n"
         "    if i % 2 == 0 and sum < 1000\n"
         "      sum += i * 2\n"
         "    elif i > 50 or tag == \"stop\"\n"
         "      break\n"
         "    else\n"
         "      continue\n"
         "    end\n"
         "  end\n"
         "  var x: int\n"
         "  var y: int\n"
         "  AppAgentGetPosition(tag + \"" +
         n +
         "\", out x, out y)\n"
         "  CAM.viewLeft += x - y\n"
         "  SAVES.itemText[" +
         n +
         "] = tag + sum\n"
         "  while sum > 10\n"
         "    sum = sum / 2\n"
         "  end\n"
         "  return sum + Length(tag)\n"
         "end\n"
         "func pulse" +
         n +
         "(times: int)\n"
         "  for k = 1 to times\n"
         "    Out(\"pulse\", k)\n"
         "    wait 100 ms\n"
         "  end\n"
         "end\n"
         "on click \"B" +
         n +
         "\"\n"
         "  total += work" +
         n +
         "(event.code + 20, title)\n"
         "  fork pulse" +
         n +
         "(3)\n"
         "  Out(text(total) + \" \" + event.name)\n"
         "end\n";
    count += 32;
  }
  return s;
}

void BM_Compile5000Lines(benchmark::State& state) {
  const std::string source = Source(5000);
  size_t bytes = 0;
  for (auto _ : state) {
    hlsResult r = HlsCompile(source, state.range(0) != 0);
    if (!r.ok) {
      state.SkipWithError("the generated source does not compile");
      return;
    }
    bytes = r.bytes.size();
    benchmark::DoNotOptimize(r.bytes.data());
  }
  state.counters["lines"] = double(std::count(source.begin(), source.end(), '\n'));
  state.counters["file bytes"] = double(bytes);
  state.SetLabel(state.range(0) ? "with listing" : "without listing");
}
BENCHMARK(BM_Compile5000Lines)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// --- Compiled programs against Lua ---------------------------------------------

constexpr int kRounds = 5;

// One program in both languages. The script keeps its result in its first
// script variable; Lua prints it.
struct program {
  const char* name;
  const char* script;
  const char* lua;
};

const program kPrograms[] = {
    {"counting loop, 10,000,000 passes",
     "var result = 0\n"
     "on message \"GO\"\n"
     "  var i = 0\n"
     "  while i < 10000000\n"
     "    i = i + 1\n"
     "  end\n"
     "  result = i\n"
     "end\n",
     "local i = 0 while i < 10000000 do i = i + 1 end print(i)"},
    {"function calls, 2,000,000",
     "var result = 0\n"
     "func inc(n: int): int\n"
     "  return n + 1\n"
     "end\n"
     "on message \"GO\"\n"
     "  var i = 0\n"
     "  while i < 2000000\n"
     "    i = inc(i)\n"
     "  end\n"
     "  result = i\n"
     "end\n",
     "local function inc(n) return n + 1 end local i = 0 while i < 2000000 do i = inc(i) end print(i)"},
    {"text joined in a loop, 20,000 passes",
     "var result = 0\n"
     "on message \"GO\"\n"
     "  var s = \"\"\n"
     "  var i = 0\n"
     "  while i < 20000\n"
     "    s = s + \",\" + i\n"
     "    i = i + 1\n"
     "  end\n"
     "  result = Length(s)\n"
     "end\n",
     "local s = '' local i = 0 while i < 20000 do s = s .. ',' .. i i = i + 1 end print(#s)"},
};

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

// The engine with a game folder of its own that holds the compiled programs.
struct engine {
  std::filesystem::path folder;
  engine() {
    folder = std::filesystem::temp_directory_path() / ("script_language_bench_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    static std::string game;
    game = folder.string();
    const char* argv[] = {"script_language_bench", "-game", game.c_str(), "-userdatainapp"};
    UtilSetCommandLine(4, argv);
    LogSetEcho(true);
    PlatformStart();
    ModulesStart();
  }
  ~engine() {
    ModulesStop();
    PlatformStop();
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }
  // Compiles and loads a program; 0 when either fails.
  scriptId Load(const program& p, size_t number) {
    hlsResult r = HlsCompile(p.script);
    if (!r.ok) return 0;
    std::string name = "program" + std::to_string(number) + ".vmc";
    std::ofstream(folder / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(r.bytes.data()), std::streamsize(r.bytes.size()));
    return ScriptOpen(name);
  }
};

// Runs the script's program once: its processor time, and its result.
double ScriptRun(scriptId id, long& result) {
  double cpu = ProcessCpu();
  ScriptEventPost(id, 1, "GO");
  double seconds = ProcessCpu() - cpu;
  std::shared_ptr<script> s = ScriptFind(id);
  result = -1;
  if (s && !s->threads.empty() && !s->threads.front()->stack.empty()) {
    const parameter& p = s->threads.front()->stack.front();
    if (p.type == kParamInteger) result = p.integer;
  }
  return seconds;
}

// Runs Lua's program once: the child's processor time, 0 when it did not run.
double LuaRun(const program& p, long& result) {
  const std::string command = std::string("lua5.4 -e \"") + p.lua + "\"";
  double cpu = ChildrenCpu();
  std::FILE* f = popen(command.c_str(), "r");
  if (!f) return 0;
  char line[64] = {};
  bool ran = std::fgets(line, sizeof line, f) != nullptr;
  if (pclose(f) != 0 || !ran) return 0;
  result = std::atol(line);
  return ChildrenCpu() - cpu;
}

void SideBySide() {
  cpu_set_t allowed, one;
  if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return;
  int processor = 0;
  while (processor < CPU_SETSIZE && !CPU_ISSET(processor, &allowed)) ++processor;
  CPU_ZERO(&one);
  CPU_SET(processor, &one);
  if (sched_setaffinity(0, sizeof one, &one) != 0) std::printf("could not pin to processor %d\n", processor);
  {
    engine e;
    std::printf("\ncompiled script against lua5.4, pinned to processor %d, fastest of %d runs each:\n", processor,
                kRounds);
    std::printf("%-40s %12s %12s %12s\n", "program", "script ms", "Lua ms", "script/Lua");
    size_t number = 0;
    for (const program& p : kPrograms) {
      scriptId id = e.Load(p, number++);
      if (!id) {
        std::printf("%-40s the program did not compile or load\n", p.name);
        continue;
      }
      double script = 0, lua = 0;
      long scriptResult = -1, luaResult = -2;
      bool ok = true;
      for (int round = 0; round < kRounds && ok; ++round) {
        Keep(script, ScriptRun(id, scriptResult));
        double l = LuaRun(p, luaResult);
        ok = l > 0;
        Keep(lua, l);
      }
      ScriptRelease(id);
      if (!ok) {
        std::printf("%-40s lua5.4 did not run it (is the lua5.4 package installed?)\n", p.name);
        continue;
      }
      if (scriptResult != luaResult) {
        std::printf("%-40s wrong: script gives %ld, Lua %ld\n", p.name, scriptResult, luaResult);
        continue;
      }
      std::printf("%-40s %12.1f %12.1f %12.2f\n", p.name, script * 1000, lua * 1000, script / lua);
    }
  }
  sched_setaffinity(0, sizeof allowed, &allowed);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  SideBySide();
  return 0;
}
