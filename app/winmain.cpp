// The process entry: the single-instance check, the window class and the main window, and the
// message loop with the accelerators.
#include "state/context.h"
#include "app/main_window.h"
#include "display/text_canvas.h"
#include "state/tables.h"
#include "res/resource_ids.h"

namespace {

constexpr int kStringCapacity = 100;

}  // namespace

BOOL InitInstance(HINSTANCE hInstance, int nCmdShow) {
  appContext.hInstance = hInstance;
  SHInitExtraControls();

  WCHAR title[kStringCapacity] = {};
  WCHAR className[kStringCapacity] = {};
  LoadStringW(hInstance, IDS_TITLE, title, kStringCapacity);
  LoadStringW(hInstance, IDS_CLASS, className, kStringCapacity);

  // Another copy is running in this program folder: bring it up and end without a window and
  // without touching any file.
  if (HWND running = FindWindowW(className, title)) {
    SetForegroundWindow(reinterpret_cast<HWND>(reinterpret_cast<UINT_PTR>(running) | 1));
    return FALSE;
  }

  WNDCLASSW wc = {};
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = MainWndProc;
  wc.cbClsExtra = 0;
  wc.cbWndExtra = 0;
  wc.hInstance = hInstance;
  wc.hIcon = LoadIconW(hInstance, MAKEINTRESOURCEW(IDI_APP));
  wc.hCursor = nullptr;
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  wc.lpszMenuName = nullptr;
  wc.lpszClassName = className;
  if (!RegisterClassW(&wc)) return FALSE;

  // WM_CREATE runs inside: the menu bar, the context and the tables.
  HWND hwnd = CreateWindowExW(0, className, title, WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT,
                              CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, hInstance, nullptr);
  if (hwnd == nullptr) return FALSE;

  // Fit the window above the menu bar; without one it keeps its created size.
  if (appContext.hwndMenuBar) {
    RECT window;
    RECT menuBar;
    GetWindowRect(hwnd, &window);
    GetWindowRect(appContext.hwndMenuBar, &menuBar);
    window.bottom -= menuBar.bottom - menuBar.top;
    MoveWindow(hwnd, window.left, window.top, window.right - window.left,
               window.bottom - window.top, FALSE);
  }

  ShowWindow(hwnd, nCmdShow);
  UpdateWindow(hwnd);
  return TRUE;
}

namespace {

// Runs until WM_QUIT and returns its exit code. Accelerators are tried for every message,
// whichever window it is for.
int RunMessageLoop(HINSTANCE hInstance) {
  HACCEL accelerators = LoadAcceleratorsW(hInstance, MAKEINTRESOURCEW(IDA_ACCEL));
  MSG msg = {};
  while (GetMessageW(&msg, nullptr, 0, 0)) {
    if (!TranslateAcceleratorW(msg.hwnd, accelerators, &msg)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
  return int(msg.wParam);
}

}  // namespace

int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE /*hPrevInstance*/, LPWSTR /*lpCmdLine*/,
                   int nCmdShow) {
  ResetAppGlobals();
  const int result = InitInstance(hInstance, nCmdShow) ? RunMessageLoop(hInstance) : 0;
  // The canvas outlives the window, whose teardown may run while a composition is under way;
  // after the last message nothing composes any more.
  ReleaseCanvas();
  return result;
}
