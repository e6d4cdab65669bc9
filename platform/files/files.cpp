// Files: CreateFileW, ReadFile, WriteFile, GetFileSize, SetFilePointer, FlushFileBuffers,
// CloseHandle, DeleteFileW, GetFileAttributesW, CreateDirectoryW, and the mapping of Win32 paths
// to POSIX paths.
//
// Three ways of opening are supported, the three the application uses: GENERIC_READ with
// OPEN_EXISTING (an existing regular file), GENERIC_WRITE with CREATE_ALWAYS, and
// FILE_APPEND_DATA with OPEN_ALWAYS (the review log: an existing regular file of this user's,
// never a link, or a new one of mode 0666 less the umask; each write goes at its end at once, and
// a short one stays short there, as a kill half-way through a write would leave it). A file
// created for writing is written to a temporary file beside its target and renamed over the
// target only when CloseHandle runs after every write succeeded in full; otherwise the temporary
// file is removed, so a failed save leaves the previous file as it was (unlike Windows, where the
// target is emptied at once); the replacing itself is replace.cpp's. As on Windows, CREATE_ALWAYS
// refuses a read-only file (no write bit) and one this user may not read or write, and leaves it
// as it is. The first CreateFileW in a program folder removes the temporary files that killed
// processes left there, before anything in it is read. A directory is never opened. Share
// modes, security attributes, flags and templates are ignored. Handles are small numbers kept in
// a table: a stale or foreign handle fails instead of reaching memory.
//
// Sections: Paths (Win32 to POSIX), Open files (the handle table and the three ways of opening,
// the transfer loop, the replace at the close), Win32 calls (CreateFileW to DeleteFileW).
#include "platform/host/faults.h"
#include "platform/files/paths.h"
#include "platform/host/regular_file.h"
#include "platform/files/replace.h"
#include "platform/host/settings.h"
#include "platform/host/state_reset.h"
#include "platform/host/utf8.h"
#include "platform/win32.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <map>

namespace plat {

// ---------------------------------------------------------------------------------------------
// Paths

bool toPosixPath(std::wstring_view path, std::string& out) {
  if (path.empty() || path.find(L'\0') != std::wstring_view::npos) return false;
  std::wstring slashed(path);
  for (wchar_t& c : slashed)
    if (c == L'\\') c = L'/';
  std::string utf8;
  if (!wideToUtf8(slashed, utf8)) return false;
  if (utf8[0] == '/') {
    out = std::move(utf8);
    return true;
  }
  const std::string& folder = settings().programFolder;
  if (folder.empty()) {
    out = std::move(utf8);
  } else {
    out = folder;
    if (out.back() != '/') out.push_back('/');
    out += utf8;
  }
  return true;
}

namespace {

// ---------------------------------------------------------------------------------------------
// Open files

struct OpenFile {
  int fd = -1;
  bool writing = false;
  bool appending = false; // writing: at the end of the file itself, no temporary
  bool failed = false;    // writing: a write failed or was short; the target stays untouched
  std::string target;     // writing: the file to replace on close
  std::string temp;       // writing: where the bytes go until then
};

struct FileTable {
  std::map<uintptr_t, OpenFile> open;  // live handles
  uintptr_t next = 1;                  // handle numbers are never reused
  std::string cleanedFolder;           // the program folder already rid of stale temporaries
};

FileTable& table() {
  static FileTable t;
  return t;
}

// File handles are (n << 4) | 4: never null, never INVALID_HANDLE_VALUE, and apart from the
// search handles of find.cpp, which use another low tag.
HANDLE makeHandle(uintptr_t n) { return reinterpret_cast<HANDLE>((n << 4) | 4); }

OpenFile* lookup(HANDLE h) {
  auto it = table().open.find(reinterpret_cast<uintptr_t>(h));
  return it == table().open.end() ? nullptr : &it->second;
}

HANDLE insert(OpenFile f) {
  const uintptr_t n = table().next++;
  HANDLE h = makeHandle(n);
  table().open.emplace(reinterpret_cast<uintptr_t>(h), std::move(f));
  return h;
}

HANDLE openForReading(const std::string& path) {
  const int fd = openRegularFile(path);
  if (fd < 0) return INVALID_HANDLE_VALUE;
  OpenFile f;
  f.fd = fd;
  return insert(std::move(f));
}

HANDLE openForReplacing(const std::string& path) {
  if (!replace::allowed(path)) return INVALID_HANDLE_VALUE;
  OpenFile f;
  f.fd = replace::openBeside(path, f.temp);
  if (f.fd < 0) return INVALID_HANDLE_VALUE;
  f.writing = true;
  f.target = path;
  return insert(std::move(f));
}

HANDLE openForAppending(const std::string& path) {
  // O_NONBLOCK so that a FIFO does not hang the open; only a regular file of this user's is kept
  // (the review log: one planted by another user in a shared folder is not written to).
  const int fd = open(path.c_str(),
                      O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY,
                      0666);
  if (fd < 0) return INVALID_HANDLE_VALUE;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid()) {
    close(fd);
    return INVALID_HANDLE_VALUE;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  OpenFile f;
  f.fd = fd;
  f.writing = true;
  f.appending = true;
  return insert(std::move(f));
}

// The open file behind a handle for ReadFile (writing false) or WriteFile; null for a handle
// that is not one, or not open that way. Sets *moved to 0 first.
OpenFile* opened(HANDLE h, bool writing, LPDWORD moved) {
  if (moved) *moved = 0;
  OpenFile* f = lookup(h);
  return f && f->writing == writing ? f : nullptr;
}

// Moves up to count bytes between f and buffer (written to it, or read into buffer), through
// interruptions; the bytes moved in done. False when a call failed. A read stops at the end.
bool transfer(const OpenFile& f, char* buffer, DWORD count, DWORD& done) {
  done = 0;
  while (done < count) {
    const ssize_t n = f.writing ? ::write(f.fd, buffer + done, count - done)
                                : ::read(f.fd, buffer + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    done += DWORD(n);
  }
  return true;
}

// Closes f; for a file written in full, puts it in its target's place. True on success.
bool finish(OpenFile& f) {
  if (!f.writing || f.appending) return close(f.fd) == 0;
  if (!f.failed) return replace::commit(f.fd, f.temp, f.target);
  replace::discard(f.fd, f.temp);
  return true;  // a discarded write is not a failure of the close: the failed write said so
}

// The temporaries that killed processes left in the program folder go before its files are
// read, once per folder.
void removeStaleOnce() {
  const std::string& folder = settings().programFolder;
  if (folder.empty() || folder == table().cleanedFolder) return;
  table().cleanedFolder = folder;
  replace::removeStale(folder);
}

}  // namespace

void resetFiles() {
  for (auto& [h, f] : table().open) {
    close(f.fd);
    if (f.writing) unlink(f.temp.c_str());
  }
  table().open.clear();
  table().cleanedFolder.clear();
  resetSearches();
}

}  // namespace plat

// ---------------------------------------------------------------------------------------------
// Win32 calls

using plat::faults::Call;
using plat::faults::Outcome;

HANDLE CreateFileW(LPCWSTR path, DWORD access, DWORD /*shareMode*/,
                   LPSECURITY_ATTRIBUTES /*security*/, DWORD creation, DWORD /*flags*/,
                   HANDLE /*templateFile*/) {
  if (plat::faults::check(Call::CreateFileW) != Outcome::Pass) return INVALID_HANDLE_VALUE;
  if (!path) return INVALID_HANDLE_VALUE;
  std::string posix;
  if (!plat::toPosixPath(path, posix)) return INVALID_HANDLE_VALUE;
  plat::removeStaleOnce();
  if (access == GENERIC_READ && creation == OPEN_EXISTING) return plat::openForReading(posix);
  if (access == GENERIC_WRITE && creation == CREATE_ALWAYS) return plat::openForReplacing(posix);
  if (access == FILE_APPEND_DATA && creation == OPEN_ALWAYS) return plat::openForAppending(posix);
  return INVALID_HANDLE_VALUE;
}

BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD toRead, LPDWORD read,
              LPOVERLAPPED /*overlapped*/) {
  const Outcome outcome = plat::faults::check(Call::ReadFile);
  plat::OpenFile* f = plat::opened(file, false, read);
  if (!f || (!buffer && toRead > 0) || outcome == Outcome::Fail) return FALSE;
  DWORD done = 0;
  const bool ok = plat::transfer(*f, static_cast<char*>(buffer),
                                 outcome == Outcome::Short ? toRead / 2 : toRead, done);
  if (read) *read = done;
  return ok ? TRUE : FALSE;
}

BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD toWrite, LPDWORD written,
               LPOVERLAPPED /*overlapped*/) {
  const Outcome outcome = plat::faults::check(Call::WriteFile);
  plat::OpenFile* f = plat::opened(file, true, written);
  if (!f) return FALSE;
  DWORD done = 0;
  // A write that fails or moves fewer bytes than asked keeps the target as it was.
  const bool ok = (buffer || toWrite == 0) && outcome != Outcome::Fail &&
                  plat::transfer(*f, static_cast<char*>(const_cast<void*>(buffer)),
                                 outcome == Outcome::Short ? toWrite / 2 : toWrite, done);
  if (!ok || done < toWrite) f->failed = true;
  if (written) *written = done;
  return ok ? TRUE : FALSE;
}

DWORD GetFileSize(HANDLE file, LPDWORD sizeHigh) {
  if (plat::faults::check(Call::GetFileSize) != Outcome::Pass) return INVALID_FILE_SIZE;
  plat::OpenFile* f = plat::lookup(file);
  struct stat st;
  if (!f || fstat(f->fd, &st) != 0) return INVALID_FILE_SIZE;
  const uint64_t size = uint64_t(st.st_size);
  if (sizeHigh) *sizeHigh = DWORD(size >> 32);
  return DWORD(size & 0xFFFFFFFFu);
}

DWORD SetFilePointer(HANDLE file, LONG distance, PLONG distanceHigh, DWORD method) {
  plat::OpenFile* f = plat::lookup(file);
  if (!f || f->writing || method > FILE_END) return INVALID_SET_FILE_POINTER;
  const int whence = method == FILE_BEGIN ? SEEK_SET : method == FILE_CURRENT ? SEEK_CUR : SEEK_END;
  // With distanceHigh the distance is 64 bits, high part first; without it, a signed 32-bit one.
  const int64_t move = distanceHigh
                           ? int64_t((uint64_t(uint32_t(*distanceHigh)) << 32) | uint32_t(distance))
                           : int64_t(distance);
  const off_t at = lseek(f->fd, off_t(move), whence);
  if (at < 0) return INVALID_SET_FILE_POINTER;
  if (distanceHigh) *distanceHigh = LONG(uint64_t(at) >> 32);
  return DWORD(uint64_t(at) & 0xFFFFFFFFu);
}

BOOL FlushFileBuffers(HANDLE file) {
  if (plat::faults::check(Call::FlushFileBuffers) != Outcome::Pass) return FALSE;
  plat::OpenFile* f = plat::lookup(file);
  if (!f || !f->writing) return FALSE;
  // A replaced file is synced when it is put in place; only an appended one has data here.
  if (!f->appending) return TRUE;
  while (fdatasync(f->fd) != 0) {
    if (errno != EINTR) return FALSE;
  }
  return TRUE;
}

BOOL CreateDirectoryW(LPCWSTR path, LPSECURITY_ATTRIBUTES /*security*/) {
  if (!path) return FALSE;
  std::string posix;
  if (!plat::toPosixPath(path, posix)) return FALSE;
  return mkdir(posix.c_str(), 0777) == 0 ? TRUE : FALSE;
}

BOOL CloseHandle(HANDLE handle) {
  auto& open = plat::table().open;
  auto it = open.find(reinterpret_cast<uintptr_t>(handle));
  if (it == open.end()) return FALSE;
  plat::OpenFile f = std::move(it->second);
  open.erase(it);
  return plat::finish(f) ? TRUE : FALSE;
}

DWORD GetFileAttributesW(LPCWSTR path) {
  std::string posix;
  struct stat st;
  if (!path || !plat::toPosixPath(path, posix) || lstat(posix.c_str(), &st) != 0)
    return INVALID_FILE_ATTRIBUTES;
  if (S_ISLNK(st.st_mode)) return FILE_ATTRIBUTE_REPARSE_POINT;
  if (S_ISDIR(st.st_mode)) return FILE_ATTRIBUTE_DIRECTORY;
  if (!S_ISREG(st.st_mode)) return FILE_ATTRIBUTE_DEVICE;
  return (st.st_mode & 0222) ? FILE_ATTRIBUTE_NORMAL : FILE_ATTRIBUTE_READONLY;
}

BOOL DeleteFileW(LPCWSTR path) {
  if (!path) return FALSE;
  std::string posix;
  if (!plat::toPosixPath(path, posix)) return FALSE;
  struct stat st;
  if (lstat(posix.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return FALSE;
  return unlink(posix.c_str()) == 0 ? TRUE : FALSE;
}
