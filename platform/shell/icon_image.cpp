// Icons drawn at the sizes the desktop asks for. Sizes that are multiples of the source repeat
// each pixel into a square; others (48 is 3/2 of 32) give some source pixels one more row or
// column than their neighbours, which keeps the kana's shape where scaling up the 16 x 16 art
// threefold would not.
#include "platform/shell/icon_image.h"

#include "platform/gdi/surface.h"

namespace plat {

WindowIcon drawIcon(const ICON_RES& icon, int size) {
  const ICON_IMAGE_RES* im = nullptr;
  for (int i = 0; i < icon.imageCount && icon.images; ++i) {
    const ICON_IMAGE_RES& c = icon.images[i];
    if (c.width != c.height || c.width <= 0 || c.width > size || !c.palette || !c.pixels)
      continue;
    if (!im || c.width > im->width) im = &c;
  }
  WindowIcon out;
  if (!im || size <= 0 || size > 1024) return out;
  out.width = out.height = size;
  out.pixels.assign(size_t(size) * size_t(size), 0);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const int i = (y * im->height / size) * im->width + x * im->width / size;
      if (!im->mask || !im->mask[i])
        out.pixels[size_t(y) * size_t(size) + size_t(x)] =
            0xFF000000u | toPixel(im->palette[im->pixels[i] & 15]);
    }
  return out;
}

}  // namespace plat
