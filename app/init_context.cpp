// The application context: the program folder, the initial screen, the limits and the tables at
// start-up; their release at teardown.
#include "app/init_context.h"

#include "state/context.h"
#include "state/fatal.h"
#include "display/text_canvas.h"
#include "state/tables.h"
#include "books/loader.h"
#include "state/state_files.h"
#include "drill/drill.h"

#include <cstdlib>
#include <cwchar>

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

  if (MakeAppTables()) MakeCanvas();
}

void FreeContext(HWND hwnd) {
  loadAborted = 1;  // a tick still queued does nothing
  if (loadTimerId != 0) {
    KillTimer(hwnd, loadTimerId);
    loadTimerId = 0;
  }
  ReleaseLoadJob();
  ReleaseWordData();
  ReleaseAppTables();
}
