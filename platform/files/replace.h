// Internal: replacing a file whole, as CreateFileW with CREATE_ALWAYS does (files.cpp) and as a
// headless screenshot is written (png.cpp).
//
// The new bytes go to a temporary file beside the target, named ".<name>.<pid>-<n>.tmp", which
// is renamed over the target only when it is complete. A process killed half-way leaves its
// temporary behind; the next start removes the temporaries of processes that no longer run.
#pragma once

#include <string>

namespace plat::replace {

// Whether the file at path may be replaced, as Win32 would open it: a missing file may be made;
// an existing one must be a regular file that this user may read and write and that has a write
// bit (none set is the read-only attribute, which holds for root too). False otherwise.
bool allowed(const std::string& path);

// Creates a temporary file beside target, readable and writable by this user only while it is
// written. Returns its descriptor and sets temp to its path; -1 when it cannot be made.
int openBeside(const std::string& target, std::string& temp);

// Puts the complete temporary file in target's place: it takes the replaced file's mode and,
// where the system allows, its owner and group (a new file gets 0666 less the umask), is synced,
// and renamed over target. Closes fd in every case and removes temp when it fails.
bool commit(int fd, const std::string& temp, const std::string& target);

// Closes fd and removes temp: the bytes are dropped.
void discard(int fd, const std::string& temp);

// Removes from folder the temporary files of this naming that belong to this user and whose
// process no longer runs. Any other file is left alone.
void removeStale(const std::string& folder);

// Writes all of size bytes to fd, through interruptions; false on an error.
bool writeAll(int fd, const void* data, size_t size);

}  // namespace plat::replace
