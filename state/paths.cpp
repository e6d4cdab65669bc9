// Paths of the files beside the executable.
#include "state/paths.h"

#include "state/context.h"

#include <cwchar>

bool BuildPath(const WCHAR* suffix) {
  WCHAR* buf = appContext.pathBuf;
  const size_t dirLen = wcsnlen(appContext.exeDir, kPathCapacity);
  const size_t suffixLen = wcslen(suffix);
  // wcsnlen returns kPathCapacity when it finds no terminator, and the first test rejects that.
  // Equality fails too, because the terminator needs an element.
  if (dirLen >= size_t(kPathCapacity) || dirLen + suffixLen >= size_t(kPathCapacity)) {
    buf[0] = L'\0';
    return false;
  }
  wmemmove(buf, appContext.exeDir, dirLen);
  wmemcpy(buf + dirLen, suffix, suffixLen + 1);
  return true;
}
