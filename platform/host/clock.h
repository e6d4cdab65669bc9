// Internal: the real monotonic clock, in microseconds, and sleeping to a time of it.
#pragma once

#include <cstdint>

namespace plat {

// Microseconds of CLOCK_MONOTONIC.
uint64_t monotonicMicros();
// Sleeps until monotonicMicros() reaches us (at once when it has); signals do not cut it short.
void sleepUntilMicros(uint64_t us);

}  // namespace plat
