// Reading the files that the commands take in whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The whole regular file at path (a POSIX path) into out, opened so that a FIFO or a device
// cannot make the command wait. False when it cannot be opened or read, is not a regular file
// (EISDIR for a folder, EINVAL for any other kind), or holds more than limit bytes (EFBIG):
// error then says why in a few words ("it is a FIFO, not a file", the system's text for
// errno), and errno stays set for callers that word the cause.
bool ReadFileBytes(const std::string& path, std::string& out, std::string& error,
                   size_t limit = SIZE_MAX);
