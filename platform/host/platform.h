// The platform's entry: options, the backend, the module's resources, then WinMain.
#pragma once

#include "platform/win32.h"

#include <cstddef>

typedef int(WINAPI* WinMainProc)(HINSTANCE, HINSTANCE, LPWSTR, int);

// Parses the platform options (--help, --headless, --dir, --script, --text-log, --screen,
// --dpi, --scale, --codepage, --ticks, --fail, --fixed-font, --call-counts), starts the backend, and runs winMain with an
// instance that holds the given resources. Returns the process exit status: winMain's result,
// or 2 after a one-line error on standard error for a bad option or a missing program folder.
int PlatformMain(int argc, char** argv, const RESOURCE_ENTRY* resources, size_t resourceCount,
                 WinMainProc winMain);

namespace plat {
// With --call-counts FILE: writes one line "CALL N" per faultable call (the names of
// faults::name) with how often it was called. PlatformMain calls it when WinMain returns, and
// the loop when the input ends. Does nothing without the option.
void writeCallCounts();
}  // namespace plat
