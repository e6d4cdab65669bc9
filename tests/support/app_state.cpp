#include "tests/support/app_state.h"

#include "state/context.h"
#include "drill/side_files.h"
#include "platform/host/settings.h"
#include "platform/testing/testing.h"

#include <cwchar>

void ResetAppState(const std::string& folder) {
  plat::testing::reset();
  plat::testing::setAutoAnswerBoxes(true);
  plat::settings().programFolder = folder;

  ReleaseSideFiles();
  ResetAppGlobals();

  // The module path up to its last backslash: "/a/b" gives "\a\b", "/" gives "".
  std::wstring dir;
  for (unsigned char c : folder) dir += (c == '/') ? L'\\' : wchar_t(c);
  if (dir == L"\\") dir.clear();
  wcsncpy(appContext.exeDir, dir.c_str(), kPathCapacity - 1);
}
