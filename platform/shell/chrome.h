// Internal: the device's own chrome, shared by the menu bar, the popup menu, message boxes,
// dialogs and the taskbar so that they match: its colours, the fills, the framed box, lines of
// text and the start of a paint. Draws through GDI only and knows no window of the shell.
#pragma once

#include "platform/win32.h"

namespace plat::chrome {

inline constexpr COLORREF kTaskbarColor = RGB(0x10, 0x2C, 0x78);   // dark blue
inline constexpr COLORREF kBarColor = RGB(0x28, 0x28, 0x28);       // soft-key bar
inline constexpr COLORREF kBarTextColor = RGB(0xFF, 0xFF, 0xFF);
inline constexpr COLORREF kHighlightColor = RGB(0x24, 0x5C, 0xD0);
inline constexpr COLORREF kGrayTextColor = RGB(0x80, 0x80, 0x80);
inline constexpr COLORREF kButtonColor = RGB(0xD8, 0xD8, 0xD8);

// A paint of a window of the shell: BeginPaint when made, EndPaint when it goes. dc is null
// when there is nothing to paint into.
class Paint {
 public:
  explicit Paint(HWND hwnd);
  ~Paint();
  Paint(const Paint&) = delete;
  Paint& operator=(const Paint&) = delete;

  HDC dc;
  RECT client{};  // the window's client rectangle
 private:
  HWND hwnd_;
  PAINTSTRUCT ps_{};
};

void fillRect(HDC hdc, const RECT& r, COLORREF color);
// The black frame one pixel wide and the white inside of the popup menu and the boxes.
void framedBox(HDC hdc, const RECT& client);
// Draws one line of text with its top-left at (x, y), or centred in [x, right) when centred.
void drawLine(HDC hdc, const wchar_t* text, int x, int y, int right, bool centred, COLORREF fg,
              COLORREF bg);
// Height of a line of the device context's font (24 when it cannot tell), and the width of
// count characters of text in it (-1: up to the terminator).
int lineHeight(HDC hdc);
int textWidth(HDC hdc, const wchar_t* text, int count = -1);

}  // namespace plat::chrome
