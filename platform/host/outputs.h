// Internal: the files that the platform options write (--text-log, --trace, --call-counts and
// the headless script's shots).
//
// Each must be a regular file or not exist yet; "/dev/stdout" and "/dev/stderr" stand for the
// process's standard streams, whatever those are. Anything else there, a folder, a FIFO or a
// device, is refused before the program starts, so that no write can hang on it, fail on it half
// way, or remove it.
//
// A link on the way to an output that another user owns in a sticky folder anyone may write in
// (/tmp) is not followed, as the kernel's own protection would not follow it where that is off:
// such a link is refused with the others, and open refuses it when it appears after the check.
#pragma once

#include <cstdio>
#include <string>

namespace plat::outputs {

// 1 or 2 for the paths of standard output and standard error, -1 for any other path.
int standardStream(const std::string& path);

// Empty when path can be written as an output file, else the one-line reason
// ("PATH is a folder, not a file", "LINK is another user's link in a folder anyone may write
// in; it is not followed").
std::string refusal(const std::string& path);

// Checks the output files of the options; empty when all can be written, else the reason for the
// first that cannot. From then on a pipe that closes is a failed write, which the writer
// reports, and no longer ends the process.
std::string checkOptions();

// Opens an output file for writing from its start: a standard stream (a duplicate of it, left
// as it is), else the regular file made or emptied. Null, with errno set, for anything else,
// also when the path has changed to one since it was checked.
std::FILE* open(const std::string& path);

}  // namespace plat::outputs
