// The demo game played for a long time in one run, in rounds of what a
// player does in a session: a new game, the walk to the office, a save from
// the journal, the options (full screen on and off, two screen sizes),
// loading the save, and back to the main menu. The game's resident memory is
// printed at the start of every round; once the first round has loaded
// everything a session needs, it must stay flat: the last line says whether
// every later round started within 5 % of the second round's figure.
//
// Run by hand, under a virtual X server, after building the runtime and the
// demo game:
//
//   xvfb-run -a -s "-screen 0 1920x1080x24" build/bench/soak_bench [minutes] [parts]
//
// HL_BENCH_RUNTIME and HL_BENCH_GAME run a copy of the runtime and the game
// instead of the build's, which a rebuild during a long run would replace.
// The length is 30 minutes by default; the round under way is finished.
// Parts, a list such as "play,options", plays only those parts of a round
// (play, save, options, load; loading needs a save made before).
// Needs xdotool.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "DemoRun.h"

namespace {

using namespace demorun;

constexpr double kStep = 1200;  // ms for a menu page to follow a click

bool Fail(const char* what) {
  std::fprintf(stderr, "soak_bench: %s\n", what);
  return false;
}

// Clicks and waits for the first frame after the click that shows a room
// (or, with an empty room, the main menu).
bool ClickTo(demoRun& run, int x, int y, const std::string& room) {
  const double at = run.Click(x, y);
  const auto shown = run.WaitFrame(at, [&](const frame& f) {
    return room.empty() ? f.state == kMainMenu : f.state == kGameState && f.room == room;
  });
  Sleep(kStep);
  return shown.has_value();
}

void Press(demoRun& run, int x, int y, double wait = kStep) {
  run.Click(x, y);
  Sleep(wait);
}

// The parts of a round, each from the main menu back to it, so that a
// growth can be traced to one of them.
struct roundParts {
  bool play = true;     // a new game, the street, the office
  bool save = true;     // a save from the journal, in the office
  bool options = true;  // full screen on and off, two screen sizes
  bool load = true;     // the newest save loaded, back to the office
};

roundParts PartsFrom(const std::string& list) {
  auto has = [&](const char* part) { return list.find(part) != std::string::npos; };
  return {has("play") || has("save"), has("save"), has("options"), has("load")};
}

bool Play(demoRun& run, int round, bool save) {
  if (!ClickTo(run, 640, 275, "Street")) return Fail("no street after New Game");
  if (!ClickTo(run, 1070, 420, "Office")) return Fail("no office after the door");
  if (save) {
    Press(run, 1170, 748);  // the journal, its save page, a description
    Press(run, 705, 44);
    run.Type("round " + std::to_string(round));
    run.Key("Return");
    Sleep(kStep);
    run.Key("Escape");
    Sleep(kStep);
  }
  Press(run, 1170, 748);  // the journal, then the main menu
  return ClickTo(run, 635, 771, "") || Fail("no main menu from the journal");
}

bool Options(demoRun& run) {
  Press(run, 640, 467);
  Press(run, 170, 373, 2500);  // full screen on
  Press(run, 170, 373, 2500);  // and off
  Press(run, 310, 504, 2000);  // 1024 x 768
  Press(run, 310, 557, 2000);  // 1280 x 800
  return ClickTo(run, 640, 715, "") || Fail("no main menu from the options");
}

bool Load(demoRun& run) {
  Press(run, 640, 403);
  if (!ClickTo(run, 756, 346, "Office")) return Fail("no office after loading");
  Press(run, 1170, 748);
  return ClickTo(run, 635, 771, "") || Fail("no main menu at the round's end");
}

bool PlayRound(demoRun& run, int round, const roundParts& parts) {
  if (parts.play && !Play(run, round, parts.save)) return false;
  if (parts.options && !Options(run)) return false;
  return !parts.load || Load(run);
}

}  // namespace

int main(int argc, char** argv) {
  if (!fs::is_directory(kGame) || !fs::exists(kRuntime)) {
    std::fprintf(stderr, "soak_bench: build the runtime and the demo game first (%s)\n", kGame.c_str());
    return 1;
  }
  if (std::system("command -v xdotool >/dev/null") != 0) return Fail("xdotool is missing"), 1;
  const double minutes = argc > 1 ? std::max(0.1, std::atof(argv[1])) : 30;
  const roundParts parts = argc > 2 ? PartsFrom(argv[2]) : roundParts{};
  demoRun run;
  const std::optional<double> start = run.Start();
  if (!start) return Fail("the runtime could not be started"), 1;
  if (!run.WaitFrame(*start, [](const frame& f) { return f.state == kMainMenu; })) return Fail("no main menu"), 1;
  if (!run.FindWindow()) return Fail("no game window"), 1;
  Sleep(1500);
  const double end = Now() + minutes * 60000;
  std::vector<long> resident;
  for (int round = 1; Now() < end; ++round) {
    resident.push_back(run.ResidentKb());
    std::printf("round %d at %.1f min: resident %.1f MB\n", round, (Now() - *start) / 60000,
                double(resident.back()) / 1024);
    std::fflush(stdout);
    if (!PlayRound(run, round, parts)) return 1;
  }
  resident.push_back(run.ResidentKb());
  std::printf("after the last round at %.1f min: resident %.1f MB\n", (Now() - *start) / 60000,
              double(resident.back()) / 1024);
  Press(run, 640, 659);  // Quit, and Quit in the confirmation
  run.Click(640, 425);
  const std::optional<double> peak = run.Ended();
  if (!peak) return Fail("the game did not quit"), 1;
  std::printf("peak resident memory: %.1f MB\n", *peak);
  if (resident.size() < 3) {
    std::printf("too few rounds to tell whether the memory stays flat\n");
    return 0;
  }
  const double base = double(resident[1]);
  double worst = 0;
  for (size_t i = 2; i < resident.size(); ++i) worst = std::max(worst, std::fabs(double(resident[i]) - base) / base);
  std::printf("largest change after the first round: %.1f %% (%s)\n", worst * 100, worst <= 0.05 ? "flat" : "grows");
  return 0;
}
