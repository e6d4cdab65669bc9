// The real monotonic clock. See clock.h.
#include "platform/host/clock.h"

#include <time.h>

#include <cerrno>

namespace plat {

uint64_t monotonicMicros() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return uint64_t(ts.tv_sec) * 1000000 + uint64_t(ts.tv_nsec) / 1000;
}

void sleepUntilMicros(uint64_t us) {
  timespec ts{};
  ts.tv_sec = time_t(us / 1000000);
  // 2500000 us becomes 2 s and 500000000 ns; the remainder keeps tv_nsec below one second.
  ts.tv_nsec = long(us % 1000000) * 1000;
  // The deadline is absolute, so retrying after a signal does not lengthen the wait.
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
  }
}

}  // namespace plat
