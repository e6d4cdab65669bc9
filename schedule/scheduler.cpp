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
      : intervalModifier(Round8((std::pow(s.desiredRetention, 1 / K().decay) - 1) / K().factor)),
        maximumIntervalDays(std::max<int32_t>(1, s.maximumIntervalDays)),
        dayOffsetMs(s.dayOffsetMs) {}

  int32_t interval(double stability) const {
    const double days = std::max(1.0, RoundHalfUp(stability * intervalModifier));
    return int32_t(std::min(days, double(maximumIntervalDays)));
  }
};

// The four grades' stabilities after an answer (each a candidate; one is taken).
using Stabilities = std::array<double, 4>;

Stabilities FirstStabilities() {
  Stabilities s;
  for (int g = 0; g < 4; ++g) s[g] = std::max(w[g], kMinInitialStability);
  return s;
}

Stabilities NextStabilities(double s, double d, double r) {
  const double forgotten = Round8(std::clamp(w[11] * std::pow(d, -w[12]) *
                                                 (std::pow(s + 1, w[13]) - 1) *
                                                 std::exp((1 - r) * w[14]),
                                             kMinStability, kMaxStability));
  // Recall's growth; Hard takes a share of it and Easy more. The product keeps the order of the
  // published formula so that its rounding matches.
  const double growth = K().expW8 * (11 - d) * std::pow(s, -w[9]) * (std::exp((1 - r) * w[10]) - 1);
  auto recalled = [&](double factor) {
    return Round8(std::clamp(s * (1 + growth * factor), kMinStability, kMaxStability));
  };
  return {std::min(std::max(Round8(s), kMinStability), forgotten), recalled(w[15]), recalled(1),
          recalled(w[16])};
}

// The interval of `grade`: each grade's interval from its stability, then kept in order (Again
// no longer than Hard, and Hard, Good, Easy each at least a day longer than the one before), which
// is what makes a first Good 3 days. Within the maximum interval.
int32_t ChainedInterval(const Stabilities& s, Grade grade, const Model& model) {
  int32_t again = model.interval(s[0]);
  int32_t next = model.interval(s[1]);
  again = std::min(again, next);
  int32_t chained = std::max(next, again + 1);  // Hard
  if (grade == Grade::Again) return again;
  for (int g = 3; g <= int(grade); ++g) chained = std::max(model.interval(s[g - 1]), chained + 1);
  return std::min(chained, model.maximumIntervalDays);
}

int64_t FloorDiv(int64_t a, int64_t b) {
  const int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

int64_t DayOf(int64_t timeMs, int64_t dayOffsetMs) { return FloorDiv(timeMs + dayOffsetMs, kDayMs); }

CardState Next(const CardState& state, Grade grade, int64_t timeMs, const Model& model) {
  CardState next = state;
  Stabilities candidates;
  if (state.reps == 0) {
    candidates = FirstStabilities();
    next.difficulty = std::clamp(InitialDifficultyUnclamped(grade), 1.0, 10.0);
  } else {
    const int64_t elapsed = std::max<int64_t>(
        0, DayOf(timeMs, model.dayOffsetMs) - DayOf(state.lastReviewMs, model.dayOffsetMs));
    const double r = Recall(double(elapsed), state.stability);
    candidates = NextStabilities(state.stability, state.difficulty, r);
    next.difficulty = NextDifficulty(state.difficulty, grade);
    if (grade == Grade::Again) ++next.lapses;
  }
  next.stability = candidates[int(grade) - 1];
  next.intervalDays = ChainedInterval(candidates, grade, model);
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
