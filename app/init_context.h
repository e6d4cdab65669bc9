// The application context at start-up and its release at teardown.
#pragma once

#include "platform/win32.h"

// Derives exeDir from the module path, sets the initial screen, reads the limits and makes the
// tables sized by them and the canvas. A failure is reported as fatal; the steps after it are
// skipped.
void InitContext();
// Stops a running load (its timer and any tick still queued) and releases the loader's job, the
// word data and the tables sized by the limits. Safe to run more than once.
void FreeContext(HWND hwnd);
