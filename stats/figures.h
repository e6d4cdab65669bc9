// The figures of a learner's progress, from the replayed review log and a time: what today
// brought, what falls due, the streak of days with answers, how well words are remembered, and
// where each book stands.
//
// Days are learning days (schedule::LearningDay): an answer at 03:59 belongs to the day before
// one at 04:01 when the day starts at 04:00. Retention is counted as spaced-repetition programs
// count it: of each word only its first answer of a learning day, and only when the word had
// been answered on an earlier day; an answer other than again is a pass. Pure code: no clock,
// no files.
#pragma once

#include "schedule/scheduler.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace stats {

// One answer of the log: the word is an index of the history's words.
struct Answer {
  int64_t timeMs;
  uint32_t word;
  schedule::Grade grade;
};

// A book of the folder: its file name, how many words it holds, and which of them the log knows
// (indices of the history's words, each once).
struct Book {
  std::string name;
  uint32_t words = 0;
  std::vector<uint32_t> answered;
};

// What the figures are made from: the log as replayed up to the time (drill/review_history.h).
// answers are each once, in time order, none after the time.
struct History {
  std::vector<schedule::CardState> states;  // each word's state after its answers
  std::vector<Answer> answers;              // Answer::word < states.size()
  std::vector<Book> books;
  uint64_t skipped = 0;  // log lines that could not be read
  uint64_t later = 0;    // answers after the time the log was replayed for, left out
};

// A word is mature from this interval on.
inline constexpr int32_t kMatureDays = 21;
inline constexpr int kCalendarDays = 365;
inline constexpr int kForecastDays = 30;
inline constexpr int kRetentionDays = 30;
inline constexpr int kRetentionWeeks = 26;

// The upper bounds (days) of the stability spread's buckets; the last bucket has none.
inline constexpr std::array<double, 8> kStabilityBounds = {1, 3, 7, 14, 30, 90, 180, 365};

struct DayCount {
  uint32_t known = 0;   // answers other than again
  uint32_t missed = 0;  // again
  uint32_t total() const { return known + missed; }
};

struct Retention {
  uint32_t passed = 0;
  uint32_t counted = 0;  // first answers of a day of words answered on an earlier day
  // passed / counted; negative when nothing was counted.
  double rate() const { return counted ? double(passed) / counted : -1; }
};

struct BookFigures {
  std::string name;
  uint32_t words = 0;
  uint32_t answered = 0;  // answered at least once
  uint32_t learning = 0;  // answered, interval under kMatureDays
  uint32_t mature = 0;
  uint32_t dueToday = 0;
  uint32_t fresh() const { return words > answered ? words - answered : 0; }  // never answered
};

struct Figures {
  int64_t today = 0;        // the learning day of the time, days since 1970-01-01
  int64_t todayStartMs = 0; // its first millisecond
  uint64_t answers = 0;     // answers up to the time
  uint64_t later = 0;       // answers after the time (another computer's clock), left out
  uint64_t skipped = 0;     // log lines that could not be read
  uint32_t words = 0;       // words answered at least once

  DayCount todayCount;
  uint32_t newToday = 0;    // words first answered today

  uint32_t dueToday = 0;    // due before the next day starts (overdue words too)
  uint32_t dueTomorrow = 0; // due during the next day
  uint32_t dueWeek = 0;     // due during the 7 days after today

  int32_t streak = 0;       // days with answers up to today; today still open counts from yesterday
  int32_t longestStreak = 0;
  int32_t daysLearned = 0;  // days with answers in the calendar

  Retention retention30;    // over the last kRetentionDays days, today included
  std::array<Retention, kRetentionWeeks> weeks{};  // [0] the oldest; the last ends today

  std::array<DayCount, kCalendarDays> days{};      // [kCalendarDays - 1] is today
  std::array<uint32_t, kForecastDays> forecast{};  // [0] due today (overdue too), [k] on today + k
  std::array<uint32_t, kStabilityBounds.size() + 1> stability{};  // words by stability bucket

  std::vector<BookFigures> books;
};

// The figures of history at nowMs, the time it was replayed for.
Figures ComputeFigures(const History& history, int64_t nowMs, const schedule::Settings& settings);

// The day's date, "YYYY-MM-DD", of a learning day.
std::string DayText(int64_t day);

}  // namespace stats
