// Signals and the loss of the display as requests to end, carried out by the message loop.
//
// The signals are blocked in every thread and taken by sigwait on a thread of their own, so no
// code runs in a signal handler: the thread notes the request and wakes the loop. A second one
// is given back its default action and raised again, which ends the process as it would have
// without this.
#include "platform/host/end_request.h"

#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <thread>

namespace plat::endRequest {
namespace {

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

}  // namespace

void watchSignals() {
  static bool watching = false;
  if (watching) return;
  watching = true;
  const sigset_t set = endSignals();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  std::thread([set] {
    for (bool first = true;; first = false) {
      int sig = 0;
      if (sigwait(&set, &sig) != 0) continue;
      if (!first) {
        signal(sig, SIG_DFL);
        sigset_t one;
        sigemptyset(&one);
        sigaddset(&one, sig);
        pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
        raise(sig);
        return;
      }
      requested = true;
      wakeLoop();
    }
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
