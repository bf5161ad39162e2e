// The demo game's speed as a player meets it, measured on the real program
// with real clicks: the time from the start to the first presented frame of
// the main menu, the time from a click on the street's door to the office's
// first frame, the frames per second in each room, and the peak resident
// memory of the whole play-through (main menu, new game, the street, the
// door, the office, the quit confirmation). The figures are the last lines
// of the output.
//
// The game tells when it presents a frame through its frame log: the
// environment variable HL_FRAME_LOG names a file that gets one line per
// presented frame (monotonic milliseconds, state number, room). The main
// loop sleeps 16 ms a pass, so about 60 frames per second is the ceiling.
//
// Run by hand, under a virtual X server (llvmpipe draws), after building
// the runtime and the demo game:
//
//   xvfb-run -a -s "-screen 0 1920x1080x24" build/bench/demo_bench [rounds]
//
// Each round starts the game afresh; the figures are the medians of the
// rounds (3 by default). Needs xdotool.
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

const fs::path kGame = fs::path(HL_BENCH_BUILD_DIR) / "demo-game";
const fs::path kRuntime = fs::path(HL_BENCH_BUILD_DIR) / "harbor-lane";
constexpr int kMainMenu = 15;
constexpr int kGameState = 6;
constexpr double kRoomSeconds = 5;  // frames are counted over this long per room
constexpr double kTimeout = 120000;  // ms to wait for any one step

double Now() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1e6;
}

void Sleep(double ms) { std::this_thread::sleep_for(std::chrono::microseconds(int64_t(ms * 1000))); }

struct frame {
  double time = 0;
  int state = 0;
  std::string room;
};

struct roundResult {
  double startToMenu = 0;
  double doorToOffice = 0;
  double roomSwitch = 0;  // the street's last frame to the office's first
  double streetFps = 0;
  double officeFps = 0;
  double peakMegabytes = 0;
};

std::vector<frame> ReadFrames(const fs::path& log) {
  std::vector<frame> frames;
  std::ifstream in(log);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    frame f;
    if (!(fields >> f.time >> f.state)) continue;
    std::getline(fields >> std::ws, f.room);
    frames.push_back(f);
  }
  return frames;
}

class demoRun {
 public:
  demoRun() : user_(fs::temp_directory_path() / ("hl-demo-bench-" + std::to_string(getpid()))) {
    fs::remove_all(user_);
    const fs::path folder = user_ / "Harbor Lane Games" / "Harbor Lane Casebook";
    fs::create_directories(folder);
    std::ofstream(folder / "settings.ini") << "[Video]\r\nFullscreen=No\r\nWidth=1280\r\nHeight=800\r\n";
  }
  ~demoRun() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    std::error_code ec;
    fs::remove_all(user_, ec);
  }
  demoRun(const demoRun&) = delete;
  demoRun& operator=(const demoRun&) = delete;

  // Starts the game; the time of the start.
  std::optional<double> Start() {
    std::vector<std::string> env = {"XDG_DATA_HOME=" + user_.string(), "ALSOFT_DRIVERS=null",
                                    "HL_FRAME_LOG=" + FrameLog().string()};
    for (char** e = environ; *e; ++e) {
      const std::string entry = *e;
      if (entry.rfind("XDG_DATA_HOME=", 0) != 0 && entry.rfind("HL_FRAME_LOG=", 0) != 0 &&
          entry.rfind("ALSOFT_DRIVERS=", 0) != 0)
        env.push_back(entry);
    }
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string program = kRuntime.string(), quiet = "-quiet", gameSwitch = "-game", game = kGame.string();
    char* argv[] = {program.data(), quiet.data(), gameSwitch.data(), game.data(), nullptr};
    const double start = Now();
    if (posix_spawn(&pid_, program.c_str(), nullptr, nullptr, argv, envp.data()) != 0) {
      pid_ = -1;
      return std::nullopt;
    }
    return start;
  }

  // Waits for the first frame after `after` that matches; its time.
  template <typename match>
  std::optional<double> WaitFrame(double after, match wanted) {
    const double deadline = Now() + kTimeout;
    while (Now() < deadline) {
      for (const frame& f : ReadFrames(FrameLog()))
        if (f.time >= after && wanted(f)) return f.time;
      if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
        pid_ = -1;
        return std::nullopt;
      }
      Sleep(10);
    }
    return std::nullopt;
  }

  // Frames per second of the frames in [from, from + seconds) showing `room`.
  double Fps(double from, double seconds, const std::string& room) {
    Sleep(from + seconds * 1000 - Now() + 50);
    int count = 0;
    for (const frame& f : ReadFrames(FrameLog()))
      if (f.time >= from && f.time < from + seconds * 1000 && f.state == kGameState && f.room == room) ++count;
    return count / seconds;
  }

  // The time of the last frame showing `room` before `before`.
  double LastFrame(const std::string& room, double before) {
    double last = 0;
    for (const frame& f : ReadFrames(FrameLog()))
      if (f.time < before && f.room == room) last = f.time;
    return last;
  }

  bool FindWindow() {
    window_ = Output("xdotool search --sync --name 'Harbor Lane Casebook' | head -n 1");
    return !window_.empty();
  }
  void MoveTo(int x, int y) {
    Shell("xdotool mousemove --window " + window_ + " " + std::to_string(x) + " " + std::to_string(y));
  }
  // Clicks at a point; the time just before the button goes up (the game
  // acts on the release).
  double Click(int x, int y) {
    MoveTo(x, y);
    Sleep(300);
    Shell("xdotool mousedown 1");
    Sleep(150);
    const double release = Now();
    Shell("xdotool mouseup 1");
    return release;
  }
  void Key(const std::string& key) { Shell("xdotool key " + key); }

  // Waits for the game to end; its peak resident memory in megabytes, or
  // nothing when it did not end.
  std::optional<double> Ended() {
    const double deadline = Now() + kTimeout;
    while (Now() < deadline) {
      int status = 0;
      rusage usage{};
      pid_t done = wait4(pid_, &status, WNOHANG, &usage);
      if (done == pid_) {
        pid_ = -1;
        return double(usage.ru_maxrss) / 1024.0;
      }
      Sleep(20);
    }
    return std::nullopt;
  }

 private:
  fs::path FrameLog() const { return user_ / "frames.log"; }
  void Shell(const std::string& command) {
    if (std::system(command.c_str()) != 0) std::fprintf(stderr, "demo_bench: \"%s\" failed\n", command.c_str());
  }
  static std::string Output(const std::string& command) {
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
      char buffer[256];
      while (std::fgets(buffer, sizeof buffer, p)) out += buffer;
      pclose(p);
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
  }

  fs::path user_;
  pid_t pid_ = -1;
  std::string window_;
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
  Sleep(1500);

  const double newGame = run.Click(640, 275);
  const auto street = run.WaitFrame(newGame, [](const frame& f) { return f.room == "Street"; });
  if (!street) return Fail("no street frame after New Game");
  Sleep(2000);
  r.streetFps = run.Fps(Now(), kRoomSeconds, "Street");

  const double door = run.Click(1070, 420);
  const auto office = run.WaitFrame(door, [](const frame& f) { return f.room == "Office"; });
  if (!office) return Fail("no office frame after the door click");
  r.doorToOffice = *office - door;
  r.roomSwitch = *office - run.LastFrame("Street", *office);
  Sleep(2000);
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
        "round %d: menu %.0f ms, door %.0f ms (switch %.0f ms), street %.1f fps, office %.1f fps, peak %.1f MB\n", n,
        r.startToMenu, r.doorToOffice, r.roomSwitch, r.streetFps, r.officeFps, r.peakMegabytes);
    results.push_back(r);
  }
  std::printf("median of %d rounds:\n", rounds);
  std::printf("start to the main menu's first frame: %.0f ms\n", Median(results, &roundResult::startToMenu));
  std::printf("door click to the office's first frame: %.0f ms (the detective walks to the door first)\n",
              Median(results, &roundResult::doorToOffice));
  std::printf("street's last frame to the office's first: %.0f ms\n", Median(results, &roundResult::roomSwitch));
  std::printf("frames per second in the street: %.1f\n", Median(results, &roundResult::streetFps));
  std::printf("frames per second in the office: %.1f\n", Median(results, &roundResult::officeFps));
  std::printf("peak resident memory: %.1f MB\n", Median(results, &roundResult::peakMegabytes));
  return 0;
}
