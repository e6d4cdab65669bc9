// The menu behind the right soft key, the menu bar description and the accelerators.
#include "res/resource_data.h"
#include "res/resource_ids.h"

// One popup; its items follow it, the last of each level carrying MF_END. "ランダム" starts
// checked; window creation replaces the mark with the stored order.
const MENU_ITEM_RES kMainMenu[] = {
    {MF_POPUP | MF_END, 0, L"MENU"},
    {MF_STRING, IDM_RESTART, L"やりなおし"},
    {MF_STRING, IDM_BOOKS, L"単語ファイル"},
    {MF_STRING | MF_CHECKED, IDM_RANDOM, L"ランダム"},
    {MF_STRING, IDM_ABOUT, L"バージョン情報"},
    {MF_SEPARATOR, 0, nullptr},
    {MF_STRING | MF_END, IDM_EXIT, L"終了"},
};
const DWORD kMainMenuSize = sizeof kMainMenu;

namespace {
const SHMENUBAR_BUTTON_RES kMenuBarButtons[] = {
    // Left soft key: a plain button that sends ENTER.
    {I_IMAGENONE, IDM_ENTER, TBSTATE_ENABLED, TBSTYLE_AUTOSIZE, IDS_ENTER, NOMENU},
    // Right soft key: opens popup 0 of menu 102.
    {I_IMAGENONE, IDM_ABOUT_KEY, TBSTATE_ENABLED, TBSTYLE_DROPDOWN | TBSTYLE_AUTOSIZE, IDS_MENU,
     0},
};
}  // namespace

const SHMENUBAR_RES kMenuBar = {IDM_MENU, WORD(sizeof kMenuBarButtons / sizeof kMenuBarButtons[0]),
                                kMenuBarButtons};

const ACCEL kAccelerators[] = {
    {FVIRTKEY | FNOINVERT | FCONTROL, 'A', IDM_ABOUT_KEY},
    {FVIRTKEY | FNOINVERT | FCONTROL | FLAST, 'Q', IDM_ENTER},
};
const DWORD kAcceleratorsSize = sizeof kAccelerators;
