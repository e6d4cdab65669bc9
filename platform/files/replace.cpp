// Writing a file whole: the temporary file beside the target, its rename into place (over the
// target, or only where no file is), and the removal of the temporaries that killed processes
// left.
//
// Unlike Windows, where CREATE_ALWAYS empties the existing file at once, the old file stays as
// it was until the new one is complete. Like Windows, a read-only file is not replaced: on this
// system that is a file without any write bit, and it is refused to root as well.
#include "platform/files/replace.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace plat::replace {
namespace {

unsigned serial = 0;  // makes the temporaries of one process unique

constexpr std::string_view kTempPrefix = ".tavelko-";

std::string folderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// Makes the rename durable; a folder that cannot be synced is not an error of the save.
void syncFolder(const std::string& folder) {
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

mode_t newFileMode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

bool allDigits(std::string_view s) {
  return !s.empty() && s.find_first_not_of("0123456789") == std::string::npos;
}

// The process id in a temporary's name, ".tavelko-<pid>-<n>.tmp" or the older
// ".<name>.<pid>-<n>.tmp"; 0 for any other name.
pid_t ownerOf(std::string_view name) {
  if (name.size() < 8 || name[0] != '.' || !name.ends_with(".tmp")) return 0;
  const std::string_view stem = name.substr(0, name.size() - 4);
  const size_t dash = stem.rfind('-');
  if (dash == std::string_view::npos || !allDigits(stem.substr(dash + 1))) return 0;
  const std::string_view head = stem.substr(0, dash);
  std::string_view pid;
  if (head.starts_with(kTempPrefix) && allDigits(head.substr(kTempPrefix.size()))) {
    pid = head.substr(kTempPrefix.size());
  } else {
    const size_t dot = head.rfind('.');
    if (dot == 0 || dot == std::string_view::npos) return 0;
    pid = head.substr(dot + 1);
  }
  if (!allDigits(pid) || pid.size() > 9) return 0;
  return pid_t(std::atol(std::string(pid).c_str()));
}

// Renames temp to target only when no file is there; errno EEXIST when one is.
bool renameNoReplace(const std::string& temp, const std::string& target) {
  if (renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0)
    return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  // The file system has no such rename: a hard link takes the name only when it is free.
  if (link(temp.c_str(), target.c_str()) == 0) {
    unlink(temp.c_str());
    return true;
  }
  if (errno != EPERM && errno != EOPNOTSUPP) return false;
  // Nor hard links (as FAT): look, then rename. Two writers racing here can both succeed; no
  // call of such a file system can tell them apart.
  struct stat st;
  if (lstat(target.c_str(), &st) == 0) {
    errno = EEXIST;
    return false;
  }
  return rename(temp.c_str(), target.c_str()) == 0;
}

}  // namespace

bool allowed(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return errno == ENOENT;
  if (!S_ISREG(st.st_mode)) {
    errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    return false;
  }
  if ((st.st_mode & 0222) == 0) {
    errno = EACCES;
    return false;
  }
  return access(path.c_str(), R_OK | W_OK) == 0;
}

int openBeside(const std::string& target, std::string& temp) {
  const size_t slash = target.rfind('/');
  const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  if (base.empty() || base == "." || base == "..") {
    errno = EINVAL;
    return -1;
  }
  // The temporary's name does not grow with the target's, so a name of 255 bytes is written too.
  const std::string prefix = target.substr(0, slash == std::string::npos ? 0 : slash + 1) +
                             std::string(kTempPrefix) + std::to_string(getpid()) + "-";
  for (int attempt = 0; attempt < 100; ++attempt) {
    temp = prefix + std::to_string(serial++) + ".tmp";
    const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0600);
    if (fd >= 0) return fd;
    if (errno != EEXIST) break;
  }
  temp.clear();
  return -1;
}

bool commit(int fd, const std::string& temp, const std::string& target, WriteMode writeMode) {
  struct stat old;
  mode_t mode = newFileMode();
  if (writeMode == WriteMode::Replace && stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
    // The owner first: a change of owner clears the set-id bits that the mode then restores.
    if (fchown(fd, old.st_uid, old.st_gid) != 0) (void)!fchown(fd, uid_t(-1), old.st_gid);
    mode = old.st_mode & 07777;
  }
  bool ok = fchmod(fd, mode) == 0;
  ok = fsync(fd) == 0 && ok;
  ok = close(fd) == 0 && ok;
  if (ok) {
    ok = writeMode == WriteMode::Replace ? rename(temp.c_str(), target.c_str()) == 0
                                         : renameNoReplace(temp, target);
  }
  if (ok) {
    syncFolder(folderOf(target));
    return true;
  }
  const int error = errno;
  unlink(temp.c_str());
  errno = error;
  return false;
}

void discard(int fd, const std::string& temp) {
  const int error = errno;
  close(fd);
  unlink(temp.c_str());
  errno = error;
}

bool writeWhole(const std::string& posixPath, std::string_view bytes, WriteMode mode) {
  std::string temp;
  const int fd = openBeside(posixPath, temp);
  if (fd < 0) return false;
  if (!writeAll(fd, bytes.data(), bytes.size())) {
    discard(fd, temp);
    return false;
  }
  return commit(fd, temp, posixPath, mode);
}

void removeStale(const std::string& folder) {
  DIR* dir = opendir(folder.c_str());
  if (!dir) return;
  const int dirFd = dirfd(dir);
  while (const dirent* e = readdir(dir)) {
    const pid_t pid = ownerOf(e->d_name);
    if (pid <= 0 || pid == getpid()) continue;
    struct stat st;
    if (fstatat(dirFd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
        st.st_uid != geteuid())
      continue;
    // kill with no signal asks only whether the process exists.
    if (kill(pid, 0) != 0 && errno == ESRCH) unlinkat(dirFd, e->d_name, 0);
  }
  closedir(dir);
}

bool writeAll(int fd, const void* data, size_t size) {
  size_t done = 0;
  while (done < size) {
    const ssize_t n = write(fd, static_cast<const char*>(data) + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) errno = EIO;
    if (n <= 0) return false;
    done += size_t(n);
  }
  return true;
}

}  // namespace plat::replace
