// Timing of input and frames, for measuring the program from outside (--trace FILE).
//
// Each line is "<microseconds of the real monotonic clock> <event> [detail]": "input KEY" when the
// backend hands an event over, "frame N" when frame N has been presented, "tick ID DEADLINE"
// when timer ID's WM_TIMER is taken from the queue (DEADLINE: the millisecond of the backend's
// clock it was due at; with the real clock, the same clock as the line's time). The virtual clock of
// the headless backend plays no part: these are real times.
#pragma once

#include <string>

namespace plat::trace {

// True when --trace is set.
bool enabled();
// Writes one line, flushed at once.
void note(const char* event, const std::string& detail);

}  // namespace plat::trace
