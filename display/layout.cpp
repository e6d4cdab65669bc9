// The text layout: centred blocks, list rows, and wrapped, paged text with a scroll indicator.
//
// The paged layout runs in two passes over one text. The measuring pass wraps the whole text to
// the text area and stores how many characters each line takes; the drawing pass skips to the
// first line shown by summing those counts and wraps only the lines it draws. Both passes break
// lines with the same rule, so the counts always describe what is drawn.
//
// A line is measured as one string after every character appended (so the width is that of the
// line as the font sets it); this relies on the platform measuring at a table look-up per
// character. The layout never touches the device context's colours, pen, brush or font.
#include "display/text_canvas.h"

#include "state/context.h"
#include "state/fatal.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <cwchar>

namespace {

// Margins and steps of the client area, in pixels.
constexpr int kMargin = 10;        // every edge of the text areas
constexpr int kRowLeft = 20;       // list rows start further in
constexpr int kPagedRight = 20;    // the paged text area leaves room for the indicator
constexpr int kLineGap = 2;        // paged lines step by lh + 2

LONG ClampToLong(long long v) {
  return LONG(std::clamp<long long>(v, LONG_MIN, LONG_MAX));
}

// Breaks one line at text[p]: fills line with its text (zero-terminated) and returns the number
// of characters of text it takes. A line feed ends the line and counts in it without being part
// of its text. A character that does not fit starts the next line, except at the start of a
// line, where it is kept so that every line takes at least one character; whatever follows it
// then no longer fits, but a line feed still ends that line.
uint32_t BreakLine(HDC hdc, const WCHAR* text, uint32_t p, long long available, WCHAR* line,
                   uint32_t* lineLen) {
  uint32_t k = 0;
  uint32_t len = 0;
  line[0] = L'\0';
  for (;;) {
    const WCHAR ch = text[p + k];
    if (ch == L'\0') break;
    if (ch == L'\n') {
      ++k;
      break;
    }
    line[len] = ch;
    line[len + 1] = L'\0';
    SIZE size{0, 0};
    GetTextExtentExPointW(hdc, line, int(len + 1), 0, nullptr, nullptr, &size);
    if (size.cx > available && len > 0) {
      line[len] = L'\0';
      break;
    }
    ++len;
    ++k;
  }
  *lineLen = len;
  return k;
}

}  // namespace

int32_t TextCanvas::LayoutText(HWND hwnd, HDC hdc, int32_t kind, const WCHAR* text, int32_t row,
                               AppContext* ctx) {
  const size_t n = wcslen(text);
  if (n > capacity) {
    ReportFatal(1, 17, 0);
    return 1;
  }

  RECT client{0, 0, 0, 0};
  GetClientRect(hwnd, &client);
  const long long W = client.right;
  const long long H = client.bottom;
  TEXTMETRICW tm;
  std::memset(&tm, 0, sizeof tm);
  GetTextMetricsW(hdc, &tm);
  const long long lh = (long long)tm.tmHeight + tm.tmExternalLeading;

  WCHAR* line = static_cast<WCHAR*>(LocalAlloc(LPTR, sizeof(WCHAR) * (size_t(capacity) + 1)));
  if (line == nullptr) {
    ReportFatal(1, 0, 0);
    return 1;
  }

  switch (kind) {
    case LAYOUT_CENTRED: {
      wmemcpy(line, text, n + 1);
      RECT r{kMargin, ClampToLong(H / 2 - lh), ClampToLong(W - kMargin), ClampToLong(H - kMargin)};
      DrawTextW(hdc, line, int(n), &r, DT_CENTER);
      break;
    }

    case LAYOUT_ROW: {
      wmemcpy(line, text, n + 1);
      RECT r{kRowLeft, ClampToLong((long long)row * lh + kMargin), ClampToLong(W - kMargin),
             ClampToLong(H - kMargin)};
      DrawTextW(hdc, line, int(n), &r, 0);
      break;
    }

    case LAYOUT_PAGED: {
      const long long available = W - kMargin - kPagedRight;
      const long long step = lh + kLineGap;
      uint32_t lineLen = 0;

      if (row == MEASURE_ONLY) {
        // Entries from lineCount on are 0 already: clearing the counts of the last measure
        // leaves the whole table zero without touching the pages a short text never uses.
        std::fill(lineLengths, lineLengths + std::min(lineCount, capacity), 0);
        lineCount = 0;
        uint32_t p = 0;
        while (p < n) {
          const uint32_t k = BreakLine(hdc, text, p, available, line, &lineLen);
          lineLengths[lineCount++] = int32_t(k);
          p += k;
        }
        // A client area lower than its margins shows no whole line: none are visible.
        long long visible = step > 0 ? (H - 2 * kMargin) / step : 0;
        if (visible < 0) visible = 0;
        ctx->scrollMax = (long long)lineCount > visible ? int32_t(lineCount - visible) : 0;
        if (ctx->cursor > ctx->scrollMax) ctx->cursor = ctx->scrollMax;
        break;
      }

      // The table holds lineCount counts; rows past the last line start past the text.
      const uint32_t skip = row > 0 ? std::min<uint32_t>(uint32_t(row), lineCount) : 0;
      size_t start = 0;
      for (uint32_t i = 0; i < skip; ++i) start += size_t(lineLengths[i]);

      if (ctx->scrollMax >= 1) {
        Rectangle(hdc, ClampToLong(W - 15), kMargin, ClampToLong(W - 11), ClampToLong(H - kMargin));
        const double th = double(H - 2 * kMargin) / (double(ctx->scrollMax) + 1.0);
        const double top = kMargin + double(ctx->cursor) * th;
        const double bottom = top + th;
        Rectangle(hdc, ClampToLong(W - 14), ClampToLong((long long)top), ClampToLong(W - 12),
                  ClampToLong((long long)bottom));
      }
      if (start >= n) break;

      long long y = kMargin;
      do {
        const uint32_t k = BreakLine(hdc, text, uint32_t(start), available, line, &lineLen);
        RECT r{kMargin, ClampToLong(y), ClampToLong(W - kPagedRight), ClampToLong(H - kMargin)};
        DrawTextW(hdc, line, int(lineLen), &r, 0);
        start += k;
        y += step;
      } while (y <= (H - kMargin) - lh - kLineGap && start < n);
      break;
    }

    default:
      break;
  }

  LocalFree(line);
  return 0;
}
