// The tables sized by the limits: made at start-up and released at the end, by the program and by
// the fixtures of the tests, fuzz targets and benchmarks alike.
#pragma once

#include "platform/win32.h"

#include <cstddef>

// A zero-filled table of count entries from LocalAlloc; null when it cannot be allocated.
template <typename T>
T* AllocTable(size_t count) {
  return static_cast<T*>(LocalAlloc(LPTR, sizeof(T) * count));
}

// Frees a table made by AllocTable and clears its pointer; safe when it is null.
template <typename T>
void ReleaseTable(T*& table) {
  if (table) {
    LocalFree(table);
    table = nullptr;
  }
}

// Makes lineOffsets (mcount + 1 entries), bookNames (bcount * bnlen + 1 characters) and
// bookFileSizes (bcount entries) for the limits in appContext, zero-filled, in that order. The
// first that cannot be allocated is reported as fatal (pa 0, 3 and 4) and the result is false;
// those made before it stay for ReleaseAppTables.
bool MakeAppTables();
// Releases lineOffsets, bookNames and bookFileSizes and clears their pointers; any of them may
// be missing.
void ReleaseAppTables();
