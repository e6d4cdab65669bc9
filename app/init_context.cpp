// The application context: the program folder, the initial screen, the limits and the tables at
// start-up; their release at teardown; the text canvas's release at process exit.
#include "app/context.h"
#include "books/state_files.h"

#include <cstdlib>
#include <cwchar>

namespace {

// The canvas outlives the window: its device context goes with the teardown, the record and
// its line table only when the process ends.
struct CanvasOwner {
  ~CanvasOwner() {
    if (canvas == nullptr) return;
    if (canvas->lineLengths) LocalFree(canvas->lineLengths);
    LocalFree(canvas);
    canvas = nullptr;
  }
};
CanvasOwner canvasOwner;

template <typename T>
T* AllocTable(size_t count) {
  return static_cast<T*>(LocalAlloc(LPTR, sizeof(T) * count));
}

template <typename T>
void Release(T*& table) {
  if (table) {
    LocalFree(table);
    table = nullptr;
  }
}

// The canvas with an empty layout and a line table of llen entries; its device context is made
// by the window's creation. Null when either allocation fails.
TextCanvas* CreateCanvas(int32_t llen) {
  TextCanvas* made = AllocTable<TextCanvas>(1);
  if (made == nullptr) return nullptr;
  made->memDC = nullptr;
  made->lastScreen = 0;
  made->capacity = uint32_t(llen);
  made->lineCount = 0;
  // One entry more than the capacity, so a layout that counts a line past the last never
  // writes outside the table.
  made->lineLengths = AllocTable<int32_t>(size_t(llen) + 1);
  if (made->lineLengths == nullptr) {
    LocalFree(made);
    return nullptr;
  }
  return made;
}

}  // namespace

void InitContext() {
  AppContext& c = appContext;
  wmemset(c.pathBuf, L'\0', kPathCapacity);
  if (GetModuleFileNameW(nullptr, c.pathBuf, kPathCapacity) == 0) {
    ReportFatal(5, 4, 0);
    return;
  }
  WCHAR* lastSlash = wcsrchr(c.pathBuf, L'\\');
  if (lastSlash == nullptr) {
    ReportFatal(5, 5, 0);
    return;
  }
  // In the root directory exeDir is empty: every file path then starts with its own backslash.
  *lastSlash = L'\0';
  wcscpy(c.exeDir, c.pathBuf);

  c.wordData = nullptr;
  c.lineOffsets = nullptr;
  c.bookNames = nullptr;
  c.screen = SCREEN_TITLE;
  c.loading = 0;
  c.screenRequested = SCREEN_TITLE;
  c.screenPainted = 0;
  srand(GetTickCount());
  c.progress = &drillProgress;

  StateFiles.LoadLimits();  // the limits are valid whatever it returns
  if (errorShown == 1) return;

  c.lineOffsets = AllocTable<uint32_t>(size_t(c.mcount) + 1);
  if (c.lineOffsets == nullptr) {
    ReportFatal(5, 0, 0);
    return;
  }
  c.bookNames = AllocTable<WCHAR>(size_t(c.bcount) * size_t(c.bnlen) + 1);
  if (c.bookNames == nullptr) {
    ReportFatal(5, 0, 3);
    return;
  }
  bookFileSizes = AllocTable<int32_t>(size_t(c.bcount));
  if (bookFileSizes == nullptr) {
    ReportFatal(5, 0, 4);
    return;
  }
  canvas = CreateCanvas(c.llen);
  if (canvas == nullptr) ReportFatal(5, 0, 5);
}

void FreeContext(HWND hwnd) {
  loadAborted = 1;  // a tick still queued does nothing
  if (loadTimerId != 0) {
    KillTimer(hwnd, loadTimerId);
    loadTimerId = 0;
  }
  if (loadJob) {
    if (loadJob->file != INVALID_HANDLE_VALUE) {
      CloseHandle(loadJob->file);
      loadJob->file = INVALID_HANDLE_VALUE;
    }
    Release(loadJob->readBuf);
    Release(loadJob);
  }
  Release(appContext.wordData);
  Release(appContext.lineOffsets);
  Release(appContext.bookNames);
  Release(bookFileSizes);
}
