// MultiByteToWideChar on word-book lines: one converts for every page shown.
#include "platform/win32.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

// Times MultiByteToWideChar on synthetic lines, once converting into a buffer and once only asking
// for the length. The line is built before the timed loop, and both benchmarks report bytes
// processed so that different sizes compare. Each word adds 18 bytes, so 10 words with the newline
// make 181.
std::string sjisLine(int words) {
  std::string line;
  for (int i = 0; i < words; ++i) line += "apple,\x82\xe8\x82\xf1\x82\xb2,\x89\xca\x95\xa8 ";
  return line + "\n";
}

void BM_ConvertLine(benchmark::State& state) {
  const std::string line = sjisLine(int(state.range(0)));
  // One wide character per input byte is enough, so the conversion never fails for lack of room.
  std::vector<wchar_t> buf(line.size() + 1);
  for (auto _ : state) {
    benchmark::DoNotOptimize(MultiByteToWideChar(CP_ACP, 0, line.data(), int(line.size()),
                                                 buf.data(), int(buf.size())));
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(line.size()));
}
BENCHMARK(BM_ConvertLine)->Arg(1)->Arg(10)->Arg(400);

void BM_LengthNeeded(benchmark::State& state) {
  const std::string line = sjisLine(int(state.range(0)));
  for (auto _ : state)
    benchmark::DoNotOptimize(MultiByteToWideChar(CP_ACP, 0, line.data(), int(line.size()),
                                                 nullptr, 0));
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(line.size()));
}
BENCHMARK(BM_LengthNeeded)->Arg(1)->Arg(400);

}  // namespace

BENCHMARK_MAIN();
