// What the benchmarks of the program folder's files share: the drill's files pointed at a
// folder, and the process's peak resident size.
#pragma once

#include "state/context.h"
#include "tests/support/app_state.h"

#include <sys/resource.h>

#include <string>

// Points the drill's files at folder, with the default list limits.
inline void UseFolder(const std::string& folder) {
  ResetAppState(folder);
  appContext.bcount = 9;
  appContext.bnlen = 64;
}

// The peak resident size of the process so far, in MiB.
inline double PeakMiB() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return double(u.ru_maxrss) / 1024.0;
}
