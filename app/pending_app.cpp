// Stand-ins for the application shell's operations not written yet, so that everything links
// meanwhile. Each is deleted when its real definition lands; the file goes when it is empty.
#include "app/context.h"
#include "res/resource_ids.h"

#pragma GCC diagnostic ignored "-Wunused-parameter"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPWSTR, int) { return 0; }
BOOL InitInstance(HINSTANCE hInstance, int nCmdShow) { return FALSE; }
void InitContext() {}
void FreeContext(HWND hwnd) {}
LRESULT CALLBACK MainWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) { return 0; }
BOOL CALLBACK AboutDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) { return FALSE; }
int32_t InputHandlerOps::HandleCommand(HWND hwnd, WORD id, WORD code) { return 2; }
