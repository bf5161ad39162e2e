/*
 * Reads and writes the files that tests work on, and runs programs in three ways. Run waits for a
 * program and collects both of its outputs. programGroup starts one as a direct child in a process
 * group, and can poll it, signal it and end the group. backgroundProgram uses Run to have a shell
 * start the program detached, and learns its process id and exit status only from the files pid
 * and status in its folder.
 */
#include "support/TestSupport.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#include "framework/rynUtilities.h"

extern char** environ;

namespace fs = std::filesystem;

namespace test {

TempDir::TempDir() {
  std::random_device rd;
  for (;;) {
    fs::path p = fs::temp_directory_path() / ("hl-test-" + std::to_string(rd()));
    if (fs::create_directory(p)) {
      path_ = p;
      return;
    }
  }
}

TempDir::~TempDir() {
  std::error_code ec;
  // A test may have taken rights away from the folder, which would block its removal. Errors go
  // into ec because a destructor must not throw.
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(path_, ec);
}

void WriteFile(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), std::streamsize(bytes.size()));
}

// A file that can't be opened reads as an empty string; backgroundProgram::Start polls for its pid
// file on that basis.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> ReadLines(const fs::path& path) {
  std::vector<std::string> lines;
  std::istringstream in(ReadFile(path));
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

void SetCommandLine(const std::vector<std::string>& parameters) {
  std::vector<const char*> argv{"prog"};
  for (const std::string& p : parameters) argv.push_back(p.c_str());
  UtilSetCommandLine(int(argv.size()), argv.data());
}

namespace {

// Takes at most 4096 bytes in one read. End of file and errors add nothing, which Run takes as the
// end of that stream.
void Drain(int fd, std::string& into) {
  char buffer[4096];
  ssize_t n = read(fd, buffer, sizeof buffer);
  if (n > 0) into.append(buffer, size_t(n));
}

}  // namespace

runResult Run(const std::vector<std::string>& argv, int timeoutSeconds, const std::vector<std::string>& environment) {
  runResult result;
  int outPipe[2], errPipe[2];
  // Close-on-exec: only the copies on 1 and 2 reach the child, so a child
  // that leaves a process running in the background still ends the read.
  if (pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(errPipe, O_CLOEXEC) != 0) return result;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
  posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
  posix_spawn_file_actions_addclose(&actions, outPipe[0]);
  posix_spawn_file_actions_addclose(&actions, errPipe[0]);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  std::vector<std::string> envStrings;
  // A given variable replaces the inherited one of the same name.
  auto given = [&](const std::string& entry) {
    // The name keeps its "=": an inherited "HOM=1" would otherwise count as replaced by a given
    // "HOME=/x".
    std::string name = entry.substr(0, entry.find('=') + 1);
    return std::any_of(environment.begin(), environment.end(),
                       [&](const std::string& e) { return e.rfind(name, 0) == 0; });
  };
  for (char** e = environ; *e; ++e)
    if (!given(*e)) envStrings.emplace_back(*e);
  envStrings.insert(envStrings.end(), environment.begin(), environment.end());
  std::vector<char*> env;
  // Pointers are taken only now that envStrings is complete, since growth could move the strings.
  for (std::string& e : envStrings) env.push_back(e.data());
  env.push_back(nullptr);
  pid_t pid = 0;
  int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), env.data());
  posix_spawn_file_actions_destroy(&actions);
  // The parent's write ends must go, or the reads would never see end of file and the loop would
  // last until the timeout.
  close(outPipe[1]);
  close(errPipe[1]);
  if (spawned != 0) {
    close(outPipe[0]);
    close(errPipe[0]);
    return result;
  }
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
  bool outOpen = true, errOpen = true;
  // Both streams are read together, so that a program can't block on one full pipe while only the
  // other is being read.
  while (outOpen || errOpen) {
    pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    int left =
        int(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count());
    if (left <= 0) {
      kill(pid, SIGKILL);
      break;
    }
    if (poll(fds, 2, left) <= 0) continue;
    for (int i = 0; i < 2; ++i) {
      if (!(fds[i].revents & (POLLIN | POLLHUP))) continue;
      std::string& into = i == 0 ? result.out : result.err;
      size_t before = into.size();
      Drain(fds[i].fd, into);
      if (into.size() == before) (i == 0 ? outOpen : errOpen) = false;
    }
  }
  close(outPipe[0]);
  close(errPipe[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

programGroup::programGroup(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
                           std::filesystem::path errFile)
    : errFile_(std::move(errFile)) {
  std::vector<std::string> env(environment);
  auto given = [&](const std::string& entry) {
    std::string name = entry.substr(0, entry.find('=') + 1);
    return std::any_of(environment.begin(), environment.end(),
                       [&](const std::string& e) { return e.rfind(name, 0) == 0; });
  };
  for (char** e = environ; *e; ++e)
    if (!given(*e)) env.emplace_back(*e);
  std::vector<std::string> words(argv);
  std::vector<char*> args, envp;
  for (std::string& a : words) args.push_back(a.data());
  for (std::string& e : env) envp.push_back(e.data());
  args.push_back(nullptr);
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, errFile_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  // Group 0 asks for a new group with the child's own process id, which is why the destructor can
  // signal -pid_.
  posix_spawnattr_setpgroup(&attributes, 0);
  pid_t pid = 0;
  if (posix_spawn(&pid, args[0], &actions, &attributes, args.data(), envp.data()) == 0) pid_ = pid;
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
}

programGroup::~programGroup() {
  if (pid_ <= 0) return;
  // The group outlives a program that ended: a box's helper may be left.
  ::kill(-pid_, SIGKILL);
  // Ended may have collected the process already; if not, it is collected here so that no zombie
  // stays.
  if (!status_) ::waitpid(pid_, nullptr, 0);
}

std::optional<int> programGroup::Ended() {
  if (!status_ && pid_ > 0) {
    int raw = 0;
    // WNOHANG returns 0 while the program runs. The status is kept because a process can be
    // collected only once.
    if (::waitpid(pid_, &raw, WNOHANG) == pid_) status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  }
  return status_;
}

std::optional<int> programGroup::WaitStatus(int seconds) {
  // Ten looks a second: WaitStatus(2) sleeps at most 20 times. With 0 seconds there is just the
  // one look below.
  for (int i = 0; i < seconds * 10 && !Ended(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  return Ended();
}

void programGroup::Signal(int signal) const {
  // Once the process is collected its id may go to another, so nothing is sent.
  if (pid_ > 0 && !status_) ::kill(pid_, signal);
}

std::string RuntimePath() { return std::string(HL_BUILD_DIR) + "/harbor-lane"; }
std::string HlcPath() { return std::string(HL_BUILD_DIR) + "/hlc"; }

namespace {

// The text as one shell word.
std::string Quoted(const std::string& text) {
  std::string out = "'";
  // A quote closes the word, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

}  // namespace

void backgroundProgram::Start(const std::vector<std::string>& argv, const std::vector<std::string>& environment) {
  Kill();
  // Files of an earlier run would give Start an old process id and make Running false at once.
  std::filesystem::remove(folder_ / "pid");
  std::filesystem::remove(folder_ / "status");
  std::string command;
  for (const std::string& word : argv) command += Quoted(word) + " ";
  // The outer brackets run in the background, so Run returns at once while that subshell waits for
  // the program and then writes its status.
  Run({"/bin/sh", "-c",
       "( " + command + ">/dev/null 2>&1 & echo $! > " + Quoted((folder_ / "pid").string()) + "; wait $!; echo $? > " +
           Quoted((folder_ / "status").string()) + " ) >/dev/null 2>&1 &"},
      60, environment);
  for (int i = 0; i < 200 && pid_.empty(); ++i) {
    std::string text = ReadFile(folder_ / "pid");
    // The shell creates pid before it writes to it, so only a complete line counts. After 200
    // tries of 50 ms, about 10 seconds, pid_ stays empty and Running is false.
    if (text.find('\n') != std::string::npos)
      pid_ = text.substr(0, text.find('\n'));
    else
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

bool backgroundProgram::Running() const { return !pid_.empty() && !std::filesystem::exists(folder_ / "status"); }

// Read this only once the program has ended: with no status file the result is 0 as well.
int backgroundProgram::ExitStatus() const { return std::atoi(ReadFile(folder_ / "status").c_str()); }

void backgroundProgram::Kill() {
  if (Running()) {
    // The program is not a child of this shell, which therefore can't wait for it and asks with
    // signal 0 until the process is gone.
    Run({"/bin/sh", "-c",
         "kill -9 " + pid_ + " 2>/dev/null; while kill -0 " + pid_ + " 2>/dev/null; do sleep 0.2; done"},
        30);
    // The shell that started it then records its end. Waiting for that
    // record keeps a late one from being taken, on a busy machine, for the
    // end of the next program started here.
    for (int i = 0; i < 300 && !std::filesystem::exists(folder_ / "status"); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  pid_.clear();
}

}  // namespace test
