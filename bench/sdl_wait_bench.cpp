// How late the SDL backend's waitInput returns after a deadline with no input (a 10 ms timer
// tick). Runs on the X display when DISPLAY is set, else on SDL's dummy video driver.
#include "platform/backends/backend.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>

namespace {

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
  uint64_t late = 0, worst = 0, early = 0;
  for (auto _ : state) {
    const uint64_t deadline = backend->now() + period;
    events.clear();
    backend->waitInput(deadline, events, error);
    const uint64_t woke = backend->now();
    if (woke < deadline && events.empty()) ++early;
    const uint64_t l = woke > deadline ? woke - deadline : 0;
    late += l;
    worst = std::max(worst, l);
  }
  backend->stop();
  state.counters["late_ms_avg"] = double(late) / double(state.iterations());
  state.counters["late_ms_max"] = double(worst);
  state.counters["early_wakes"] = double(early);
}
BENCHMARK(BM_WaitForDeadline)->Arg(10)->Arg(100)->Iterations(100)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
