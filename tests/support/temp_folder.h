// Temporary folders for tests, fuzz targets and benchmarks.
#pragma once

#include <string>

// Makes a new, empty folder $TMPDIR/tavelko-NAME-XXXXXX (under /tmp when TMPDIR is unset or
// empty) and returns its path. Ends the process with a message when it cannot: nothing that
// asks for one can run without it.
std::string makeTempFolder(const std::string& name);
