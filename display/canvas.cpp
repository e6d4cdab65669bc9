// The text canvas: its making for llen, its back buffer's release, and its release.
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
