// The backend in use. The platform's entry sets it once before anything runs, and tests set
// theirs in their reset; a part of the platform that asks before then is a fault, reported
// loudly rather than hidden behind a backend made up on the spot.
#include "platform/backends/backend.h"

#include <cstdio>
#include <cstdlib>

namespace plat {
namespace {

std::unique_ptr<Backend>& current() {
  static std::unique_ptr<Backend> b;
  return b;
}

}  // namespace

Backend& backend() {
  auto& b = current();
  if (!b) {
    std::fprintf(stderr, "tavelko: the platform was used before its backend was set\n");
    std::abort();
  }
  return *b;
}

void setBackend(std::unique_ptr<Backend> b) { current() = std::move(b); }

}  // namespace plat
