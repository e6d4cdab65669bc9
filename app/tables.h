// The tables sized by the limits, and the text canvas: made at start-up and released at the end,
// by the program and by the fixtures of the tests, fuzz targets and benchmarks alike.
#pragma once

// Makes lineOffsets (mcount + 1 entries), bookNames (bcount * bnlen + 1 characters) and
// bookFileSizes (bcount entries) for the limits in appContext, zero-filled, in that order. The
// first that cannot be allocated is reported as fatal (pa 0, 3 and 4) and the result is false;
// those made before it stay for ReleaseAppTables.
bool MakeAppTables();
// Releases lineOffsets, bookNames and bookFileSizes and clears their pointers; any of them may
// be missing.
void ReleaseAppTables();

// Makes canvas for llen: an empty layout, a line table of llen + 1 entries (one more than the
// capacity, so a layout that counts a line past the last never writes outside it), no back
// buffer yet. A failed allocation is reported as fatal (pa 5) and the result is false, with
// canvas null.
bool MakeCanvas();
// Deletes the canvas's back buffer; the record and its line table stay, so that a composition
// under way when a fatal report runs the teardown still finds its canvas.
void ReleaseBackBuffer();
// Releases the canvas (its back buffer, its line table, the record) and clears canvas; safe
// without one.
void ReleaseCanvas();
