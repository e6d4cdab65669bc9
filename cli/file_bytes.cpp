// Reading the files that the commands take in whole.
#include "cli/file_bytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

bool ReadFileBytes(const std::string& path, std::string& out, std::string& error,
                   size_t limit) {
  auto fail = [&error](int fd, int e) {
    if (fd >= 0) close(fd);
    error = std::strerror(e);
    errno = e;
    return false;
  };
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return fail(-1, errno);
  struct stat st{};
  if (fstat(fd, &st) != 0) return fail(fd, errno);
  if (!S_ISREG(st.st_mode)) return fail(fd, EISDIR);
  if (uint64_t(st.st_size) > limit) return fail(fd, EFBIG);
  out.resize(size_t(st.st_size));
  size_t done = 0;
  while (true) {
    if (done == out.size()) out.resize(out.size() + 65536);  // it grew while being read
    const ssize_t n = read(fd, out.data() + done, out.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail(fd, errno);
    if (n == 0) break;
    done += size_t(n);
  }
  close(fd);
  out.resize(done);
  if (done > limit) return fail(-1, EFBIG);
  return true;
}
