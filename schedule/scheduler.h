// The scheduler: what a word's answers say about its memory, and when it is next due.
//
// FSRS-6 with its published default weights, no fuzz and no same-day learning steps: each answer
// moves the word's stability S (the days until its recall falls to 90 %) and difficulty D (1 to 10),
// and the next interval is the one at which recall is expected to fall to the desired retention.
// Days are learning days: a day starts at a set hour of local time, so an answer at 01:00 belongs to
// the day before. The code is pure (no clock, no files, no zone database): the caller passes every
// time in milliseconds since the epoch (UTC) and the day's start as a fixed offset.
#pragma once

#include <cstdint>
#include <span>

namespace schedule {

enum class Grade : uint8_t { Again = 1, Hard = 2, Good = 3, Easy = 4 };

inline constexpr int64_t kDayMs = 86400000;

// A word's memory after its answers. reps == 0: never answered (the other fields are then 0).
struct CardState {
  double stability = 0;     // days until recall falls to 90 %
  double difficulty = 0;    // 1 (easy) to 10 (hard)
  int64_t lastReviewMs = 0; // time of the last answer
  int64_t dueMs = 0;        // lastReviewMs + intervalDays whole days
  int32_t intervalDays = 0; // days from the last answer to the due time, at least 1
  int32_t reps = 0;         // answers given
  int32_t lapses = 0;       // Again answers after the first answer
};

// Outside their ranges the values give intervals between 1 day and the maximum, never a fault.
struct Settings {
  double desiredRetention = 0.9;     // recall expected at the due time, in (0, 1)
  int32_t maximumIntervalDays = 36500;  // 1 to 1000000
  // The local zone's offset from UTC minus the hour the learning day starts at: a learning day is
  // the UTC calendar date of time + dayOffsetMs. The default is a day starting at 04:00 UTC.
  int64_t dayOffsetMs = -4 * 3600000LL;
};

// The dayOffsetMs of a zone zoneOffsetSeconds east of UTC whose learning day starts at
// dayStartHour (0 to 23) local time.
constexpr int64_t DayOffsetMs(int64_t zoneOffsetSeconds, int dayStartHour = 4) {
  return zoneOffsetSeconds * 1000 - int64_t(dayStartHour) * 3600000;
}

// The learning day of timeMs, as days since 1970-01-01 (floor division, also before 1970).
int64_t LearningDay(int64_t timeMs, const Settings& settings);

// The first millisecond of the learning day after the one of timeMs: "due today" is dueMs < this.
int64_t NextDayStartMs(int64_t timeMs, const Settings& settings);

// The state after answering `grade` (one of the four) at timeMs; times are those of real clocks
// (years 0 to 9999). Answers come in time order; an answer before the last one counts as given on
// the last one's day. On the same learning day as the last answer the elapsed time is 0 (recall is
// taken as certain): Good, Hard and Easy leave S as it is, Again can only lower it; each answer
// counts and sets the due time from its own time.
CardState Review(const CardState& state, Grade grade, int64_t timeMs, const Settings& settings);

// The state after answers given in time order, from a word never answered.
struct Answer {
  int64_t timeMs;
  Grade grade;
};
CardState Replay(std::span<const Answer> answers, const Settings& settings);

// The probability of recall at nowMs, counting whole 24-hour periods since the last answer (none
// when nowMs is before it, so 1). 0 for a word never answered.
double Retrievability(const CardState& state, int64_t nowMs);

}  // namespace schedule
