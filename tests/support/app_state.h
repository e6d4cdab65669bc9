// The application's state as at process start, for tests, fuzz targets and benchmarks that drive
// its parts in-process (no GoogleTest needed).
#pragma once

#include <string>

// Resets the platform (boxes answered at once), points it at the program folder (POSIX path; may
// be empty), zeroes the context, the progress record and the globals beside them, and sets exeDir
// as InitContext derives it from the folder.
void ResetAppState(const std::string& folder);

// Releases the tables sized by the limits (book names, book sizes, line offsets, selection flags)
// and clears their pointers; any of them may be missing.
void ReleaseAppTables();
