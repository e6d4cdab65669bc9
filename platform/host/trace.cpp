#include "platform/host/trace.h"

#include "platform/host/settings.h"

#include <time.h>

#include <cinttypes>
#include <cstdio>

namespace plat::trace {

namespace {

FILE* file() {
  static FILE* f = settings().trace.empty() ? nullptr : std::fopen(settings().trace.c_str(), "w");
  return f;
}

}  // namespace

bool enabled() { return !settings().trace.empty() && file() != nullptr; }

void note(const char* event, const std::string& detail) {
  FILE* f = file();
  if (!f) return;
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  const uint64_t us = uint64_t(ts.tv_sec) * 1000000 + uint64_t(ts.tv_nsec) / 1000;
  std::fprintf(f, "%" PRIu64 " %s %s\n", us, event, detail.c_str());
  std::fflush(f);
}

}  // namespace plat::trace
