// Measuring and drawing Japanese text with the real font, as the layout does it: extents of
// growing lines (one call per character) and whole lines drawn into a back buffer.
#include "platform/gdi/fonts.h"
#include "platform/window/objects.h"
#include "platform/testing/testing.h"
#include "platform/win32.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// Mixed kanji, kana, punctuation and ASCII, as on a word page.
const std::wstring kSample =
    L"単語暗記帳で毎日少しずつ覚えましょう。PAGE 12/120 MISS:3 "
    L"漢字の読み方と意味を確認し、例文を声に出して読むと記憶に残りやすくなります。";

std::wstring sample(size_t n) {
  std::wstring s;
  while (s.size() < n) s += kSample;
  s.resize(n);
  return s;
}

struct Canvas {
  HDC dc;
  Canvas(int w, int h) {
    plat::testing::reset();
    dc = CreateCompatibleDC(nullptr);
    HBITMAP bm = CreateCompatibleBitmap(dc, w, h);
    SelectObject(dc, bm);
    DeleteObject(bm);
  }
  ~Canvas() { DeleteDC(dc); }
};

void BM_ExtentJapanese(benchmark::State& state) {
  Canvas c(480, 640);
  const std::wstring text = sample(size_t(state.range(0)));
  SIZE sz{};
  GetTextExtentExPointW(c.dc, text.c_str(), int(text.size()), 0, nullptr, nullptr, &sz);  // warm
  for (auto _ : state) {
    GetTextExtentExPointW(c.dc, text.c_str(), int(text.size()), 0, nullptr, nullptr, &sz);
    benchmark::DoNotOptimize(sz);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ExtentJapanese)->Arg(10)->Arg(40)->Arg(200);

// A full 480-px line: as many characters as fit in 480 pixels.
void BM_DrawFullLine(benchmark::State& state) {
  Canvas c(480, 640);
  std::wstring text = sample(200);
  int fit = 0;
  SIZE sz{};
  GetTextExtentExPointW(c.dc, text.c_str(), int(text.size()), 480, &fit, nullptr, &sz);
  text.resize(size_t(fit));
  RECT r{0, 10, 480, 630};
  DrawTextW(c.dc, text.c_str(), -1, &r, 0);  // warm the glyph cache
  for (auto _ : state) {
    c.dc->target()->runs.clear();
    benchmark::DoNotOptimize(DrawTextW(c.dc, text.c_str(), -1, &r, 0));
  }
  state.counters["chars"] = double(fit);
}
BENCHMARK(BM_DrawFullLine);

}  // namespace

BENCHMARK_MAIN();
