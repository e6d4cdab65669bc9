// Windows: classes, window records, the z-order, the foreground window, painting state and the
// default window procedure.
//
// Every top-level window is a rectangle of the device screen with no frame: its client area is
// the whole rectangle, and its title shows in the taskbar (screen.cpp). Child windows (a
// dialog's controls) lie in their parent's client area. A handle is the address of its record;
// the record of a destroyed window lives on while a call into its procedure is still running,
// and is freed when the last one returns. Handles of destroyed windows are not windows
// (IsWindow is false, sends return 0).
//
// Differences from Windows: no non-client area, no WM_ACTIVATE or focus messages (keys go to
// wm::keyTarget()), no window extra bytes, no class extra bytes. WM_CREATE gets no creation
// record (lParam 0).
//
// Sections: [records] [classes] [create and destroy] [geometry] [painting] [queries] [wm]
#include "platform/gdi/gdi.h"
#include "platform/host/instance.h"
#include "platform/window/message_loop.h"
#include "platform/window/screen.h"
#include "platform/host/settings.h"
#include "platform/host/state_reset.h"
#include "platform/window/window_manager.h"

#include <algorithm>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

namespace {

// ---------------------------------------------------------------------------------------------
// [records]

struct WindowClass {
  std::wstring name;
  WNDPROC proc = nullptr;
  HINSTANCE instance = nullptr;
  HICON icon = nullptr;
  // May hold a small colour number, cast to a brush handle, in place of a brush record.
  // isBrushHandle tells them apart before anything is filled with it.
  HBRUSH background = nullptr;
};

// A record stays in live, with destroyed set, while its destroy messages run; bury then frees it
// or moves it to dying. The other members hold plain handles that own nothing, so a window must
// leave zOrder and foreground before its record goes.
struct WindowState {
  std::map<std::wstring, WindowClass> classes;               // by name
  std::unordered_map<HWND, std::unique_ptr<HWND__>> live;    // every window not destroyed
  std::unordered_map<HWND, std::unique_ptr<HWND__>> dying;   // destroyed, a call still runs
  std::unordered_map<HWND, int> calls;                       // calls running per window
  std::vector<HWND> zOrder;                                  // top-level windows, bottom first
  HWND foreground = nullptr;                                 // the active top-level window
  unsigned paintSerial = 0;                                  // BeginPaint calls so far
  ATOM nextAtom = 1;
  // Never entered in live, so calls that check live refuse it; SetForegroundWindow recognises it
  // by its address.
  HWND__ remote;  // what FindWindowW returns for the window of another running instance
};

WindowState& state() {
  static WindowState s;
  return s;
}

// Looks the handle up as a key without reading through it, so a stale handle may be passed. A
// window whose destroy messages are still running counts as live here; wm::isWindow is the
// stricter test.
HWND live(HWND hwnd) {
  if (!hwnd) return nullptr;
  auto& l = state().live;
  return l.count(hwnd) ? hwnd : nullptr;
}

bool isTopLevel(HWND w) { return w->parent == nullptr; }

// Windows that may be the foreground window: the application's and dialogs.
bool canBeForeground(HWND w) {
  return isTopLevel(w) && w->visible &&
         (w->kind == plat::WindowKind::Application || w->kind == plat::WindowKind::Dialog);
}

// Takes the topmost candidate, or leaves null when there is none. A window that is going away must
// be hidden before this runs, or it could be chosen again.
void pickForeground() {
  auto& s = state();
  s.foreground = nullptr;
  for (auto it = s.zOrder.rbegin(); it != s.zOrder.rend(); ++it)
    if (canBeForeground(*it)) {
      s.foreground = *it;
      return;
    }
}

// Raises w and the windows it owns (keeping their order) to the top of the z-order.
void raise(HWND w) {
  auto& z = state().zOrder;
  std::vector<HWND> moved, rest;
  // Owned windows of owned windows follow too.
  auto ownedBy = [&](HWND x) {
    for (HWND o = x; o; o = o->owner)
      if (o == w) return true;
    return false;
  };
  // Splitting into two lists keeps the relative order in each. With z-order A, B, M, C and M owned
  // by A, raising A gives rest = B, C and moved = A, M, so the result is B, C, A, M.
  for (HWND x : z) (ownedBy(x) ? moved : rest).push_back(x);
  rest.insert(rest.end(), moved.begin(), moved.end());
  z = std::move(rest);
}

LONG rectWidth(const RECT& r) { return r.right - r.left; }
LONG rectHeight(const RECT& r) { return r.bottom - r.top; }

// Negative sizes count as 0. A surface that already has the right size is kept with its pixels, so
// a plain move needs no repaint.
void resizeSurface(HWND w) {
  int cw = std::max<LONG>(0, rectWidth(w->rect)), ch = std::max<LONG>(0, rectHeight(w->rect));
  if (w->surface.width != cw || w->surface.height != ch || w->surface.pixels.empty())
    w->surface.resize(cw, ch);
}

// Reads the surface's size, so resizeSurface has to run first. The erase flag is left as it was.
void invalidateAll(HWND w) {
  w->invalid = true;
  w->invalidRect = RECT{0, 0, w->surface.width, w->surface.height};
}

// The visible state of w and every ancestor.
bool shown(HWND w) {
  for (; w; w = w->parent)
    if (!w->visible) return false;
  return true;
}

// ---------------------------------------------------------------------------------------------
// [create and destroy]

HWND createWindow(plat::WindowKind kind, const std::wstring& className, const wchar_t* title,
                  DWORD style, DWORD exStyle, RECT rect, HWND parent, HWND owner, WNDPROC proc,
                  HINSTANCE instance, HICON icon, HBRUSH background, UINT_PTR id) {
  auto& s = state();
  auto record = std::make_unique<HWND__>();
  HWND w = record.get();
  w->kind = kind;
  w->className = className;
  w->title = title ? title : L"";
  w->proc = proc;
  w->style = style;
  w->exStyle = exStyle;
  w->rect = rect;
  w->parent = parent;
  // A child hangs on its parent alone; only top-level windows have an owner.
  w->owner = parent ? nullptr : owner;
  w->id = id;
  w->instance = instance;
  w->icon = icon;
  w->background = background;
  w->visible = (style & WS_VISIBLE) != 0;
  w->enabled = (style & WS_DISABLED) == 0;
  resizeSurface(w);
  invalidateAll(w);
  // The window must be in live before WM_CREATE is sent, because only live windows can receive
  // messages. Moving the unique_ptr does not move the record, so w stays valid.
  s.live.emplace(w, std::move(record));
  if (parent)
    parent->children.push_back(w);
  else
    s.zOrder.push_back(w);
  if (canBeForeground(w)) s.foreground = w;
  plat::screen::markChanged();

  // A handler that answers -1 refuses the window, which then goes through the normal teardown and
  // gets WM_DESTROY too. If the handler has already destroyed it, DestroyWindow just returns
  // FALSE.
  if (SendMessageW(w, WM_CREATE, 0, 0) == -1) {
    DestroyWindow(w);
    return nullptr;
  }
  if (!live(w)) return nullptr;  // destroyed itself while being created
  // Reported only after WM_CREATE succeeded, and with the record's own title, since the handler
  // may have changed it through SetWindowTextW.
  if (kind == plat::WindowKind::Application && isTopLevel(w))
    plat::instance::windowCreated(w, w->className, w->title);
  return w;
}

// Frees a destroyed window's record now, or when its last running call returns.
void bury(HWND w) {
  auto& s = state();
  auto it = s.live.find(w);
  if (it == s.live.end()) return;
  // The local pointer owns the record from here: unless it is handed to dying, the record is freed
  // when this function returns. With two nested calls running, the record waits in dying until the
  // second release.
  std::unique_ptr<HWND__> record = std::move(it->second);
  s.live.erase(it);
  if (s.calls.count(w)) s.dying.emplace(w, std::move(record));
}

void destroyTree(HWND w) {
  // Windows it owns go first (popups, boxes, the menu bar).
  auto& s = state();
  // Collected first because each nested destroyTree erases from s.zOrder. The handles are checked
  // again before use, since destroying one window can take others in the list with it.
  std::vector<HWND> owned;
  for (HWND x : s.zOrder)
    if (x->owner == w) owned.push_back(x);
  for (HWND x : owned)
    if (live(x) && !x->destroyed) destroyTree(x);

  // Set before any message goes out: IsWindow turns false and a DestroyWindow from inside a
  // handler returns FALSE instead of starting over, while the record stays in live so that the
  // messages still arrive.
  w->destroyed = true;
  // Read before visible is cleared; afterwards it would be false for every window and the vanished
  // one would not trigger a new frame.
  bool wasVisible = shown(w);
  w->visible = false;
  plat::loop::forgetWindow(w);
  if (w->kind == plat::WindowKind::Application && isTopLevel(w))
    plat::instance::windowDestroyed(w);
  // A parent hears WM_DESTROY before its children and WM_NCDESTROY after them. For a dialog with
  // one button the order is dialog WM_DESTROY, button WM_DESTROY, button WM_NCDESTROY, dialog
  // WM_NCDESTROY.
  SendMessageW(w, WM_DESTROY, 0, 0);
  // A copy, because each child removes itself from w->children as it goes.
  std::vector<HWND> children = w->children;
  for (HWND c : children)
    if (live(c) && !c->destroyed) destroyTree(c);
  SendMessageW(w, WM_NCDESTROY, 0, 0);

  if (w->parent) {
    auto& siblings = w->parent->children;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), w), siblings.end());
  } else {
    s.zOrder.erase(std::remove(s.zOrder.begin(), s.zOrder.end(), w), s.zOrder.end());
  }
  // A handler may have created a window owned by w during the messages above, as w was still live
  // then. Clearing the link keeps it from pointing at a freed record.
  for (HWND x : s.zOrder)
    if (x->owner == w) x->owner = nullptr;
  // Runs after w has left the z-order, so the search cannot meet it.
  if (s.foreground == w) pickForeground();
  if (wasVisible) plat::screen::markChanged();
  // Last, because w may be freed here and must not be read afterwards.
  bury(w);
}

void setVisible(HWND w, bool visible) {
  if (w->visible == visible) return;
  w->visible = visible;
  auto& s = state();
  if (visible) {
    invalidateAll(w);
    // Only application windows and dialogs come to the top and take the foreground when shown; a
    // menu bar or popup keeps its place in the z-order.
    if (canBeForeground(w)) {
      raise(w);
      s.foreground = w;
    }
  } else if (s.foreground == w) {
    pickForeground();
  }
  plat::screen::markChanged();
}

// Moves w to rect (screen coordinates for a top-level window, parent's client coordinates for
// a child). A change of size remakes the surface, invalidates it and sends WM_SIZE.
void placeWindow(HWND w, const RECT& rect, bool repaint) {
  // Both comparisons need the old rectangle, so they come before w->rect is overwritten. Going
  // from {0, 20, 240, 300} to {0, 20, 240, 280} is a resize without a move: only WM_SIZE is sent,
  // with 240 by 260.
  bool resized = rectWidth(rect) != rectWidth(w->rect) || rectHeight(rect) != rectHeight(w->rect);
  bool moved = rect.left != w->rect.left || rect.top != w->rect.top;
  if (!resized && !moved) {
    if (repaint) invalidateAll(w);
    return;
  }
  w->rect = rect;
  if (resized) {
    resizeSurface(w);
    invalidateAll(w);  // the surface's pixels are new
  } else if (repaint) {
    invalidateAll(w);
  }
  if (shown(w)) plat::screen::markChanged();
  if (moved) SendMessageW(w, WM_MOVE, 0, MAKELPARAM(rect.left, rect.top));
  // The WM_MOVE handler may have destroyed the window, so it is looked up again before its surface
  // is read.
  if (resized && live(w))
    SendMessageW(w, WM_SIZE, 0, MAKELPARAM(w->surface.width, w->surface.height));
}

HWND hitTest(HWND w, int x, int y) {
  if (!w->visible) return nullptr;
  RECT r = plat::wm::screenRect(w);
  // Right and bottom edges are outside: a window from x = 0 to 10 is hit at 9 but not at 10.
  // Returning here also means that a child's part beyond its parent's rectangle cannot be hit.
  if (x < r.left || x >= r.right || y < r.top || y >= r.bottom) return nullptr;
  // Later children lie above earlier ones, so the search runs backwards. Disabled windows are hit
  // like enabled ones.
  for (auto it = w->children.rbegin(); it != w->children.rend(); ++it)
    if (HWND hit = hitTest(*it, x, y)) return hit;
  return w;
}

// A hidden window is skipped with its whole subtree, but the invalid flags stay set, so the paint
// happens once it is visible again.
HWND findInvalid(HWND w) {
  if (!w->visible) return nullptr;
  if (w->invalid) return w;
  for (HWND c : w->children)
    if (HWND hit = findInvalid(c)) return hit;
  return nullptr;
}

bool isBrushHandle(HBRUSH b) {
  // (HBRUSH)(COLOR_x + 1) class backgrounds are small numbers, not records.
  return reinterpret_cast<uintptr_t>(b) > 0x10000;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// [classes]

ATOM RegisterClassW(const WNDCLASSW* wc) {
  if (!wc || !wc->lpfnWndProc || !wc->lpszClassName || !*wc->lpszClassName) return 0;
  auto& s = state();
  std::wstring name = wc->lpszClassName;
  // A name can be registered once; a second attempt returns 0 and leaves the first class
  // untouched.
  if (s.classes.count(name)) return 0;
  WindowClass c;
  c.name = name;
  c.proc = wc->lpfnWndProc;
  c.instance = wc->hInstance;
  c.icon = wc->hIcon;
  c.background = wc->hbrBackground;
  s.classes.emplace(name, c);
  return s.nextAtom++;
}

HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR title, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU, HINSTANCE instance, LPVOID) {
  // Classes are found by name only, so an atom passed as the class name is refused.
  if (!className || IS_INTRESOURCE(className)) return nullptr;
  auto& s = state();
  auto it = s.classes.find(className);
  if (it == s.classes.end()) return nullptr;
  if (parent && !live(parent)) return nullptr;
  // The same argument means two things: with WS_CHILD it is the parent and x, y lie in its client
  // area; without it, it is the owner and x, y are screen coordinates.
  HWND realParent = (parent && (style & WS_CHILD)) ? parent : nullptr;
  HWND owner = realParent ? nullptr : parent;

  const auto& set = plat::settings();
  if (x == CW_USEDEFAULT) {
    x = 0;
    y = realParent ? 0 : plat::kTaskbarHeight;
  }
  // A default width replaces the height as well, and both reach to the far edge from the x, y
  // settled above. At (10, 40) on a 240 by 320 screen this gives 230 by 280.
  if (width == CW_USEDEFAULT) {
    width = realParent ? rectWidth(realParent->rect) - x : set.screenWidth - x;
    height = realParent ? rectHeight(realParent->rect) - y : set.screenHeight - y;
  }
  RECT r{x, y, x + std::max(0, width), y + std::max(0, height)};
  const WindowClass& c = it->second;
  return createWindow(plat::WindowKind::Application, c.name, title, style, exStyle, r,
                      realParent, owner, c.proc, instance ? instance : c.instance, c.icon,
                      c.background, 0);
}

BOOL DestroyWindow(HWND hwnd) {
  // The destroyed flag is needed beside live, which still holds a window whose teardown is in
  // progress.
  if (!live(hwnd) || hwnd->destroyed) return FALSE;
  destroyTree(hwnd);
  return TRUE;
}

BOOL IsWindow(HWND hwnd) { return plat::wm::isWindow(hwnd) ? TRUE : FALSE; }

// ---------------------------------------------------------------------------------------------
// [geometry]

BOOL GetWindowRect(HWND hwnd, LPRECT rect) {
  if (!live(hwnd) || !rect) return FALSE;
  *rect = plat::wm::screenRect(hwnd);
  return TRUE;
}

BOOL GetClientRect(HWND hwnd, LPRECT rect) {
  if (!live(hwnd) || !rect) return FALSE;
  *rect = RECT{0, 0, rectWidth(hwnd->rect), rectHeight(hwnd->rect)};
  return TRUE;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
  if (!live(hwnd)) return FALSE;
  // Turns position and size into edges: (30, 40) with 100 by 50 becomes {30, 40, 130, 90}. A
  // negative size becomes 0.
  placeWindow(hwnd, RECT{x, y, x + std::max(0, width), y + std::max(0, height)}, repaint);
  return TRUE;
}

BOOL ShowWindow(HWND hwnd, int cmdShow) {
  if (!live(hwnd)) return FALSE;
  BOOL was = hwnd->visible ? TRUE : FALSE;
  // Every command except SW_HIDE just shows the window; there is no minimised or maximised state.
  setVisible(hwnd, cmdShow != SW_HIDE);
  return was;
}

BOOL EnableWindow(HWND hwnd, BOOL enable) {
  if (!live(hwnd)) return FALSE;
  // Taken before WM_ENABLE is sent, because the handler may destroy the window and the record must
  // not be read after that.
  BOOL wasDisabled = hwnd->enabled ? FALSE : TRUE;
  bool on = enable != FALSE;
  if (hwnd->enabled != on) {
    hwnd->enabled = on;
    SendMessageW(hwnd, WM_ENABLE, on ? TRUE : FALSE, 0);
  }
  return wasDisabled;
}

BOOL IsWindowEnabled(HWND hwnd) { return live(hwnd) && hwnd->enabled ? TRUE : FALSE; }

HWND GetParent(HWND hwnd) {
  if (!live(hwnd)) return nullptr;
  return hwnd->parent ? hwnd->parent : hwnd->owner;
}

// ---------------------------------------------------------------------------------------------
// [painting]

BOOL InvalidateRect(HWND hwnd, LPCRECT rect, BOOL erase) {
  // A null handle invalidates every live window whole. The nested calls change only the records,
  // not the map, so the loop over it stays valid.
  if (!hwnd) {
    for (auto& [w, record] : state().live) InvalidateRect(w, nullptr, erase);
    return TRUE;
  }
  if (!live(hwnd)) return FALSE;
  RECT client{0, 0, hwnd->surface.width, hwnd->surface.height};
  RECT r = rect ? *rect : client;
  r.left = std::max(r.left, client.left);
  r.top = std::max(r.top, client.top);
  r.right = std::min(r.right, client.right);
  r.bottom = std::min(r.bottom, client.bottom);
  if (r.left >= r.right || r.top >= r.bottom) return TRUE;  // nothing of it is in the window
  // One rectangle is kept per window, so a second area widens it to the box around both: {0, 0,
  // 10, 10} and {50, 50, 60, 60} become {0, 0, 60, 60}, including the untouched part between them.
  if (hwnd->invalid) {
    RECT& u = hwnd->invalidRect;
    u.left = std::min(u.left, r.left);
    u.top = std::min(u.top, r.top);
    u.right = std::max(u.right, r.right);
    u.bottom = std::max(u.bottom, r.bottom);
  } else {
    hwnd->invalid = true;
    hwnd->invalidRect = r;
  }
  // Only ever set here, so a later call without erase does not cancel an erase already asked for.
  if (erase) hwnd->erase = true;
  return TRUE;
}

BOOL UpdateWindow(HWND hwnd) {
  if (!live(hwnd)) return FALSE;
  // Paints at once instead of waiting for the message loop, but only this window and not its
  // children. A hidden window stays invalid.
  if (hwnd->invalid && shown(hwnd)) SendMessageW(hwnd, WM_PAINT, 0, 0);
  return TRUE;
}

void HWND__::drawn(const RECT& r) { plat::screen::markChanged(this, r); }

HDC GetDC(HWND hwnd) {
  if (!hwnd) {
    // Until the screen reports a size, the configured one is used.
    const int w = plat::screen::width() > 0 ? plat::screen::width() : plat::settings().screenWidth;
    const int h = plat::screen::height() > 0 ? plat::screen::height() : plat::settings().screenHeight;
    return plat::gdi::screenDc(w, h);
  }
  return plat::gdi::windowDc(hwnd);
}

HDC BeginPaint(HWND hwnd, LPPAINTSTRUCT ps) {
  if (!ps) return nullptr;
  *ps = PAINTSTRUCT{};  // EndPaint after a BeginPaint that failed then reads no garbage
  if (!live(hwnd)) return nullptr;
  ++state().paintSerial;
  ps->rcPaint = hwnd->invalid ? hwnd->invalidRect : RECT{0, 0, 0, 0};
  bool erase = hwnd->erase;
  // The state is cleared before the erase message and the drawing, so that an InvalidateRect made
  // during the paint survives it and leads to another one.
  hwnd->invalid = false;
  hwnd->erase = false;
  hwnd->invalidRect = RECT{0, 0, 0, 0};
  HDC hdc = GetDC(hwnd);
  ps->hdc = hdc;
  if (hdc) {
    // Set before WM_ERASEBKGND so that it is in force for the erasing too. If nothing was invalid,
    // the clip is empty.
    hdc->clip = ps->rcPaint;
    // A handler that returns 0 did not erase, and fErase then tells the painting code that the
    // background is still its job.
    if (erase) ps->fErase = SendMessageW(hwnd, WM_ERASEBKGND, WPARAM(hdc), 0) ? FALSE : TRUE;
  }
  return hdc;
}

BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps) {
  if (!ps) return FALSE;
  // Done before the live check, so the device context is given back even when the window was
  // destroyed while painting.
  if (ps->hdc) ReleaseDC(hwnd, ps->hdc);
  // A frame follows every paint; the pixels it changed were marked as it drew them.
  if (live(hwnd) && shown(hwnd)) plat::screen::markChanged(hwnd, RECT{0, 0, 0, 0});
  return TRUE;
}

LRESULT DefWindowProcW(HWND hwnd, UINT message, WPARAM wParam, LPARAM) {
  if (!live(hwnd)) return 0;
  switch (message) {
    case WM_CLOSE:
      DestroyWindow(hwnd);
      return 0;
    // BeginPaint alone clears the invalid state and erases if asked; without this pair an
    // unhandled WM_PAINT would leave the window invalid.
    case WM_PAINT: {
      PAINTSTRUCT ps;
      BeginPaint(hwnd, &ps);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_ERASEBKGND: {
      // Without a real brush, 0 goes back to BeginPaint, which reports it as fErase.
      if (!hwnd->background || !isBrushHandle(hwnd->background) || !wParam) return 0;
      RECT r{0, 0, hwnd->surface.width, hwnd->surface.height};
      FillRect(reinterpret_cast<HDC>(wParam), &r, hwnd->background);
      return 1;
    }
    default:
      return 0;
  }
}

// ---------------------------------------------------------------------------------------------
// [queries]

HWND FindWindowW(LPCWSTR className, LPCWSTR title) {
  // Searches top-level windows from the bottom up, so the lowest match wins. A null class or title
  // matches anything.
  for (HWND w : state().zOrder) {
    if (w->destroyed) continue;
    if (className && w->className != className) continue;
    if (title && w->title != title) continue;
    return w;
  }
  if (!plat::instance::findRemote(className, title)) return nullptr;
  // There is one such record, so each remote match overwrites the names of the one before and
  // returns the same handle.
  HWND__& remote = state().remote;
  remote.className = className ? className : L"";
  remote.title = title ? title : L"";
  return &remote;
}

BOOL SetForegroundWindow(HWND hwnd) {
  // The device's "restore and raise" convention sets the lowest bit; records are aligned.
  hwnd = reinterpret_cast<HWND>(reinterpret_cast<uintptr_t>(hwnd) & ~uintptr_t(1));
  // Has to come before the live check, which this record would fail.
  if (hwnd == &state().remote) return plat::instance::raiseRemote() ? TRUE : FALSE;
  if (!live(hwnd)) return FALSE;
  HWND top = hwnd;
  while (top->parent) top = top->parent;
  auto& s = state();
  // A child handle raises its top-level window. A hidden window is raised too, but does not become
  // the foreground window.
  raise(top);
  if (canBeForeground(top)) s.foreground = top;
  plat::screen::markChanged();
  return TRUE;
}

HWND GetForegroundWindow(void) { return state().foreground; }

int GetWindowTextW(HWND hwnd, LPWSTR buffer, int capacity) {
  if (!live(hwnd) || !buffer || capacity <= 0) return 0;
  // One place is kept for the terminator: "Settings" with capacity 5 gives "Sett" and returns 4.
  // The capacity check above keeps the subtraction from going negative before the cast.
  size_t n = std::min(hwnd->title.size(), size_t(capacity - 1));
  std::wmemcpy(buffer, hwnd->title.data(), n);
  buffer[n] = 0;
  return int(n);
}

BOOL SetWindowTextW(HWND hwnd, LPCWSTR text) {
  if (!live(hwnd)) return FALSE;
  hwnd->title = text ? text : L"";
  if (hwnd->kind == plat::WindowKind::Application && isTopLevel(hwnd))
    plat::instance::windowChanged(hwnd, hwnd->title);
  // The taskbar shows the title, so a new text needs a new frame.
  plat::screen::markChanged();
  return TRUE;
}

HWND GetDlgItem(HWND dialog, int id) {
  if (!live(dialog)) return nullptr;
  // Looks at direct children only and takes the first match. Children made with CreateWindowExW
  // have id 0, since it ignores its menu argument.
  for (HWND c : dialog->children)
    if (c->id == UINT_PTR(id)) return c;
  return nullptr;
}

// ---------------------------------------------------------------------------------------------
// [wm]

namespace plat {

// Frees every record directly: no window gets WM_DESTROY or WM_NCDESTROY. A release that comes
// afterwards finds no count and does nothing.
void resetWindows() {
  auto& s = state();
  instance::reset();
  s.zOrder.clear();
  s.live.clear();
  s.dying.clear();
  s.calls.clear();
  s.classes.clear();
  s.foreground = nullptr;
  s.paintSerial = 0;
  s.nextAtom = 1;
}

namespace wm {

bool isWindow(HWND hwnd) { return live(hwnd) && !hwnd->destroyed; }

bool deliverable(HWND hwnd) { return live(hwnd) != nullptr; }

// This is the working list itself, not a copy. A caller that sends messages while walking it
// should copy it first, as screenResized does, because handlers can create, destroy or raise
// windows.
const std::vector<HWND>& zOrder() { return state().zOrder; }

HWND keyTarget() {
  const auto& z = state().zOrder;
  // Does not ask canBeForeground, so a message box or popup on top receives the keys while the
  // foreground window stays the application's.
  for (auto it = z.rbegin(); it != z.rend(); ++it) {
    HWND w = *it;
    // The menu bar takes soft keys only (F1, F2), which the loop routes to it.
    if (w->visible && w->enabled && w->kind != WindowKind::MenuBar) return w;
  }
  return state().foreground;
}

HWND windowAt(int x, int y) {
  const auto& z = state().zOrder;
  for (auto it = z.rbegin(); it != z.rend(); ++it)
    if (HWND hit = hitTest(*it, x, y)) return hit;
  return nullptr;
}

RECT screenRect(HWND hwnd) {
  if (!hwnd) return RECT{0, 0, 0, 0};
  RECT r = hwnd->rect;
  // Each parent's rectangle is relative to its own parent, so the offsets add up: a button at {10,
  // 5, 60, 25} in a dialog at (20, 40) gives {30, 45, 80, 65}.
  for (HWND p = hwnd->parent; p; p = p->parent) {
    r.left += p->rect.left;
    r.right += p->rect.left;
    r.top += p->rect.top;
    r.bottom += p->rect.top;
  }
  return r;
}

HWND createPlatformWindow(WindowKind kind, const wchar_t* title, DWORD style, DWORD exStyle,
                          const RECT& rect, HWND parentOrOwner, WNDPROC proc,
                          HINSTANCE instance, UINT_PTR id) {
  if (!proc) return nullptr;
  if (parentOrOwner && !live(parentOrOwner)) return nullptr;
  // Only a control becomes a child; for the other kinds the handle is the owner, and the window
  // goes into the z-order.
  bool child = kind == WindowKind::Control && parentOrOwner;
  return createWindow(kind, L"", title, style, exStyle, rect, child ? parentOrOwner : nullptr,
                      child ? nullptr : parentOrOwner, proc, instance, nullptr, nullptr, id);
}

void screenResized(int width, int height) {
  auto& set = settings();
  // The old size is needed below to tell which windows filled the width and how far they were from
  // the bottom.
  int oldW = set.screenWidth, oldH = set.screenHeight;
  set.screenWidth = width;
  set.screenHeight = height;
  screen::markChanged();
  // A copy, since WM_MOVE and WM_SIZE handlers may change the z-order; each handle is checked
  // again before use.
  std::vector<HWND> windows = state().zOrder;
  for (HWND w : windows) {
    if (!isWindow(w)) continue;
    RECT r = w->rect;
    if (w->kind == WindowKind::MenuBar) {
      LONG h = rectHeight(r);
      r = RECT{0, height - h, width, height};
    } else {
      // From 240 by 320 to 320 by 240, a window {0, 20, 240, 294} gets right = 320; it was 26
      // above the bottom, so its bottom becomes 214. If the new screen is too low, the height
      // stops at 0.
      if (r.left == 0 && r.right == oldW) r.right = width;
      LONG below = oldH - r.bottom;
      r.bottom = std::max<LONG>(r.top, height - below);
    }
    // placeWindow would repaint even an unchanged window here, because repaint is true, so those
    // are skipped.
    if (rectWidth(r) != rectWidth(w->rect) || rectHeight(r) != rectHeight(w->rect) ||
        r.left != w->rect.left || r.top != w->rect.top)
      placeWindow(w, r, true);
  }
}

HWND foregroundApp() {
  HWND f = state().foreground;
  // From a dialog this climbs the owners to its application window. One that is being destroyed is
  // passed over.
  for (HWND w = f; w; w = w->owner)
    if (w->kind == WindowKind::Application && isWindow(w)) return w;
  const auto& z = state().zOrder;
  for (auto it = z.rbegin(); it != z.rend(); ++it)
    if ((*it)->kind == WindowKind::Application && (*it)->visible) return *it;
  return nullptr;
}

HWND modalBox() {
  const auto& z = state().zOrder;
  for (auto it = z.rbegin(); it != z.rend(); ++it)
    if ((*it)->visible &&
        ((*it)->kind == WindowKind::MessageBox || (*it)->kind == WindowKind::Dialog))
      return *it;
  return nullptr;
}

HWND menuBarOf(HWND app) {
  for (HWND w : state().zOrder)
    if (w->kind == WindowKind::MenuBar && w->owner == app && !w->destroyed) return w;
  return nullptr;
}

// The first retain creates the count at 0 and raises it to 1.
void retain(HWND hwnd) { ++state().calls[hwnd]; }

void release(HWND hwnd) {
  auto& s = state();
  auto it = s.calls.find(hwnd);
  if (it == s.calls.end()) return;
  // Calls into a window procedure can nest; only the outermost release goes further.
  if (--it->second > 0) return;
  s.calls.erase(it);
  // Frees the record if the window was destroyed meanwhile, so hwnd must not be read after this.
  // For a window still live it does nothing.
  s.dying.erase(hwnd);
}

HWND firstInvalid() {
  for (HWND w : state().zOrder)
    if (HWND hit = findInvalid(w)) return hit;
  return nullptr;
}

// Leaves the pixels and paintSerial alone, so it does not pass for a BeginPaint.
void validate(HWND hwnd) {
  if (!live(hwnd)) return;
  hwnd->invalid = false;
  hwnd->erase = false;
  hwnd->invalidRect = RECT{0, 0, 0, 0};
}

unsigned paintSerial() { return state().paintSerial; }

}  // namespace wm
}  // namespace plat
