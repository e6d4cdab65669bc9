// Opening and reading the files the program takes in without blocking on them. See
// regular_file.h.
#include "platform/host/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace plat {

std::string fileKind(mode_t mode) {
  if (S_ISREG(mode)) return {};
  return S_ISDIR(mode)                          ? "a folder"
         : S_ISFIFO(mode)                       ? "a FIFO"
         : S_ISCHR(mode) || S_ISBLK(mode)       ? "a device"
         : S_ISSOCK(mode)                       ? "a socket"
                                                : "not a regular file";
}

int openRegularFile(const std::string& path, std::string* why) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    // Saved first, since building the message may change errno, which the caller reads after the
    // -1.
    const int e = errno;
    if (why) *why = std::strerror(e);
    errno = e;
    return -1;
  }
  struct stat st{};
  if (fstat(fd, &st) != 0) {
    const int e = errno;
    close(fd);
    if (why) *why = std::strerror(e);
    errno = e;
    return -1;
  }
  if (!S_ISREG(st.st_mode)) {
    close(fd);
    if (why) *why = "it is " + fileKind(st.st_mode) + ", not a file";
    errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    return -1;
  }
  // O_NONBLOCK was needed only so the open could not wait; the other status flags are kept.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

bool readRegularFile(const std::string& path, std::string& out, size_t limit, std::string* why) {
  out.clear();
  const int fd = openRegularFile(path, why);
  if (fd < 0) return false;
  auto fail = [&](int e, std::string reason) {
    close(fd);
    out.clear();
    if (why) *why = std::move(reason);
    errno = e;
    return false;
  };
  auto tooLarge = [&] {
    return fail(EFBIG, "it holds more than " + std::to_string(limit) + " bytes");
  };
  struct stat st{};
  if (fstat(fd, &st) != 0) return fail(errno, std::strerror(errno));
  // Refuses by the reported size before memory is taken for it; the loop checks again, as the file
  // can grow after fstat.
  if (uint64_t(st.st_size) > limit) return tooLarge();
  out.resize(size_t(st.st_size));
  size_t done = 0;
  while (true) {
    // Only a read of 0 ends the loop, so a full buffer is enlarged even when the file has not
    // grown: 10 bytes fill the first buffer, then a read at offset 10 of 65546 finds the end. A
    // file of exactly limit bytes passes the test below and gets that read too.
    if (done == out.size()) {
      if (done > limit) return tooLarge();
      out.resize(out.size() + 65536);  // it grew while being read
    }
    const ssize_t n = read(fd, out.data() + done, out.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail(errno, std::strerror(errno));
    if (n == 0) break;
    done += size_t(n);
  }
  // The last reads can pass the limit without filling the buffer, which the test in the loop does
  // not see.
  if (done > limit) return tooLarge();
  close(fd);
  out.resize(done);
  return true;
}

}  // namespace plat
