// Signals and the loss of the display as requests to end, carried out by the message loop.
//
// The signals are blocked in every thread and taken by sigwait on a thread of their own, so no
// code runs in a signal handler: the thread notes the request and wakes the loop. A second one,
// or the first once the close has taken 10 seconds, is given back its default action and raised
// again, which ends the process as it would have without this.
#include "platform/host/end_request.h"

#include <pthread.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <thread>

namespace plat::endRequest {
namespace {

// How long a close asked for by a signal may take before the signal ends the process.
constexpr time_t kCloseSeconds = 10;

std::atomic<bool> requested{false};
std::atomic<void (*)()> wakeCall{nullptr};

sigset_t endSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGHUP);
  return set;
}

void wakeLoop() {
  if (void (*wake)() = wakeCall.load()) wake();
}

// Ends the process as sig's default action does.
[[noreturn]] void endAsKilled(int sig) {
  signal(sig, SIG_DFL);
  sigset_t one;
  sigemptyset(&one);
  sigaddset(&one, sig);
  pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
  raise(sig);
  _exit(128 + sig);
}

}  // namespace

void watchSignals() {
  static bool watching = false;
  if (watching) return;
  watching = true;
  const sigset_t set = endSignals();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  std::thread([set] {
    int sig = 0;
    while (sigwait(&set, &sig) != 0) {
    }
    requested = true;
    wakeLoop();
    // A second signal ends the process at once; so does the first when the close it asked for
    // has not ended the program in time (a loop that never waits, a box that stays).
    const timespec patience{kCloseSeconds, 0};
    int again;
    while ((again = sigtimedwait(&set, nullptr, &patience)) < 0 && errno == EINTR) {
    }
    endAsKilled(again > 0 ? again : sig);
  }).detach();
}

void request() {
  requested = true;
  wakeLoop();
}

bool pending() { return requested.load(); }

void setWake(void (*wake)()) { wakeCall = wake; }

void reset() { requested = false; }

}  // namespace plat::endRequest
