// The Pocket PC shell's helpers that the application calls around its windows, and what the
// shell's parts share: drawing helpers and the reset for tests.
//
// There is no input panel here, so the activation and setting-change helpers only keep the
// activation state in the caller's record. SHInitDialog sizes a dialog as the device would and
// asks for the taskbar's OK button.
#include "platform/window/screen.h"
#include "platform/host/settings.h"
#include "platform/shell/shell_internal.h"
#include "platform/host/state_reset.h"
#include "platform/shell/box_observer.h"

#include <cwchar>

BOOL SHInitExtraControls(void) { return TRUE; }

BOOL SHHandleWMActivate(HWND, WPARAM wParam, LPARAM, SHACTIVATEINFO* info, DWORD) {
  if (info) info->fActive = LOWORD(wParam) != WA_INACTIVE ? 1u : 0u;
  return TRUE;
}

BOOL SHHandleWMSettingChange(HWND, WPARAM, LPARAM, SHACTIVATEINFO*) { return TRUE; }

BOOL SHInitDialog(PSHINITDLGINFO info) {
  if (!info || !IsWindow(info->hDlg)) return FALSE;
  if (!(info->dwMask & SHIDIM_FLAGS)) return TRUE;
  const DWORD flags = info->dwFlags;
  if (flags & (SHIDIF_SIZEDLGFULLSCREEN | SHIDIF_SIZEDLG | SHIDIF_FULLSCREENNOMENUBAR)) {
    // The dialog fills the screen below the taskbar; it leaves the menu bar's strip free
    // unless it brings its own (empty) menu bar or asks for none, then it draws that itself.
    const int w = plat::screen::width(), h = plat::screen::height();
    const bool ownBottom = flags & (SHIDIF_EMPTYMENU | SHIDIF_FULLSCREENNOMENUBAR);
    const int bottom = ownBottom ? h : h - plat::kMenuBarHeight;
    MoveWindow(info->hDlg, 0, plat::kTaskbarHeight, w, bottom - plat::kTaskbarHeight, TRUE);
  }
  plat::shell::setDialogFlags(info->hDlg, flags);
  return TRUE;
}

namespace plat {

void resetShell() {
  shell::resetMenus();
  shell::resetAccelerators();
  shell::boxObserver() = nullptr;
  shell::resetResources();
}

namespace shell {

BoxObserver& boxObserver() {
  static BoxObserver observer = nullptr;
  return observer;
}

void fillRect(HDC hdc, const RECT& r, COLORREF color) {
  HBRUSH brush = CreateSolidBrush(color);
  if (!brush) return;
  FillRect(hdc, &r, brush);
  DeleteObject(brush);
}

void drawLine(HDC hdc, const wchar_t* text, int x, int y, int right, bool centred, COLORREF fg,
              COLORREF bg) {
  const COLORREF oldFg = SetTextColor(hdc, fg), oldBg = SetBkColor(hdc, bg);
  RECT r{x, y, right, y + lineHeight(hdc)};
  DrawTextW(hdc, text, -1, &r, (centred ? DT_CENTER : DT_LEFT) | DT_SINGLELINE | DT_NOPREFIX);
  SetTextColor(hdc, oldFg);
  SetBkColor(hdc, oldBg);
}

int lineHeight(HDC hdc) {
  TEXTMETRICW tm{};
  if (!hdc || !GetTextMetricsW(hdc, &tm) || tm.tmHeight <= 0) return 24;
  return int(tm.tmHeight);
}

int textWidth(HDC hdc, const wchar_t* text, int count) {
  if (!text) return 0;
  if (count < 0) count = int(wcslen(text));
  SIZE size{};
  if (!hdc || count == 0 || !GetTextExtentExPointW(hdc, text, count, 0, nullptr, nullptr, &size))
    return 0;
  return int(size.cx);
}

}  // namespace shell
}  // namespace plat
