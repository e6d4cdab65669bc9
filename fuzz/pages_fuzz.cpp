// Any bytes as a loaded word book, every screen composed from it: each word's question and answer
// page measured and drawn at the top, the middle and the end of its scroll range, under small
// and roomy limits and client areas down to nothing.
//
// Input: byte 0 picks the limits (low 2 bits), the client size (next 2 bits), the code page
// (bit 4) and the font (bit 5); the rest is the book text, indexed at every line start.
#include "state/context.h"
#include "state/tables.h"
#include "display/text_canvas.h"
#include "drill/drill.h"
#include "platform/host/settings.h"
#include "platform/testing/testing.h"

#include <cstdlib>
#include <cwchar>
#include <vector>

namespace {

struct Limits {
  int32_t qlen, alen, llen;
};
// The first two always fit a whole page into the canvas; the others can outgrow it, which the
// layout must refuse with its report.
constexpr Limits kLimits[] = {{256, 256, 600}, {300, 700, 1001}, {256, 256, 300}, {600, 300, 256}};
struct Size {
  int w, h;
};
constexpr Size kSizes[] = {{200, 160}, {75, 140}, {40, 35}, {20, 0}};
constexpr uint32_t kMaxWords = 8;

void Check(bool ok) {
  if (!ok) abort();
}

// The line table and the scroll range as every measuring pass must leave them.
void CheckMeasured(const TextCanvas& c) {
  Check(c.lineCount <= c.capacity);
  uint64_t sum = 0;
  for (uint32_t i = 0; i < c.lineCount; ++i) {
    Check(c.lineLengths[i] >= 1);
    sum += uint64_t(c.lineLengths[i]);
  }
  Check(sum <= c.capacity);
  for (uint32_t i = c.lineCount; i < c.capacity; ++i) Check(c.lineLengths[i] == 0);
  Check(appContext.scrollMax >= 0 && uint32_t(appContext.scrollMax) <= c.lineCount);
  Check(appContext.cursor >= 0 && appContext.cursor <= appContext.scrollMax);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const Limits limits = kLimits[data[0] & 3];
  const Size client = kSizes[(data[0] >> 2) & 3];
  const bool roomy = limits.llen >= limits.qlen + limits.alen;

  plat::testing::reset();
  plat::testing::setAutoAnswerBoxes(true);
  plat::settings().codePage = (data[0] & 0x10) ? CP_UTF8 : 932;
  plat::settings().fixedFont = (data[0] & 0x20) != 0;
  ResetAppGlobals();

  WNDCLASSW wc = {};
  wc.lpfnWndProc = DefWindowProcW;
  wc.lpszClassName = L"PagesFuzz";
  RegisterClassW(&wc);
  HWND hwnd = CreateWindowExW(0, L"PagesFuzz", L"pages", WS_VISIBLE, 0, 0, client.w, client.h,
                              nullptr, nullptr, nullptr, nullptr);
  Check(hwnd != nullptr);
  mainWindow = hwnd;

  // The book: its bytes end at a zero byte, every line start is a word.
  std::vector<uint8_t> book(data + 1, data + size);
  book.push_back(0);
  std::vector<uint32_t> offsets;
  for (size_t i = 0; i + 1 < book.size(); ++i)
    if (i == 0 || book[i - 1] == '\n') offsets.push_back(uint32_t(i));
  offsets.push_back(uint32_t(book.size() - 1));
  appContext.wordData = book.data();
  appContext.wordDataLen = uint32_t(book.size() - 1);
  appContext.lineOffsets = offsets.data();
  appContext.wordCount = uint32_t(offsets.size() - 1);

  appContext.bcount = 2;
  appContext.bnlen = 8;
  appContext.qlen = limits.qlen;
  appContext.alen = limits.alen;
  appContext.llen = limits.llen;
  std::vector<WCHAR> names(size_t(appContext.bcount * appContext.bnlen) + 1, 0);
  wcscpy(names.data(), L"a.txt");
  appContext.bookNames = names.data();
  std::vector<int32_t> selected(size_t(appContext.bcount) + 1, 0);
  drillProgress.bookSelected = selected.data();
  appContext.progress = &drillProgress;
  drillProgress.total = appContext.wordCount;

  Check(MakeCanvas());
  TextCanvas& c = *canvas;
  GetClientRect(hwnd, &appContext.clientRect);
  HDC windowDC = GetDC(hwnd);
  HBITMAP bitmap = CreateCompatibleBitmap(windowDC, client.w, client.h);
  c.memDC = CreateCompatibleDC(windowDC);
  ReleaseDC(hwnd, windowDC);
  SelectObject(c.memDC, bitmap);
  DeleteObject(bitmap);

  auto compose = [&](int32_t screen) {
    appContext.screen = screen;
    appContext.screenRequested = screen;
    const int32_t result = c.ComposeScreen(hwnd, &appContext);
    // Nothing fails here but a page longer than the canvas, and only under tight limits.
    Check(result == 0 || (!roomy && errorShown == 1));
    return result == 0;
  };

  bool going = compose(SCREEN_BOOKS) && compose(SCREEN_TITLE);
  drillProgress.page = 3;
  going = going && compose(SCREEN_TITLE) && compose(SCREEN_LOADING);
  const uint32_t words = appContext.wordCount < kMaxWords ? appContext.wordCount : kMaxWords;
  for (uint32_t i = 0; going && i <= words; ++i) {  // one index past the last word too
    drillProgress.page = i;
    drillProgress.wordIndex = i;
    for (int32_t screen : {int32_t(SCREEN_QUESTION), int32_t(SCREEN_ANSWER)}) {
      appContext.cursor = 0;
      appContext.scrollMax = 0;
      c.lastScreen = 0;
      if (!(going = compose(screen))) break;
      CheckMeasured(c);
      for (int32_t row : {appContext.scrollMax / 2, appContext.scrollMax}) {
        appContext.cursor = row;
        if (!(going = compose(screen))) break;
      }
      if (!going) break;
    }
  }
  if (going) compose(SCREEN_FINISHED);

  ReleaseCanvas();
  ResetAppGlobals();
  plat::testing::reset();
  return 0;
}
