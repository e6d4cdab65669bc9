// Opening and reading the files the program takes in (books, limits, progress, side
// files, word lists, the font cache, scripts) so that no kind of file can make it wait.
//
// The open never blocks: a FIFO without a writer or a device would otherwise hold the program
// in open() or read() for ever. Only a regular file is taken; anything else is refused with the
// kind of file it is, for a one-line message.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace plat {

// "a folder", "a FIFO", "a device", "a socket", or "not a regular file", for a file's st_mode
// that is not a regular file's; empty for a regular file.
std::string fileKind(mode_t mode);

// Opens path read-only without blocking on it, and keeps it only when it is a regular file: the
// descriptor (close-on-exec, blocking reads from then on), or -1 with errno set, the open's own
// error or EISDIR for a folder and EINVAL for any other file that is not regular, with why set
// to one line without the path ("it is a FIFO, not a file", "No such file or directory").
int openRegularFile(const std::string& path, std::string* why = nullptr);

// The whole regular file at path into out: as openRegularFile, then read to its end. False with
// errno and why set when it cannot be opened or read, or holds more than limit bytes (EFBIG,
// "it holds more than LIMIT bytes").
bool readRegularFile(const std::string& path, std::string& out, size_t limit = SIZE_MAX,
                     std::string* why = nullptr);

}  // namespace plat
