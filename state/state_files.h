// The limits file and the progress file; one stateless global object.
#pragma once

#include <cstdint>
#include <string>

struct StateFileOps {
  // Sets the six limits: from tavelko.ini, else the defaults (writing the file when it cannot be
  // opened). 0 when the file was read (or, missing, written with the defaults), 1 after a
  // failure; the limits are valid in every case.
  int32_t LoadLimits();
  // Creates or replaces tavelko.ini with the six default lines (books/limits.h). 0 written, 1 failed.
  int32_t WriteDefaultLimits();
  // Writes tavelko.sav. 0 written, 1 failed after a fatal report.
  int32_t SaveProgress();
  // Reads tavelko.sav. 0 read, 1 no file (no report) or failed (after a report).
  int32_t LoadProgress();
};
extern StateFileOps StateFiles;

// The progress file's name, as a suffix of the program folder (see BuildPath).
inline constexpr wchar_t kProgressFile[] = L"\\tavelko.sav";

// The bytes SaveProgress writes for the record as it stands (the flags' bytes only when the
// table is there), for the side files that must name the progress saved with them.
std::string ProgressFileImage();
