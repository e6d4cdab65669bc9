// Internal: how the platform reports on its way out: the one line of an error that stops it,
// and the call counts of --call-counts.
#pragma once

#include <string>

namespace plat {

// Writes "tavelko: message" as one line on standard error and returns the exit status 2: the
// one way the platform reports an option, start-up or script error.
int fail(const std::string& message);

// With --call-counts FILE: writes one line "CALL N" per faultable call (the names of
// faults::name) with how often it was called. PlatformMain calls it when WinMain returns, and
// the loop when the input ends. Does nothing without the option.
void writeCallCounts();

}  // namespace plat
