// The script language's compiler on a generated source of 5,000 lines:
// script variables, functions with loops, conditions and recursion, routine
// calls with out parameters, forks, and handlers, with objects to address.
// The whole compile (lexing, parsing, checking, code generation and writing
// the file) is timed, with and without the listing.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>

#include "script/hlsCompiler.h"

namespace {

std::string Source(int lines) {
  std::string s = "routine Out(...)\nconst STEP = 3\nvar total = 0\nvar title = \"Harbor\"\n";
  s += "object Camera \"CAM\" display 0\n  viewLeft 5\nend\n";
  s += "object List \"SAVES\" display 0\n  kind \"vertical\"\nend\n";
  int count = 13;
  for (int f = 0; count < lines; ++f) {
    std::string n = std::to_string(f);
    s += "func work" + n + "(limit: int, tag: text): int\n"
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
         "  AppAgentGetPosition(tag + \"" + n + "\", out x, out y)\n"
         "  CAM.viewLeft += x - y\n"
         "  SAVES.itemText[" + n + "] = tag + sum\n"
         "  while sum > 10\n"
         "    sum = sum / 2\n"
         "  end\n"
         "  return sum + Length(tag)\n"
         "end\n"
         "func pulse" + n + "(times: int)\n"
         "  for k = 1 to times\n"
         "    Out(\"pulse\", k)\n"
         "    wait 100 ms\n"
         "  end\n"
         "end\n"
         "on click \"B" + n + "\"\n"
         "  total += work" + n + "(event.code + 20, title)\n"
         "  fork pulse" + n + "(3)\n"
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

}  // namespace

BENCHMARK_MAIN();
