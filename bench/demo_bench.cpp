// The demo game's speed as a player meets it, measured on the real program
// with real clicks: the time from the start to the first presented frame of
// the main menu, the time from a click on the street's door to the office's
// first frame, the frames per second in each room while the pointer moves
// (every frame differs from the last), the share of a processor the game uses
// while nothing moves (the main menu, the street), and the peak resident memory of the
// whole play-through (main menu, new game, the street, the door, the office,
// the quit confirmation). The figures are the last lines of the output.
//
// The game tells what each pass of its main loop did through its frame log:
// the environment variable HL_FRAME_LOG names a file that gets one line per
// pass (monotonic milliseconds, state number, frames presented, room). A
// pass begins 16 ms after the one before, so about 60 frames per second is
// the ceiling.
//
// Run by hand, under a virtual X server (llvmpipe draws), after building
// the runtime and the demo game:
//
//   xvfb-run -a -s "-screen 0 1920x1080x24" build/bench/demo_bench [rounds]
//
// Each round starts the game afresh; the figures are the medians of the
// rounds (3 by default). The game plays in a 1280 x 800 window, or full
// screen with HL_BENCH_FULLSCREEN=1. Needs xdotool.
#include <algorithm>
#include <cstdio>
#include <vector>

#include "DemoRun.h"

namespace {

using namespace demorun;

constexpr double kRoomSeconds = 5;    // frames are counted over this long per room
constexpr double kStillSeconds = 10;  // the processor's use is measured over this long

struct roundResult {
  double startToMenu = 0;
  double doorToOffice = 0;
  double roomSwitch = 0;  // the street's last frame to the office's first
  double streetFps = 0;
  double officeFps = 0;
  double menuBusy = 0;  // percent of one processor, nothing moving
  double streetBusy = 0;
  double peakMegabytes = 0;
};

bool Fail(const char* what) {
  std::fprintf(stderr, "demo_bench: %s\n", what);
  return false;
}

bool PlayRound(roundResult& r) {
  demoRun run;
  const std::optional<double> start = run.Start();
  if (!start) return Fail("the runtime could not be started");
  const auto menu = run.WaitFrame(*start, [](const frame& f) { return f.state == kMainMenu; });
  if (!menu) return Fail("no main menu frame");
  r.startToMenu = *menu - *start;
  if (!run.FindWindow()) return Fail("no game window");
  run.MoveTo(1150, 40);  // the sky: nothing lights up
  Sleep(1500);
  r.menuBusy = run.BusyPercent(kStillSeconds);

  const double newGame = run.Click(640, 275);
  const auto street = run.WaitFrame(newGame, [](const frame& f) { return f.room == "Street"; });
  if (!street) return Fail("no street frame after New Game");
  Sleep(2000);
  run.MoveTo(900, 200);  // the sky above the houses
  run.Wiggle(kRoomSeconds);
  r.streetFps = run.Fps(Now(), kRoomSeconds, "Street");
  Sleep(500);
  r.streetBusy = run.BusyPercent(kStillSeconds);

  const double door = run.Click(1070, 420);
  const auto office = run.WaitFrame(door, [](const frame& f) { return f.room == "Office"; });
  if (!office) return Fail("no office frame after the door click");
  r.doorToOffice = *office - door;
  r.roomSwitch = *office - run.LastFrame("Street", *office);
  Sleep(2000);
  run.MoveTo(640, 200);  // the wall
  run.Wiggle(kRoomSeconds);
  r.officeFps = run.Fps(Now(), kRoomSeconds, "Office");

  run.Key("Escape");
  Sleep(1500);
  run.Click(640, 425);  // Quit
  const auto peak = run.Ended();
  if (!peak) return Fail("the game did not quit");
  r.peakMegabytes = *peak;
  return true;
}

double Median(std::vector<roundResult>& rounds, double roundResult::*field) {
  std::vector<double> values;
  for (const roundResult& r : rounds) values.push_back(r.*field);
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (!fs::is_directory(kGame) || !fs::exists(kRuntime)) {
    std::fprintf(stderr, "demo_bench: build the runtime and the demo game first (%s)\n", kGame.c_str());
    return 1;
  }
  if (std::system("command -v xdotool >/dev/null") != 0) {
    std::fprintf(stderr, "demo_bench: xdotool is missing\n");
    return 1;
  }
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  std::vector<roundResult> results;
  for (int n = 1; n <= rounds; ++n) {
    roundResult r;
    if (!PlayRound(r)) return 1;
    std::printf(
        "round %d: menu %.0f ms, door %.0f ms (switch %.0f ms), street %.1f fps, office %.1f fps, still menu %.0f %%, "
        "still street %.0f %%, peak %.1f MB\n",
        n, r.startToMenu, r.doorToOffice, r.roomSwitch, r.streetFps, r.officeFps, r.menuBusy, r.streetBusy,
        r.peakMegabytes);
    results.push_back(r);
  }
  std::printf("median of %d rounds:\n", rounds);
  std::printf("start to the main menu's first frame: %.0f ms\n", Median(results, &roundResult::startToMenu));
  std::printf("door click to the office's first frame: %.0f ms (the detective walks to the door first)\n",
              Median(results, &roundResult::doorToOffice));
  std::printf("street's last frame to the office's first: %.0f ms\n", Median(results, &roundResult::roomSwitch));
  std::printf("frames per second in the street: %.1f\n", Median(results, &roundResult::streetFps));
  std::printf("frames per second in the office: %.1f\n", Median(results, &roundResult::officeFps));
  std::printf("processor use, still main menu: %.0f %% of one core\n", Median(results, &roundResult::menuBusy));
  std::printf("processor use, still street: %.0f %% of one core\n", Median(results, &roundResult::streetBusy));
  std::printf("peak resident memory: %.1f MB\n", Median(results, &roundResult::peakMegabytes));
  return 0;
}
