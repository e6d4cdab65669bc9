// The drill's progress record: made with its selection table at start-up, released at teardown,
// cleared when a drill ends or is started again.
#include "drill/drill.h"

#include <cstring>

bool MakeDrillProgress(DrillProgress& p, int32_t bcount) {
  std::memset(&p, 0, sizeof p);
  p.bookSelected = static_cast<int32_t*>(LocalAlloc(LPTR, sizeof(int32_t) * (size_t(bcount) + 1)));
  return p.bookSelected != nullptr;
}

void ReleaseDrillProgress(DrillProgress& p) {
  if (p.bookSelected) {
    LocalFree(p.bookSelected);
    p.bookSelected = nullptr;
  }
}

void ClearDrill(DrillProgress& p) {
  p.page = 0;
  p.total = 0;
  p.misses = 0;
}
