// One running instance per program folder, across processes.
//
// The first top-level application window that has a class and a title is announced on a
// Unix-domain stream socket, "tavelko-<hash of the program folder>.sock", in the user's runtime
// directory ($XDG_RUNTIME_DIR, else /tmp/tavelko-<uid>, made with mode 0700; either must be a
// directory of the user's that nobody else can enter). A small thread answers on it, so that a
// second process gets its answer even while this one waits for input:
//
//   "find\t<class>\t<title>\n"  -> "yes\n" or "no\n"   (each name "=text" in UTF-8, or "*": any)
//   "raise\n"                  -> "ok\n"               (the window comes to the front)
//
// Both ends check the peer's user id (SO_PEERCRED) before they believe or obey it. A raise is
// only noted by the thread; the user-interface thread carries it out when it next takes a
// message (serviceRequests), so windows are touched by one thread only. A socket file without
// a listener is stale (its process died) and is removed.
#include "platform/host/instance.h"

#include "platform/host/settings.h"
#include "platform/host/utf8.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

namespace plat::instance {
namespace {

constexpr int kTimeoutMs = 2000;  // a peer that does not answer within this is not there

struct Announced {
  std::mutex lock;            // guards the names, read by the answering thread
  std::string className;      // UTF-8
  std::string title;
  bool alive = false;         // the window still exists
};

struct InstanceState {
  HWND window = nullptr;          // the announced window (user-interface thread only)
  Announced names;
  int listenFd = -1;
  int stopPipe[2] = {-1, -1};     // a byte here ends the answering thread
  std::string path;               // the socket this process listens on
  std::thread answering;
  std::atomic<bool> raiseRequested{false};
  bool exitHook = false;          // reset() is registered with atexit
  HWND__ remote;                  // what FindWindowW returns for another process's window
  std::string remotePath;         // that process's socket
};

InstanceState& state() {
  static InstanceState s;
  return s;
}

std::string utf8(const wchar_t* text) { return toUtf8Lossy(text); }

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

bool privateDir(const std::string& dir) {
  struct stat st{};
  return lstat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid() &&
         (st.st_mode & 077) == 0;
}

// The directory of the sockets; made when create is set. Empty when there is no safe one.
std::string socketDir(bool create) {
  const char* xdg = std::getenv("XDG_RUNTIME_DIR");
  if (xdg && xdg[0] == '/' && privateDir(xdg)) return xdg;
  std::string dir = "/tmp/tavelko-" + std::to_string(getuid());
  if (create && mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return {};
  return privateDir(dir) ? dir : std::string();
}

std::string pathFor(bool create) {
  const std::string& folder = settings().programFolder;
  if (folder.empty()) return {};
  std::string dir = socketDir(create);
  if (dir.empty()) return {};
  uint64_t h = 1469598103934665603ull;  // FNV-1a
  for (unsigned char c : folder) h = (h ^ c) * 1099511628211ull;
  char name[64];
  std::snprintf(name, sizeof name, "/tavelko-%016llx.sock", static_cast<unsigned long long>(h));
  std::string path = dir + name;
  if (path.size() >= sizeof(sockaddr_un{}.sun_path)) return {};
  return path;
}

sockaddr_un addressOf(const std::string& path) {
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  std::memcpy(a.sun_path, path.c_str(), path.size() + 1);
  return a;
}

bool peerIsUs(int fd) {
  ucred cred{};
  socklen_t len = sizeof cred;
  return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == getuid();
}

void setTimeouts(int fd) {
  timeval tv{kTimeoutMs / 1000, (kTimeoutMs % 1000) * 1000};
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

std::string answer(const std::string& request) {
  auto& s = state();
  if (request == "raise") {
    std::lock_guard<std::mutex> hold(s.names.lock);
    if (!s.names.alive) return "no\n";
    s.raiseRequested = true;
    return "ok\n";
  }
  if (request.rfind("find\t", 0) == 0) {
    size_t tab = request.find('\t', 5);
    if (tab == std::string::npos) return "no\n";
    std::string cls = request.substr(5, tab - 5), title = request.substr(tab + 1);
    std::lock_guard<std::mutex> hold(s.names.lock);
    bool yes = s.names.alive && matches(cls, s.names.className) && matches(title, s.names.title);
    return yes ? "yes\n" : "no\n";
  }
  return "no\n";
}

void answerLoop(int listenFd, int stopFd) {
  for (;;) {
    pollfd fds[2] = {{listenFd, POLLIN, 0}, {stopFd, POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[1].revents) return;
    if (!(fds[0].revents & POLLIN)) continue;
    int fd = accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    setTimeouts(fd);
    std::string request;
    if (peerIsUs(fd) && readLine(fd, request)) sendAll(fd, answer(request));
    close(fd);
  }
}

// Connects to the socket at path; -1 when nobody listens there. A stale socket of ours is
// removed on the way.
int connectTo(const std::string& path) {
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_un a = addressOf(path);
  if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    int err = errno;
    close(fd);
    struct stat st{};
    if (err == ECONNREFUSED && lstat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode) &&
        st.st_uid == getuid())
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

std::string ask(const std::string& path, const std::string& request) {
  int fd = connectTo(path);
  if (fd < 0) return {};
  std::string reply;
  if (!sendAll(fd, request) || !readLine(fd, reply)) reply.clear();
  close(fd);
  return reply;
}

void exitHook() { reset(); }

void startAnswering(HWND hwnd) {
  auto& s = state();
  std::string path = pathFor(true);
  if (path.empty()) return;
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return;
  sockaddr_un a = addressOf(path);
  bool bound = bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  if (!bound && errno == EADDRINUSE) {
    int other = connectTo(path);  // removes the socket when it is stale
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
    s.names.className = utf8(hwnd->className.c_str());
    s.names.title = utf8(hwnd->title.c_str());
    s.names.alive = true;
  }
  s.answering = std::thread(answerLoop, s.listenFd, s.stopPipe[0]);
  if (!s.exitHook) {
    s.exitHook = true;
    std::atexit(exitHook);
  }
}

}  // namespace

void windowCreated(HWND hwnd) {
  auto& s = state();
  if (s.listenFd >= 0 || s.window || hwnd->className.empty() || hwnd->title.empty()) return;
  startAnswering(hwnd);
}

void windowChanged(HWND hwnd) {
  auto& s = state();
  if (hwnd != s.window) return;
  std::lock_guard<std::mutex> hold(s.names.lock);
  s.names.title = utf8(hwnd->title.c_str());
}

void windowDestroyed(HWND hwnd) {
  auto& s = state();
  if (hwnd != s.window) return;
  s.window = nullptr;
  std::lock_guard<std::mutex> hold(s.names.lock);
  s.names.alive = false;
}

HWND findRemote(LPCWSTR className, LPCWSTR title) {
  auto& s = state();
  if (s.listenFd >= 0) return nullptr;  // this process is the running instance
  std::string path = pathFor(false), cls, name;
  if (path.empty() || !field(className, cls) || !field(title, name)) return nullptr;
  if (ask(path, "find\t" + cls + "\t" + name + "\n") != "yes") return nullptr;
  s.remotePath = path;
  s.remote.className = className ? className : L"";
  s.remote.title = title ? title : L"";
  return &s.remote;
}

bool isRemote(HWND hwnd) { return hwnd && hwnd == &state().remote; }

bool raiseRemote(HWND hwnd) {
  auto& s = state();
  if (!isRemote(hwnd) || s.remotePath.empty()) return false;
  return ask(s.remotePath, "raise\n") == "ok";
}

std::string socketPath() { return pathFor(false); }

void serviceRequests() {
  auto& s = state();
  if (s.raiseRequested.exchange(false) && s.window) SetForegroundWindow(s.window);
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
