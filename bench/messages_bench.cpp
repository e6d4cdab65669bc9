// The message loop's costs: a send, and a scripted wait that runs a 10 ms timer through 1000
// ticks on the virtual clock (10 s of device time), with a paint after every tick as the loader
// does.
#include "platform/testing/testing.h"

#include <benchmark/benchmark.h>

namespace {

int ticks = 0;

void CALLBACK Tick(HWND h, UINT, UINT_PTR id, DWORD) {
  InvalidateRect(h, nullptr, FALSE);
  if (++ticks == 1000) KillTimer(h, id);
}

LRESULT CALLBACK Proc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_KEYDOWN && w == VK_RETURN) SetTimer(h, 500, 10, Tick);
  if (m == WM_CLOSE) {
    PostQuitMessage(0);
    return 0;
  }
  if (m == WM_USER) return LRESULT(w) + 1;
  return DefWindowProcW(h, m, w, l);
}

HWND setUp() {
  plat::testing::reset();
  WNDCLASSW wc{};
  wc.lpfnWndProc = Proc;
  wc.lpszClassName = L"BENCH";
  RegisterClassW(&wc);
  return CreateWindowExW(0, L"BENCH", L"Bench", WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT,
                         CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, nullptr, nullptr);
}

void BM_SendMessage(benchmark::State& state) {
  HWND w = setUp();
  WPARAM n = 0;
  for (auto _ : state) benchmark::DoNotOptimize(n = WPARAM(SendMessageW(w, WM_USER, n, 0)));
  plat::testing::reset();
}
BENCHMARK(BM_SendMessage);

void BM_ScriptWaitThousandTimerTicks(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    setUp();
    ticks = 0;
    plat::testing::setScript("RETURN\nwait\nclose\n");
    state.ResumeTiming();
    MSG m;
    while (GetMessageW(&m, nullptr, 0, 0)) {
      TranslateMessage(&m);
      DispatchMessageW(&m);
    }
  }
  if (ticks != 1000) state.SkipWithError("the timer did not run to its end");
  plat::testing::reset();
}
BENCHMARK(BM_ScriptWaitThousandTimerTicks)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
