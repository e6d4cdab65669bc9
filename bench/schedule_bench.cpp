// The scheduler's share of a replay of the review log: 10^6 answers over 10^5 words, in time
// order across words as the log gives them, each answer moving its word's state; the same answers
// replayed word by word; and the recall of every word at one moment (what ordering the day's
// words needs). Reading the log is not measured here.
#include "schedule/scheduler.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

namespace {

constexpr uint32_t kWords = 100000;
constexpr uint32_t kAnswersPerWord = 10;

struct LoggedAnswer {
  uint32_t word;
  schedule::Answer answer;
};

// Each word's answers from a start in 2025, gaps from minutes to 400 days, all four grades; then
// all of them sorted by time.
std::vector<LoggedAnswer> MakeLog() {
  std::mt19937_64 random(20261225);
  std::uniform_int_distribution<int64_t> start(0, 365 * schedule::kDayMs);
  std::uniform_int_distribution<int64_t> shortGap(0, 6 * 3600000LL);
  std::uniform_int_distribution<int64_t> longGap(0, 400 * schedule::kDayMs);
  std::uniform_int_distribution<int> percent(0, 99);
  std::vector<LoggedAnswer> log;
  log.reserve(size_t(kWords) * kAnswersPerWord);
  for (uint32_t w = 0; w < kWords; ++w) {
    int64_t t = 1735689600000 + start(random);
    for (uint32_t i = 0; i < kAnswersPerWord; ++i) {
      const int p = percent(random);
      const auto grade = p < 20 ? schedule::Grade::Again
                         : p < 35 ? schedule::Grade::Hard
                         : p < 85 ? schedule::Grade::Good
                                  : schedule::Grade::Easy;
      log.push_back({w, {t, grade}});
      t += percent(random) < 30 ? shortGap(random) : longGap(random);
    }
  }
  std::stable_sort(log.begin(), log.end(), [](const LoggedAnswer& a, const LoggedAnswer& b) {
    return a.answer.timeMs < b.answer.timeMs;
  });
  return log;
}

const std::vector<LoggedAnswer>& Log() {
  static const std::vector<LoggedAnswer> log = MakeLog();
  return log;
}

void BM_ReplayLogInTimeOrder(benchmark::State& state) {
  const std::vector<LoggedAnswer>& log = Log();
  const schedule::Settings settings;
  std::vector<schedule::CardState> words(kWords);
  for (auto _ : state) {
    std::fill(words.begin(), words.end(), schedule::CardState{});
    for (const LoggedAnswer& a : log)
      words[a.word] = schedule::Review(words[a.word], a.answer.grade, a.answer.timeMs, settings);
    benchmark::DoNotOptimize(words.data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(log.size()));
}
BENCHMARK(BM_ReplayLogInTimeOrder)->Unit(benchmark::kMillisecond);

void BM_ReplayWordByWord(benchmark::State& state) {
  // The answers grouped by word (in time order within each), as a caller that sorted them would.
  std::vector<LoggedAnswer> grouped = Log();
  std::stable_sort(grouped.begin(), grouped.end(),
                   [](const LoggedAnswer& a, const LoggedAnswer& b) { return a.word < b.word; });
  std::vector<schedule::Answer> answers;
  for (const LoggedAnswer& a : grouped) answers.push_back(a.answer);
  const schedule::Settings settings;
  std::vector<schedule::CardState> words(kWords);
  for (auto _ : state) {
    for (uint32_t w = 0; w < kWords; ++w)
      words[w] = schedule::Replay(std::span(answers).subspan(size_t(w) * kAnswersPerWord,
                                                             kAnswersPerWord),
                                  settings);
    benchmark::DoNotOptimize(words.data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(answers.size()));
}
BENCHMARK(BM_ReplayWordByWord)->Unit(benchmark::kMillisecond);

void BM_RetrievabilityOfEveryWord(benchmark::State& state) {
  const schedule::Settings settings;
  std::vector<schedule::CardState> words(kWords);
  for (const LoggedAnswer& a : Log())
    words[a.word] = schedule::Review(words[a.word], a.answer.grade, a.answer.timeMs, settings);
  const int64_t now = Log().back().answer.timeMs + schedule::kDayMs;
  std::vector<double> recall(kWords);
  for (auto _ : state) {
    for (uint32_t w = 0; w < kWords; ++w) recall[w] = schedule::Retrievability(words[w], now);
    benchmark::DoNotOptimize(recall.data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kWords);
}
BENCHMARK(BM_RetrievabilityOfEveryWord)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
