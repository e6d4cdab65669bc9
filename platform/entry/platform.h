// The platform's entry, the top of its layers: options, the backend, the module's resources,
// the taskbar, then WinMain. main() calls it.
#pragma once

#include "platform/win32.h"

#include <cstddef>

typedef int(WINAPI* WinMainProc)(HINSTANCE, HINSTANCE, LPWSTR, int);

// What the platform is told about the application it runs.
struct PlatformApp {
  const RESOURCE_ENTRY* resources = nullptr;  // the module's resources
  size_t resourceCount = 0;
  WinMainProc winMain = nullptr;
  int iconId = 0;                 // the group icon the desktop window shows; 0 for none
  const char* title = "";         // the desktop window's title, UTF-8
  const char* windowClass = "";   // its X11 class (WM_CLASS), as the desktop file names it
  const char* appId = "";         // its Wayland application id: the desktop file's name
  const char* moduleName = "";    // the executable's file name as GetModuleFileNameW shows it
  const char* version = "";       // what --version prints, "tavelko 1.0.1"
};

// Parses the platform options (see --help), makes and starts the backend, and runs
// app.winMain with an instance that holds app's resources. Returns the process exit status:
// winMain's result, or 2 after a one-line error on standard error for a bad option, a missing
// program folder or a backend that cannot start.
int PlatformMain(int argc, char** argv, const PlatformApp& app);
