// Surfaces: the 32-bit pixels that windows and bitmaps own, with the text runs drawn into them.
#include "platform/gdi/surface.h"

#include <algorithm>

namespace plat {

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
