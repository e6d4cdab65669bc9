// The costs of tavelko stats over a simulated learner's log: the summary's figures (the log read
// and replayed, the books matched, the figures made) and the page of charts, with the page's
// size. The learner of the simulation takes new words every day, answers every word due, recalls
// each with the scheduler's retrievability, answers a missed word once more the same day, and
// skips a day now and then.
//
//   stats_bench                       the benchmarks: 10^6 answers over 10^5 words
//   stats_bench --write-year FOLDER   writes a year of a learner of three books into FOLDER
//                                     (its books and reviews/), for a picture of the page
#include "cli/stats_history.h"
#include "drill/review_files.h"
#include "drill/review_log.h"
#include "state/context.h"
#include "stats/page.h"
#include "tests/support/app_state.h"
#include "tests/support/temp_folder.h"

#include "bench/bench_folder.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int64_t kNow = 1798228800000;  // 2026-12-25T20:00:00Z

struct SimBook {
  std::string name;
  std::string prefix;  // the words are prefix + number
  uint32_t words;
  uint32_t newPerDay;
};

// Writes the books and a log of days days up to kNow into folder; stops at most answers.
// Returns the answers written.
uint64_t Simulate(const std::string& folder, const std::vector<SimBook>& books, int days,
                  uint64_t most, double skipDays) {
  struct Word {
    uint32_t book, index;
    schedule::CardState state;
  };
  std::vector<Word> words;
  std::vector<uint32_t> taken(books.size(), 0);
  for (const SimBook& b : books) {
    std::string text;
    for (uint32_t i = 0; i < b.words; ++i)
      text += b.prefix + std::to_string(i) + ",answer " + std::to_string(i) + ",a note\n";
    std::ofstream(folder + "/" + b.name, std::ios::binary) << text;
  }
  fs::create_directories(folder + "/reviews");
  ReviewRecord r;
  r.device = "5eed5eed5eed5eed";
  std::ofstream out(folder + "/reviews/" + r.device + ".tsv", std::ios::binary);
  std::string log;
  std::mt19937_64 random(25);
  std::uniform_real_distribution<double> unit(0, 1);
  const schedule::Settings settings{};
  const int64_t today = schedule::LearningDay(kNow, settings);
  auto answer = [&](Word& w, int64_t t, bool known) {
    w.state = schedule::Review(w.state, known ? schedule::Grade::Good : schedule::Grade::Again, t,
                               settings);
    r.timeMs = t;
    ++r.sequence;
    r.book = books[w.book].name;
    r.question = books[w.book].prefix + std::to_string(w.index);
    r.answer = "answer " + std::to_string(w.index);
    r.grade = known ? ReviewGrade::Good : ReviewGrade::Again;
    log += FormatReviewLine(r);
    if (log.size() > (1u << 20)) {
      out << log;
      log.clear();
    }
  };
  for (int64_t day = today - days + 1; day <= today && r.sequence < most; ++day) {
    if (day != today && unit(random) < skipDays) continue;
    // The day's answers from 08:00, a few seconds apart; today's end before kNow.
    int64_t t = day * schedule::kDayMs + 8 * 3600000LL;
    const int64_t dayEnd = (day + 1) * schedule::kDayMs + 4 * 3600000LL;
    for (size_t i = 0; i < words.size() && r.sequence < most; ++i) {
      Word& w = words[i];
      if (w.state.dueMs >= dayEnd) continue;
      const bool known = unit(random) < schedule::Retrievability(w.state, t);
      answer(w, t += 4000, known);
      if (!known) answer(w, t += 4000, true);
    }
    for (size_t b = 0; b < books.size(); ++b) {
      for (uint32_t n = 0; n < books[b].newPerDay && taken[b] < books[b].words; ++n) {
        if (r.sequence >= most) break;
        words.push_back({uint32_t(b), taken[b]++, {}});
        const bool known = unit(random) < 0.7;
        answer(words.back(), t += 4000, known);
        if (!known) answer(words.back(), t += 4000, true);
      }
    }
  }
  out << log;
  return r.sequence;
}

// 10^5 words in four books, taken at 360 a day, until 10^6 answers (some 14 months).
struct LargeLog {
  std::string folder;
  uint64_t answers;
  LargeLog() : folder(makeTempFolder("stats-bench")) {
    std::vector<SimBook> books;
    for (int i = 0; i < 4; ++i)
      books.push_back({"book" + std::to_string(i) + ".txt", "w" + std::to_string(i) + "-", 25000, 90});
    answers = Simulate(folder, books, 430, 1000000, 0.03);
  }
  ~LargeLog() { fs::remove_all(folder); }
};
LargeLog& Large() {
  static LargeLog log;
  return log;
}

stats::Figures Figures() {
  stats::History history;
  std::vector<std::string> problems;
  const schedule::Settings settings{};
  ReadStatsHistory(kNow, settings, 932, history, problems);
  return stats::ComputeFigures(history, kNow, settings);
}

void BM_StatsSummary(benchmark::State& state) {
  LargeLog& log = Large();
  UseFolder(log.folder);
  stats::Figures f;
  for (auto _ : state) f = Figures();
  state.counters["answers"] = double(f.answers);
  state.counters["words"] = f.words;
  state.counters["peak_MiB"] = PeakMiB();
}
BENCHMARK(BM_StatsSummary)->Unit(benchmark::kMillisecond);

void BM_StatsPage(benchmark::State& state) {
  LargeLog& log = Large();
  UseFolder(log.folder);
  std::string page;
  for (auto _ : state) page = stats::StatsPage(Figures());
  state.counters["page_KiB"] = double(page.size()) / 1024.0;
  state.counters["peak_MiB"] = PeakMiB();
}
BENCHMARK(BM_StatsPage)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--write-year") == 0) {
    const uint64_t n = Simulate(argv[2],
                                {{"英単語.txt", "word ", 3200, 8},
                                 {"ドイツ語.txt", "Wort ", 1600, 4},
                                 {"韓国語.txt", "단어 ", 1200, 3}},
                                365, UINT64_MAX, 0.06);
    std::printf("%s: %llu answers\n", argv[2], static_cast<unsigned long long>(n));
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
