// The backend in use. The platform's main sets it once; until then (a test that did not reset
// the platform) a headless backend with the real clock stands in, so nothing dereferences null.
#include "platform/backends/backend.h"
#include "platform/backends/headless.h"

namespace plat {
namespace {

std::unique_ptr<Backend>& current() {
  static std::unique_ptr<Backend> b;
  return b;
}

}  // namespace

Backend& backend() {
  auto& b = current();
  if (!b) b = makeHeadlessBackend();
  return *b;
}

void setBackend(std::unique_ptr<Backend> b) { current() = std::move(b); }

HeadlessBackend* headlessBackend() { return dynamic_cast<HeadlessBackend*>(&backend()); }

}  // namespace plat
