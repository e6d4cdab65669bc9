#include "platform/host/outputs.h"

#include "platform/files/regular_file.h"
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

std::string refusal(const std::string& path) {
  if (standardStream(path) >= 0) return {};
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
  // Without blocking, so that a FIFO put there since the check fails instead of hanging.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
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
