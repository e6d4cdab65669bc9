// A whole load of one book of 9999 word lines, tick by tick, as the load timer drives it.
//
// Counters: ticks (taken), expected_ticks (check + prepare + opens + ⌈S/1024⌉ + 1 reads +
// ⌊N/10⌋ + 1 index ticks + finish), longest_tick_us (the most work any single tick did) and
// bytes (S). The screen is not composed at the end: that is the display's cost.
#include "state/context.h"
#include "state/tables.h"
#include "books/book_list.h"
#include "books/loader.h"
#include "drill/drill.h"
#include "platform/host/settings.h"
#include "platform/testing/testing.h"
#include "tests/support/app_state.h"
#include "tests/support/temp_folder.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr int kLines = 9999;

struct Book {
  std::string folder;
  size_t bytes = 0;
};

// A book of kLines lines like the samples: an English word, a Shift_JIS meaning ("りんご")
// and an explanation with a number in it.
const Book& TheBook() {
  static Book* book = [] {
    auto* b = new Book{makeTempFolder("loader-bench")};
    std::string text;
    for (int i = 0; i < kLines; ++i) {
      text += "word" + std::to_string(i) + ",\x82\xe8\x82\xf1\x82\xb2,explanation number " +
              std::to_string(i) + (i % 3 ? "\n" : "\r\n");
    }
    b->bytes = text.size();
    FILE* f = fopen((b->folder + "/book.txt").c_str(), "wb");
    if (!f || fwrite(text.data(), 1, text.size(), f) != text.size()) abort();
    fclose(f);
    atexit([] {
      remove((TheBook().folder + "/book.txt").c_str());
      remove(TheBook().folder.c_str());
    });
    return b;
  }();
  return *book;
}

void Fresh(const Book& book) {
  ResetAppState(book.folder);
  appContext.bcount = 9;
  appContext.bnlen = 64;
  appContext.qlen = appContext.alen = appContext.llen = 10240;
  appContext.mcount = 9999;
  appContext.progress = &drillProgress;
  if (!MakeAppTables() || !MakeDrillProgress(drillProgress, appContext.bcount)) abort();
  drillProgress.bookSelected[0] = 1;
  if (ListBooks(&appContext.bookFound) != 1 || appContext.bookFound != 1) abort();
}

void Release() {
  ReleaseWordData();
  ReleaseAppTables();
  ReleaseDrillProgress(drillProgress);
}

void BM_LoadBookOf9999Lines(benchmark::State& state) {
  const Book& book = TheBook();
  using Clock = std::chrono::steady_clock;
  int64_t ticks = 0;
  double longest = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Fresh(book);
    loadTimerId = SetTimer(nullptr, 0, kLoadTimerPeriod, LoadTick);
    appContext.loading = 1;
    appContext.loadStep = LOAD_CHECK;
    state.ResumeTiming();

    ticks = 0;
    longest = 0;
    while (appContext.loading == 1 && loadAborted == 0) {
      const auto start = Clock::now();
      LoadTick(nullptr, WM_TIMER, loadTimerId, 0);
      const double us = std::chrono::duration<double, std::micro>(Clock::now() - start).count();
      if (us > longest) longest = us;
      ++ticks;
    }

    state.PauseTiming();
    if (appContext.wordCount != uint32_t(kLines) || appContext.screen != SCREEN_QUESTION) abort();
    Release();
    state.ResumeTiming();
  }
  const int64_t reads = int64_t((book.bytes + 1023) / 1024) + 1;
  const int64_t index = kLines / 10 + 1;
  const int64_t expected = 1 /*check*/ + 1 /*prepare*/ + 2 /*opens*/ + reads + index + 1;
  state.counters["ticks"] = double(ticks);
  state.counters["expected_ticks"] = double(expected);
  state.counters["longest_tick_us"] = longest;
  state.counters["bytes"] = double(book.bytes);
}
BENCHMARK(BM_LoadBookOf9999Lines)->Unit(benchmark::kMillisecond)->Repetitions(5);

}  // namespace

BENCHMARK_MAIN();
