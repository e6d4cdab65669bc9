// The missed-word list at the largest limits: a miss added to a list of mcount (1000000) words
// already missed (the work a → key adds), a miss of a word already listed, and the side file of
// 9999 words written and read whole (the work at close and at start-up).
#include "drill/missed_list.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// A line like the samples', with its index in it so that every line differs.
std::string Line(uint32_t i) {
  return "word" + std::to_string(i) + ",\x82\xe8\x82\xf1\x82\xb2,fruit of the rose family " +
         std::to_string(i);
}

MissedList ListOf(uint32_t n) {
  MissedList list;
  for (uint32_t i = 0; i < n; ++i) list.add(i, Line(i));
  return list;
}

void BM_AddNewWordToAFullList(benchmark::State& state) {
  MissedList list = ListOf(1000000);
  const std::string line = Line(2000000);
  uint32_t index = 2000000;
  for (auto _ : state) benchmark::DoNotOptimize(list.add(index++, line));
}
BENCHMARK(BM_AddNewWordToAFullList)->Iterations(200000);  // the list grows by each

void BM_AddWordAlreadyListed(benchmark::State& state) {
  MissedList list = ListOf(1000000);
  const std::string line = Line(4242);
  for (auto _ : state) benchmark::DoNotOptimize(list.add(4242, line));
}
BENCHMARK(BM_AddWordAlreadyListed);

void BM_EncodeSideFile(benchmark::State& state) {
  const MissedList list = ListOf(9999);
  size_t bytes = 0;
  for (auto _ : state) {
    const std::string file = EncodeMissedFile(list, 1);
    bytes = file.size();
    benchmark::DoNotOptimize(file.data());
  }
  state.counters["bytes"] = double(bytes);
}
BENCHMARK(BM_EncodeSideFile)->Unit(benchmark::kMicrosecond);

void BM_DecodeSideFile(benchmark::State& state) {
  const std::string file = EncodeMissedFile(ListOf(9999), 1);
  for (auto _ : state) {
    MissedList list;
    uint64_t stamp = 0;
    benchmark::DoNotOptimize(DecodeMissedFile(file, list, stamp));
  }
}
BENCHMARK(BM_DecodeSideFile)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
