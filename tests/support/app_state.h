// The application's state as at process start, for tests, fuzz targets and benchmarks that drive
// its parts in-process (no GoogleTest needed).
#pragma once

#include <string>

// Resets the platform (boxes answered at once), points it at the program folder (POSIX path; may
// be empty), resets the application's globals and sets exeDir as InitContext derives it from the
// folder. XDG_STATE_HOME names a folder of the process's own, removed at its exit.
void ResetAppState(const std::string& folder);
