// Internal window management shared by the platform's parts (windows.cpp owns it).
#pragma once

#include "platform/window/objects.h"

#include <vector>

namespace plat::wm {

// True for a handle that names a live window (not yet destroyed).
bool isWindow(HWND hwnd);
// True while messages can still be sent to the window: a live window, or one whose destroy
// steps are running (its WM_DESTROY and WM_NCDESTROY are sent after IsWindow turned false).
bool deliverable(HWND hwnd);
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
// Called when the device screen changes size: stores the new size in settings() and moves the
// windows as on a rotated device (those that filled the width keep filling it, bottom edges keep
// their distance from the screen's bottom, the menu bar stays at the bottom). Each resized
// window gets WM_SIZE and is invalidated.
void screenResized(int width, int height);

// The foreground window's application window: the foreground window when it is one of the
// application's, else its owner, else the topmost visible application window. Null when none.
HWND foregroundApp();
// The topmost visible message box or dialog, or null.
HWND modalBox();
// The menu bar window owned by app, or null.
HWND menuBarOf(HWND app);

// A call into a window procedure keeps the window's record alive: a window destroyed during
// the call is freed only when the last call on it has returned. Every retain needs a release.
void retain(HWND hwnd);
void release(HWND hwnd);

// The first visible window that needs painting (bottom of the z-order first, parents before
// children), or null.
HWND firstInvalid();
// Marks the window as painted without painting it.
void validate(HWND hwnd);
// Counts BeginPaint calls, so that the loop can tell a WM_PAINT handler that never painted
// (such a window is validated rather than painted forever).
unsigned paintSerial();

}  // namespace plat::wm
