// The platform's last words: the one-line error and the call counts (see report.h).
#include "platform/host/report.h"

#include "platform/host/faults.h"
#include "platform/host/outputs.h"
#include "platform/host/settings.h"

#include <cstdio>

int plat::fail(const std::string& message) {
  std::fprintf(stderr, "tavelko: %s\n", message.c_str());
  return 2;
}

void plat::writeCallCounts() {
  const std::string& path = settings().callCounts;
  if (path.empty()) return;
  std::FILE* f = outputs::open(path);
  if (!f) {
    std::fprintf(stderr, "tavelko: cannot write %s\n", path.c_str());
    return;
  }
  // Count is the end marker, not a call: each value below it gets a line, also with a count of 0.
  for (int c = 0; c < int(faults::Call::Count); ++c) {
    auto call = faults::Call(c);
    std::fprintf(f, "%s %u\n", faults::name(call), faults::count(call));
  }
  // For a standard stream f holds a duplicate descriptor, so closing it leaves the process's own
  // stream open.
  std::fclose(f);
}
