// The menu bar: a window along the bottom of the screen with the soft keys, made from an
// RT_SHMENUBAR description.
//
// The buttons share the bar's width equally (two soft keys: the left and the right half). F1
// presses the first, F2 the second, a tap presses the one under it. A plain button sends its
// command to the bar's owner as WM_COMMAND (lParam: the bar); a drop-down button opens its popup
// menu above the bar at the right, and pressing it again closes it. While the owner is disabled
// (a modal box is open) the keys do nothing, as the device's soft keys belong to the box then.
// The bar answers TB_GETBUTTONINFOW as the device's tool bar does; there are no images.
#include "platform/host/faults.h"
#include "platform/window/screen.h"
#include "platform/host/settings.h"
#include "platform/shell/chrome.h"
#include "platform/shell/shell_internal.h"
#include "platform/window/window_manager.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace plat {
namespace {

constexpr WORD kMaxButtons = 8;

struct MenuBarState {
  struct Button {
    int command = 0;
    int image = I_IMAGENONE;
    BYTE state = 0;
    BYTE style = 0;
    std::wstring label;
    HMENU popup = nullptr;     // a submenu of menu, for a drop-down button
  };
  HMENU menu = nullptr;        // loaded for the bar, destroyed with it
  std::vector<Button> buttons;
};

MenuBarState* barState(HWND hwnd) {
  if (!hwnd || hwnd->kind != WindowKind::MenuBar) return nullptr;
  return static_cast<MenuBarState*>(hwnd->extra.get());
}

RECT buttonRect(HWND hwnd, size_t i, size_t n) {
  RECT c{};
  GetClientRect(hwnd, &c);
  const LONG w = c.right;
  return RECT{LONG(w * LONG(i) / LONG(n)), 0, LONG(w * LONG(i + 1) / LONG(n)), c.bottom};
}

void paintBar(HWND hwnd, const MenuBarState& s) {
  chrome::Paint paint(hwnd);
  if (!paint.dc) return;
  chrome::fillRect(paint.dc, paint.client, chrome::kBarColor);
  const int lh = chrome::lineHeight(paint.dc);
  const size_t n = s.buttons.size();
  for (size_t i = 0; i < n; ++i) {
    const auto& b = s.buttons[i];
    const RECT r = buttonRect(hwnd, i, n);
    if (i > 0)
      chrome::fillRect(paint.dc, RECT{r.left, r.top + 10, r.left + 1, r.bottom - 10},
                       chrome::kGrayTextColor);
    const COLORREF fg = (b.state & TBSTATE_ENABLED) ? chrome::kBarTextColor : chrome::kGrayTextColor;
    chrome::drawLine(paint.dc, b.label.c_str(), r.left, (paint.client.bottom - lh) / 2, r.right,
                     true, fg, chrome::kBarColor);
  }
}

bool popupBelongsTo(HWND bar) {
  HWND p = shell::openPopupWindow();
  return p && p->owner == bar;
}

void press(HWND hwnd, MenuBarState& s, size_t index) {
  if (index >= s.buttons.size()) return;
  const auto& b = s.buttons[index];
  if (popupBelongsTo(hwnd)) {
    // A second press of the key that opened the menu, or of the other key, closes it.
    shell::closePopup();
    return;
  }
  HWND owner = hwnd->owner;
  if (owner && !IsWindowEnabled(owner)) return;
  if (!(b.state & TBSTATE_ENABLED)) return;
  if (b.popup && shell::isMenu(b.popup)) {
    shell::openPopup(b.popup, hwnd, owner);
    return;
  }
  if (owner) SendMessageW(owner, WM_COMMAND, MAKEWPARAM(b.command, 0), LPARAM(hwnd));
}

LRESULT buttonInfo(const MenuBarState& s, WPARAM wParam, LPARAM lParam) {
  auto* info = reinterpret_cast<TBBUTTONINFOW*>(lParam);
  if (!info) return -1;
  if (faults::check(faults::Call::MenuBarButtonQuery) == faults::Outcome::Fail) return -1;
  size_t index = s.buttons.size();
  if (info->dwMask & TBIF_BYINDEX) {
    index = size_t(wParam);
  } else {
    for (size_t i = 0; i < s.buttons.size(); ++i)
      if (s.buttons[i].command == int(wParam)) {
        index = i;
        break;
      }
  }
  if (index >= s.buttons.size()) return -1;
  const auto& b = s.buttons[index];
  const DWORD mask = info->dwMask;
  if (mask & TBIF_COMMAND) info->idCommand = b.command;
  if (mask & TBIF_IMAGE) info->iImage = b.image;
  if (mask & TBIF_STATE) info->fsState = b.state;
  if (mask & TBIF_STYLE) info->fsStyle = b.style;
  if (mask & TBIF_LPARAM) info->lParam = DWORD_PTR(b.popup);
  if (mask & TBIF_SIZE) info->cx = WORD(screen::width() / std::max<size_t>(1, s.buttons.size()));
  if ((mask & TBIF_TEXT) && info->pszText && info->cchText > 0) {
    const size_t n = std::min(b.label.size(), size_t(info->cchText - 1));
    wmemcpy(info->pszText, b.label.data(), n);
    info->pszText[n] = 0;
  }
  return LRESULT(index);
}

LRESULT CALLBACK menuBarProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  MenuBarState* s = barState(hwnd);
  if (!s) return DefWindowProcW(hwnd, message, wParam, lParam);
  switch (message) {
    case WM_PAINT:
      paintBar(hwnd, *s);
      return 0;
    case WM_KEYDOWN:
      if (wParam == VK_F1) press(hwnd, *s, 0);
      if (wParam == VK_F2) press(hwnd, *s, 1);
      return 0;
    case WM_LBUTTONUP: {
      RECT c{};
      GetClientRect(hwnd, &c);
      const int x = short(LOWORD(lParam));
      if (c.right > 0 && x >= 0 && x < c.right && !s->buttons.empty())
        press(hwnd, *s, size_t(x) * s->buttons.size() / size_t(c.right));
      return 0;
    }
    case TB_GETBUTTONINFOW:
      return buttonInfo(*s, wParam, lParam);
    case WM_DESTROY:
      if (popupBelongsTo(hwnd)) shell::closePopup();
      if (s->menu && shell::isMenu(s->menu)) DestroyMenu(s->menu);
      s->menu = nullptr;
      s->buttons.clear();
      return 0;
    default:
      return DefWindowProcW(hwnd, message, wParam, lParam);
  }
}

}  // namespace
}  // namespace plat

BOOL SHCreateMenuBar(SHMENUBARINFO* info) {
  using namespace plat;
  if (!info) return FALSE;
  if (faults::check(faults::Call::SHCreateMenuBar) == faults::Outcome::Fail) return FALSE;
  HINSTANCE inst = info->hInstRes;
  HRSRC res = FindResourceW(inst, MAKEINTRESOURCEW(info->nToolBarId), RT_SHMENUBAR);
  if (!res || SizeofResource(inst, res) < sizeof(SHMENUBAR_RES)) return FALSE;
  const auto* desc = static_cast<const SHMENUBAR_RES*>(LoadResource(inst, res));
  if (!desc || desc->buttonCount > kMaxButtons || (desc->buttonCount && !desc->buttons))
    return FALSE;

  auto state = std::make_shared<MenuBarState>();
  state->menu = LoadMenuW(inst, MAKEINTRESOURCEW(desc->menuId));
  for (WORD i = 0; i < desc->buttonCount; ++i) {
    const SHMENUBAR_BUTTON_RES& r = desc->buttons[i];
    MenuBarState::Button b;
    b.command = r.command;
    b.image = r.image;
    b.state = r.state;
    b.style = r.style;
    WCHAR label[64] = {0};
    LoadStringW(inst, r.labelString, label, 64);
    b.label = label;
    if ((r.style & TBSTYLE_DROPDOWN) && r.popupIndex != NOMENU && state->menu)
      b.popup = GetSubMenu(state->menu, r.popupIndex);
    state->buttons.push_back(std::move(b));
  }

  const int w = screen::width(), h = screen::height();
  const RECT rect{0, h - kMenuBarHeight, w, h};
  HWND bar = wm::createPlatformWindow(WindowKind::MenuBar, L"", WS_VISIBLE, 0, rect,
                                      info->hwndParent, menuBarProc, inst);
  if (!bar) {
    if (state->menu) DestroyMenu(state->menu);
    return FALSE;
  }
  bar->extra = state;
  InvalidateRect(bar, nullptr, FALSE);
  screen::markChanged();
  info->hwndMB = bar;
  return TRUE;
}
