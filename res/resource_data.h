// The resources that res/ defines, gathered into the module's table by module_resources.cpp.
#pragma once

#include "platform/win32.h"

#include <cstddef>

extern const MENU_ITEM_RES kMainMenu[];      // menu 102
extern const DWORD kMainMenuSize;            // bytes of the whole array
extern const SHMENUBAR_RES kMenuBar;         // menu bar description 102
extern const ACCEL kAccelerators[];          // accelerator table 2
extern const DWORD kAcceleratorsSize;
extern const DLGTEMPLATE_RES kAboutDialog;   // dialog 105
extern const ICON_RES kAppIcon;              // icon 101
