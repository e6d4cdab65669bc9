// The command dispatcher for the soft keys, the menu and the accelerators, and the About box.
#include "state/context.h"
#include "app/main_window.h"
#include "books/book_list.h"
#include "drill/drill.h"
#include "res/resource_ids.h"

namespace {

void ShowAboutBox(HWND hwnd) {
  HRSRC found = FindResourceW(appContext.hInstance, MAKEINTRESOURCEW(IDD_ABOUT), RT_DIALOG);
  HGLOBAL loaded = LoadResource(appContext.hInstance, found);
  DialogBoxIndirectParamW(appContext.hInstance, static_cast<LPCDLGTEMPLATEW>(loaded), hwnd,
                          AboutDlgProc, 0);
}

// Flips the check mark of "ランダム" and takes the order from it. When the item cannot be
// probed (no popup menu) neither the mark nor the order changes.
void ToggleOrder() {
  MENUITEMINFOW item = {};
  item.cbSize = sizeof item;
  item.fMask = MIIM_STATE | MIIM_ID;
  if (!GetMenuItemInfoW(appContext.hMenuPopup, IDM_RANDOM, FALSE, &item)) return;
  const UINT state = item.fState == MF_CHECKED ? MF_UNCHECKED : MF_CHECKED;
  CheckMenuItem(appContext.hMenuPopup, IDM_RANDOM, state | MF_BYCOMMAND);
  drillProgress.randomOrder = state == MF_CHECKED ? 1 : 0;
}

}  // namespace

int32_t InputHandlerOps::HandleCommand(HWND hwnd, WORD id, WORD /*code*/) {
  switch (id) {
    case IDM_ABOUT:
    case IDM_ABOUT_KEY:
      ShowAboutBox(hwnd);
      return 0;
    case IDM_BOOKS:
      // A running load reads the book table and the selection: list again only between loads.
      if (appContext.loading != 1) ListBooks(&appContext.bookFound);
      appContext.screen = SCREEN_BOOKS;
      appContext.cursor = 0;
      return 1;
    case IDM_RANDOM:
      ToggleOrder();
      return 0;
    case IDM_RESTART:
      ClearDrill(drillProgress);
      appContext.screen = SCREEN_TITLE;
      return 1;
    case IDM_EXIT:
      SendMessageW(hwnd, WM_CLOSE, 0, 0);
      return 0;
    case IDM_ENTER:
      return EnterAction(hwnd);
    default:
      return 2;
  }
}

BOOL CALLBACK AboutDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM /*lParam*/) {
  switch (message) {
    case WM_INITDIALOG: {
      SHINITDLGINFO info = {};
      info.dwMask = SHIDIM_FLAGS;
      info.hDlg = dialog;
      info.dwFlags = SHIDIF_DONEBUTTON | SHIDIF_SIZEDLGFULLSCREEN | SHIDIF_SIPDOWN | SHIDIF_EMPTYMENU;
      SHInitDialog(&info);
      return TRUE;
    }
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK) {
        EndDialog(dialog, IDOK);
        return TRUE;
      }
      return FALSE;
    case WM_CLOSE:
      EndDialog(dialog, WM_CLOSE);
      return TRUE;
    default:
      return FALSE;
  }
}
