// The platform's entry: options, the backend, the module's resources, then WinMain.
#pragma once

#include "platform/win32.h"

#include <cstddef>
#include <string>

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

namespace plat {
// Writes "tavelko: message" as one line on standard error and returns the exit status 2: the
// one way the platform reports an option, start-up or script error.
int fail(const std::string& message);

// With --call-counts FILE: writes one line "CALL N" per faultable call (the names of
// faults::name) with how often it was called. PlatformMain calls it when WinMain returns, and
// the loop when the input ends. Does nothing without the option.
void writeCallCounts();
}  // namespace plat
