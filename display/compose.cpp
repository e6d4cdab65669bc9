// The back buffer and the composition of each screen into it.
//
// ComposeScreen turns the drill's state into texts and hands each to LayoutText; PaintWindow
// copies the invalid part of the back buffer to the window, after remaking the buffer when the
// client size changed. Work buffers live for one composition. Every page text is built by
// bounded appends, so a header and blocks that outgrow their buffer are cut, never written past
// it; a cut text longer than the canvas is then refused by the layout.
//
// Once a fatal report has run the teardown (errorShown), nothing more is composed: the tables
// the teardown released are not touched again.
#include "display/text_canvas.h"

#include "state/context.h"
#include "state/fatal.h"
#include "books/word_record.h"
#include "drill/drill.h"

#include <algorithm>
#include <cstdio>
#include <cwchar>

namespace {

constexpr WCHAR kTitleText[] = L"Tavelko\r\n単語暗記帳";
constexpr WCHAR kResumeFormat[] =
    L"%ls\n\n%d/%d (MISS:%d) 継続中です。\n新規で開始する際は\n「やりなおし」を選択してください。";
constexpr WCHAR kLoadingText[] = L"初期化中です。\nしばらくお待ちください。";
constexpr WCHAR kBooksHeader[] = L"【単語帳選択】";
constexpr WCHAR kSelectedMarker[] = L"◎ ";
constexpr WCHAR kUnselectedMarker[] = L"○ ";
constexpr WCHAR kQuestionHeaderFormat[] = L"PAGE %d/%d MISS:%d 【回答←/→    】\n";
constexpr WCHAR kAnswerHeaderFormat[] = L"PAGE %d/%d MISS:%d 【正解←/→誤り】\n";
constexpr WCHAR kFinishedHeaderFormat[] = L"PAGE %d/%d MISS:%d\n\n";
constexpr WCHAR kFinishedText[] = L"おつかれさまでした";

// Room for any of the formats above with three numbers of eleven characters each.
constexpr size_t kFormatRoom = 160;

// The counters as the formats print them (%d of the stored 32-bit values).
int AsInt(uint32_t v) { return int(int32_t(v)); }

size_t Chars(int32_t limit) { return limit > 0 ? size_t(limit) : 0; }

// A zero-filled work buffer of wide characters, released when it goes out of scope.
class WorkBuffer {
 public:
  explicit WorkBuffer(size_t chars)
      : chars_(chars),
        data_(static_cast<WCHAR*>(LocalAlloc(LPTR, sizeof(WCHAR) * chars))) {}
  ~WorkBuffer() { release(); }
  WorkBuffer(const WorkBuffer&) = delete;
  WorkBuffer& operator=(const WorkBuffer&) = delete;

  bool ok() const { return data_ != nullptr; }
  WCHAR* data() const { return data_; }
  size_t chars() const { return chars_; }
  void release() {
    if (data_) LocalFree(data_);
    data_ = nullptr;
  }

 private:
  size_t chars_;
  WCHAR* data_;
};

// Appends to the zero-terminated text in buffer, cutting what does not fit.
void Append(const WorkBuffer& buffer, const WCHAR* text) {
  if (buffer.chars() == 0) return;
  WCHAR* dst = buffer.data();
  const size_t used = wcsnlen(dst, buffer.chars() - 1);
  size_t count = wcslen(text);
  const size_t room = buffer.chars() - 1 - used;
  if (count > room) count = room;
  wmemcpy(dst + used, text, count);
  dst[used + count] = L'\0';
}

// Formats a header with three numbers and appends it.
void AppendFormatted(const WorkBuffer& buffer, const WCHAR* format, int a, int b, int c) {
  WCHAR text[kFormatRoom] = {};
  swprintf(text, kFormatRoom, format, a, b, c);
  Append(buffer, text);
}

// A buffer that could not be allocated is reported with its pa.
bool Allocated(const WorkBuffer& buffer, int32_t pa) {
  if (buffer.ok()) return true;
  ReportFatal(2, 0, pa);
  return false;
}

}  // namespace

int32_t TextCanvas::ComposeScreen(HWND hwnd, AppContext* ctx) {
  if (errorShown == 1) return 1;
  const int32_t s = ctx->screen;

  RECT client{0, 0, 0, 0};
  GetClientRect(hwnd, &client);
  if (FillRect(memDC, &client, GetSysColorBrush(COLOR_WINDOW | SYS_COLOR_INDEX_FLAG)) == 0)
    ReportFatal(2, 1, 0);  // no message for this code: the screen is still composed

  const DrillProgress& progress = *ctx->progress;
  switch (s) {
    case SCREEN_TITLE: {
      if (progress.page == 0) {
        if (LayoutText(hwnd, memDC, LAYOUT_CENTRED, kTitleText, 0, ctx) != 0) return 1;
        break;
      }
      WorkBuffer resume(Chars(ctx->qlen) + 1);
      if (!Allocated(resume, 0)) return 1;
      WCHAR text[kFormatRoom + sizeof kTitleText / sizeof(WCHAR)] = {};
      swprintf(text, sizeof text / sizeof(WCHAR), kResumeFormat, kTitleText,
               AsInt(progress.page + 1), AsInt(progress.total), AsInt(progress.misses));
      Append(resume, text);
      if (LayoutText(hwnd, memDC, LAYOUT_CENTRED, resume.data(), 0, ctx) != 0) return 1;
      break;
    }

    case SCREEN_LOADING:
      if (LayoutText(hwnd, memDC, LAYOUT_CENTRED, kLoadingText, 0, ctx) != 0) return 1;
      break;

    case SCREEN_BOOKS: {
      WorkBuffer rowText(Chars(ctx->alen) + Chars(ctx->qlen) + 1);
      if (!Allocated(rowText, 1)) return 1;
      if (LayoutText(hwnd, memDC, LAYOUT_ROW, kBooksHeader, 0, ctx) != 0) return 1;
      const COLORREF textColor = GetTextColor(memDC);
      const COLORREF bkColor = GetBkColor(memDC);
      const size_t slot = Chars(ctx->bnlen);
      for (int32_t i = 0; i < ctx->bcount && slot > 0; ++i) {
        const WCHAR* name = ctx->bookNames + size_t(i) * slot;
        if (name[0] == L'\0') break;
        rowText.data()[0] = L'\0';
        Append(rowText, progress.bookSelected[i] == 1 ? kSelectedMarker : kUnselectedMarker);
        // A name fills at most its slot, terminated or not.
        const size_t used = wcslen(rowText.data());
        const size_t room = rowText.chars() - 1 - used;
        const size_t count = std::min(wcsnlen(name, slot), room);
        wmemcpy(rowText.data() + used, name, count);
        rowText.data()[used + count] = L'\0';

        const bool highlighted = i == ctx->cursor;
        if (highlighted) {
          SetTextColor(memDC, bkColor);
          SetBkColor(memDC, textColor);
        }
        const int32_t failed = LayoutText(hwnd, memDC, LAYOUT_ROW, rowText.data(), i + 1, ctx);
        if (highlighted) {
          SetTextColor(memDC, textColor);
          SetBkColor(memDC, bkColor);
        }
        if (failed != 0) return 1;
      }
      break;
    }

    case SCREEN_QUESTION: {
      WorkBuffer page(Chars(ctx->qlen) + 1);
      if (!Allocated(page, 2)) return 1;
      WorkBuffer question(Chars(ctx->qlen) + 1);
      if (!Allocated(question, 3)) return 1;
      AppendFormatted(page, kQuestionHeaderFormat, AsInt(progress.page + 1),
                      AsInt(progress.total), AsInt(progress.misses));
      GetQuestionText(progress.wordIndex, question.data(), uint32_t(question.chars()));
      if (errorShown == 1) return 1;
      Append(page, question.data());
      if (lastScreen != SCREEN_QUESTION &&
          LayoutText(hwnd, memDC, LAYOUT_PAGED, page.data(), MEASURE_ONLY, ctx) != 0)
        return 1;
      if (LayoutText(hwnd, memDC, LAYOUT_PAGED, page.data(), ctx->cursor, ctx) != 0) return 1;
      break;
    }

    case SCREEN_ANSWER: {
      WorkBuffer page(Chars(ctx->alen) + Chars(ctx->qlen) + 1);
      if (!Allocated(page, 4)) return 1;
      AppendFormatted(page, kAnswerHeaderFormat, AsInt(progress.page + 1),
                      AsInt(progress.total), AsInt(progress.misses));
      {
        WorkBuffer question(Chars(ctx->qlen) + 1);
        if (!Allocated(question, 5)) return 1;
        GetQuestionText(progress.wordIndex, question.data(), uint32_t(question.chars()));
        if (errorShown == 1) return 1;
        Append(page, question.data());
        Append(page, L"\n");
      }
      {
        WorkBuffer answer(Chars(ctx->alen) + 1);
        if (!Allocated(answer, 6)) return 1;
        GetAnswerText(progress.wordIndex, answer.data(), uint32_t(answer.chars()));
        if (errorShown == 1) return 1;
        Append(page, answer.data());
      }
      if (lastScreen != SCREEN_ANSWER &&
          LayoutText(hwnd, memDC, LAYOUT_PAGED, page.data(), MEASURE_ONLY, ctx) != 0)
        return 1;
      if (LayoutText(hwnd, memDC, LAYOUT_PAGED, page.data(), ctx->cursor, ctx) != 0) return 1;
      break;
    }

    case SCREEN_FINISHED: {
      WorkBuffer finished(Chars(ctx->qlen) + 1);
      if (!Allocated(finished, 7)) return 1;
      AppendFormatted(finished, kFinishedHeaderFormat, AsInt(progress.total),
                      AsInt(progress.total), AsInt(progress.misses));
      Append(finished, kFinishedText);
      if (LayoutText(hwnd, memDC, LAYOUT_CENTRED, finished.data(), 0, ctx) != 0) return 1;
      break;
    }

    default:
      break;  // no screen of ours: the background alone
  }

  lastScreen = s;
  return 0;
}

int32_t TextCanvas::PaintWindow(HWND hwnd, AppContext* ctx) {
  RECT client{0, 0, 0, 0};
  GetClientRect(hwnd, &client);
  if (client.right != ctx->clientRect.right || client.bottom != ctx->clientRect.bottom) {
    DeleteDC(memDC);
    ctx->clientRect = client;
    MakeBackBuffer(hwnd, client);
    ComposeScreen(hwnd, ctx);
  }

  PAINTSTRUCT ps;
  HDC windowDC = BeginPaint(hwnd, &ps);
  BitBlt(windowDC, ps.rcPaint.left, ps.rcPaint.top, ps.rcPaint.right - ps.rcPaint.left,
         ps.rcPaint.bottom - ps.rcPaint.top, memDC, ps.rcPaint.left, ps.rcPaint.top, SRCCOPY);
  EndPaint(hwnd, &ps);
  ctx->screenPainted = ctx->screenRequested;
  return 0;
}
