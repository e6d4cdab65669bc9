// The back buffer, the screen composition and the text layout.
#pragma once

#include "platform/win32.h"

#include <cstdint>

struct AppContext;

enum LayoutKind : int32_t {
  LAYOUT_CENTRED = 0,  // centred block of one or more lines
  LAYOUT_PAGED = 1,    // wrapped, paged text with a scroll indicator
  LAYOUT_ROW = 2,      // one row of a list
};
inline constexpr int32_t MEASURE_ONLY = -1;  // row value: the measuring pass of LAYOUT_PAGED

struct TextCanvas {
  HDC memDC;            // the back buffer
  int32_t lastScreen;   // screen last composed; 0 after the back buffer was (re)made
  int32_t* lineLengths; // capacity entries: characters taken by each wrapped line
  uint32_t lineCount;
  uint32_t capacity;    // llen

  // Lays out text in hdc (see LayoutKind). 0 done, 1 failed after a fatal report.
  int32_t LayoutText(HWND hwnd, HDC hdc, int32_t kind, const WCHAR* text, int32_t row,
                     AppContext* ctx);
  // Draws the current screen into memDC. 0 when it is there, 1 after a fatal report.
  int32_t ComposeScreen(HWND hwnd, AppContext* ctx);
  // WM_PAINT: remakes the back buffer when the client size changed, copies it. Always 0.
  int32_t PaintWindow(HWND hwnd, AppContext* ctx);
  // Makes memDC, the back buffer, for a client area of client's size, compatible with hwnd's
  // device context; nothing is composed in it yet (lastScreen 0). The old one must be gone.
  void MakeBackBuffer(HWND hwnd, const RECT& client);
};

// Makes canvas for llen: an empty layout, a line table of llen + 1 entries (one more than the
// capacity, so a layout that counts a line past the last never writes outside it), no back
// buffer yet. A failed allocation is reported as fatal (pa 5) and the result is false, with
// canvas null.
bool MakeCanvas();
// Deletes the canvas's back buffer; the record and its line table stay, so that a composition
// under way when a fatal report runs the teardown still finds its canvas.
void ReleaseBackBuffer();
// Releases the canvas (its back buffer, its line table, the record) and clears canvas; safe
// without one.
void ReleaseCanvas();
