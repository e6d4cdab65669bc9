// The display's costs in the system font at the default device (192 dpi, client 480 x 536 of the
// 480 x 640 screen): the measuring pass of the paged layout over the largest page the default
// limits allow (llen = 10240 characters), the drawing pass of one screen, and the composition of
// a question and an answer page (measuring included, as on every page change).
#include "state/context.h"
#include "state/tables.h"
#include "display/text_canvas.h"
#include "drill/drill.h"
#include "platform/host/settings.h"
#include "platform/testing/testing.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

namespace {

constexpr int kClientWidth = 480;
constexpr int kClientHeight = 640 - plat::kTaskbarHeight - plat::kMenuBarHeight;
constexpr int32_t kLlen = 10240;

// A window and back buffer as the application makes them, and a context with the default
// limits and one word loaded.
struct Display {
  HWND hwnd = nullptr;
  std::string words;

  explicit Display(const std::string& wordLine) {
    plat::testing::reset();
    WNDCLASSW wc = {};
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = L"LayoutBench";
    RegisterClassW(&wc);
    hwnd = CreateWindowExW(0, L"LayoutBench", L"bench", WS_VISIBLE, 0, 0, kClientWidth,
                           kClientHeight, nullptr, nullptr, nullptr, nullptr);
    mainWindow = hwnd;

    ResetAppGlobals();
    appContext.qlen = 10240;
    appContext.alen = 10240;
    appContext.llen = kLlen;
    appContext.progress = &drillProgress;
    drillProgress.total = 120;

    if (!MakeCanvas()) abort();
    GetClientRect(hwnd, &appContext.clientRect);
    HDC windowDC = GetDC(hwnd);
    HBITMAP bitmap = CreateCompatibleBitmap(windowDC, kClientWidth, kClientHeight);
    canvas->memDC = CreateCompatibleDC(windowDC);
    ReleaseDC(hwnd, windowDC);
    SelectObject(canvas->memDC, bitmap);
    DeleteObject(bitmap);

    // One word line, in UTF-8.
    plat::settings().codePage = CP_UTF8;
    words = wordLine;
    appContext.wordData = reinterpret_cast<uint8_t*>(words.data());
    appContext.wordDataLen = uint32_t(words.size());
    static uint32_t offsets[2];
    offsets[0] = 0;
    offsets[1] = uint32_t(words.size());
    appContext.lineOffsets = offsets;
    appContext.wordCount = 1;
  }
  ~Display() {
    ReleaseCanvas();
    ResetAppGlobals();
    plat::testing::reset();
  }
};

enum PageKind { kAscii = 0, kJapanese = 1, kNarrowest = 2 };

// A page of n characters of running text without line feeds (the longest lines, so the most
// re-measuring): Japanese prose, ASCII words, or the worst case, the system font's narrowest
// character (U+A78C, 6 pixels at 192 dpi), which makes the longest lines the width allows.
std::wstring Page(int kind, size_t n) {
  const std::wstring piece = kind == kJapanese ? L"この行は説明を折り返して表示するための文です。"
                             : kind == kAscii  ? L"The quick brown fox jumps over the lazy dog. "
                                               : L"\uA78C";
  std::wstring text;
  while (text.size() < n) text += piece;
  text.resize(n);
  return text;
}

void BM_MeasurePage(benchmark::State& state) {
  Display d("w,a,e\n");
  const std::wstring text = Page(int(state.range(0)), kLlen);
  for (auto _ : state) {
    canvas->LayoutText(d.hwnd, canvas->memDC, LAYOUT_PAGED, text.c_str(), MEASURE_ONLY,
                       &appContext);
    benchmark::DoNotOptimize(canvas->lineCount);
  }
  state.counters["lines"] = double(canvas->lineCount);
}
BENCHMARK(BM_MeasurePage)
    ->ArgName("kind")
    ->Arg(kJapanese)
    ->Arg(kAscii)
    ->Arg(kNarrowest)
    ->Unit(benchmark::kMillisecond);

void BM_DrawPage(benchmark::State& state) {
  Display d("w,a,e\n");
  const std::wstring text = Page(kJapanese, kLlen);
  canvas->LayoutText(d.hwnd, canvas->memDC, LAYOUT_PAGED, text.c_str(), MEASURE_ONLY, &appContext);
  appContext.cursor = appContext.scrollMax / 2;
  for (auto _ : state) {
    canvas->LayoutText(d.hwnd, canvas->memDC, LAYOUT_PAGED, text.c_str(), appContext.cursor,
                       &appContext);
  }
}
BENCHMARK(BM_DrawPage)->Unit(benchmark::kMillisecond);

// A word with a long explanation, composed as a fresh page each time.
void BM_ComposePage(benchmark::State& state) {
  std::string explanation;
  for (int i = 0; i < 40; ++i) explanation += "この行は説明を折り返して表示するための文です。";
  Display d("memorise,暗記する,覚えること。" + explanation + "\n");
  appContext.screen = int32_t(state.range(0));
  for (auto _ : state) {
    canvas->lastScreen = 0;
    benchmark::DoNotOptimize(canvas->ComposeScreen(d.hwnd, &appContext));
  }
  state.counters["lines"] = double(canvas->lineCount);
}
BENCHMARK(BM_ComposePage)
    ->ArgName("screen")
    ->Arg(SCREEN_QUESTION)
    ->Arg(SCREEN_ANSWER)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
