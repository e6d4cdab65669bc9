// The output files of the platform options: which are standard streams, the check before the
// start that refuses anything but a regular file (or none) and a link another user planted in
// a sticky folder, and the open that makes the same refusal when the file appeared since.
#include "platform/host/outputs.h"

#include "platform/host/regular_file.h"
#include "platform/host/settings.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace plat::outputs {

int standardStream(const std::string& path) {
  if (path == "/dev/stdout") return STDOUT_FILENO;
  if (path == "/dev/stderr") return STDERR_FILENO;
  return -1;
}

namespace {

// Whether the link at linkPath may be followed by this user, by the rule of the kernel's own
// protection (fs.protected_symlinks): a link in a sticky folder that anyone may write in is
// followed only when it is this user's or the folder owner's. Any other link may be followed.
bool mayFollow(const std::string& linkPath, const struct stat& link) {
  const size_t slash = linkPath.rfind('/');
  const std::string folder = slash == std::string::npos ? "."
                             : slash == 0               ? "/"
                                                        : linkPath.substr(0, slash);
  struct stat dir{};
  if (stat(folder.c_str(), &dir) != 0) return false;
  const bool shared = (dir.st_mode & S_ISVTX) && (dir.st_mode & S_IWOTH);
  return !shared || link.st_uid == geteuid() || link.st_uid == dir.st_uid;
}

// The first link on the way to path (each part of it, the last included) that another user
// planted in a sticky, world-writable folder; empty when there is none.
std::string plantedLink(const std::string& path) {
  for (size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
    const std::string part = path.substr(0, end);
    struct stat st{};
    if (!part.empty() && lstat(part.c_str(), &st) == 0 && S_ISLNK(st.st_mode) &&
        !mayFollow(part, st))
      return part;
    if (end == std::string::npos) return {};
  }
}

}  // namespace

std::string refusal(const std::string& path) {
  if (standardStream(path) >= 0) return {};
  if (const std::string link = plantedLink(path); !link.empty())
    return link + " is another user's link in a folder anyone may write in; it is not followed";
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode)) return {};
  return path + " is " + fileKind(st.st_mode) + ", not a file";
}

std::string checkOptions() {
  const Settings& s = settings();
  const struct {
    const char* option;
    const std::string& path;
  } outputs[] = {{"--text-log", s.textLog}, {"--trace", s.trace}, {"--call-counts", s.callCounts}};
  for (const auto& o : outputs) {
    if (o.path.empty()) continue;
    if (std::string why = refusal(o.path); !why.empty()) return std::string(o.option) + ": " + why;
  }
  signal(SIGPIPE, SIG_IGN);
  return {};
}

std::FILE* open(const std::string& path) {
  if (const int stream = standardStream(path); stream >= 0) {
    const int fd = fcntl(stream, F_DUPFD_CLOEXEC, 3);
    std::FILE* f = fd < 0 ? nullptr : fdopen(fd, "w");
    if (!f && fd >= 0) close(fd);
    return f;
  }
  // A link planted since the check is not followed either. Without blocking, so that a FIFO put
  // there since the check fails instead of hanging.
  const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  int fd = ::open(path.c_str(), flags | O_NOFOLLOW, 0666);
  if (fd < 0 && errno == ELOOP) {
    if (!plantedLink(path).empty()) {
      errno = EACCES;
      return nullptr;
    }
    fd = ::open(path.c_str(), flags, 0666);
  } else if (fd >= 0 && !plantedLink(path).empty()) {
    close(fd);  // a folder on the way was a planted link
    errno = EACCES;
    return nullptr;
  }
  if (fd < 0) return nullptr;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || ftruncate(fd, 0) != 0) {
    close(fd);
    errno = EINVAL;
    return nullptr;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  std::FILE* f = fdopen(fd, "w");
  if (!f) close(fd);
  return f;
}

}  // namespace plat::outputs
