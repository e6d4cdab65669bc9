// ISO 8601 times as a learner or a test types them (--now, TAVELKO_NOW), to milliseconds since
// 1970-01-01T00:00:00Z. The commands may include this header.
#pragma once

#include <cstdint>
#include <string_view>

namespace plat {

// Reads "YYYY-MM-DD", optionally followed by "THH:MM", ":SS", a fraction of a second (".123",
// any number of digits, cut to milliseconds) and a zone ("Z", "+09:00", "+0900", "-05"); a space
// may stand for the T. Without a zone the time is local time (a date alone: local midnight).
// False for anything else, or for a date or time that does not exist (2026-02-30, 24:00).
bool parseIsoTime(std::string_view text, int64_t& ms);

}  // namespace plat
