// The module's resource table, handed to the platform at start: the string table, the menu,
// the menu bar description, the accelerators, the About box, the icon and the resolution marker.
#include "res/resource_data.h"
#include "res/resource_ids.h"

namespace {

// Marks the program as drawing for the screen's real resolution.
const WORD kHighResolutionAware = 1;

}  // namespace

#define INT_NAME(id) MAKEINTRESOURCEW(id)
#define STRING_ENTRY(id, text) {RT_STRING, INT_NAME(id), text, DWORD(sizeof(text))}

const RESOURCE_ENTRY kModuleResources[] = {
    STRING_ENTRY(IDS_TITLE, L"Tavelko"),  // the main window's title
    STRING_ENTRY(IDS_CLASS, L"KORVA"),    // its class name
    STRING_ENTRY(IDS_ENTER, L"ENTER"),    // the soft keys' labels
    STRING_ENTRY(IDS_MENU, L"MENU"),
    {RT_MENU, INT_NAME(IDM_MENU), kMainMenu, kMainMenuSize},
    {RT_SHMENUBAR, INT_NAME(IDM_MENU), &kMenuBar, DWORD(sizeof kMenuBar)},
    {RT_ACCELERATOR, INT_NAME(IDA_ACCEL), kAccelerators, kAcceleratorsSize},
    {RT_DIALOG, INT_NAME(IDD_ABOUT), &kAboutDialog, DWORD(sizeof kAboutDialog)},
    {RT_GROUP_ICON, INT_NAME(IDI_APP), &kAppIcon, DWORD(sizeof kAppIcon)},
    {RT_CEUX, L"HI_RES_AWARE", &kHighResolutionAware, DWORD(sizeof kHighResolutionAware)},
};
const size_t kModuleResourceCount = sizeof kModuleResources / sizeof kModuleResources[0];
