// Resource and command ids.
#pragma once

#include "platform/win32.h"

#include <cstddef>

#define IDS_TITLE 1
#define IDS_CLASS 2
#define IDM_MENU 102        // menu bar description and menu
#define IDS_ENTER 103
#define IDS_MENU 104
#define IDD_ABOUT 105
#define IDI_APP 101
#define IDA_ACCEL 2
#define IDC_ABOUT_ICON 201
#define IDC_ABOUT_VERSION 202
#define IDC_ABOUT_NOTICE 203

#define IDM_ENTER 40000
#define IDM_RESTART 32779
#define IDM_BOOKS 32777
#define IDM_RANDOM 32778
#define IDM_ABOUT 105
#define IDM_ABOUT_KEY 32772  // Ctrl+A and the right soft key
#define IDM_EXIT 32781

// The module's resource table (res/).
extern const RESOURCE_ENTRY kModuleResources[];
extern const size_t kModuleResourceCount;
