// The About box: the icon, the version line and a notice line.
#include "res/resource_data.h"
#include "res/resource_ids.h"

namespace {

// An icon static with this bit shows the image at its own size.
constexpr DWORD kIconRealSize = 0x800;

const DLGITEM_RES kAboutItems[] = {
    {WS_CHILD | WS_VISIBLE | SS_ICON | kIconRealSize, 12, 12, 20, 20, IDC_ABOUT_ICON, L"STATIC",
     MAKEINTRESOURCEW(IDI_APP)},
    {WS_CHILD | WS_VISIBLE | WS_GROUP | SS_LEFT | SS_NOPREFIX, 12, 36, 88, 8, IDC_ABOUT_VERSION,
     L"STATIC", L"Tavelko Version 1.0.1"},
    {WS_CHILD | WS_VISIBLE | WS_GROUP | SS_LEFT, 12, 48, 66, 8, IDC_ABOUT_NOTICE, L"STATIC",
     L"単語暗記帳 Linux"},
};

}  // namespace

const DLGTEMPLATE_RES kAboutDialog = {
    DWORD(WS_POPUP | WS_CAPTION | DS_SETFONT),
    DWORD(WS_EX_CAPTIONOKBTN),
    0, 0, 156, 129,
    L"バージョン情報",
    9,
    L"MS UI Gothic",
    WORD(sizeof kAboutItems / sizeof kAboutItems[0]),
    kAboutItems,
};
