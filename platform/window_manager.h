// Internal window management shared by the platform's parts (windows.cpp owns it).
#pragma once

#include "objects.h"

#include <vector>

namespace plat::wm {

// True for a handle that names a live window (not yet destroyed).
bool isWindow(HWND hwnd);
// Top-level windows, bottom to top. Popups, boxes and dialogs are put above their owner.
const std::vector<HWND>& zOrder();
// The window that receives keys: the topmost visible, enabled top-level window (a modal box or
// an open popup menu when there is one), else the foreground window.
HWND keyTarget();
// The topmost visible window (children included) whose screen rectangle holds the point.
HWND windowAt(int x, int y);
// Screen rectangle of a window (children: offset by their parents).
RECT screenRect(HWND hwnd);
// Creates a window of the platform's own (menu bar, popup menu, box, dialog, control) with a
// window procedure of the platform. WM_CREATE is sent as for CreateWindowExW.
HWND createPlatformWindow(WindowKind kind, const wchar_t* title, DWORD style, DWORD exStyle,
                          const RECT& rect, HWND parentOrOwner, WNDPROC proc,
                          HINSTANCE instance, UINT_PTR id = 0);
// Called when the device screen changes size: windows follow as on a rotated device.
void screenResized(int width, int height);

}  // namespace plat::wm
