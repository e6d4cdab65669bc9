// Surfaces: the 32-bit pixels that windows and bitmaps own, with the text runs drawn into them.
#include "platform/gdi/surface.h"

#include <sys/mman.h>

#include <algorithm>
#include <new>

namespace plat {

namespace {

// From this size on a buffer is a mapping of its own. The sanitizer builds keep every buffer on
// their heap, which checks the bytes around it.
#if defined(__SANITIZE_ADDRESS__)
#define TAVELKO_HEAP_PIXELS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TAVELKO_HEAP_PIXELS 1
#endif
#endif
#ifdef TAVELKO_HEAP_PIXELS
constexpr size_t kMappedMinimum = SIZE_MAX;
#else
constexpr size_t kMappedMinimum = size_t(256) << 10;
#endif

}  // namespace

void* allocatePixels(size_t bytes) {
  if (bytes < kMappedMinimum) return ::operator new(bytes);
  void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE,
                 -1, 0);
  if (p == MAP_FAILED) throw std::bad_alloc();
  return p;
}

void releasePixels(void* p, size_t bytes) {
  if (bytes < kMappedMinimum)
    ::operator delete(p);
  else
    munmap(p, bytes);
}

void Surface::resize(int w, int h, uint32_t fill) {
  width = std::max(0, w);
  height = std::max(0, h);
  pixels.assign(size_t(width) * size_t(height), fill);
  runs.clear();
}

void Surface::dropRunsIn(const RECT& r) {
  if (r.right <= r.left || r.bottom <= r.top || runs.empty()) return;
  std::erase_if(runs, [&](const TextRun& t) {
    return t.x >= r.left && t.x < r.right && t.y >= r.top && t.y < r.bottom;
  });
}

}  // namespace plat
