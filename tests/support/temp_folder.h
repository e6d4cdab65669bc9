// Temporary folders for tests, fuzz targets and benchmarks.
#pragma once

#include <string>

// Makes a new, empty folder $TMPDIR/tavelko-NAME-XXXXXX (under /tmp when TMPDIR is unset or
// empty) and returns its path. Ends the process with a message when it cannot: nothing that
// asks for one can run without it.
std::string makeTempFolder(const std::string& name);
// A folder made as makeTempFolder makes one, and removed with all it holds when the process
// exits: for a fuzz target, which has no end of its own to clean up at.
std::string makeTempFolderRemovedAtExit(const std::string& name);
