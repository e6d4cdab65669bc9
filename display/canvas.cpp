// The text canvas: its making for llen, its back buffer's making and release, and its release.
#include "display/text_canvas.h"

#include "state/context.h"
#include "state/fatal.h"
#include "state/tables.h"

bool MakeCanvas() {
  TextCanvas* made = AllocTable<TextCanvas>(1);
  if (made != nullptr) {
    made->memDC = nullptr;
    made->lastScreen = 0;
    made->capacity = uint32_t(appContext.llen);
    made->lineCount = 0;
    made->lineLengths = AllocTable<int32_t>(size_t(appContext.llen) + 1);
    if (made->lineLengths == nullptr) ReleaseTable(made);
  }
  canvas = made;
  if (canvas == nullptr) ReportFatal(5, 0, 5);
  return canvas != nullptr;
}

void TextCanvas::MakeBackBuffer(HWND hwnd, const RECT& client) {
  HDC windowDC = GetDC(hwnd);
  HBITMAP bitmap = CreateCompatibleBitmap(windowDC, client.right, client.bottom);
  memDC = CreateCompatibleDC(windowDC);
  ReleaseDC(hwnd, windowDC);
  // The device context keeps the bitmap as its surface; the handle is not needed again.
  SelectObject(memDC, bitmap);
  DeleteObject(bitmap);
  lastScreen = 0;
}

void ReleaseBackBuffer() {
  if (canvas && canvas->memDC) {
    DeleteDC(canvas->memDC);
    canvas->memDC = nullptr;
  }
}

void ReleaseCanvas() {
  if (canvas == nullptr) return;
  ReleaseBackBuffer();
  ReleaseTable(canvas->lineLengths);
  ReleaseTable(canvas);
}
