// The demo game run as a player runs it, for the benchmarks that measure
// it: the runtime started on the built demo game with a fresh player folder
// and a frame log (HL_FRAME_LOG: one line per pass of the main loop,
// monotonic milliseconds, state number, frames presented, room), real clicks
// and keys through xdotool, waits for passes that show a state or a room,
// the game's memory and the processor time it used.
#pragma once

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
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

namespace demorun {

namespace fs = std::filesystem;

// The built game and runtime, or copies named by HL_BENCH_GAME and
// HL_BENCH_RUNTIME (a long run then survives a rebuild of the tree).
inline fs::path FromEnvironment(const char* name, const fs::path& built) {
  const char* given = std::getenv(name);
  return given && given[0] ? fs::path(given) : built;
}
inline const fs::path kGame = FromEnvironment("HL_BENCH_GAME", fs::path(HL_BENCH_BUILD_DIR) / "demo-game");
inline const fs::path kRuntime = FromEnvironment("HL_BENCH_RUNTIME", fs::path(HL_BENCH_BUILD_DIR) / "harbor-lane");
inline constexpr int kMainMenu = 15;
inline constexpr int kGameState = 6;
inline constexpr double kTimeout = 120000;  // ms to wait for any one step

inline double Now() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1e6;
}

inline void Sleep(double ms) { std::this_thread::sleep_for(std::chrono::microseconds(int64_t(ms * 1000))); }

struct frame {
  double time = 0;
  int state = 0;
  int presented = 0;  // frames this pass presented: 0 when the picture stayed
  std::string room;
};

inline std::vector<frame> ReadFrames(const fs::path& log) {
  std::vector<frame> frames;
  std::ifstream in(log);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    frame f;
    std::string third;
    if (!(fields >> f.time >> f.state >> third)) continue;
    std::getline(fields >> std::ws, f.room);
    // Runtimes before the log had a line per pass wrote one per presented
    // frame, without the count: measuring them gives the figures to compare.
    if (third.find_first_not_of("0123456789") == std::string::npos) {
      f.presented = std::stoi(third);
    } else {
      f.presented = 1;
      f.room = f.room.empty() ? third : third + " " + f.room;
    }
    frames.push_back(f);
  }
  return frames;
}

class demoRun {
 public:
  demoRun() : user_(fs::temp_directory_path() / ("hl-demo-bench-" + std::to_string(getpid()))) {
    fs::remove_all(user_);
    fs::create_directories(PlayerFolder());
    // A 1280 x 800 window, or full screen with HL_BENCH_FULLSCREEN set.
    const char* full = std::getenv("HL_BENCH_FULLSCREEN");
    std::ofstream(PlayerFolder() / "settings.ini")
        << "[Video]\r\nFullscreen=" << (full && full[0] ? "Yes" : "No") << "\r\nWidth=1280\r\nHeight=800\r\n";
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
    // HL_BENCH_WRAPPER runs the game under another program, such as
    // "heaptrack -o /tmp/game" (the memory figures are then the wrapper's).
    std::vector<std::string> words;
    if (const char* wrapper = std::getenv("HL_BENCH_WRAPPER")) {
      std::istringstream in(wrapper);
      for (std::string w; in >> w;) words.push_back(w);
    }
    for (const char* w : {"-quiet", "-game"}) words.push_back(w);
    words.insert(words.end() - 2, kRuntime.string());
    words.push_back(kGame.string());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    const double start = Now();
    if (posix_spawnp(&pid_, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0) {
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

  // Frames presented per second in [from, from + seconds) showing `room`.
  double Fps(double from, double seconds, const std::string& room) {
    Sleep(from + seconds * 1000 - Now() + 50);
    int count = 0;
    for (const frame& f : ReadFrames(FrameLog()))
      if (f.time >= from && f.time < from + seconds * 1000 && f.state == kGameState && f.room == room)
        count += f.presented;
    return count / seconds;
  }

  // The processor time the game has used so far (user and system), in seconds.
  double ProcessorSeconds() const {
    std::ifstream stat("/proc/" + std::to_string(pid_) + "/stat");
    std::string all;
    std::getline(stat, all);
    // The fields after the command's name, which is in parentheses.
    const size_t close = all.rfind(')');
    if (pid_ <= 0 || close == std::string::npos) return 0;
    std::istringstream fields(all.substr(close + 2));
    std::string field;
    unsigned long long user = 0, system = 0;
    for (int n = 3; n <= 15 && fields >> field; ++n) {
      if (n == 14) user = std::stoull(field);
      if (n == 15) system = std::stoull(field);
    }
    return double(user + system) / double(sysconf(_SC_CLK_TCK));
  }
  // The share of one processor the game uses over the next `seconds`, in percent.
  double BusyPercent(double seconds) {
    const double before = ProcessorSeconds(), from = Now();
    Sleep(seconds * 1000);
    return (ProcessorSeconds() - before) * 100000.0 / (Now() - from);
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
  // Moves the pointer to a point of the game's 1280 x 800 picture, which the
  // game scales to fit its window and centres.
  void MoveTo(int x, int y) {
    int width = 0, height = 0;
    std::sscanf(Output("xdotool getwindowgeometry --shell " + window_).c_str(),
                "WINDOW=%*d X=%*d Y=%*d WIDTH=%d HEIGHT=%d", &width, &height);
    if (width > 0 && height > 0) {
      const double scale = std::min(width / 1280.0, height / 800.0);
      x = int((width - 1280 * scale) / 2 + x * scale + 0.5);
      y = int((height - 800 * scale) / 2 + y * scale + 0.5);
    }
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
  // Moves the pointer to and fro by a few pixels every few milliseconds for
  // the next `seconds`, in the background, so that every frame of that time
  // differs from the one before (the game draws its own pointer). The moves
  // come faster than the game's passes, so that the count of frames measures
  // the game and not the pointer; the chain is cut off when the time is up.
  // The pointer sweeps 120 pixels right and back, 3 pixels every 5 ms: each
  // pass of the game sees it somewhere new (a pointer going back and forth
  // between two places would be seen in the same place by two passes now and
  // then, and the game rightly presents no new frame for that).
  void Wiggle(double seconds) {
    std::string chain = "timeout " + std::to_string(seconds) + " xdotool";
    for (int i = 0; i < int(seconds * 1000 / 5); ++i)
      chain += (i / 40) % 2 ? " mousemove_relative -- -3 0 sleep 0.005" : " mousemove_relative -- 3 0 sleep 0.005";
    Shell(chain + " &");
  }
  void Key(const std::string& key) { Shell("xdotool key " + key); }
  void Type(const std::string& text) { Shell("xdotool type --delay 100 '" + text + "'"); }

  // The game's resident memory now, in kilobytes (0 when it is not running).
  long ResidentKb() const {
    std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
    for (std::string line; pid_ > 0 && std::getline(status, line);)
      if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    return 0;
  }
  // The player's folder: settings, the log and saved games.
  fs::path PlayerFolder() const { return user_ / "Harbor Lane Games" / "Harbor Lane Casebook"; }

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

}  // namespace demorun
