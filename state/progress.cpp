// The drill's progress record: made with its selection table at start-up, released at teardown,
// cleared when a drill ends or is started again; and the word of a new page.
#include "state/progress.h"

#include "state/context.h"

#include <cstdlib>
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

void ChooseWord() {
  DrillProgress& p = *appContext.progress;
  if (p.randomOrder == 1) {
    // rand() is never negative, so the unsigned remainder equals the signed one. Without words
    // (which no loaded drill has) there is nothing to draw from.
    p.wordIndex = appContext.wordCount ? uint32_t(rand()) % appContext.wordCount : 0;
  } else {
    p.wordIndex = p.page;
  }
}
