// GetSystemTimeAsFileTime and OutputDebugStringW (a line on standard error, as UTF-8).
//
// GetSystemTimeAsFileTime: the real time of day, or, with TAVELKO_NOW set (tests, simulated
// days), that time at the first call, running on with GetTickCount from there. A TAVELKO_NOW
// that cannot be read is one line on standard error, and the real clock is used.
#include "platform/host/iso_time.h"
#include "platform/host/state_reset.h"
#include "platform/host/utf8.h"
#include "platform/win32.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace plat {
namespace {

struct SystemClock {
  bool started = false;  // TAVELKO_NOW was looked at
  bool given = false;    // and holds a time
  int64_t startMs = 0;   // its time, in ms since 1970
  DWORD startTicks = 0;  // GetTickCount at the first call
};

SystemClock& systemClock() {
  static SystemClock c;
  return c;
}

// 100-ns steps from 1601-01-01 to 1970-01-01.
constexpr int64_t kEpochSteps = 116444736000000000LL;

}  // namespace

void resetSystemTime() { systemClock() = SystemClock{}; }

}  // namespace plat

void GetSystemTimeAsFileTime(LPFILETIME time) {
  if (!time) return;
  plat::SystemClock& c = plat::systemClock();
  if (!c.started) {
    c.started = true;
    if (const char* now = std::getenv("TAVELKO_NOW"); now && *now) {
      c.given = plat::parseIsoTime(now, c.startMs);
      if (c.given) {
        c.startTicks = GetTickCount();
      } else {
        std::fprintf(stderr, "tavelko: TAVELKO_NOW=%s is not an ISO 8601 time; the clock is used\n",
                     now);
      }
    }
  }
  int64_t ms;
  if (c.given) {
    ms = c.startMs + int64_t(DWORD(GetTickCount() - c.startTicks));
  } else {
    timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    ms = int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
  }
  const uint64_t steps = uint64_t(ms * 10000 + plat::kEpochSteps);
  time->dwLowDateTime = DWORD(steps & 0xFFFFFFFFu);
  time->dwHighDateTime = DWORD(steps >> 32);
}

void OutputDebugStringW(LPCWSTR text) {
  if (!text) return;
  const std::string bytes = plat::toUtf8Lossy(text);
  std::fwrite(bytes.data(), 1, bytes.size(), stderr);
  std::fflush(stderr);
}
