// The taskbar: the strip at the top of the screen that the platform draws, not a window. It
// shows the foreground window's title on a dark blue bar and, for a dialog that asks for it, an
// "ok" button at the right; a tap on that button is the dialog's IDOK. A tap anywhere outside
// an open popup menu only closes the menu, as on the device.
//
// The screen composes the bar above the windows and hands it the taps before any window sees
// them, through the hooks installTaskbar gives it.
#include "platform/host/settings.h"
#include "platform/shell/chrome.h"
#include "platform/shell/shell_internal.h"
#include "platform/window/screen.h"
#include "platform/window/window_manager.h"

#include <string>

namespace plat::shell {
namespace {

struct TaskbarState {
  Surface bar;             // the bar as last drawn, reused while it looks the same
  std::wstring title;
  bool ok = false;
  int width = -1;
};

TaskbarState& T() {
  static TaskbarState t;
  return t;
}

constexpr int kOkButtonWidth = 72;

RECT okButtonRect(int width) {
  return RECT{width - kOkButtonWidth - 6, 8, width - 6, kTaskbarHeight - 8};
}

// The window whose title the taskbar shows: the topmost visible top-level window that is not a
// part of the menu bar.
HWND taskbarWindow() {
  const auto& z = wm::zOrder();
  for (auto it = z.rbegin(); it != z.rend(); ++it) {
    HWND w = *it;
    if (!w || w->destroyed || !w->visible) continue;
    if (w->kind == WindowKind::MenuBar || w->kind == WindowKind::PopupMenu) continue;
    return w;
  }
  return nullptr;
}

// Draws the bar again when it looks different from the last one.
const Surface& draw(int width, bool& changed) {
  TaskbarState& t = T();
  HWND top = taskbarWindow();
  const std::wstring title = top ? top->title : std::wstring();
  const bool ok = top && dialogWantsOk(top);
  changed = !(t.width == width && t.title == title && t.ok == ok);
  if (!changed) return t.bar;
  t.width = width;
  t.title = title;
  t.ok = ok;

  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = dc ? CreateCompatibleBitmap(dc, width, kTaskbarHeight) : nullptr;
  if (!bitmap) {
    // Without GDI the bar is still there, only without its texts.
    t.bar.resize(width, kTaskbarHeight, toPixel(chrome::kTaskbarColor));
    if (dc) DeleteDC(dc);
    return t.bar;
  }
  HGDIOBJ old = SelectObject(dc, bitmap);
  chrome::fillRect(dc, RECT{0, 0, width, kTaskbarHeight}, chrome::kTaskbarColor);
  const int lh = chrome::lineHeight(dc);
  const int textTop = (kTaskbarHeight - lh) / 2;
  const RECT okRect = okButtonRect(width);
  const int titleRight = ok ? okRect.left - 6 : width - 6;
  if (!title.empty())
    chrome::drawLine(dc, title.c_str(), 12, textTop, titleRight, false, chrome::kBarTextColor,
                     chrome::kTaskbarColor);
  if (ok) {
    chrome::fillRect(dc, okRect, chrome::kBarTextColor);
    const RECT inside{okRect.left + 2, okRect.top + 2, okRect.right - 2, okRect.bottom - 2};
    chrome::fillRect(dc, inside, chrome::kHighlightColor);
    chrome::drawLine(dc, L"ok", okRect.left, textTop, okRect.right, true, chrome::kBarTextColor,
                     chrome::kHighlightColor);
  }
  t.bar = bitmap->surface;
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  return t.bar;
}

bool tap(int x, int y) {
  if (HWND popup = openPopupWindow()) {
    if (!contains(wm::screenRect(popup), x, y)) {
      closePopup();
      return true;
    }
    return false;
  }
  if (y < 0 || y >= kTaskbarHeight) return false;
  HWND top = taskbarWindow();
  if (top && dialogWantsOk(top) && contains(okButtonRect(screen::width()), x, y))
    PostMessageW(top, WM_COMMAND, MAKEWPARAM(IDOK, 0), 0);
  return true;
}

}  // namespace

void installTaskbar() { screen::setTaskbar(screen::Taskbar{draw, tap}); }

void resetTaskbar() { T() = TaskbarState{}; }

}  // namespace plat::shell
