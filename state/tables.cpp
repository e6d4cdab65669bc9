// The tables sized by the limits: their making and their release.
#include "state/tables.h"

#include "state/context.h"
#include "state/fatal.h"

bool MakeAppTables() {
  AppContext& c = appContext;
  // The cast comes before the + 1, so the addition is done in size_t.
  c.lineOffsets = AllocTable<uint32_t>(size_t(c.mcount) + 1);
  if (c.lineOffsets == nullptr) {
    ReportFatal(5, 0, 0);
    return false;
  }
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

// ReleaseTable skips a null pointer and nulls what it frees, so this works after a MakeAppTables
// that stopped early and may be called twice.
void ReleaseAppTables() {
  ReleaseTable(appContext.lineOffsets);
  ReleaseTable(appContext.bookNames);
  ReleaseTable(bookFileSizes);
}
