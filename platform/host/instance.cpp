// One running instance per program folder, across processes.
//
// The guard is a lock that the system takes atomically: flock on "tavelko-<hash>.lock" in the
// user's private directory, else on the program folder itself. The first process that asks for
// a running instance (FindWindowW) or makes a top-level window takes it and keeps it until it
// ends; any number of starts at once thus leave exactly one running. A process that finds the
// lock taken knows that another instance runs, whether or not it can reach it.
//
// The private directory is $XDG_RUNTIME_DIR, else $TMPDIR/tavelko-<uid> (/tmp without TMPDIR),
// made with mode 0700. It must be a directory (never a link, checked with lstat and opened
// without following one) that the user owns and nobody else can write; what another user
// planted there first is not used. Where there is none, a second start is still refused, and it
// says in one line on standard error that it cannot bring the first to the front.
//
// The holder of the lock announces its first top-level application window with a class and a
// title on a Unix-domain stream socket beside the lock, "tavelko-<hash>.sock". A thread answers
// on it, so that a second process gets its answer even while this one waits for input:
//
//   "find\t<class>\t<title>\n"  -> "yes\n", "no\n" (another window), or "wait\n" (no window now)
//   "raise\n"                  -> "ok\n" or "no\n"  (the window comes to the front)
//
// (each name "=text" in UTF-8, or "*": any). Both ends check the peer's user id (SO_PEERCRED)
// before they believe or obey it, and a peer that says nothing is dropped after a short time
// without holding up the others. A raise is only noted by the thread; the message loop asks
// for it when it next takes a message (takeRaiseRequest) and raises the window itself, so
// windows are touched by one thread only, and this file knows no more of them than their handle.
//
// Sections: [state] [private folder and lock] [socket] lines and peers, [answering] the running
// instance's thread, [asking] a second start's requests, [announcing] the window and its
// socket, [calls] what windows.cpp and the loop call.
#include "platform/host/instance.h"

#include "platform/host/settings.h"
#include "platform/host/utf8.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace plat::instance {
namespace {

// ---------------------------------------------------------------------------------------------
// [state]

constexpr int kReplyTimeoutMs = 2000;  // a running instance that does not answer within this
constexpr int kPeerTimeoutMs = 500;    // a peer that has not sent its request within this
constexpr int kStartWaitMs = 2000;     // how long a second start waits for the first's socket
constexpr size_t kMaxPeers = 16;       // requests served at once; more wait in the backlog

struct Announced {
  std::mutex lock;            // guards the names, read by the answering thread
  std::string className;      // UTF-8
  std::string title;
  bool alive = false;         // the window still exists
};

struct InstanceState {
  HWND window = nullptr;          // the announced window (user-interface thread only)
  Announced names;
  int lockFd = -1;                // the held lock of the program folder
  std::string lockPath;           // its file in the private directory (none: the folder itself)
  int listenFd = -1;
  int stopPipe[2] = {-1, -1};     // a byte here ends the answering thread
  std::string path;               // the socket this process listens on
  std::thread answering;
  std::atomic<bool> raiseRequested{false};
  std::atomic<void (*)()> wake{nullptr};  // makes the user-interface thread's wait return
  bool exitHook = false;          // reset() is registered with atexit
  std::string remotePath;         // the socket of the instance findRemote found; empty when it
                                  // cannot be reached
};

InstanceState& state() {
  static InstanceState s;
  return s;
}

std::string utf8(const wchar_t* text) { return toUtf8Lossy(text); }

uint64_t nowMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return uint64_t(ts.tv_sec) * 1000 + uint64_t(ts.tv_nsec) / 1000000;
}

// "*" for any, "=name" for a name; false when the name cannot travel in one request field.
bool field(const wchar_t* name, std::string& out) {
  if (!name) {
    out.assign(1, '*');
    return true;
  }
  std::string s = utf8(name);
  if (s.find_first_of("\t\n") != std::string::npos) return false;
  out = "=" + s;
  return true;
}

// ---------------------------------------------------------------------------------------------
// [private folder and lock]

// A directory of this user's that nobody else can write.
bool isPrivate(const struct stat& st) {
  return S_ISDIR(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & 022) == 0;
}

// Opens dir without following a link; -1 unless it is private.
int openPrivate(const std::string& dir) {
  struct stat st{};
  if (lstat(dir.c_str(), &st) != 0 || !isPrivate(st)) return -1;
  const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return -1;
  if (fstat(fd, &st) != 0 || !isPrivate(st)) {
    close(fd);
    return -1;
  }
  return fd;
}

// The private directory, opened (fd set) when there is one; made when create is set.
std::string privateDir(bool create, int& fd) {
  fd = -1;
  const char* xdg = std::getenv("XDG_RUNTIME_DIR");
  if (xdg && xdg[0] == '/' && (fd = openPrivate(xdg)) >= 0) return xdg;
  const char* tmp = std::getenv("TMPDIR");
  std::string dir = tmp && tmp[0] == '/' ? tmp : "/tmp";
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  dir += "/tavelko-" + std::to_string(geteuid());
  if (create) mkdir(dir.c_str(), 0700);
  if ((fd = openPrivate(dir)) >= 0) return dir;
  return {};
}

// "tavelko-<hash of the program folder>" and the suffix.
std::string nameFor(const std::string& folder, const char* suffix) {
  uint64_t h = 1469598103934665603ull;  // FNV-1a
  for (unsigned char c : folder) h = (h ^ c) * 1099511628211ull;
  char name[64];
  std::snprintf(name, sizeof name, "tavelko-%016llx%s", static_cast<unsigned long long>(h), suffix);
  return name;
}

std::string socketPathFor(bool create) {
  const std::string& folder = settings().programFolder;
  if (folder.empty()) return {};
  int dirFd = -1;
  std::string dir = privateDir(create, dirFd);
  if (dirFd >= 0) close(dirFd);
  if (dir.empty()) return {};
  std::string path = dir + "/" + nameFor(folder, ".sock");
  if (path.size() >= sizeof(sockaddr_un{}.sun_path)) return {};
  return path;
}

enum class Lock { Taken, Busy, None };

// Opens the lock file name in the private directory dirFd: a regular file of this user's.
int openLockFile(int dirFd, const std::string& name) {
  int fd = openat(dirFd, name.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600);
  struct stat st{};
  if (fd >= 0 && (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid())) {
    close(fd);
    fd = -1;
  }
  return fd;
}

// True when fd is still the file that name stands for in dirFd.
bool stillNamed(int dirFd, const std::string& name, int fd) {
  struct stat held{}, named{};
  return fstat(fd, &held) == 0 && fstatat(dirFd, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
         held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

// Takes the program folder's lock for this process unless another process holds it. None when
// no lock can be had at all (no program folder, or the system refuses locks).
//
// A holder removes its lock file as it ends, while it still holds it, so that the private
// directory does not fill with one file for every folder ever used. A start that opened the
// file just before and locks it afterwards holds a file that no longer has the name: it opens
// the name again.
Lock takeLock() {
  auto& s = state();
  if (s.lockFd >= 0) return Lock::Taken;
  const std::string& folder = settings().programFolder;
  if (folder.empty()) return Lock::None;
  int dirFd = -1;
  const std::string dir = privateDir(true, dirFd);
  const std::string name = nameFor(folder, ".lock");
  for (int tries = 0; tries < 100; ++tries) {
    const int fd = dirFd >= 0 ? openLockFile(dirFd, name)
                              : open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) break;
    int locked;
    while ((locked = flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
    }
    if (locked != 0) {
      const bool busy = errno == EWOULDBLOCK;
      close(fd);
      if (dirFd >= 0) close(dirFd);
      return busy ? Lock::Busy : Lock::None;
    }
    if (dirFd >= 0 && !stillNamed(dirFd, name, fd)) {
      close(fd);
      continue;
    }
    if (dirFd >= 0) {
      s.lockPath = dir + "/" + name;
      close(dirFd);
    }
    s.lockFd = fd;
    return Lock::Taken;
  }
  if (dirFd >= 0) close(dirFd);
  return Lock::None;
}

// ---------------------------------------------------------------------------------------------
// [socket]

sockaddr_un addressOf(const std::string& path) {
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  std::memcpy(a.sun_path, path.c_str(), path.size() + 1);
  return a;
}

bool peerIsUs(int fd) {
  ucred cred{};
  socklen_t len = sizeof cred;
  return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == geteuid();
}

void setTimeouts(int fd) {
  timeval tv{kReplyTimeoutMs / 1000, (kReplyTimeoutMs % 1000) * 1000};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

bool sendAll(int fd, const std::string& s) {
  size_t done = 0;
  while (done < s.size()) {
    ssize_t n = send(fd, s.data() + done, s.size() - done, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += size_t(n);
  }
  return true;
}

// One line, without its '\n'; false on timeout, error, or a line longer than 4 KB.
bool readLine(int fd, std::string& line) {
  line.clear();
  char c;
  while (line.size() < 4096) {
    ssize_t n = recv(fd, &c, 1, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    if (c == '\n') return true;
    line += c;
  }
  return false;
}

bool matches(const std::string& f, const std::string& value) {
  return f == "*" || (f.size() >= 1 && f[0] == '=' && f.compare(1, std::string::npos, value) == 0);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// [answering]

std::string answerRequest(const std::string& request) {
  auto& s = state();
  if (request == "raise") {
    std::lock_guard<std::mutex> hold(s.names.lock);
    if (!s.names.alive) return "no\n";
    s.raiseRequested = true;
    if (void (*wake)() = s.wake.load()) wake();  // the loop may be waiting for input
    return "ok\n";
  }
  if (request.rfind("find\t", 0) == 0) {
    size_t tab = request.find('\t', 5);
    if (tab == std::string::npos) return "no\n";
    std::string cls = request.substr(5, tab - 5), title = request.substr(tab + 1);
    std::lock_guard<std::mutex> hold(s.names.lock);
    if (!s.names.alive) return "wait\n";
    bool yes = matches(cls, s.names.className) && matches(title, s.names.title);
    return yes ? "yes\n" : "no\n";
  }
  return "no\n";
}

namespace {

struct Peer {
  int fd;
  uint64_t deadline;   // dropped when its request is not complete by then
  std::string request;
};

// Reads what peer has sent; true when it is done with (answered, gone, or too long).
bool serve(Peer& peer) {
  char buf[512];
  for (;;) {
    const ssize_t n = recv(peer.fd, buf, sizeof buf, MSG_DONTWAIT);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno != EAGAIN && errno != EWOULDBLOCK;
    if (n == 0) return true;
    peer.request.append(buf, size_t(n));
    if (const size_t end = peer.request.find('\n'); end != std::string::npos) {
      sendAll(peer.fd, answerRequest(peer.request.substr(0, end)));
      return true;
    }
    if (peer.request.size() > 4096) return true;
  }
}

void answerLoop(int listenFd, int stopFd) {
  std::vector<Peer> peers;
  for (;;) {
    std::vector<pollfd> fds = {{stopFd, POLLIN, 0},
                               {listenFd, short(peers.size() < kMaxPeers ? POLLIN : 0), 0}};
    uint64_t next = UINT64_MAX;
    for (const Peer& p : peers) {
      fds.push_back({p.fd, POLLIN, 0});
      next = std::min(next, p.deadline);
    }
    const uint64_t now = nowMs();
    const int wait = next == UINT64_MAX ? -1 : int(next > now ? next - now : 0);
    if (poll(fds.data(), fds.size(), wait) < 0 && errno != EINTR) break;
    if (fds[0].revents) break;
    for (size_t i = peers.size(); i-- > 0;) {
      const bool done = (fds[2 + i].revents && serve(peers[i])) || nowMs() >= peers[i].deadline;
      if (done) {
        close(peers[i].fd);
        peers.erase(peers.begin() + std::ptrdiff_t(i));
      }
    }
    if (fds[1].revents & POLLIN) {
      const int fd = accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      if (!peerIsUs(fd)) {
        close(fd);
        continue;
      }
      setTimeouts(fd);  // bounds the reply's send
      peers.push_back({fd, nowMs() + kPeerTimeoutMs, {}});
    }
  }
  for (const Peer& p : peers) close(p.fd);
}

// ---------------------------------------------------------------------------------------------
// [asking]

// Connects to the socket at path; -1 when nobody of this user's listens there. Without the
// lock's word on it, a stale socket of ours is removed on the way.
int connectTo(const std::string& path, bool removeStale) {
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_un a = addressOf(path);
  if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    int err = errno;
    close(fd);
    struct stat st{};
    if (removeStale && err == ECONNREFUSED && lstat(path.c_str(), &st) == 0 &&
        S_ISSOCK(st.st_mode) && st.st_uid == geteuid())
      unlink(path.c_str());
    return -1;
  }
  if (!peerIsUs(fd)) {
    close(fd);
    return -1;
  }
  setTimeouts(fd);
  return fd;
}

std::string ask(int fd, const std::string& request) {
  std::string reply;
  if (!sendAll(fd, request) || !readLine(fd, reply)) reply.clear();
  close(fd);
  return reply;
}

// Asks the instance that holds the lock. It may have no window to answer for yet, or no socket,
// while it is still starting: tries again for a while. With takeWhenFree, an instance that ended
// in the meantime leaves its lock to this process, and the reply is "free". Empty when no
// answer came.
std::string askRunning(const std::string& path, const std::string& request, bool takeWhenFree) {
  const uint64_t deadline = nowMs() + kStartWaitMs;
  for (;;) {
    const int fd = path.empty() ? -1 : connectTo(path, false);
    if (fd >= 0) {
      std::string reply = ask(fd, request);
      if (reply != "wait" || nowMs() >= deadline) return reply;
    } else if (path.empty() || nowMs() >= deadline) {
      return {};
    }
    if (takeWhenFree && takeLock() == Lock::Taken) return "free";
    const timespec pause{0, 10 * 1000 * 1000};
    nanosleep(&pause, nullptr);
  }
}

// ---------------------------------------------------------------------------------------------
// [announcing]

void exitHook() { reset(); }

void startAnswering(HWND hwnd, const std::wstring& className, const std::wstring& title) {
  auto& s = state();
  const Lock lock = takeLock();
  if (lock == Lock::Busy) return;  // another instance runs; it stays the one that answers
  std::string path = socketPathFor(true);
  if (path.empty()) return;
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return;
  // The lock's holder owns the name: a socket there was left by a process that died.
  if (lock == Lock::Taken) unlink(path.c_str());
  sockaddr_un a = addressOf(path);
  bool bound = bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  if (!bound && errno == EADDRINUSE) {
    int other = connectTo(path, true);  // removes the socket when it is stale
    if (other >= 0) {
      close(other);  // another instance got there first; it stays the one that answers
      close(fd);
      return;
    }
    bound = bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  }
  if (!bound || listen(fd, 8) != 0 || pipe2(s.stopPipe, O_CLOEXEC) != 0) {
    close(fd);
    return;
  }
  s.listenFd = fd;
  s.path = path;
  s.window = hwnd;
  {
    std::lock_guard<std::mutex> hold(s.names.lock);
    s.names.className = utf8(className.c_str());
    s.names.title = utf8(title.c_str());
    s.names.alive = true;
  }
  s.answering = std::thread(answerLoop, s.listenFd, s.stopPipe[0]);
  if (!s.exitHook) {
    s.exitHook = true;
    std::atexit(exitHook);
  }
}

bool foundRemote(const std::string& path) {
  state().remotePath = path;
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// [calls]

void windowCreated(HWND hwnd, const std::wstring& className, const std::wstring& title) {
  auto& s = state();
  if (s.listenFd >= 0 || s.window || className.empty() || title.empty()) return;
  startAnswering(hwnd, className, title);
}

void windowChanged(HWND hwnd, const std::wstring& title) {
  auto& s = state();
  if (hwnd != s.window) return;
  std::lock_guard<std::mutex> hold(s.names.lock);
  s.names.title = utf8(title.c_str());
}

void windowDestroyed(HWND hwnd) {
  auto& s = state();
  if (hwnd != s.window) return;
  s.window = nullptr;
  std::lock_guard<std::mutex> hold(s.names.lock);
  s.names.alive = false;
}

bool findRemote(LPCWSTR className, LPCWSTR title) {
  auto& s = state();
  if (s.listenFd >= 0) return false;  // this process is the running instance
  std::string cls, name;
  if (!field(className, cls) || !field(title, name)) return false;
  const std::string request = "find\t" + cls + "\t" + name + "\n";
  switch (takeLock()) {
    case Lock::Taken: {
      // This process is the instance now, and owns the socket's name: a socket there was left
      // by a process that died.
      if (const std::string path = socketPathFor(false); !path.empty()) unlink(path.c_str());
      return false;
    }
    case Lock::Busy: {
      // Another instance runs. Only a window of other names is not found; one that cannot be
      // reached is there all the same.
      const std::string path = socketPathFor(false);
      const std::string reply = askRunning(path, request, true);
      if (reply == "no" || reply == "free") return false;
      return foundRemote(reply == "yes" ? path : std::string());
    }
    case Lock::None: {
      const std::string path = socketPathFor(false);
      const int fd = path.empty() ? -1 : connectTo(path, true);
      if (fd < 0 || ask(fd, request) != "yes") return false;
      return foundRemote(path);
    }
  }
  return false;
}

bool raiseRemote() {
  auto& s = state();
  if (!s.remotePath.empty() && askRunning(s.remotePath, "raise\n", false) == "ok") return true;
  std::fprintf(stderr,
               "tavelko: another instance runs in %s; it cannot be brought to the front\n",
               settings().programFolder.c_str());
  return false;
}

std::string socketPath() { return socketPathFor(false); }

bool lockFolder(const std::string& folder) {
  if (settings().programFolder.empty()) settings().programFolder = folder;
  if (settings().programFolder != folder) return false;
  const Lock lock = takeLock();
  auto& s = state();
  if (lock == Lock::Taken && !s.exitHook) {  // its file goes when the process ends
    s.exitHook = true;
    std::atexit(exitHook);
  }
  return lock != Lock::Busy;
}

void setWake(void (*wake)()) { state().wake = wake; }

HWND takeRaiseRequest() {
  auto& s = state();
  return s.raiseRequested.exchange(false) ? s.window : nullptr;
}

void reset() {
  auto& s = state();
  if (s.answering.joinable()) {
    char stop = 1;
    (void)!write(s.stopPipe[1], &stop, 1);
    s.answering.join();
  }
  for (int* fd : {&s.listenFd, &s.stopPipe[0], &s.stopPipe[1]})
    if (*fd >= 0) {
      close(*fd);
      *fd = -1;
    }
  if (!s.path.empty()) unlink(s.path.c_str());
  // The lock goes last: the next holder must not find this process's socket in use.
  if (s.lockFd >= 0) {
    // Removed while still held: a start that locks it afterwards finds the name gone.
    if (!s.lockPath.empty()) unlink(s.lockPath.c_str());
    close(s.lockFd);
    s.lockFd = -1;
  }
  s.lockPath.clear();
  s.path.clear();
  s.window = nullptr;
  s.raiseRequested = false;
  s.remotePath.clear();
  std::lock_guard<std::mutex> hold(s.names.lock);
  s.names.className.clear();
  s.names.title.clear();
  s.names.alive = false;
}

}  // namespace plat::instance
