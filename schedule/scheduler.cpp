// FSRS-6 written out: the weights, the forgetting curve, the stability and difficulty after an
// answer, and the intervals of the four grades kept in order.
//
// The reference peer rounds its intermediate values to 8 decimals (with JavaScript's rounding,
// halves toward +infinity) and evaluates each product left to right; the same steps here give its
// numbers to the last bit on all but the rarest inputs, which is what lets the test suite compare
// intervals and due times exactly.
#include "schedule/scheduler.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace schedule {
namespace {

// FSRS-6's published default weights.
constexpr std::array<double, 21> w = {0.212,  1.2931, 2.3065, 8.2956, 6.4133, 0.8334, 3.0194,
                                      0.001,  1.8722, 0.1666, 0.796,  1.4835, 0.0614, 0.2629,
                                      1.6483, 0.6014, 1.8729, 0.5425, 0.0912, 0.0658, 0.1542};

constexpr double kMinStability = 0.001;
constexpr double kMaxStability = 36500;
constexpr double kMinInitialStability = 0.1;
// Far past any use, and room for the chaining's day added past an interval.
constexpr int32_t kLongestMaximumDays = 1000000;

// The nearest integer, halves toward +infinity.
double RoundHalfUp(double x) {
  const double down = std::floor(x);
  return x - down >= 0.5 ? down + 1 : down;
}

double Round8(double x) { return RoundHalfUp(x * 1e8) / 1e8; }

double InitialDifficultyUnclamped(Grade g) {
  return Round8(w[4] - std::exp((double(g) - 1) * w[5]) + 1);
}

// What the weights give once, made on first use (so that no order of static initialisation
// matters to a caller).
struct Derived {
  double decay = -w[20];  // the forgetting curve R(t, S) = (1 + factor * t / S)^decay
  double factor = Round8(std::exp((1 / decay) * std::log(0.9)) - 1);  // so that R(S, S) = 0.9
  double expW8 = std::exp(w[8]);
  double easyInitialDifficulty = InitialDifficultyUnclamped(Grade::Easy);
  std::array<double, 4> initialDifficulty = {Clamped(Grade::Again), Clamped(Grade::Hard),
                                             Clamped(Grade::Good), Clamped(Grade::Easy)};
  double modifierAt90 = Modifier(0.9);

  static double Clamped(Grade g) { return std::clamp(InitialDifficultyUnclamped(g), 1.0, 10.0); }
  // The factor from stability to the interval at which recall falls to `retention`.
  double Modifier(double retention) const {
    return Round8((std::pow(retention, 1 / decay) - 1) / factor);
  }
};
const Derived& K() {
  static const Derived derived;
  return derived;
}

double Recall(double elapsedDays, double stability) {
  return Round8(std::pow(1 + K().factor * elapsedDays / stability, K().decay));
}

// The next difficulty: a step by grade, smaller near 10, then a little back toward the initial
// difficulty of Easy.
double NextDifficulty(double d, Grade g) {
  const double delta = -w[6] * (double(g) - 3);
  const double damped = d + Round8(delta * (10 - d) / 9);
  return std::clamp(Round8(w[7] * K().easyInitialDifficulty + (1 - w[7]) * damped), 1.0, 10.0);
}

// The per-call constants of Settings.
struct Model {
  double intervalModifier;  // interval = stability * this, for the desired retention
  int32_t maximumIntervalDays;
  int64_t dayOffsetMs;

  explicit Model(const Settings& s)
      : intervalModifier(s.desiredRetention == 0.9 ? K().modifierAt90 : K().Modifier(s.desiredRetention)),
        maximumIntervalDays(std::clamp<int32_t>(s.maximumIntervalDays, 1, kLongestMaximumDays)),
        dayOffsetMs(s.dayOffsetMs) {}

  // The days at which recall falls to the desired retention, at least 1, at most the maximum.
  int32_t interval(double stability) const {
    const double days = std::max(1.0, RoundHalfUp(stability * intervalModifier));
    return int32_t(std::min(days, double(maximumIntervalDays)));
  }
};

// The intervals are kept in order: Again's no longer than Hard's, and Hard's, Good's and Easy's
// each at least a day longer than the one before (what makes a first Good 3 days: Again 1, Hard
// 2). Then held at the maximum.
int32_t ChainFrom(int32_t againDays, int32_t hardDays, Grade grade, const Model& model,
                  double goodStability, double easyStability) {
  againDays = std::min(againDays, hardDays);
  if (grade == Grade::Again) return againDays;
  int32_t days = std::max(hardDays, againDays + 1);
  if (grade >= Grade::Good) days = std::max(model.interval(goodStability), days + 1);
  if (grade == Grade::Easy) days = std::max(model.interval(easyStability), days + 1);
  return std::min(days, model.maximumIntervalDays);
}

struct Outcome {
  double stability;
  int32_t intervalDays;
};

Outcome FirstAnswer(Grade grade, const Model& model) {
  auto initial = [](Grade g) { return std::max(w[int(g) - 1], kMinInitialStability); };
  return {initial(grade),
          ChainFrom(model.interval(initial(Grade::Again)), model.interval(initial(Grade::Hard)),
                    grade, model, initial(Grade::Good), initial(Grade::Easy))};
}

// e^x, without the call for the x = 0 of an answer on the day of the last.
double ExpOrOne(double x) { return x == 0 ? 1 : std::exp(x); }

// An answer after others, with recall r: a miss lowers S (never raises it), a recall grows it,
// Hard by a share of the growth and Easy by more. Products keep the order of the published
// formulas so that their rounding matches.
Outcome LaterAnswer(double s, double d, double r, Grade grade, const Model& model) {
  auto forgotten = [&] {
    const double lowered = Round8(std::clamp(
        w[11] * std::pow(d, -w[12]) * (std::pow(s + 1, w[13]) - 1) * ExpOrOne((1 - r) * w[14]),
        kMinStability, kMaxStability));
    return std::min(std::max(Round8(s), kMinStability), lowered);
  };
  if (grade == Grade::Again) {
    // Hard's S is at least S and Again's at most, so Hard's interval never shortens Again's.
    const double again = forgotten();
    return {again, model.interval(again)};
  }
  // On the day of the last answer (r = 1) there is no growth.
  const double growth =
      r == 1 ? 0 : K().expW8 * (11 - d) * std::pow(s, -w[9]) * (std::exp((1 - r) * w[10]) - 1);
  auto recalled = [&](double factor) {
    return Round8(std::clamp(s * (1 + growth * factor), kMinStability, kMaxStability));
  };
  const double hard = recalled(w[15]);
  const int32_t hardDays = model.interval(hard);
  // Again's interval matters only when it reaches Hard's; below the interval of S it cannot.
  int32_t againDays = model.interval(std::max(Round8(s), kMinStability));
  if (againDays >= hardDays) againDays = model.interval(forgotten());
  const double good = grade >= Grade::Good ? recalled(1) : 0;
  const double easy = grade == Grade::Easy ? recalled(w[16]) : 0;
  const double chosen = grade == Grade::Hard ? hard : grade == Grade::Good ? good : easy;
  return {chosen, ChainFrom(againDays, hardDays, grade, model, good, easy)};
}

int64_t FloorDiv(int64_t a, int64_t b) {
  const int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

int64_t DayOf(int64_t timeMs, int64_t dayOffsetMs) { return FloorDiv(timeMs + dayOffsetMs, kDayMs); }

CardState Next(const CardState& state, Grade grade, int64_t timeMs, const Model& model) {
  CardState next = state;
  Outcome outcome;
  if (state.reps == 0) {
    outcome = FirstAnswer(grade, model);
    next.difficulty = K().initialDifficulty[int(grade) - 1];
  } else {
    const int64_t elapsed = std::max<int64_t>(
        0, DayOf(timeMs, model.dayOffsetMs) - DayOf(state.lastReviewMs, model.dayOffsetMs));
    const double r = elapsed == 0 ? 1 : Recall(double(elapsed), state.stability);
    outcome = LaterAnswer(state.stability, state.difficulty, r, grade, model);
    next.difficulty = NextDifficulty(state.difficulty, grade);
    if (grade == Grade::Again) ++next.lapses;
  }
  next.stability = outcome.stability;
  next.intervalDays = outcome.intervalDays;
  next.lastReviewMs = timeMs;
  next.dueMs = timeMs + int64_t(next.intervalDays) * kDayMs;
  ++next.reps;
  return next;
}

}  // namespace

int64_t LearningDay(int64_t timeMs, const Settings& settings) {
  return DayOf(timeMs, settings.dayOffsetMs);
}

int64_t NextDayStartMs(int64_t timeMs, const Settings& settings) {
  return (LearningDay(timeMs, settings) + 1) * kDayMs - settings.dayOffsetMs;
}

CardState Review(const CardState& state, Grade grade, int64_t timeMs, const Settings& settings) {
  return Next(state, grade, timeMs, Model(settings));
}

CardState Replay(std::span<const Answer> answers, const Settings& settings) {
  const Model model(settings);
  CardState state;
  for (const Answer& a : answers) state = Next(state, a.grade, a.timeMs, model);
  return state;
}

double Retrievability(const CardState& state, int64_t nowMs) {
  if (state.reps == 0) return 0;
  const int64_t elapsed = std::max<int64_t>(0, FloorDiv(nowMs - state.lastReviewMs, kDayMs));
  return Recall(double(elapsed), Round8(state.stability));
}

}  // namespace schedule
