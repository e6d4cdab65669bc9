// Internal: what the parts of the shell (menu bar, popup menu, boxes, dialogs, resources) and
// the screen need from each other. Nothing here is seen by the application.
#pragma once

#include "platform/window/objects.h"

namespace plat::shell {

// The look of the device's own chrome, shared so the taskbar, soft keys and boxes match.
inline constexpr COLORREF kTaskbarColor = RGB(0x10, 0x2C, 0x78);   // dark blue
inline constexpr COLORREF kBarColor = RGB(0x28, 0x28, 0x28);       // soft-key bar
inline constexpr COLORREF kBarTextColor = RGB(0xFF, 0xFF, 0xFF);
inline constexpr COLORREF kHighlightColor = RGB(0x24, 0x5C, 0xD0);
inline constexpr COLORREF kGrayTextColor = RGB(0x80, 0x80, 0x80);
inline constexpr COLORREF kButtonColor = RGB(0xD8, 0xD8, 0xD8);

// resources.cpp: draws the icon's best image scaled into r of the device context (nearest
// neighbour; mask pixels left as they are). Does nothing for a null icon or device context.
void drawIcon(HDC hdc, HICON icon, const RECT& r);

// dialogs.cpp: true when the dialog asked for the taskbar's OK button (WS_EX_CAPTIONOKBTN or
// SHIDIF_DONEBUTTON). False for any other window.
bool dialogWantsOk(HWND hwnd);
// Keeps the SHIDIF_* flags SHInitDialog was given for the dialog (its OK button, its own
// empty menu bar). Ignored for a window that is not a dialog.
void setDialogFlags(HWND dialog, DWORD flags);

// menus.cpp: the popup menu window.
// Opens menu above the menu bar at its right edge, first item highlighted; a chosen item is
// posted as WM_COMMAND to commandTarget. Closes one that is open first.
HWND openPopup(HMENU menu, HWND menuBar, HWND commandTarget);
// The open popup menu window, or null.
HWND openPopupWindow();
// Closes the open popup menu, if any, without a command.
void closePopup();
// True when menu names a live menu record.
bool isMenu(HMENU menu);

// Each part's share of resetShell().
void resetResources();
void resetMenus();
void resetAccelerators();

// Small drawing helpers over GDI for the shell's windows.
void fillRect(HDC hdc, const RECT& r, COLORREF color);
// Draws one line of text with its top-left at (x, y), or centred in [left, right) when centred.
void drawLine(HDC hdc, const wchar_t* text, int x, int y, int right, bool centred, COLORREF fg,
              COLORREF bg);
// Height of a line of the device context's font (24 when it cannot tell), and the width of
// count characters of text in it (-1: up to the terminator).
int lineHeight(HDC hdc);
int textWidth(HDC hdc, const wchar_t* text, int count = -1);

}  // namespace plat::shell
