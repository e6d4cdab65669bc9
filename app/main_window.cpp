// The main window's procedure: creation, routing of keys, commands and paints, closing and the
// teardown.
#include "app/main_window.h"

#include "state/context.h"
#include "state/fatal.h"
#include "app/init_context.h"
#include "state/tables.h"
#include "books/book_list.h"
#include "state/state_files.h"
#include "display/text_canvas.h"
#include "drill/review_files.h"
#include "drill/drill.h"
#include "drill/side_files.h"
#include "res/resource_ids.h"

#include <cstring>

namespace {

bool Stopped() { return tornDown || errorShown == 1; }

void CreateMenuBar(HWND hwnd) {
  std::memset(&menuBarInfo, 0, sizeof menuBarInfo);
  menuBarInfo.cbSize = sizeof menuBarInfo;
  menuBarInfo.hwndParent = hwnd;
  menuBarInfo.nToolBarId = IDM_MENU;
  menuBarInfo.hInstRes = appContext.hInstance;
  if (!SHCreateMenuBar(&menuBarInfo)) {
    appContext.hwndMenuBar = nullptr;
    return;
  }
  appContext.hwndMenuBar = menuBarInfo.hwndMB;

  // The popup menu is the lParam of the second soft key, the drop-down "MENU".
  TBBUTTONINFOW button = {};
  button.cbSize = sizeof button;
  button.dwMask = TBIF_LPARAM | TBIF_BYINDEX;
  SendMessageW(appContext.hwndMenuBar, TB_GETBUTTONINFOW, 1, LPARAM(&button));
  appContext.hMenuPopup = reinterpret_cast<HMENU>(button.lParam);
}

// The check mark of "ランダム" from the stored order, when the item can be probed.
void ShowOrderMark() {
  const UINT wanted = drillProgress.randomOrder != 0 ? MF_CHECKED : MF_UNCHECKED;
  MENUITEMINFOW item = {};
  item.cbSize = sizeof item;
  item.fMask = MIIM_STATE | MIIM_ID;
  if (GetMenuItemInfoW(appContext.hMenuPopup, IDM_RANDOM, FALSE, &item)) {
    CheckMenuItem(appContext.hMenuPopup, IDM_RANDOM, wanted | MF_BYCOMMAND);
  }
}

// Each step after a fatal report is skipped: the report has already run the teardown.
void OnCreate(HWND hwnd) {
  tornDown = false;
  CreateMenuBar(hwnd);

  std::memset(&activateInfo, 0, sizeof activateInfo);
  activateInfo.cbSize = sizeof activateInfo;
  errorShown = 0;
  mainWindow = hwnd;

  InitContext();
  if (Stopped()) return;

  GetClientRect(hwnd, &appContext.clientRect);
  canvas->MakeBackBuffer(hwnd, appContext.clientRect);

  if (!MakeDrillProgress(drillProgress, appContext.bcount)) {
    ReportFatal(6, 0, 0);
    return;
  }

  const int32_t read = StateFiles.LoadProgress();
  if (Stopped()) return;
  RefreshReviewBook();  // today's words, when no drill is under way, before any listing
  LoadSideFiles();  // before the listing, while the record is as it was read
  if (read == 0) {
    ListBooks(&appContext.bookFound);
    if (Stopped()) return;
  }
  ShowOrderMark();
}

void OnClose(HWND hwnd) {
  if (Stopped()) return;  // nothing is saved once the teardown ran
  if (appContext.screen == SCREEN_FINISHED) {
    ClearDrill(drillProgress);  // a finished drill is not resumed at the next start
  }
  SaveSideFiles();  // staged beside, for the save that follows
  const bool saved = StateFiles.SaveProgress() == 0;  // the close's one commit point
  FinishSideFiles(saved);
  if (saved) SendMessageW(hwnd, WM_DESTROY, 0, 0);
  // When the save failed, its report has sent the destroy message already.
}

// Safe to run more than once: each release tests for presence and clears what it released.
void OnDestroy(HWND hwnd) {
  ReleaseDrillProgress(drillProgress);
  ReleaseBackBuffer();
  FreeContext(hwnd);
  ReleaseSideFiles();
  if (appContext.hwndMenuBar) {
    DestroyWindow(appContext.hwndMenuBar);
    appContext.hwndMenuBar = nullptr;
    appContext.hMenuPopup = nullptr;  // went with the menu bar
  }
  tornDown = true;
  PostQuitMessage(0);
}

void OnPaint(HWND hwnd) {
  if (Stopped() || canvas == nullptr || canvas->memDC == nullptr) {
    // Nothing to draw from (the teardown ran, or creation has not made the back buffer yet):
    // validate so that the paint request ends.
    PAINTSTRUCT ps;
    BeginPaint(hwnd, &ps);
    EndPaint(hwnd, &ps);
    return;
  }
  canvas->PaintWindow(hwnd, &appContext);
}

}  // namespace

void RedrawScreen(HWND hwnd) {
  if (Stopped() || canvas == nullptr) return;
  appContext.screenRequested = appContext.screen;
  if (canvas->ComposeScreen(hwnd, &appContext) == 0) InvalidateRect(hwnd, nullptr, FALSE);
}

LRESULT CALLBACK MainWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      OnCreate(hwnd);
      return 0;
    case WM_DESTROY:
      OnDestroy(hwnd);
      return 0;
    case WM_ACTIVATE:
      SHHandleWMActivate(hwnd, wParam, lParam, &activateInfo, 0);
      return 0;
    case WM_PAINT:
      OnPaint(hwnd);
      return 0;
    case WM_CLOSE:
      OnClose(hwnd);
      return 0;
    case WM_SETTINGCHANGE:
      SHHandleWMSettingChange(hwnd, wParam, lParam, &activateInfo);
      return 0;
    case WM_KEYDOWN:
      if (!Stopped() && InputHandler.HandleKey(hwnd, LOWORD(wParam)) == 1) RedrawScreen(hwnd);
      return 0;
    case WM_KEYUP:
      return 0;
    case kRedrawMessage:
      RedrawScreen(hwnd);
      return 0;
    case WM_COMMAND: {
      if (Stopped()) return 0;
      const int32_t r = InputHandler.HandleCommand(hwnd, LOWORD(wParam), HIWORD(wParam));
      if (r == 1) RedrawScreen(hwnd);
      if (r == 2) return DefWindowProcW(hwnd, WM_COMMAND, wParam, lParam);
      return 0;
    }
    default:
      return DefWindowProcW(hwnd, message, wParam, lParam);
  }
}
