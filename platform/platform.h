// The platform's entry: options, the backend, the module's resources, then WinMain.
#pragma once

#include "win32.h"

#include <cstddef>

typedef int(WINAPI* WinMainProc)(HINSTANCE, HINSTANCE, LPWSTR, int);

// Parses the platform options (--help, --headless, --dir, --script, --text-log, --screen,
// --dpi, --scale, --codepage, --ticks, --fail), starts the backend, and runs winMain with an
// instance that holds the given resources. Returns the process exit status: winMain's result,
// or 2 after a one-line error on standard error for a bad option or a missing program folder.
int PlatformMain(int argc, char** argv, const RESOURCE_ENTRY* resources, size_t resourceCount,
                 WinMainProc winMain);
