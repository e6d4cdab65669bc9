// A kill at a chosen step, for the tests of what a kill leaves: preloaded into the program
// (LD_PRELOAD), never linked into it. With TAVELKO_KILL_AT=N the process is killed (SIGKILL)
// just before its N-th call that changes what a folder holds: rename, renameat, renameat2,
// link, linkat, unlink, unlinkat. Without it every call goes through.
#include <dlfcn.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>

namespace {

std::atomic<long> steps{0};

void step() {
  static const long at = [] {
    const char* s = std::getenv("TAVELKO_KILL_AT");
    return s ? std::atol(s) : 0L;
  }();
  if (at > 0 && ++steps == at) kill(getpid(), SIGKILL);
}

template <typename F>
F real(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

int rename(const char* from, const char* to) {
  step();
  static const auto f = real<int (*)(const char*, const char*)>("rename");
  return f(from, to);
}

int renameat(int fromDir, const char* from, int toDir, const char* to) {
  step();
  static const auto f = real<int (*)(int, const char*, int, const char*)>("renameat");
  return f(fromDir, from, toDir, to);
}

int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned flags) {
  step();
  static const auto f =
      real<int (*)(int, const char*, int, const char*, unsigned)>("renameat2");
  return f(fromDir, from, toDir, to, flags);
}

int link(const char* from, const char* to) {
  step();
  static const auto f = real<int (*)(const char*, const char*)>("link");
  return f(from, to);
}

int linkat(int fromDir, const char* from, int toDir, const char* to, int flags) {
  step();
  static const auto f = real<int (*)(int, const char*, int, const char*, int)>("linkat");
  return f(fromDir, from, toDir, to, flags);
}

int unlink(const char* path) {
  step();
  static const auto f = real<int (*)(const char*)>("unlink");
  return f(path);
}

int unlinkat(int dir, const char* path, int flags) {
  step();
  static const auto f = real<int (*)(int, const char*, int)>("unlinkat");
  return f(dir, path, flags);
}

}  // extern "C"
