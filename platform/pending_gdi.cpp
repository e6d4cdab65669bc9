// Stand-ins for the gdi functions not written yet, so that everything links meanwhile.
// Each is deleted when its real definition lands; the file goes when it is empty.
#include "platform/win32.h"

#pragma GCC diagnostic ignored "-Wunused-parameter"

// Drawing calls here report zero or null and touch neither pixels nor their output parameters, so
// callers see the same results as from a failed call. The chrome helpers cope with that: a null
// brush skips the fill. Surface::resize is the exception and does real work on its own buffer.
HDC GetDC(HWND hwnd) { return {}; }
int ReleaseDC(HWND hwnd, HDC hdc) { return {}; }
HDC CreateCompatibleDC(HDC hdc) { return {}; }
HBITMAP CreateCompatibleBitmap(HDC hdc, int width, int height) { return {}; }
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object) { return {}; }
BOOL DeleteObject(HGDIOBJ object) { return {}; }
BOOL DeleteDC(HDC hdc) { return {}; }
HGDIOBJ GetStockObject(int object) { return {}; }
HBRUSH GetSysColorBrush(int index) { return {}; }
DWORD GetSysColor(int index) { return {}; }
HBRUSH CreateSolidBrush(COLORREF color) { return {}; }
HPEN CreatePen(int style, int width, COLORREF color) { return {}; }
BOOL BitBlt(HDC dst, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, DWORD rop) { return {}; }
int FillRect(HDC hdc, const RECT* rect, HBRUSH brush) { return {}; }
BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom) { return {}; }
COLORREF GetTextColor(HDC hdc) { return {}; }
COLORREF SetTextColor(HDC hdc, COLORREF color) { return {}; }
COLORREF GetBkColor(HDC hdc) { return {}; }
COLORREF SetBkColor(HDC hdc, COLORREF color) { return {}; }
int SetBkMode(HDC hdc, int mode) { return {}; }
// A zero result sends chrome::lineHeight to its fallback of 24.
BOOL GetTextMetricsW(HDC hdc, LPTEXTMETRICW tm) { return {}; }
BOOL GetTextExtentExPointW(HDC hdc, LPCWSTR text, int count, int maxExtent, LPINT fit, LPINT dx,
                           LPSIZE size) { return {}; }
int DrawTextW(HDC hdc, LPCWSTR text, int count, LPRECT rect, UINT format) { return {}; }

#include "platform/objects.h"
#include "platform/testing.h"

namespace plat {
void Surface::resize(int w, int h, uint32_t fill) {
  // Each factor is widened before multiplying, so the product is not computed in int; 240 by 320
  // gives 76800 pixels. Neither side may be negative, as the cast would make it huge. Old pixels
  // are not carried over.
  width = w; height = h; pixels.assign(size_t(w) * size_t(h), fill); runs.clear();
}
void Surface::dropRunsIn(const RECT&) {}
void resetGdi() {}
}  // namespace plat
// Null for every device context, so a caller has to test the result before drawing.
plat::Surface* HDC__::target() { return nullptr; }
