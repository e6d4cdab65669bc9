// Menus: the HMENU__ record loaded from an RT_MENU resource, the item queries, and the popup
// menu window that a soft key opens.
//
// A menu owns its submenus; DestroyMenu of a top menu frees them too, and a handle that was
// destroyed (or never made) is refused by every call. Items found by command are looked up in
// the submenus as well, as Windows does. Only one popup menu is open at a time; it opens above
// the menu bar at the right edge with its first item highlighted, takes the keys while open
// (UP/DOWN over the items, separators passed over, RETURN chooses, ESCAPE closes) and posts the
// chosen command, so the menu is gone before the command is handled.
//
// Sections: [records] menus and popups, [loading] menus from resources and their lookups,
// [popup] the popup menu window, its keys and its paint, [calls] the menu calls of win32.h.
#include "platform/window/screen.h"
#include "platform/host/settings.h"
#include "platform/shell/chrome.h"
#include "platform/shell/shell_internal.h"
#include "platform/window/window_manager.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

// ---------------------------------------------------------------------------------------------
// [records]

struct HMENU__ {
  struct Item {
    UINT flags = 0;             // MF_POPUP, MF_SEPARATOR, MF_CHECKED, MF_GRAYED
    UINT id = 0;
    std::wstring text;
    HMENU sub = nullptr;        // MF_POPUP: owned by this menu
  };
  std::vector<Item> items;
  HMENU parent = nullptr;       // null for a top menu
};

namespace plat {
namespace {

struct PopupState {
  HMENU menu = nullptr;
  HWND menuBar = nullptr;
  HWND target = nullptr;        // receives the chosen command
  int highlight = -1;
  std::vector<RECT> itemRects;  // client coordinates, one per item
};

struct MenuState {
  std::vector<std::unique_ptr<HMENU__>> menus;  // every live menu, top and sub
  HWND popup = nullptr;                          // the open popup menu window
};

MenuState& M() {
  static MenuState s;
  return s;
}

constexpr int kMaxDepth = 16;
constexpr int kItemPadding = 14;   // above and below an item's text
constexpr int kSeparatorHeight = 11;

// ---------------------------------------------------------------------------------------------
// [loading]

HMENU newMenu(HMENU parent) {
  M().menus.push_back(std::make_unique<HMENU__>());
  HMENU m = M().menus.back().get();
  m->parent = parent;
  return m;
}

// Reads one level of items starting at items[at]; returns the index after the level's last
// item, or 0 for a malformed level (no MF_END before the end, too deep).
size_t parseLevel(const MENU_ITEM_RES* items, size_t count, size_t at, HMENU into, int depth) {
  if (depth > kMaxDepth) return 0;
  while (at < count) {
    const MENU_ITEM_RES& r = items[at++];
    HMENU__::Item item;
    item.flags = r.flags & (MF_POPUP | MF_SEPARATOR | MF_CHECKED | MF_GRAYED);
    item.id = (r.flags & MF_POPUP) ? 0 : r.id;
    if (r.text && !(r.flags & MF_SEPARATOR)) item.text = r.text;
    if (r.flags & MF_POPUP) {
      item.sub = newMenu(into);
      at = parseLevel(items, count, at, item.sub, depth + 1);
      if (at == 0) return 0;
    }
    into->items.push_back(std::move(item));
    if (r.flags & MF_END) return at;
  }
  return 0;
}

void freeMenu(HMENU menu) {
  for (auto& item : menu->items)
    if (item.sub) freeMenu(item.sub);
  auto& all = M().menus;
  all.erase(std::remove_if(all.begin(), all.end(),
                           [&](const std::unique_ptr<HMENU__>& p) { return p.get() == menu; }),
            all.end());
}

// The item with command id in menu or its submenus.
HMENU__::Item* findById(HMENU menu, UINT id, int depth = 0) {
  if (depth > kMaxDepth) return nullptr;
  for (auto& item : menu->items) {
    if (!item.sub && !(item.flags & MF_SEPARATOR) && item.id == id) return &item;
    if (item.sub)
      if (auto* found = findById(item.sub, id, depth + 1)) return found;
  }
  return nullptr;
}

HMENU__::Item* findItem(HMENU menu, UINT item, bool byPosition) {
  if (!shell::isMenu(menu)) return nullptr;
  if (byPosition) return item < menu->items.size() ? &menu->items[item] : nullptr;
  return findById(menu, item);
}

bool isMenuImpl(HMENU menu) {
  if (!menu) return false;
  for (const auto& m : M().menus)
    if (m.get() == menu) return true;
  return false;
}

// --- the popup menu window -----------------------------------------------------------------

// ---------------------------------------------------------------------------------------------
// [popup]

PopupState* popupState(HWND hwnd) {
  if (!hwnd || hwnd->kind != WindowKind::PopupMenu) return nullptr;
  return static_cast<PopupState*>(hwnd->extra.get());
}

bool selectable(const HMENU__::Item& item) { return !(item.flags & MF_SEPARATOR); }

void moveHighlight(HWND hwnd, PopupState& p, int step) {
  const int n = int(p.menu->items.size());
  if (n == 0) return;
  int at = p.highlight;
  for (int tries = 0; tries < n; ++tries) {
    at = ((at + step) % n + n) % n;
    if (selectable(p.menu->items[size_t(at)])) {
      p.highlight = at;
      InvalidateRect(hwnd, nullptr, FALSE);
      return;
    }
  }
}

int itemAt(const PopupState& p, int x, int y) {
  for (size_t i = 0; i < p.itemRects.size(); ++i) {
    const RECT& r = p.itemRects[i];
    if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return int(i);
  }
  return -1;
}

// Posts the item's command to the menu bar's owner, then closes the menu.
void choose(HWND hwnd, PopupState& p, int index) {
  if (index < 0 || size_t(index) >= p.menu->items.size()) return;
  const HMENU__::Item& item = p.menu->items[size_t(index)];
  if (item.sub || (item.flags & (MF_SEPARATOR | MF_GRAYED))) return;
  HWND target = p.target;
  const UINT id = item.id;
  DestroyWindow(hwnd);
  if (target && IsWindow(target)) PostMessageW(target, WM_COMMAND, MAKEWPARAM(id, 0), 0);
}

// A check mark drawn with small squares: a short stroke down to the right, a long one up.
void drawCheck(HDC hdc, int left, int top, int size, COLORREF color) {
  const int dot = std::max(2, size / 8);
  const int x0 = left, y0 = top + size / 2;
  const int x1 = left + size / 3, y1 = top + size - dot;
  const int x2 = left + size - dot, y2 = top;
  for (int i = 0; i <= 8; ++i) {
    const int x = x0 + (x1 - x0) * i / 8, y = y0 + (y1 - y0) * i / 8;
    chrome::fillRect(hdc, RECT{x, y, x + dot, y + dot}, color);
  }
  for (int i = 0; i <= 16; ++i) {
    const int x = x1 + (x2 - x1) * i / 16, y = y1 + (y2 - y1) * i / 16;
    chrome::fillRect(hdc, RECT{x, y, x + dot, y + dot}, color);
  }
}

void paintPopup(HWND hwnd, PopupState& p) {
  chrome::Paint paint(hwnd);
  if (!paint.dc) return;
  chrome::framedBox(paint.dc, paint.client);
  const int lh = chrome::lineHeight(paint.dc);
  const int checkSize = lh * 2 / 3;
  for (size_t i = 0; i < p.menu->items.size() && i < p.itemRects.size(); ++i) {
    const HMENU__::Item& item = p.menu->items[i];
    const RECT& r = p.itemRects[i];
    if (item.flags & MF_SEPARATOR) {
      const int y = (r.top + r.bottom) / 2;
      chrome::fillRect(paint.dc, RECT{r.left + 6, y, r.right - 6, y + 1}, chrome::kGrayTextColor);
      continue;
    }
    const bool lit = int(i) == p.highlight;
    const COLORREF bg = lit ? chrome::kHighlightColor : RGB(255, 255, 255);
    COLORREF fg = lit ? RGB(255, 255, 255) : RGB(0, 0, 0);
    if (item.flags & MF_GRAYED) fg = chrome::kGrayTextColor;
    if (lit) chrome::fillRect(paint.dc, r, bg);
    if (item.flags & MF_CHECKED)
      drawCheck(paint.dc, r.left + lh / 3, r.top + (r.bottom - r.top - checkSize) / 2, checkSize,
                fg);
    chrome::drawLine(paint.dc, item.text.c_str(), r.left + lh + lh / 3, r.top + kItemPadding / 2,
                     r.right - 4, false, fg, bg);
  }
}

LRESULT CALLBACK popupProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  PopupState* p = popupState(hwnd);
  if (!p || !isMenuImpl(p->menu)) {
    if (message == WM_DESTROY && M().popup == hwnd) M().popup = nullptr;
    return DefWindowProcW(hwnd, message, wParam, lParam);
  }
  switch (message) {
    case WM_PAINT:
      paintPopup(hwnd, *p);
      return 0;
    case WM_KEYDOWN:
      switch (wParam) {
        case VK_UP: moveHighlight(hwnd, *p, -1); break;
        case VK_DOWN: moveHighlight(hwnd, *p, +1); break;
        case VK_RETURN: choose(hwnd, *p, p->highlight); break;
        case VK_ESCAPE: DestroyWindow(hwnd); break;
        default: break;
      }
      return 0;
    case WM_LBUTTONDOWN: {
      const int at = itemAt(*p, short(LOWORD(lParam)), short(HIWORD(lParam)));
      if (at >= 0 && selectable(p->menu->items[size_t(at)]) && at != p->highlight) {
        p->highlight = at;
        InvalidateRect(hwnd, nullptr, FALSE);
      }
      return 0;
    }
    case WM_LBUTTONUP:
      choose(hwnd, *p, itemAt(*p, short(LOWORD(lParam)), short(HIWORD(lParam))));
      return 0;
    case WM_DESTROY:
      if (M().popup == hwnd) M().popup = nullptr;
      return 0;
    default:
      return DefWindowProcW(hwnd, message, wParam, lParam);
  }
}

}  // namespace

namespace shell {

bool isMenu(HMENU menu) { return isMenuImpl(menu); }

void resetMenus() { M() = MenuState{}; }

HWND openPopupWindow() {
  HWND p = M().popup;
  return p && wm::isWindow(p) ? p : nullptr;
}

void closePopup() {
  if (HWND p = openPopupWindow()) DestroyWindow(p);
  M().popup = nullptr;
}

HWND openPopup(HMENU menu, HWND menuBar, HWND commandTarget) {
  closePopup();
  if (!isMenu(menu) || menu->items.empty()) return nullptr;

  auto state = std::make_shared<PopupState>();
  state->menu = menu;
  state->menuBar = menuBar;
  state->target = commandTarget;

  // Measure with a scratch device context of the default font.
  HDC dc = GetDC(nullptr);
  const int lh = chrome::lineHeight(dc);
  int textW = 0;
  for (const auto& item : menu->items) textW = std::max(textW, chrome::textWidth(dc, item.text.c_str()));
  if (dc) ReleaseDC(nullptr, dc);

  const int itemH = lh + kItemPadding;
  const int width = std::min(screen::width(), textW + lh + lh / 3 + lh);
  int y = 2;
  for (const auto& item : menu->items) {
    const int h = (item.flags & MF_SEPARATOR) ? kSeparatorHeight : itemH;
    state->itemRects.push_back(RECT{2, y, width - 2, y + h});
    y += h;
  }
  const int height = y + 2;
  for (size_t i = 0; i < menu->items.size(); ++i)
    if (selectable(menu->items[i])) {
      state->highlight = int(i);
      break;
    }

  const RECT bar = menuBar ? wm::screenRect(menuBar)
                           : RECT{0, screen::height() - kMenuBarHeight, screen::width(),
                                  screen::height()};
  const int right = bar.right > bar.left ? bar.right : screen::width();
  const int bottom = bar.top;
  const RECT rect{right - width, std::max(0, bottom - height), right, bottom};
  HWND hwnd = wm::createPlatformWindow(WindowKind::PopupMenu, L"", WS_POPUP | WS_VISIBLE, 0, rect,
                                       menuBar, popupProc, menuBar ? menuBar->instance : nullptr);
  if (!hwnd) return nullptr;
  hwnd->extra = state;
  M().popup = hwnd;
  InvalidateRect(hwnd, nullptr, FALSE);
  screen::markChanged();
  return hwnd;
}

}  // namespace shell
}  // namespace plat

// ---------------------------------------------------------------------------------------------
// [calls]

HMENU LoadMenuW(HINSTANCE instance, LPCWSTR name) {
  HRSRC res = FindResourceW(instance, name, RT_MENU);
  const void* data = res ? LoadResource(instance, res) : nullptr;
  const size_t count = res ? SizeofResource(instance, res) / sizeof(MENU_ITEM_RES) : 0;
  if (!data || count == 0) return nullptr;
  HMENU menu = plat::newMenu(nullptr);
  if (plat::parseLevel(static_cast<const MENU_ITEM_RES*>(data), count, 0, menu, 0) == 0) {
    plat::freeMenu(menu);
    return nullptr;
  }
  return menu;
}

HMENU GetSubMenu(HMENU menu, int position) {
  if (!plat::shell::isMenu(menu) || position < 0 || size_t(position) >= menu->items.size())
    return nullptr;
  return menu->items[size_t(position)].sub;
}

BOOL DestroyMenu(HMENU menu) {
  if (!plat::shell::isMenu(menu)) return FALSE;
  // Detach it from a parent that still lists it.
  if (menu->parent && plat::shell::isMenu(menu->parent))
    for (auto& item : menu->parent->items)
      if (item.sub == menu) item.sub = nullptr;
  if (HWND p = plat::shell::openPopupWindow()) {
    auto* state = static_cast<plat::PopupState*>(p->extra.get());
    for (HMENU m = state ? state->menu : nullptr; m; m = m->parent)
      if (m == menu) {
        plat::shell::closePopup();
        break;
      }
  }
  plat::freeMenu(menu);
  return TRUE;
}

BOOL GetMenuItemInfoW(HMENU menu, UINT item, BOOL byPosition, LPMENUITEMINFOW info) {
  if (!info) return FALSE;
  HMENU__::Item* found = plat::findItem(menu, item, byPosition != FALSE);
  if (!found) return FALSE;
  if (info->fMask & MIIM_STATE) info->fState = found->flags & (MFS_CHECKED | MF_GRAYED);
  if (info->fMask & MIIM_ID) info->wID = found->id;
  if (info->fMask & MIIM_SUBMENU) info->hSubMenu = found->sub;
  if (info->fMask & MIIM_TYPE) {
    info->fType = found->flags & MFT_SEPARATOR;
    if (info->dwTypeData && info->cch > 0) {
      const size_t n = std::min(found->text.size(), size_t(info->cch - 1));
      wmemcpy(info->dwTypeData, found->text.data(), n);
      info->dwTypeData[n] = 0;
      info->cch = UINT(n);
    } else {
      info->cch = UINT(found->text.size());
    }
  }
  return TRUE;
}

DWORD CheckMenuItem(HMENU menu, UINT item, UINT flags) {
  HMENU__::Item* found = plat::findItem(menu, item, (flags & MF_BYPOSITION) != 0);
  if (!found) return DWORD(-1);
  const DWORD previous = found->flags & MF_CHECKED;
  if (flags & MF_CHECKED)
    found->flags |= MF_CHECKED;
  else
    found->flags &= ~UINT(MF_CHECKED);
  if (HWND p = plat::shell::openPopupWindow()) InvalidateRect(p, nullptr, FALSE);
  return previous;
}
