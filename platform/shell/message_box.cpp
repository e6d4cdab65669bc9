// MessageBoxW: a modal box centred on the screen with a caption bar, the text and an OK button.
//
// Every box is an OK box whatever type asks for, and it shows no icon. The text is split at its
// line feeds and long lines are wrapped to the box. RETURN or ESCAPE, a tap on OK, or WM_CLOSE
// (the desktop window's close) ends it; other keys are ignored. The box runs the platform's modal
// loop, so paints and timer callbacks go on behind it. With the tests' auto-answer on, the box is
// only recorded and answered at once.
#include "platform/window/message_loop.h"
#include "platform/window/screen.h"
#include "platform/host/settings.h"
#include "platform/shell/box_observer.h"
#include "platform/shell/chrome.h"
#include "platform/shell/shell_internal.h"
#include "platform/window/window_manager.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace plat {
namespace {

constexpr int kPad = 12;
constexpr int kMargin = 8;   // between the box and the screen's edges

struct BoxState {
  bool done = false;
  std::wstring caption;
  std::vector<std::wstring> lines;
  int lineH = 24;
  int captionH = 40;
  RECT okRect{0, 0, 0, 0};   // client coordinates
};

BoxState* boxState(HWND hwnd) {
  if (!hwnd || hwnd->kind != WindowKind::MessageBox) return nullptr;
  return static_cast<BoxState*>(hwnd->extra.get());
}

// Splits text at line feeds (a CR before one is dropped) and wraps each line to maxWidth.
std::vector<std::wstring> layoutLines(HDC dc, const std::wstring& text, int maxWidth) {
  std::vector<std::wstring> out;
  size_t start = 0;
  while (true) {
    size_t end = text.find(L'\n', start);
    std::wstring line = text.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
    if (!line.empty() && line.back() == L'\r') line.pop_back();
    while (!line.empty()) {
      // The longest prefix that fits, at least one character.
      size_t fit = line.size();
      while (fit > 1 && chrome::textWidth(dc, line.c_str(), int(fit)) > maxWidth) --fit;
      if (fit == line.size()) break;
      out.push_back(line.substr(0, fit));
      line.erase(0, fit);
    }
    out.push_back(line);
    if (end == std::wstring::npos) break;
    start = end + 1;
  }
  return out;
}

void paintBox(HWND hwnd, const BoxState& s) {
  chrome::Paint paint(hwnd);
  if (!paint.dc) return;
  chrome::framedBox(paint.dc, paint.client);
  chrome::fillRect(paint.dc, RECT{1, 1, paint.client.right - 1, s.captionH}, chrome::kTaskbarColor);
  chrome::drawLine(paint.dc, s.caption.c_str(), kPad, (s.captionH - s.lineH) / 2,
                   paint.client.right - kPad, false, chrome::kBarTextColor, chrome::kTaskbarColor);
  int y = s.captionH + kPad;
  for (const auto& line : s.lines) {
    chrome::drawLine(paint.dc, line.c_str(), kPad, y, paint.client.right - kPad, false,
                     RGB(0, 0, 0), RGB(255, 255, 255));
    y += s.lineH;
  }
  const RECT& ok = s.okRect;
  chrome::fillRect(paint.dc, ok, RGB(0, 0, 0));
  chrome::fillRect(paint.dc, RECT{ok.left + 1, ok.top + 1, ok.right - 1, ok.bottom - 1},
                   chrome::kButtonColor);
  chrome::drawLine(paint.dc, L"OK", ok.left, (ok.top + ok.bottom - s.lineH) / 2, ok.right, true,
                   RGB(0, 0, 0), chrome::kButtonColor);
}

LRESULT CALLBACK boxProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  BoxState* s = boxState(hwnd);
  if (!s) return DefWindowProcW(hwnd, message, wParam, lParam);
  switch (message) {
    case WM_PAINT:
      paintBox(hwnd, *s);
      return 0;
    case WM_KEYDOWN:
      if (wParam == VK_RETURN || wParam == VK_ESCAPE) s->done = true;
      return 0;
    case WM_LBUTTONUP: {
      const int x = short(LOWORD(lParam)), y = short(HIWORD(lParam));
      const RECT& r = s->okRect;
      if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) s->done = true;
      return 0;
    }
    case WM_CLOSE:
    case WM_DESTROY:
      s->done = true;
      return 0;
    default:
      return DefWindowProcW(hwnd, message, wParam, lParam);
  }
}

}  // namespace
}  // namespace plat

int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT) {
  using namespace plat;
  const std::wstring body = text ? text : L"";
  auto state = std::make_shared<BoxState>();
  state->caption = caption ? caption : L"";
  if (shell::BoxObserver observer = shell::boxObserver(); observer && observer(state->caption, body))
    return IDOK;

  const int sw = screen::width(), sh = screen::height();
  HDC dc = GetDC(nullptr);
  const int lh = chrome::lineHeight(dc);
  const int maxBoxW = std::max(64, sw - 2 * kMargin);
  state->lines = layoutLines(dc, body, maxBoxW - 2 * kPad);
  int widest = chrome::textWidth(dc, state->caption.c_str());
  for (const auto& line : state->lines) widest = std::max(widest, chrome::textWidth(dc, line.c_str()));
  if (dc) ReleaseDC(nullptr, dc);

  state->lineH = lh;
  state->captionH = lh + 16;
  const int buttonH = lh + 16, buttonW = std::max(lh * 4, 96);
  const int boxW = std::min(maxBoxW, std::max({widest + 2 * kPad, sw * 3 / 4, buttonW + 2 * kPad}));
  const int boxH = state->captionH + kPad + int(state->lines.size()) * lh + kPad + buttonH + kPad;
  state->okRect = RECT{(boxW - buttonW) / 2, boxH - kPad - buttonH, (boxW + buttonW) / 2, boxH - kPad};
  const int x = (sw - boxW) / 2, y = std::max(0, (sh - boxH) / 2);

  HWND box = wm::createPlatformWindow(WindowKind::MessageBox, state->caption.c_str(),
                                      WS_POPUP | WS_VISIBLE, 0, RECT{x, y, x + boxW, y + boxH},
                                      owner, boxProc, owner ? owner->instance : nullptr);
  if (!box) return 0;
  box->extra = state;
  InvalidateRect(box, nullptr, FALSE);
  screen::markChanged();
  loop::runModal(owner, state->done);
  if (IsWindow(box)) DestroyWindow(box);
  return IDOK;
}
