// Paths of the files beside the executable.
#pragma once

#include "platform/win32.h"

// Builds exeDir + suffix in pathBuf. When it does not fit, pathBuf is left empty (so the file
// call that follows fails like any unopenable path) and the result is false.
bool BuildPath(const WCHAR* suffix);
