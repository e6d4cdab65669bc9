// Writing a file whole: the one way the program replaces or makes a file, for the screenshots,
// the font cache, the files CreateFileW writes (files.cpp) and the books the commands write.
// The commands may include this header.
//
// The new bytes go to a temporary file beside the target, ".tavelko-<pid>-<n>.tmp" (short, so
// that any name the file system takes can be written), which is synced and renamed into place
// only when it is complete: a failure, or a process killed half-way, never leaves the target
// half-written. A killed process leaves its temporary behind; removeStale takes it away later.
//
//   if (!plat::replace::writeWhole(path, bytes)) report(std::strerror(errno));
//   if (!plat::replace::writeWhole(path, bytes, plat::replace::WriteMode::NoReplace) &&
//       errno == EEXIST) report("already there");
#pragma once

#include <string>
#include <string_view>

namespace plat::replace {

enum class WriteMode {
  Replace,    // the target, if there is one, is replaced; it keeps its mode, owner and group
  NoReplace,  // an existing target is never replaced, not even by a writer racing this one
};

// Writes bytes as the file at posixPath. True when the file holds them, synced. False with
// errno set otherwise (EEXIST: NoReplace found a file there), and the target is as it was.
bool writeWhole(const std::string& posixPath, std::string_view bytes,
                WriteMode mode = WriteMode::Replace);

// Whether the file at path may be replaced, as Win32 would open it: a missing file may be made;
// an existing one must be a regular file that this user may read and write and that has a write
// bit (none set is the read-only attribute, which holds for root too). False otherwise, with
// errno saying why (EISDIR for a folder, EACCES for a read-only file).
bool allowed(const std::string& path);

// Removes from folder the temporary files of this naming (and of the longer one used before,
// ".<name>.<pid>-<n>.tmp") that belong to this user and whose process no longer runs. Any other
// file is left alone.
void removeStale(const std::string& folder);

// The steps of writeWhole, for a writer whose bytes come in pieces (CreateFileW, WriteFile,
// CloseHandle). Call openBeside, then writeAll as often as needed, then commit or discard.

// Creates a temporary file beside target, readable and writable by this user only while it is
// written. Returns its descriptor and sets temp to its path; -1 with errno set when it cannot.
int openBeside(const std::string& target, std::string& temp);

// Writes all of size bytes to fd, through interruptions; false with errno set on an error.
bool writeAll(int fd, const void* data, size_t size);

// Puts the complete temporary file in target's place: Replace gives it the replaced file's mode
// and, where the system allows, its owner and group (a new file gets 0666 less the umask); it
// is synced and renamed into place. Closes fd in every case and removes temp when it fails
// (false, errno set).
bool commit(int fd, const std::string& temp, const std::string& target,
            WriteMode mode = WriteMode::Replace);

// Closes fd and removes temp: the bytes are dropped. errno is kept.
void discard(int fd, const std::string& temp);

}  // namespace plat::replace
