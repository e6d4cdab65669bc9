// LocalAlloc and LocalFree over the C heap and, for large zero-filled blocks, the system's pages.
//
// Only fixed blocks exist (LMEM_FIXED); LMEM_ZEROINIT (LPTR) zero-fills. A zero-filled block of
// kMappedMinimum bytes or more is a mapping of its own: the system hands out pages that are
// already zero, and a page costs nothing until it is touched, so a work buffer sized by a large
// limit costs what its text uses. (The heap would clear every byte of a block it reuses.) Live
// blocks are kept in a table with their mapped length, so that LocalFree of a pointer it never
// gave, or gave and already took back, fails (returns the pointer, as Windows does) instead of
// corrupting the heap. LocalAlloc is faultable.
#include "platform/host/faults.h"
#include "platform/host/sanitizer.h"
#include "platform/win32.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <unordered_map>

namespace {

// Below this the heap's own bookkeeping is cheaper than a mapping. The sanitizer builds keep
// every block on their own heap, which checks the bytes around it.
constexpr size_t kMappedMinimum = plat::kHeapChecked ? SIZE_MAX : size_t(256) << 10;

// Each live block and the length of its mapping (0 for a block of the heap).
std::unordered_map<void*, size_t>& liveBlocks() {
  static auto* blocks = new std::unordered_map<void*, size_t>;  // outlives static destructors
  return *blocks;
}

void release(void* p, size_t mapped) {
  if (mapped)
    munmap(p, mapped);
  else
    std::free(p);
}

}  // namespace

HLOCAL LocalAlloc(UINT flags, size_t bytes) {
  if (plat::faults::check(plat::faults::Call::LocalAlloc) != plat::faults::Outcome::Pass)
    return nullptr;
  // Sizes past PTRDIFF_MAX come from arithmetic that wrapped; no allocator could serve them.
  if (bytes > size_t(PTRDIFF_MAX)) return nullptr;
  const size_t n = bytes ? bytes : 1;
  void* p = nullptr;
  size_t mapped = 0;
  if ((flags & LMEM_ZEROINIT) && n >= kMappedMinimum) {
    p = mmap(nullptr, n, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return nullptr;
    mapped = n;
  } else {
    p = (flags & LMEM_ZEROINIT) ? std::calloc(1, n) : std::malloc(n);
    if (!p) return nullptr;
  }
  try {
    liveBlocks().emplace(p, mapped);
  } catch (...) {
    release(p, mapped);
    return nullptr;
  }
  return p;
}

HLOCAL LocalFree(HLOCAL memory) {
  if (!memory) return nullptr;
  auto& blocks = liveBlocks();
  auto it = blocks.find(memory);
  if (it == blocks.end()) return memory;
  const size_t mapped = it->second;
  blocks.erase(it);
  release(memory, mapped);
  return nullptr;
}
