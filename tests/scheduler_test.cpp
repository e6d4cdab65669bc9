// The scheduler's formulas at the points that matter: the first answer of each grade, the chained
// intervals, several answers on one learning day, the day's start in local time, the maximum
// interval and the desired retention. The expected figures are the reference peer's, taken from it
// once; the test suite's comparison runs it on random histories.
#include "schedule/scheduler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

using schedule::Answer;
using schedule::CardState;
using schedule::Grade;
using schedule::kDayMs;
using schedule::Settings;

constexpr int64_t kHourMs = 3600000;
// 2026-12-25T09:00:00Z.
constexpr int64_t kChristmas = 1798189200000;

struct Expected {
  double stability, difficulty;
  int32_t intervalDays, reps, lapses;
};

void ExpectState(const CardState& s, const Expected& e, int64_t answeredMs) {
  EXPECT_NEAR(s.stability, e.stability, 1e-8 * e.stability);
  EXPECT_NEAR(s.difficulty, e.difficulty, 1e-8 * e.difficulty);
  EXPECT_EQ(s.intervalDays, e.intervalDays);
  EXPECT_EQ(s.reps, e.reps);
  EXPECT_EQ(s.lapses, e.lapses);
  EXPECT_EQ(s.lastReviewMs, answeredMs);
  EXPECT_EQ(s.dueMs, answeredMs + e.intervalDays * kDayMs);
}

// Settings of a day that starts at midnight UTC, as the reference counts days.
Settings Utc() {
  Settings s;
  s.dayOffsetMs = 0;
  return s;
}

TEST(SchedulerTest, FirstAnswerOfEachGradeChainsTheIntervals) {
  // Good's stability rounds to 2 days, but its interval is kept a day past Hard's.
  const struct {
    Grade grade;
    Expected expected;
  } cases[] = {
      {Grade::Again, {0.212, 6.4133, 1, 1, 0}},
      {Grade::Hard, {1.2931, 5.11217071, 2, 1, 0}},
      {Grade::Good, {2.3065, 2.11810397, 3, 1, 0}},
      {Grade::Easy, {8.2956, 1, 8, 1, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.grade));
    ExpectState(schedule::Review(CardState{}, c.grade, kChristmas, Utc()), c.expected, kChristmas);
  }
}

TEST(SchedulerTest, AHistoryWithAGapALapseAndTheDayAfter) {
  const struct {
    int64_t atMs;
    Grade grade;
    Expected expected;
  } steps[] = {
      {kChristmas, Grade::Good, {2.3065, 2.11810397, 3, 1, 0}},
      {kChristmas + 3 * kDayMs, Grade::Good, {13.82690327, 2.11121424, 14, 2, 0}},
      {kChristmas + 16 * kDayMs, Grade::Hard, {38.41967365, 4.74828477, 38, 3, 0}},
      {kChristmas + 66 * kDayMs, Grade::Again, {2.66977978, 8.25902528, 3, 4, 1}},
      {kChristmas + 67 * kDayMs, Grade::Easy, {5.55966286, 7.66250103, 6, 5, 1}},
  };
  CardState state;
  std::vector<Answer> answers;
  for (const auto& step : steps) {
    SCOPED_TRACE(step.atMs);
    state = schedule::Review(state, step.grade, step.atMs, Utc());
    ExpectState(state, step.expected, step.atMs);
    answers.push_back({step.atMs, step.grade});
  }
  const CardState replayed = schedule::Replay(answers, Utc());
  EXPECT_EQ(replayed.stability, state.stability);
  EXPECT_EQ(replayed.difficulty, state.difficulty);
  EXPECT_EQ(replayed.dueMs, state.dueMs);
}

TEST(SchedulerTest, AnswersOnOneDayCountButRecallIsTakenAsCertain) {
  // Missed then known an hour later: S stays the miss's, yet the interval is Good's chained 3 days,
  // counted from the second answer.
  CardState s = schedule::Review(CardState{}, Grade::Again, kChristmas, Utc());
  s = schedule::Review(s, Grade::Good, kChristmas + kHourMs, Utc());
  ExpectState(s, {0.212, 6.40211507, 3, 2, 0}, kChristmas + kHourMs);

  // Known twice, then missed late the same day: Good leaves S, Again lowers it and is a lapse.
  s = schedule::Review(CardState{}, Grade::Good, kChristmas, Utc());
  s = schedule::Review(s, Grade::Good, kChristmas + 14 * kHourMs, Utc());
  ExpectState(s, {2.3065, 2.11121424, 3, 2, 0}, kChristmas + 14 * kHourMs);
  s = schedule::Review(s, Grade::Again, kChristmas + 14 * kHourMs + 1800000, Utc());
  ExpectState(s, {0.52348156, 7.39223814, 1, 3, 1}, kChristmas + 14 * kHourMs + 1800000);
}

TEST(SchedulerTest, TheLearningDayStartsAtItsLocalHour) {
  // A zone 9 hours east of UTC, the day starting at 04:00 local: 19:00 UTC.
  Settings tokyo;
  tokyo.dayOffsetMs = schedule::DayOffsetMs(9 * 3600, 4);
  const int64_t localMidnight = 1798124400000;  // 2026-12-25T00:00+09:00
  const int64_t at0359 = localMidnight + 4 * kHourMs - 60000;
  const int64_t at0401 = localMidnight + 4 * kHourMs + 60000;
  const int64_t at0100 = localMidnight + kHourMs;

  EXPECT_EQ(schedule::LearningDay(at0100, tokyo), schedule::LearningDay(at0359, tokyo));
  EXPECT_EQ(schedule::LearningDay(at0401, tokyo), schedule::LearningDay(at0359, tokyo) + 1);
  EXPECT_EQ(schedule::NextDayStartMs(at0359, tokyo), localMidnight + 4 * kHourMs);
  EXPECT_EQ(schedule::NextDayStartMs(at0401, tokyo), localMidnight + 28 * kHourMs);

  // Two minutes apart across the start are a day apart: the second Good grows S as after a day.
  const CardState first = schedule::Review(CardState{}, Grade::Good, at0359, tokyo);
  ExpectState(schedule::Review(first, Grade::Good, at0401, tokyo),
              {7.31530068, 2.11121424, 7, 2, 0}, at0401);
  // Three hours apart within one learning day are the same day.
  const CardState early = schedule::Review(CardState{}, Grade::Good, at0100 - 2 * kHourMs, tokyo);
  EXPECT_EQ(schedule::Review(early, Grade::Good, at0359, tokyo).stability, 2.3065);

  // Before 1970 the day is still counted downward.
  EXPECT_EQ(schedule::LearningDay(-1, Utc()), -1);
}

TEST(SchedulerTest, NoIntervalPassesTheMaximum) {
  // Easy again and again with ever longer gaps: S reaches its ceiling of 36500 days, where the
  // chaining alone would put Easy two days past the maximum.
  CardState s;
  int64_t at = 946684800000;  // 2000-01-01
  for (int i = 0; i < 12; ++i) {
    s = schedule::Review(s, Grade::Easy, at, Utc());
    EXPECT_LE(s.intervalDays, 36500);
    at += int64_t(400) * (i + 1) * kDayMs;
  }
  EXPECT_EQ(s.stability, 36500);
  EXPECT_EQ(s.intervalDays, 36500);

  // A small maximum holds every grade, the chained ones too.
  Settings tight = Utc();
  tight.maximumIntervalDays = 5;
  for (Grade g : {Grade::Again, Grade::Hard, Grade::Good, Grade::Easy}) {
    const CardState first = schedule::Review(CardState{}, Grade::Easy, kChristmas, tight);
    EXPECT_EQ(first.intervalDays, 5);
    const CardState later = schedule::Review(first, g, kChristmas + 30 * kDayMs, tight);
    EXPECT_LE(later.intervalDays, 5) << int(g);
    EXPECT_GE(later.intervalDays, 1) << int(g);
  }
}

TEST(SchedulerTest, SettingsOutOfTheirRangesStillGiveIntervalsWithinBounds) {
  const struct {
    double retention;
    int32_t maximum, bound;
  } cases[] = {
      {0, 36500, 36500}, {1, 36500, 36500}, {-1, 36500, 36500}, {NAN, 36500, 36500},
      {1e-300, INT32_MAX, 1000000}, {0.9, 0, 1}, {0.9, -5, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.retention);
    Settings settings = Utc();
    settings.desiredRetention = c.retention;
    settings.maximumIntervalDays = c.maximum;
    CardState s;
    for (Grade g : {Grade::Easy, Grade::Easy, Grade::Again, Grade::Good}) {
      s = schedule::Review(s, g, kChristmas + s.reps * 200 * kDayMs, settings);
      EXPECT_GE(s.intervalDays, 1);
      EXPECT_LE(s.intervalDays, c.bound);
    }
  }
}

TEST(SchedulerTest, DesiredRetentionScalesIntervalsAndRecallCountsWholeDays) {
  Settings lenient = Utc();
  lenient.desiredRetention = 0.8;
  const struct {
    int64_t atMs;
    Grade grade;
    double stability;
    int32_t intervalDays;
    double recallAfter5Days, recallJustBefore;
  } steps[] = {
      {kChristmas, Grade::Good, 2.3065, 8, 0.83886143, 0.85798579},
      {kChristmas + 3 * kDayMs, Grade::Good, 13.82690327, 46, 0.95428772, 0.96223212},
      {kChristmas + 36 * kDayMs, Grade::Easy, 153.57218275, 509, 0.99516686, 0.99611956},
  };
  CardState s;
  EXPECT_EQ(schedule::Retrievability(s, kChristmas), 0);
  for (const auto& step : steps) {
    s = schedule::Review(s, step.grade, step.atMs, lenient);
    EXPECT_NEAR(s.stability, step.stability, 1e-8 * step.stability);
    EXPECT_EQ(s.intervalDays, step.intervalDays);
    EXPECT_EQ(schedule::Retrievability(s, step.atMs + 5 * kDayMs), step.recallAfter5Days);
    EXPECT_EQ(schedule::Retrievability(s, step.atMs + 5 * kDayMs - 1), step.recallJustBefore);
    EXPECT_EQ(schedule::Retrievability(s, step.atMs - kDayMs), 1);  // a clock behind the answer
  }
}

}  // namespace
