// LocalAlloc and LocalFree over the C heap.
//
// Only fixed blocks exist (LMEM_FIXED); LMEM_ZEROINIT (LPTR) zero-fills. Live blocks are kept in
// a table, so that LocalFree of a pointer it never gave, or gave and already took back, fails
// (returns the pointer, as Windows does) instead of corrupting the heap. LocalAlloc is faultable.
#include "platform/host/faults.h"
#include "platform/win32.h"

#include <cstdint>
#include <cstdlib>
#include <unordered_set>

namespace {

std::unordered_set<void*>& liveBlocks() {
  static auto* blocks = new std::unordered_set<void*>;  // outlives static destructors
  return *blocks;
}

}  // namespace

HLOCAL LocalAlloc(UINT flags, size_t bytes) {
  if (plat::faults::check(plat::faults::Call::LocalAlloc) != plat::faults::Outcome::Pass)
    return nullptr;
  // Sizes past PTRDIFF_MAX come from arithmetic that wrapped; no allocator could serve them.
  if (bytes > size_t(PTRDIFF_MAX)) return nullptr;
  const size_t n = bytes ? bytes : 1;
  void* p = (flags & LMEM_ZEROINIT) ? std::calloc(1, n) : std::malloc(n);
  if (!p) return nullptr;
  try {
    liveBlocks().insert(p);
  } catch (...) {
    std::free(p);
    return nullptr;
  }
  return p;
}

HLOCAL LocalFree(HLOCAL memory) {
  if (!memory) return nullptr;
  if (liveBlocks().erase(memory) == 0) return memory;
  std::free(memory);
  return nullptr;
}
