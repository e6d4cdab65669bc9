// Composing and presenting one 480x640 device frame on the headless backend: the taskbar, a
// main window with a screen of text, the menu bar with its soft keys and an open popup menu.
#include "platform/window/screen.h"
#include "platform/host/settings.h"
#include "platform/testing/testing.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// Puts up a main window, a menu bar and an open popup once, from resource tables declared here,
// then times presenting that unchanged scene. The window procedure supplies the page of text, and
// the tables are joined by number: the menu bar, its menu and the button captions are all looked
// up by id in the instance's resources.
LRESULT CALLBACK pageProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_PAINT) return DefWindowProcW(hwnd, message, wParam, lParam);
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  for (int line = 0; line < 20; ++line) {
    // Rows are 26 pixels high and touch: row 0 spans 4 to 30, and row 19 ends at 524.
    RECT r{4, 4 + line * 26, 476, 30 + line * 26};
    DrawTextW(dc, L"PAGE 12/240 MISS:3 単語暗記帳 question and answer", -1, &r, DT_LEFT);
  }
  EndPaint(hwnd, &ps);
  return 0;
}

// MF_END closes a level: the first entry ends the top level, and the last ends the popup under it.
const MENU_ITEM_RES kMenu[] = {
    {MF_POPUP | MF_END, 0, L"MENU"},
    {MF_STRING, 1, L"やりなおし"},
    {MF_STRING | MF_CHECKED, 2, L"ランダム"},
    {MF_SEPARATOR, 0, nullptr},
    {MF_STRING | MF_END, 3, L"終了"},
};
const SHMENUBAR_BUTTON_RES kButtons[] = {
    {I_IMAGENONE, 10, TBSTATE_ENABLED, TBSTYLE_AUTOSIZE, 1, NOMENU},
    {I_IMAGENONE, 11, TBSTATE_ENABLED, TBSTYLE_DROPDOWN | TBSTYLE_AUTOSIZE, 2, 0},
};
const SHMENUBAR_RES kBar = {5, 2, kButtons};
const RESOURCE_ENTRY kResources[] = {
    {RT_STRING, MAKEINTRESOURCEW(1), L"ENTER", sizeof(L"ENTER")},
    {RT_STRING, MAKEINTRESOURCEW(2), L"MENU", sizeof(L"MENU")},
    {RT_MENU, MAKEINTRESOURCEW(5), kMenu, sizeof kMenu},
    {RT_SHMENUBAR, MAKEINTRESOURCEW(5), &kBar, sizeof kBar},
};

void BM_ComposeAndPresentFrame(benchmark::State& state) {
  // The library may call this function several times while settling the iteration count, so each
  // call starts from a reset platform.
  plat::testing::reset();
  static HINSTANCE__ instance{kResources, sizeof kResources / sizeof kResources[0]};
  WNDCLASSW wc{};
  wc.lpfnWndProc = pageProc;
  wc.hInstance = &instance;
  wc.lpszClassName = L"Page";
  RegisterClassW(&wc);
  HWND main = CreateWindowExW(0, L"Page", L"Tavelko", WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT,
                              CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, &instance, nullptr);
  SHMENUBARINFO info{};
  info.hwndParent = main;
  info.nToolBarId = 5;
  info.hInstRes = &instance;
  SHCreateMenuBar(&info);
  SendMessageW(info.hwndMB, WM_KEYDOWN, VK_F2, 0);  // open the popup menu
  // Handles the messages left by the setup before timing starts.
  plat::testing::runUntilIdle();

  for (auto _ : state) {
    // Nothing changes between iterations, so without this mark the next call would have no frame
    // to present.
    plat::screen::markChanged();
    plat::screen::presentIfChanged();
    benchmark::DoNotOptimize(plat::screen::lastFrame().pixels.data());
  }
  state.counters["texts"] = double(plat::screen::lastFrame().runs.size());
  plat::testing::reset();
}
BENCHMARK(BM_ComposeAndPresentFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
