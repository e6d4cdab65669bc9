// Stand-ins for the shell functions not written yet, so that everything links meanwhile.
// Each is deleted when its real definition lands; the file goes when it is empty.
#include "platform/win32.h"

#pragma GCC diagnostic ignored "-Wunused-parameter"

BOOL SHInitExtraControls(void) { return {}; }
BOOL SHCreateMenuBar(SHMENUBARINFO* info) { return {}; }
BOOL SHHandleWMActivate(HWND hwnd, WPARAM wParam, LPARAM lParam, SHACTIVATEINFO* info,
                        DWORD flags) { return {}; }
BOOL SHHandleWMSettingChange(HWND hwnd, WPARAM wParam, LPARAM lParam, SHACTIVATEINFO* info) { return {}; }
BOOL SHInitDialog(PSHINITDLGINFO info) { return {}; }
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
HRSRC FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type) { return {}; }
HGLOBAL LoadResource(HMODULE module, HRSRC resource) { return {}; }
DWORD SizeofResource(HMODULE module, HRSRC resource) { return {}; }
int LoadStringW(HINSTANCE instance, UINT id, LPWSTR buffer, int capacity) { return {}; }
HICON LoadIconW(HINSTANCE instance, LPCWSTR name) { return {}; }

#include "platform/screen.h"
#include "platform/testing.h"

namespace plat {
void resetShell() {}
void resetScreen() {}
namespace screen {
void markChanged() {}
void presentIfChanged() {}
const Surface& lastFrame() { static Surface s; return s; }
int width() { return 480; }
int height() { return 640; }
bool tapTaskbar(int, int) { return false; }
}  // namespace screen
}  // namespace plat
