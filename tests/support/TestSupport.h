// Shared helpers for the tests: temporary folders, files, running programs,
// and starting the engine's modules on a game folder of the test's own.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace test {

// A fresh folder under the system's temporary folder, removed on destruction.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  // The folder as the engine writes folders: ending in "/".
  std::string folder() const { return path_.string() + "/"; }

 private:
  std::filesystem::path path_;
};

void WriteFile(const std::filesystem::path& path, const std::string& bytes);
std::string ReadFile(const std::filesystem::path& path);
std::vector<std::string> ReadLines(const std::filesystem::path& path);  // CR LF or LF endings removed

// Sets the command line the modules see: "prog" followed by the parameters.
void SetCommandLine(const std::vector<std::string>& parameters);

struct runResult {
  int status = -1;  // exit status, or -1 when killed/timed out
  std::string out;  // standard output
  std::string err;  // standard error
};
// Runs a program with arguments (no shell); gives up after timeoutSeconds.
// "NAME=value" entries of environment replace the inherited NAME.
runResult Run(const std::vector<std::string>& argv, int timeoutSeconds = 60,
              const std::vector<std::string>& environment = {});

// A program left running in the background by a shell that writes its
// process id to "pid" in `folder` and, once it ends, its exit status to
// "status" there (above 128 when a signal ended it); for tests that drive a
// running game from outside. Killed outright when the record goes.
class backgroundProgram {
 public:
  explicit backgroundProgram(std::filesystem::path folder) : folder_(std::move(folder)) {}
  ~backgroundProgram() { Kill(); }
  backgroundProgram(const backgroundProgram&) = delete;
  backgroundProgram& operator=(const backgroundProgram&) = delete;

  // Starts argv with the environment entries ("NAME=value"), its output
  // discarded; returns once its process id is known.
  void Start(const std::vector<std::string>& argv, const std::vector<std::string>& environment = {});
  bool Running() const;  // started and not yet ended
  int ExitStatus() const;
  const std::string& Pid() const { return pid_; }
  // Ends the program with SIGKILL (a plain kill only asks the game whether
  // to quit) and waits until it is gone.
  void Kill();

 private:
  std::filesystem::path folder_;
  std::string pid_;
};

// A program started in a process group of its own, so that the helper
// processes of its message boxes can be ended with it; its standard output
// is dropped and its standard error kept in a file. The whole group is
// killed outright when the record goes.
class programGroup {
 public:
  // "NAME=value" entries of environment replace the inherited NAME.
  programGroup(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
               std::filesystem::path errFile);
  ~programGroup();
  programGroup(const programGroup&) = delete;
  programGroup& operator=(const programGroup&) = delete;

  bool Started() const { return pid_ > 0; }
  // The exit status once the program has ended (-1 when a signal ended it).
  std::optional<int> Ended();
  // Waits up to the given time for the end; the exit status, if it ended.
  std::optional<int> WaitStatus(int seconds);
  // Sends a signal to the program itself, not to its group.
  void Signal(int signal) const;
  std::string Err() const { return ReadFile(errFile_); }

 private:
  int pid_ = 0;
  std::optional<int> status_;
  std::filesystem::path errFile_;
};

// Paths of the built programs.
std::string RuntimePath();
std::string HlcPath();

}  // namespace test
