// How late the SDL backend's waitInput returns after a deadline with no input (a 10 ms timer
// tick), in microseconds of the monotonic clock past the deadline's first microsecond. Runs on
// the X display when DISPLAY is set, else on SDL's dummy video driver.
#include "platform/backends/backend.h"

#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <cstdlib>

namespace {

uint64_t micros() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return uint64_t(ts.tv_sec) * 1000000 + uint64_t(ts.tv_nsec) / 1000;
}

void BM_WaitForDeadline(benchmark::State& state) {
  if (!std::getenv("DISPLAY")) setenv("SDL_VIDEODRIVER", "dummy", 0);
  plat::SdlOptions options;
  options.title = "wait";
  options.screenWidth = 160;
  options.screenHeight = 120;
  auto backend = plat::makeSdlBackend(options);
  std::string error;
  if (!backend->start(error)) {
    state.SkipWithError("no SDL video");
    return;
  }
  const uint64_t period = uint64_t(state.range(0));
  std::vector<plat::InputEvent> events;
  std::vector<uint64_t> lates;
  uint64_t early = 0;
  for (auto _ : state) {
    const uint64_t deadline = backend->now() + period;
    events.clear();
    backend->waitInput(deadline, events, error);
    const uint64_t woke = micros();
    if (woke < deadline * 1000 && events.empty()) ++early;
    lates.push_back(woke > deadline * 1000 ? woke - deadline * 1000 : 0);
  }
  backend->stop();
  std::sort(lates.begin(), lates.end());
  uint64_t sum = 0;
  for (uint64_t l : lates) sum += l;
  state.counters["late_us_avg"] = double(sum) / double(lates.size());
  state.counters["late_us_p99"] = double(lates[lates.size() * 99 / 100]);
  state.counters["late_us_max"] = double(lates.back());
  state.counters["early_wakes"] = double(early);
}
BENCHMARK(BM_WaitForDeadline)->Arg(10)->Arg(100)->Iterations(300)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
