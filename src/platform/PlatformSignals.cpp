// Termination signals (SIGTERM, SIGINT).
//
// The handler does only what is safe inside a signal handler: it records the
// first signal in a flag that the program's loops read between their passes,
// and ends the process of a message box that is on the screen, if any. All
// the winding down (settings written, windows closed, modules stopped)
// happens on the main thread, in the normal order, once a loop has seen the
// flag.
//
// A message box is the one wait that no loop of ours drives: SDL shows it
// from a child process (its X11 box forks one, its Wayland box runs zenity)
// and waits for that child. So while a box is up every child forked is
// recorded in a page shared with it; the handler kills the recorded child,
// SDL's wait then ends, and the box reports that it was not answered. The
// child also gets the signals' default actions (a Ctrl+C in the terminal
// reaches it too) and is killed by the kernel should the program itself die,
// so that no box outlives the program.
//
// SDL's own handlers, which would turn the signals into a quit message that
// a waiting box never reads, are turned off.
#include "platform/Platform.h"
#include "platform/PlatformInternal.h"

#include <SDL.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <memory>
#include <string>

namespace {

// Shared with the children forked while a box is up.
struct boxChildRecord {
  std::atomic<int> armed{0};     // a box is being shown
  std::atomic<int> stopping{0};  // a termination signal came
  std::atomic<pid_t> child{0};   // the box's process, once forked
};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<pid_t>::is_always_lock_free,
              "the signal handler needs lock-free atomics");

struct signalState {
  std::atomic<int> received{0};   // the first termination signal, 0 while none came (any thread may take it)
  boxChildRecord* box = nullptr;  // in a shared anonymous page; never unmapped
  bool caught = false;
};
signalState g;

void OnStopSignal(int signal) {
  const int savedErrno = errno;
  int none = 0;
  g.received.compare_exchange_strong(none, signal);
  if (g.box) {
    g.box->stopping.store(1);
    const pid_t child = g.box->child.load();
    if (child > 0) ::kill(child, SIGKILL);
  }
  errno = savedErrno;
}

// Runs in every child right after a fork; acts only while a box is up.
void OnForkChild() {
  if (!g.box || !g.box->armed.load()) return;
  std::signal(SIGTERM, SIG_DFL);
  std::signal(SIGINT, SIG_DFL);
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  g.box->child.store(::getpid());
  // A signal that came before the record was made found nothing to kill.
  if (g.box->stopping.load()) ::_exit(1);
}

boxChildRecord* MapBoxRecord() {
  void* page = ::mmap(nullptr, sizeof(boxChildRecord), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (page == MAP_FAILED) return nullptr;
  return std::construct_at(static_cast<boxChildRecord*>(page));
}

}  // namespace

void PlatformStopSignalsCatch() {
  if (g.caught) return;
  g.caught = true;
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  g.box = MapBoxRecord();
  if (g.box) ::pthread_atfork(nullptr, nullptr, OnForkChild);
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  // Restarted calls: a signal must not make a file read in progress fail.
  action.sa_flags = SA_RESTART;
  ::sigaction(SIGTERM, &action, nullptr);
  ::sigaction(SIGINT, &action, nullptr);
}

int PlatformStopSignal() { return g.received.load(); }

std::string PlatformSignalName(int signal) {
  switch (signal) {
    case SIGTERM: return "SIGTERM";
    case SIGINT: return "SIGINT";
    default: return "signal " + std::to_string(signal);
  }
}

void PlatformBoxChildWatch(bool watch) {
  if (!g.box) return;
  g.box->child.store(0);
  g.box->armed.store(watch ? 1 : 0);
}
