// The review log's costs: an answer's append (what the drill adds to a key), the replay of 10^5
// and 10^6 answers over a tenth as many words with review.txt made from their books (tavelko
// review), and the refresh of review.txt at the start from a log of 10^4 answers. The peak
// resident size of the process is reported beside the replay (it holds the largest log read).
#include "drill/review_files.h"
#include "drill/review_log.h"
#include "drill/review_writer.h"
#include "platform/testing/testing.h"
#include "state/context.h"
#include "state/progress.h"
#include "tests/support/app_state.h"
#include "tests/support/temp_folder.h"

#include "bench/bench_folder.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

constexpr int64_t kDay = 86'400'000;
constexpr int64_t kNow = 1798189200000;  // 2026-12-25T09:00:00Z

// A folder with a book of `words` words and a log of `answers` answers over them, spread over
// the 200 days before kNow, one word in ten missed.
std::string FolderWithLog(uint32_t words, uint32_t answers) {
  const std::string folder = makeTempFolder("review-bench");
  std::string book;
  for (uint32_t i = 0; i < words; ++i)
    book += "word" + std::to_string(i) + ",answer" + std::to_string(i) + ",an explanation\n";
  std::ofstream(folder + "/words.txt", std::ios::binary) << book;
  fs::create_directory(folder + "/reviews");
  ReviewRecord r;
  r.device = "0123456789abcdef";
  std::ofstream out(folder + "/reviews/" + r.device + ".tsv", std::ios::binary);
  std::string log;  // written in parts, so that the set-up adds little to the peak size
  r.book = "words.txt";
  for (uint32_t i = 0; i < answers; ++i) {
    const uint32_t w = (i * 7919u) % words;
    r.timeMs = kNow - 200 * kDay + int64_t(i) * (200 * kDay / answers);
    r.sequence = i + 1;
    r.question = "word" + std::to_string(w);
    r.answer = "answer" + std::to_string(w);
    r.grade = i % 10 == 0 ? ReviewGrade::Again : ReviewGrade::Good;
    log += FormatReviewLine(r);
    if (log.size() > (1u << 20)) {
      out << log;
      log.clear();
    }
  }
  out << log;
  return folder;
}

void BM_AppendAnswer(benchmark::State& state) {
  const std::string folder = makeTempFolder("review-bench");
  UseFolder(folder);
  static char text[] = "apple,ringo,a fruit of the rose family\n";
  uint32_t offsets[2] = {0, uint32_t(sizeof text - 1)};
  DrillProgress progress{};
  appContext.wordData = reinterpret_cast<uint8_t*>(text);
  appContext.wordDataLen = uint32_t(sizeof text - 1);
  appContext.lineOffsets = offsets;
  appContext.wordCount = 1;
  appContext.progress = &progress;
  AppendReview(true);  // the log opened, its sequence read
  bool known = false;
  for (auto _ : state) {
    AppendReview(known);  // every 20th also syncs
    known = !known;
  }
  CloseReviewLog();
  ReleaseReviewLog();
  appContext.wordData = nullptr;
  appContext.lineOffsets = nullptr;
  appContext.progress = nullptr;
  fs::remove_all(folder);
}
BENCHMARK(BM_AppendAnswer)->Unit(benchmark::kMicrosecond)->Iterations(2000);

void BM_ReplayAndWriteReviewBook(benchmark::State& state) {
  const uint32_t answers = uint32_t(state.range(0));
  const std::string folder = FolderWithLog(answers / 10, answers);
  UseFolder(folder);
  DayReview day;
  for (auto _ : state) {
    day = DayReview{};
    MakeDayReview(ReviewChoices{}, kNow, 932, day);
  }
  state.counters["due"] = day.made.due;
  state.counters["peak_MiB"] = PeakMiB();
  state.SetComplexityN(answers);
  fs::remove_all(folder);
}
BENCHMARK(BM_ReplayAndWriteReviewBook)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

void BM_RefreshAtStart(benchmark::State& state) {
  const std::string folder = FolderWithLog(1000, 10000);
  std::ofstream(folder + "/tavelko.review") << "max=200\nnew=20\n";
  UseFolder(folder);
  DrillProgress progress{};
  appContext.progress = &progress;
  for (auto _ : state) RefreshReviewBook();
  appContext.progress = nullptr;
  fs::remove_all(folder);
}
BENCHMARK(BM_RefreshAtStart)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
