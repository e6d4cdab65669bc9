// Stand-ins for the shell functions not written yet, so that everything links meanwhile.
// Each is deleted when its real definition lands; the file goes when it is empty.
#include "platform/win32.h"

#pragma GCC diagnostic ignored "-Wunused-parameter"

BOOL SHCreateMenuBar(SHMENUBARINFO* info) { return {}; }
BOOL GetMenuItemInfoW(HMENU menu, UINT item, BOOL byPosition, LPMENUITEMINFOW info) { return {}; }
DWORD CheckMenuItem(HMENU menu, UINT item, UINT flags) { return {}; }
HMENU LoadMenuW(HINSTANCE instance, LPCWSTR name) { return {}; }
HMENU GetSubMenu(HMENU menu, int position) { return {}; }
BOOL DestroyMenu(HMENU menu) { return {}; }
HACCEL LoadAcceleratorsW(HINSTANCE instance, LPCWSTR name) { return {}; }
int TranslateAcceleratorW(HWND hwnd, HACCEL table, LPMSG msg) { return {}; }
int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) { return {}; }
INT_PTR DialogBoxIndirectParamW(HINSTANCE instance, LPCDLGTEMPLATEW dialogTemplate, HWND owner,
                                DLGPROC dialogProc, LPARAM initParam) { return {}; }
BOOL EndDialog(HWND dialog, INT_PTR result) { return {}; }

#include "platform/shell_internal.h"

namespace plat::shell {
bool dialogWantsOk(HWND) { return false; }
void setDialogFlags(HWND, DWORD) {}
HWND openPopup(HMENU, HWND, HWND) { return nullptr; }
HWND openPopupWindow() { return nullptr; }
void closePopup() {}
bool isMenu(HMENU) { return false; }
void resetMenus() {}
void resetAccelerators() {}
void resetDialogs() {}
}  // namespace plat::shell
