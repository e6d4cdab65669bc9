// The progress figures: one pass over the answers in time order, then one over the words' states.
#include "stats/figures.h"

#include "drill/review_log.h"

#include <algorithm>
#include <limits>

namespace stats {

namespace {

// Stands for no answer yet in lastDay. It lies below real day numbers, so std::max replaces it
// with the first day seen.
constexpr int64_t kNever = std::numeric_limits<int64_t>::min();

void Count(DayCount& count, schedule::Grade grade) {
  if (grade == schedule::Grade::Again)
    ++count.missed;
  else
    ++count.known;
}

// The streaks of the distinct answered days, in order: the one that reaches today (or
// yesterday, as today may still bring answers) and the longest.
void Streaks(const std::vector<int64_t>& days, int64_t today, Figures& out) {
  int32_t run = 0;
  for (size_t i = 0; i < days.size(); ++i) {
    // A gap starts a new run at 1: days 10, 11, 13 give 1, 2, 1, so longestStreak is 2.
    run = i > 0 && days[i - 1] + 1 == days[i] ? run + 1 : 1;
    out.longestStreak = std::max(out.longestStreak, run);
  }
  // After the loop, run is the length of the run that ends on days.back().
  if (!days.empty() && (days.back() == today || days.back() == today - 1)) out.streak = run;
}

size_t StabilityBucket(double stability) {
  // A bound belongs to the bucket above it: 0.5 gives 0, 1 gives 1, 3 gives 2, and 365 or more
  // gives 8, the last.
  size_t i = 0;
  while (i < kStabilityBounds.size() && stability >= kStabilityBounds[i]) ++i;
  return i;
}

}  // namespace

Figures ComputeFigures(const History& history, int64_t nowMs, const schedule::Settings& settings) {
  Figures out;
  out.skipped = history.skipped;
  out.later = history.later;
  out.today = schedule::LearningDay(nowMs, settings);
  const int64_t nextDayMs = schedule::NextDayStartMs(nowMs, settings);
  out.todayStartMs = nextDayMs - schedule::kDayMs;

  const std::vector<schedule::CardState>& states = history.states;
  std::vector<int64_t> lastDay(states.size(), kNever);
  std::vector<int64_t> answeredDays;
  for (const Answer& a : history.answers) {
    if (a.timeMs > nowMs) {
      ++out.later;
      continue;
    }
    if (a.word >= states.size()) continue;
    ++out.answers;
    const int64_t day = schedule::LearningDay(a.timeMs, settings);
    const int64_t ago = out.today - day;
    // Answers come in time order, so comparing with the last entry is enough to keep the days
    // distinct and ascending, as Streaks needs.
    if (answeredDays.empty() || answeredDays.back() < day) answeredDays.push_back(day);
    // Today lands in slot 364 and 364 days ago in slot 0; older answers still count for answers
    // and the streaks.
    if (ago < kCalendarDays) Count(out.days[size_t(kCalendarDays - 1 - ago)], a.grade);
    int64_t& last = lastDay[a.word];
    if (last == kNever) {
      if (day == out.today) ++out.newToday;
    } else if (last < day) {
      // Only a word's first answer of a later day gets here: last is raised below, so repeats on
      // the same day fail last < day.
      const bool pass = a.grade != schedule::Grade::Again;
      if (ago < kRetentionDays) {
        ++out.retention30.counted;
        out.retention30.passed += pass;
      }
      // ago 0 to 6 fills weeks[25], 7 to 13 weeks[24], and so on back to weeks[0] for 175 to 181.
      if (ago / 7 < kRetentionWeeks) {
        Retention& week = out.weeks[size_t(kRetentionWeeks - 1 - ago / 7)];
        ++week.counted;
        week.passed += pass;
      }
    }
    last = std::max(last, day);
  }
  out.todayCount = out.days[kCalendarDays - 1];
  Streaks(answeredDays, out.today, out);
  for (const DayCount& d : out.days) out.daysLearned += d.total() > 0;

  for (const schedule::CardState& s : states) {
    if (s.reps == 0) continue;
    ++out.words;
    ++out.stability[StabilityBucket(s.stability)];
    if (s.dueMs < nextDayMs) {
      ++out.dueToday;
      ++out.forecast[0];
      continue;
    }
    // dueMs is at least nextDayMs here, so the difference is not negative: tomorrow is 0 and goes
    // to forecast[1].
    const int64_t after = (s.dueMs - nextDayMs) / schedule::kDayMs;  // whole days after today
    if (after == 0) ++out.dueTomorrow;
    if (after < 7) ++out.dueWeek;
    if (after + 1 < kForecastDays) ++out.forecast[size_t(after + 1)];
  }

  for (const Book& book : history.books) {
    BookFigures f;
    f.name = book.name;
    f.words = book.words;
    for (const uint32_t w : book.answered) {
      if (w >= states.size() || states[w].reps == 0) continue;
      ++f.answered;
      if (states[w].intervalDays >= kMatureDays)
        ++f.mature;
      else
        ++f.learning;
      f.dueToday += states[w].dueMs < nextDayMs;
    }
    out.books.push_back(std::move(f));
  }
  return out;
}

std::string DayText(int64_t day) { return FormatLogTime(day * schedule::kDayMs).substr(0, 10); }

}  // namespace stats
