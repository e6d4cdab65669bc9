// The drill's screens and their transitions: keys, the ENTER command, page advance and the
// choice of the next word.
//
// Every key and every ENTER passes the input gate first: nothing is taken on a screen that has
// not been painted yet, so key repeats queued before a paint cannot skip a page.
#include "state/context.h"
#include "state/fatal.h"
#include "books/loader.h"
#include "drill/drill.h"
#include "drill/missed_words.h"
#include "drill/side_files.h"

#include <algorithm>
#include <cstdlib>

InputHandlerOps InputHandler;

namespace {

bool GateOpen() { return appContext.screenPainted == appContext.screen; }

void ResetScroll() {
  appContext.cursor = 0;
  appContext.scrollMax = 0;
}

// Rows of the book list that may be addressed: never more than the flag table's bcount slots.
int32_t BookRows() {
  return std::max<int32_t>(0, std::min(appContext.bookFound, appContext.bcount));
}

int32_t BookListKey(WORD key) {
  const int32_t rows = BookRows();
  if (rows == 0) return 0;  // an empty list has no row to move to or toggle
  int32_t& cursor = appContext.cursor;
  switch (key) {
    case VK_RETURN: {
      // The loader works on the selection it started with; it must not change under it.
      if (appContext.loading == 1) return 0;
      if (cursor < 0 || cursor >= rows) return 0;
      int32_t* flags = appContext.progress->bookSelected;
      if (!flags) return 0;
      flags[cursor] = flags[cursor] == 0 ? 1 : 0;
      return 1;
    }
    case VK_UP:
      // A cursor left outside the list (from a longer one) comes back to a real row.
      cursor = (cursor <= 0 || cursor > rows) ? rows - 1 : cursor - 1;
      return 1;
    case VK_DOWN:
      cursor = (cursor < 0 || cursor >= rows - 1) ? 0 : cursor + 1;
      return 1;
    default:
      return 0;
  }
}

// Scrolling a paged screen, within 0 .. scrollMax and without wrapping.
int32_t ScrollKey(WORD key) {
  int32_t& cursor = appContext.cursor;
  if (key == VK_UP) {
    if (cursor > 0) --cursor;
    return 1;
  }
  if (cursor < appContext.scrollMax) ++cursor;
  return 1;
}

void ShowAnswer() {
  ResetScroll();
  appContext.screen = SCREEN_ANSWER;
}

// The two answers on an answer page. Each is recorded (and a miss counted) before the page
// moves on, so that the finished screen and the files of a close include it.
void MarkKnown() {
  RecordAnswer(true);
  appContext.screen = InputHandler.AdvancePage();
}

void MarkMissed() {
  ++appContext.progress->misses;
  RecordAnswer(false);
  appContext.screen = InputHandler.AdvancePage();
}

// What the drill does when a load gives it words for a drill from page 1.
void NewDrill() { StartMissedWords(); }

}  // namespace

int32_t InputHandlerOps::HandleKey(HWND, WORD key) {
  if (!GateOpen()) return 0;
  switch (appContext.screen) {
    case SCREEN_BOOKS:
      return BookListKey(key);
    case SCREEN_QUESTION:
      if (key == VK_LEFT) {
        ShowAnswer();
        return 1;
      }
      if (key == VK_UP || key == VK_DOWN) return ScrollKey(key);
      return 0;
    case SCREEN_ANSWER:
      if (key == VK_LEFT) {
        MarkKnown();
        return 1;
      }
      if (key == VK_RIGHT) {
        MarkMissed();
        return 1;
      }
      if (key == VK_UP || key == VK_DOWN) return ScrollKey(key);
      return 0;
    default:
      return 0;
  }
}

int32_t InputHandlerOps::EnterAction(HWND hwnd) {
  if (!GateOpen()) return 0;
  switch (appContext.screen) {
    case SCREEN_TITLE:
      StartLoad(hwnd, LoadClient{NewDrill});
      return 1;
    case SCREEN_BOOKS:
      appContext.screen = SCREEN_TITLE;
      return 1;
    case SCREEN_QUESTION:
      ShowAnswer();
      return 1;
    case SCREEN_ANSWER:
      MarkKnown();  // ENTER marks the word as known, never as missed
      return 1;
    case SCREEN_FINISHED:
      ResetScroll();
      ClearDrill(*appContext.progress);
      appContext.screen = SCREEN_TITLE;
      return 1;
    default:
      return 0;
  }
}

int32_t InputHandlerOps::AdvancePage() {
  ResetScroll();
  DrillProgress& p = *appContext.progress;
  ++p.page;
  if (p.page >= p.total) return SCREEN_FINISHED;  // wordIndex keeps the last word
  ChooseWord();
  return SCREEN_QUESTION;
}
