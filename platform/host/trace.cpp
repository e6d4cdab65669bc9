// The timing trace (--trace FILE): one line per input, frame and timer tick with the real
// monotonic time in microseconds, flushed at once; a reader that goes away ends the trace.
#include "platform/host/trace.h"

#include "platform/host/clock.h"
#include "platform/host/outputs.h"
#include "platform/host/settings.h"


#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>

namespace plat::trace {

namespace {

FILE*& file() {
  static FILE* f = settings().trace.empty() ? nullptr : outputs::open(settings().trace);
  return f;
}

}  // namespace

bool enabled() { return !settings().trace.empty() && file() != nullptr; }

void note(const char* event, const std::string& detail) {
  FILE* f = file();
  if (!f) return;
  const uint64_t us = monotonicMicros();
  // A reader that went away (a closed pipe) ends the trace, not the program.
  if (std::fprintf(f, "%" PRIu64 " %s %s\n", us, event, detail.c_str()) < 0 || std::fflush(f) != 0) {
    std::fprintf(stderr, "tavelko: the trace %s stopped: %s\n", settings().trace.c_str(),
                 std::strerror(errno));
    std::fclose(f);
    file() = nullptr;
  }
}

}  // namespace plat::trace
