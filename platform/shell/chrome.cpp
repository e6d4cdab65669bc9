// The chrome's drawing helpers over GDI (see chrome.h).
#include "platform/shell/chrome.h"

#include <cwchar>

namespace plat::chrome {

// Shell windows draw through these helpers, which release the brushes they create and put back the
// text colours they change, so calls can follow one another in any order on one device context.
// Measuring gives a usable number even when GDI fails.
Paint::Paint(HWND hwnd) : dc(BeginPaint(hwnd, &ps_)), hwnd_(hwnd) {
  if (dc) GetClientRect(hwnd, &client);
}

Paint::~Paint() {
  if (dc) EndPaint(hwnd_, &ps_);
}

void fillRect(HDC hdc, const RECT& r, COLORREF color) {
  HBRUSH brush = CreateSolidBrush(color);
  if (!brush) return;
  FillRect(hdc, &r, brush);
  DeleteObject(brush);
}

void framedBox(HDC hdc, const RECT& client) {
  fillRect(hdc, client, RGB(0, 0, 0));
  // The black fill shows through as the frame: a 100 by 50 client gets white from 1 up to, but
  // excluding, 99 and 49.
  fillRect(hdc, RECT{1, 1, client.right - 1, client.bottom - 1}, RGB(255, 255, 255));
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
  // The extent of 0 does not limit size, since no fit count is requested.
  if (!hdc || count == 0 || !GetTextExtentExPointW(hdc, text, count, 0, nullptr, nullptr, &size))
    return 0;
  return int(size.cx);
}

}  // namespace plat::chrome
