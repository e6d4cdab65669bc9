// The application's state as at process start, for tests, fuzz targets and benchmarks that drive
// its parts in-process (no GoogleTest needed).
#pragma once

#include <string>

// Resets the platform (boxes answered at once), points it at the program folder (POSIX path; may
// be empty), resets the application's globals and sets exeDir as InitContext derives it from the
// folder.
void ResetAppState(const std::string& folder);
