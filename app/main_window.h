// The main window: its creation, its procedure and its redraw, and the About box's procedure.
#pragma once

#include "platform/win32.h"

// Registers the class and makes the main window (its WM_CREATE makes the context and the
// tables), then fits it above the menu bar. FALSE when another copy runs in this program folder
// (it is brought up instead) or the window could not be made.
BOOL InitInstance(HINSTANCE hInstance, int nCmdShow);
LRESULT CALLBACK MainWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// The redraw step after a handler asked for it: composes the current screen into the back
// buffer and invalidates the window. Does nothing once a fatal error has been reported.
void RedrawScreen(HWND hwnd);
BOOL CALLBACK AboutDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
