// The tables sized by the limits and the text canvas: their making and their release.
#include "app/tables.h"

#include "app/context.h"
#include "app/fatal.h"
#include "display/text_canvas.h"

namespace {

// Allocates the zero-filled tables and the canvas record from the limits in appContext, and frees
// them through a helper that clears each pointer, so a repeated release finds nothing to do. The
// limits must be set before either maker runs, because they are the sizes.
template <typename T>
T* AllocTable(size_t count) {
  return static_cast<T*>(LocalAlloc(LPTR, sizeof(T) * count));
}

template <typename T>
void Release(T*& table) {
  if (table) {
    LocalFree(table);
    table = nullptr;
  }
}

}  // namespace

bool MakeAppTables() {
  AppContext& c = appContext;
  c.lineOffsets = AllocTable<uint32_t>(size_t(c.mcount) + 1);
  if (c.lineOffsets == nullptr) {
    ReportFatal(5, 0, 0);
    return false;
  }
  // Both factors are widened before multiplying: 9 books of 64 characters give 577 characters with
  // the extra one.
  c.bookNames = AllocTable<WCHAR>(size_t(c.bcount) * size_t(c.bnlen) + 1);
  if (c.bookNames == nullptr) {
    ReportFatal(5, 0, 3);
    return false;
  }
  bookFileSizes = AllocTable<int32_t>(size_t(c.bcount));
  if (bookFileSizes == nullptr) {
    ReportFatal(5, 0, 4);
    return false;
  }
  return true;
}

void ReleaseAppTables() {
  Release(appContext.lineOffsets);
  Release(appContext.bookNames);
  Release(bookFileSizes);
}

bool MakeCanvas() {
  TextCanvas* made = AllocTable<TextCanvas>(1);
  if (made != nullptr) {
    made->memDC = nullptr;
    made->lastScreen = 0;
    made->capacity = uint32_t(appContext.llen);
    made->lineCount = 0;
    made->lineLengths = AllocTable<int32_t>(size_t(appContext.llen) + 1);
    // The record goes too when its line table fails, so canvas is either complete or null.
    if (made->lineLengths == nullptr) Release(made);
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
  // The back buffer and line table are reached through the record, so it goes last.
  ReleaseBackBuffer();
  Release(canvas->lineLengths);
  Release(canvas);
}
