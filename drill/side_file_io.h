// The side files beside the progress file (tavelko.missed, tavelko.names): read whole, and
// written whole through the same replace as the progress file, at the moments it is saved.
// Nothing here reports a failure: a side file never stops the drill or changes what it shows.
#pragma once

#include "platform/win32.h"

#include <string>
#include <string_view>

// Reads the file exeDir + suffix (suffix as for BuildPath, e.g. L"\\tavelko.names") into bytes.
// False when it is missing, cannot be read in full, or is larger than limit bytes.
bool ReadSideFile(const WCHAR* suffix, DWORD limit, std::string& bytes);

// Writes bytes as the file exeDir + suffix: the old file stays until the new one is written
// whole and closed. False when it was not written.
bool WriteSideFile(const WCHAR* suffix, std::string_view bytes);
