// Internal: what the parts of the shell (menu bar, popup menu, boxes, dialogs, resources, the
// taskbar) need from each other, and the taskbar's start. Nothing here is seen by the
// application.
#pragma once

#include "platform/window/objects.h"

namespace plat::shell {

// resources.cpp: draws the icon's best image scaled into r of the device context (nearest
// neighbour; mask pixels left as they are). Does nothing for a null icon or device context.
void drawIcon(HDC hdc, HICON icon, const RECT& r);

// dialogs.cpp: true when the dialog asked for the taskbar's OK button (WS_EX_CAPTIONOKBTN or
// SHIDIF_DONEBUTTON). False for any other window.
bool dialogWantsOk(HWND hwnd);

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

// taskbar.cpp: gives the screen the taskbar to compose above the windows, and the taps on it.
// The platform's start and the tests' reset call it.
void installTaskbar();

// Each part's share of resetShell().
void resetTaskbar();
void resetResources();
void resetMenus();
void resetAccelerators();

}  // namespace plat::shell
