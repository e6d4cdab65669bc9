// Surfaces: the 32-bit pixels that windows and bitmaps own, with the text runs drawn into them.
#include "platform/gdi/surface.h"

#include "platform/host/sanitizer.h"

#include <sys/mman.h>

#include <algorithm>
#include <new>
#include <vector>

namespace plat {

namespace {

// From this size on a buffer is a mapping of its own. The sanitizer builds keep every buffer on
// their heap, which checks the bytes around it.
constexpr size_t kMappedMinimum = plat::kHeapChecked ? SIZE_MAX : size_t(256) << 10;

// A mapping made ahead by preparePixels: free, or in use by a buffer of fewer bytes.
struct Prepared {
  void* at = nullptr;
  size_t bytes = 0;
  bool inUse = false;
};
std::vector<Prepared>& prepared() {
  static auto* list = new std::vector<Prepared>;  // outlives static destructors
  return *list;
}

void* populated(size_t bytes) {
  void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE,
                 -1, 0);
  return p == MAP_FAILED ? nullptr : p;
}

}  // namespace

void preparePixels(size_t bytes, int count) {
  if (bytes < kMappedMinimum) return;
  for (int i = 0; i < count; ++i)
    if (void* p = populated(bytes)) prepared().push_back(Prepared{p, bytes, false});
}

void* allocatePixels(size_t bytes) {
  if (bytes < kMappedMinimum) return ::operator new(bytes);
  for (Prepared& m : prepared())
    if (!m.inUse && m.bytes >= bytes) {
      m.inUse = true;
      return m.at;
    }
  void* p = populated(bytes);
  if (!p) throw std::bad_alloc();
  return p;
}

void releasePixels(void* p, size_t bytes) {
  if (bytes < kMappedMinimum) {
    ::operator delete(p);
    return;
  }
  for (Prepared& m : prepared())
    if (m.at == p) {
      m.inUse = false;  // kept for the next buffer that fits
      return;
    }
  munmap(p, bytes);
}

void Surface::resize(int w, int h, uint32_t fill) {
  width = std::max(0, w);
  height = std::max(0, h);
  pixels.assign(size_t(width) * size_t(height), fill);
  runs.clear();
  wholly(fill);
}

void Surface::inked(const RECT& r) {
  const RECT in = intersect(r, RECT{0, 0, width, height});
  if (!isEmpty(in)) ink = unite(ink, in);
}

void Surface::wholly(uint32_t pixel) {
  plainKnown = true;
  plain = pixel;
  ink = RECT{0, 0, 0, 0};
}

void Surface::dropRunsIn(const RECT& r) {
  if (r.right <= r.left || r.bottom <= r.top || runs.empty()) return;
  std::erase_if(runs, [&](const TextRun& t) {
    return t.x >= r.left && t.x < r.right && t.y >= r.top && t.y < r.bottom;
  });
}

}  // namespace plat
