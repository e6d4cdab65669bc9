// The shell's helpers that the application calls around its windows, the box observer, and
// the reset of the shell's parts for tests.
//
// There is no input panel here, so the activation and setting-change helpers only keep the
// activation state in the caller's record. (SHInitDialog is the dialogs', in dialogs.cpp.)
#include "platform/host/state_reset.h"
#include "platform/shell/box_observer.h"
#include "platform/shell/shell_internal.h"

BOOL SHInitExtraControls(void) { return TRUE; }

BOOL SHHandleWMActivate(HWND, WPARAM wParam, LPARAM, SHACTIVATEINFO* info, DWORD) {
  if (info) info->fActive = LOWORD(wParam) != WA_INACTIVE ? 1u : 0u;
  return TRUE;
}

BOOL SHHandleWMSettingChange(HWND, WPARAM, LPARAM, SHACTIVATEINFO*) { return TRUE; }

namespace plat {

void resetShell() {
  shell::resetMenus();
  shell::resetAccelerators();
  shell::boxObserver() = nullptr;
  shell::resetResources();
  shell::resetTaskbar();
}

namespace shell {

BoxObserver& boxObserver() {
  static BoxObserver observer = nullptr;
  return observer;
}

}  // namespace shell
}  // namespace plat
