#include "tests/support/app_state.h"

#include "app/context.h"
#include "drill/missed_words.h"
#include "platform/host/settings.h"
#include "platform/testing/testing.h"

#include <cstring>
#include <cwchar>

void ResetAppState(const std::string& folder) {
  plat::testing::reset();
  plat::testing::setAutoAnswerBoxes(true);
  plat::settings().programFolder = folder;

  std::memset(&appContext, 0, sizeof appContext);
  std::memset(&drillProgress, 0, sizeof drillProgress);
  mainWindow = nullptr;
  errorShown = 0;
  bookFileSizes = nullptr;
  loadTimerId = 0;
  loadAborted = 0;
  loadJob = nullptr;
  canvas = nullptr;
  ReleaseMissedWords();

  // The module path up to its last backslash: "/a/b" gives "\a\b", "/" gives "".
  std::wstring dir;
  for (unsigned char c : folder) dir += (c == '/') ? L'\\' : wchar_t(c);
  if (dir == L"\\") dir.clear();
  wcsncpy(appContext.exeDir, dir.c_str(), kPathCapacity - 1);
}

void ReleaseAppTables() {
  LocalFree(appContext.bookNames);
  LocalFree(appContext.lineOffsets);
  LocalFree(bookFileSizes);
  LocalFree(drillProgress.bookSelected);
  appContext.bookNames = nullptr;
  appContext.lineOffsets = nullptr;
  bookFileSizes = nullptr;
  drillProgress.bookSelected = nullptr;
}
