#include "tests/support/app_state.h"

#include "state/context.h"
#include "drill/side_files.h"
#include "platform/host/settings.h"
#include "platform/testing/testing.h"
#include "tests/support/temp_folder.h"

#include <cstdlib>
#include <cwchar>

void ResetAppState(const std::string& folder) {
  // The review log's device id is kept in a state folder of this process's, never the user's.
  static const std::string state = makeTempFolderRemovedAtExit("state");
  setenv("XDG_STATE_HOME", state.c_str(), 1);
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
