// Dialogs from in-memory templates (DLGTEMPLATE_RES), with static text and icon controls.
//
// Template coordinates are dialog units of the dialog's font: a horizontal unit is a quarter of
// the font's average character width, a vertical unit an eighth of its height. Every dialog uses
// the platform's 9-point font at the device dpi, whatever face the template names. The title
// shows in the taskbar (there is no caption bar inside the dialog), with the taskbar's OK button
// when the template has WS_EX_CAPTIONOKBTN or SHInitDialog asked for SHIDIF_DONEBUTTON.
//
// SHInitDialog sizes a dialog as the device would and keeps the flags that ask for the
// taskbar's OK button or an empty menu bar.
//
// The dialog procedure sees WM_INITDIALOG, then WM_COMMAND (IDOK for RETURN and the taskbar's OK
// button, IDCANCEL for ESCAPE) and WM_CLOSE; what it leaves unhandled gets the defaults (WM_CLOSE
// becomes IDCANCEL, as on Windows). A dialog without a procedure ends on IDOK or IDCANCEL.
#include "platform/window/message_loop.h"
#include "platform/window/screen.h"
#include "platform/host/settings.h"
#include "platform/shell/box_observer.h"
#include "platform/shell/chrome.h"
#include "platform/shell/shell_internal.h"
#include "platform/window/window_manager.h"

#include <algorithm>
#include <cwchar>
#include <memory>

namespace plat {
namespace {

constexpr WORD kMaxItems = 256;

struct DialogState {
  DLGPROC proc = nullptr;
  bool ended = false;
  INT_PTR result = 0;
  DWORD shellFlags = 0;       // SHIDIF_* given to SHInitDialog
};

DialogState* dialogState(HWND hwnd) {
  if (!hwnd || hwnd->kind != WindowKind::Dialog) return nullptr;
  return static_cast<DialogState*>(hwnd->extra.get());
}

BOOL callProc(HWND hwnd, DialogState& s, UINT message, WPARAM wParam, LPARAM lParam) {
  if (s.proc) return s.proc(hwnd, message, wParam, lParam);
  if (message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
    EndDialog(hwnd, LOWORD(wParam));
    return TRUE;
  }
  return FALSE;
}

void paintDialog(HWND hwnd, const DialogState& s) {
  chrome::Paint paint(hwnd);
  if (!paint.dc) return;
  chrome::fillRect(paint.dc, paint.client, RGB(255, 255, 255));
  // A dialog that brought an empty menu bar shows it as a bare soft-key bar.
  if ((s.shellFlags & SHIDIF_EMPTYMENU) && paint.client.bottom >= kMenuBarHeight)
    chrome::fillRect(
        paint.dc,
        RECT{0, paint.client.bottom - kMenuBarHeight, paint.client.right, paint.client.bottom},
        chrome::kBarColor);
}

LRESULT CALLBACK dialogWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  DialogState* s = dialogState(hwnd);
  if (!s) return DefWindowProcW(hwnd, message, wParam, lParam);
  switch (message) {
    case WM_KEYDOWN:
      if (wParam == VK_RETURN) callProc(hwnd, *s, WM_COMMAND, MAKEWPARAM(IDOK, 0), 0);
      if (wParam == VK_ESCAPE) callProc(hwnd, *s, WM_COMMAND, MAKEWPARAM(IDCANCEL, 0), 0);
      return 0;
    case WM_PAINT:
      if (!callProc(hwnd, *s, message, wParam, lParam)) paintDialog(hwnd, *s);
      return 0;
    case WM_CLOSE:
      if (!callProc(hwnd, *s, message, wParam, lParam))
        callProc(hwnd, *s, WM_COMMAND, MAKEWPARAM(IDCANCEL, 0), 0);
      return 0;
    case WM_DESTROY:
      callProc(hwnd, *s, message, wParam, lParam);
      s->ended = true;   // a dialog destroyed from outside ends its loop
      return 0;
    default:
      if (callProc(hwnd, *s, message, wParam, lParam)) return TRUE;
      return DefWindowProcW(hwnd, message, wParam, lParam);
  }
}

bool isIconStyle(DWORD style) { return (style & 0x1F) == SS_ICON; }

LRESULT CALLBACK staticProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_PAINT) return DefWindowProcW(hwnd, message, wParam, lParam);
  chrome::Paint paint(hwnd);
  if (!paint.dc) return 0;
  chrome::fillRect(paint.dc, paint.client, RGB(255, 255, 255));
  if (isIconStyle(hwnd->style)) {
    shell::drawIcon(paint.dc, hwnd->icon, paint.client);
  } else if (!hwnd->title.empty()) {
    SetTextColor(paint.dc, RGB(0, 0, 0));
    SetBkColor(paint.dc, RGB(255, 255, 255));
    const UINT align = (hwnd->style & 0x1F) == SS_CENTER ? DT_CENTER : DT_LEFT;
    DrawTextW(paint.dc, hwnd->title.c_str(), -1, &paint.client, align | DT_NOPREFIX);
  }
  return 0;
}

struct BaseUnits {
  int x = 6, y = 24;   // pixels per 4 horizontal and per 8 vertical dialog units
  int px(int du) const { return du * x / 4; }
  int py(int du) const { return du * y / 8; }
};

BaseUnits baseUnits() {
  BaseUnits b;
  HDC dc = GetDC(nullptr);
  TEXTMETRICW tm{};
  if (dc && GetTextMetricsW(dc, &tm) && tm.tmAveCharWidth > 0 && tm.tmHeight > 0) {
    b.x = int(tm.tmAveCharWidth);
    b.y = int(tm.tmHeight);
  }
  if (dc) ReleaseDC(nullptr, dc);
  return b;
}

void createControls(HWND dialog, HINSTANCE instance, const DLGTEMPLATE_RES& t, const BaseUnits& b) {
  if (!t.items) return;
  for (WORD i = 0; i < std::min(t.itemCount, kMaxItems); ++i) {
    const DLGITEM_RES& item = t.items[i];
    const RECT r{b.px(item.x), b.py(item.y), b.px(item.x + item.cx), b.py(item.y + item.cy)};
    const bool icon = isIconStyle(item.style);
    const wchar_t* text = (!icon && item.text && !IS_INTRESOURCE(item.text)) ? item.text : L"";
    HWND control = wm::createPlatformWindow(WindowKind::Control, text, item.style | WS_CHILD, 0, r,
                                            dialog, staticProc, instance, item.id);
    if (control && icon && item.text) control->icon = LoadIconW(instance, item.text);
    if (control) InvalidateRect(control, nullptr, FALSE);
  }
}

// Keeps the SHIDIF_* flags SHInitDialog was given for the dialog (its OK button, its own
// empty menu bar). Ignored for a window that is not a dialog.
void setDialogFlags(HWND dialog, DWORD flags) {
  if (DialogState* s = dialogState(dialog)) {
    s->shellFlags = flags;
    InvalidateRect(dialog, nullptr, FALSE);
    screen::markChanged();
  }
}

}  // namespace

namespace shell {

bool dialogWantsOk(HWND hwnd) {
  const DialogState* s = dialogState(hwnd);
  if (!s || s->ended) return false;
  return (hwnd->exStyle & DWORD(WS_EX_CAPTIONOKBTN)) || (s->shellFlags & SHIDIF_DONEBUTTON);
}

}  // namespace shell
}  // namespace plat

INT_PTR DialogBoxIndirectParamW(HINSTANCE instance, LPCDLGTEMPLATEW dialogTemplate, HWND owner,
                                DLGPROC dialogProc, LPARAM initParam) {
  using namespace plat;
  if (!dialogTemplate) return -1;
  const DLGTEMPLATE_RES& t = *dialogTemplate;
  const std::wstring caption = t.caption ? t.caption : L"";
  const shell::BoxObserver observer = shell::boxObserver();
  const bool autoAnswer = observer && observer(caption, L"");

  const BaseUnits b = baseUnits();
  const int x = b.px(t.x), y = kTaskbarHeight + b.py(t.y);
  const RECT rect{x, y, x + b.px(t.cx), y + b.py(t.cy)};
  HWND dialog = wm::createPlatformWindow(WindowKind::Dialog, caption.c_str(),
                                         t.style & ~DWORD(WS_VISIBLE), t.exStyle, rect, owner,
                                         dialogWndProc, instance);
  if (!dialog) return -1;
  auto state = std::make_shared<DialogState>();
  state->proc = dialogProc;
  dialog->extra = state;
  createControls(dialog, instance, t, b);

  callProc(dialog, *state, WM_INITDIALOG, 0, initParam);
  if (autoAnswer) {
    if (!state->ended) callProc(dialog, *state, WM_COMMAND, MAKEWPARAM(IDOK, 0), 0);
  } else if (!state->ended) {
    ShowWindow(dialog, SW_SHOW);
    InvalidateRect(dialog, nullptr, FALSE);
    screen::markChanged();
    loop::runModal(owner, state->ended);
  }
  const INT_PTR result = state->result;
  if (IsWindow(dialog)) DestroyWindow(dialog);
  return result;
}

BOOL EndDialog(HWND dialog, INT_PTR result) {
  plat::DialogState* s = plat::dialogState(dialog);
  if (!s || !plat::wm::isWindow(dialog)) return FALSE;
  if (!s->ended) s->result = result;
  s->ended = true;
  plat::screen::markChanged();
  return TRUE;
}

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
  plat::setDialogFlags(info->hDlg, flags);
  return TRUE;
}
