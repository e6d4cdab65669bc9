// Reading the files that the commands take in whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The whole regular file at path (a POSIX path) into out. False with errno set when it cannot
// be opened or read, is not a regular file (EISDIR), or holds more than limit bytes (EFBIG).
bool ReadFileBytes(const std::string& path, std::string& out, size_t limit = SIZE_MAX);
