// Writes the program's icon (res/icon.cpp) as a PNG of the given size, for the desktop's icon
// theme, by nearest-neighbour scaling without blur: the 16-colour art stays sharp at every size
// and transparent pixels stay transparent. The source is the largest of the icon's own images
// that is not larger than the size, so 16 draws the 16 x 16 art and 32 and above the 32 x 32.
// Sizes that are multiples of it repeat each pixel into a square; others (48 is 3/2 of 32)
// give some source pixels one more row or column than their neighbours, which keeps the
// kana's shape where scaling up the 16 x 16 art threefold would not.
//
// usage: icon_png SIZE FILE.png
#include "platform/backends/png.h"
#include "platform/window/objects.h"
#include "res/resource_data.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

const ICON_IMAGE_RES* imageFor(int size) {
  const ICON_IMAGE_RES* best = nullptr;
  for (int i = 0; i < kAppIcon.imageCount; ++i) {
    const ICON_IMAGE_RES& im = kAppIcon.images[i];
    if (im.width != im.height || im.width > size) continue;
    if (!best || im.width > best->width) best = &im;
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  const int size = argc == 3 ? std::atoi(argv[1]) : 0;
  if (size <= 0 || size > 1024) {
    std::fputs("usage: icon_png SIZE FILE.png\n", stderr);
    return 2;
  }
  const ICON_IMAGE_RES* im = imageFor(size);
  if (!im) {
    std::fprintf(stderr, "icon_png: the icon has no image of %d pixels or fewer\n", size);
    return 1;
  }
  plat::Surface s;
  s.resize(size, size, 0);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const int i = (y * im->height / size) * im->width + x * im->width / size;
      const bool clear = im->mask && im->mask[i];
      s.pixels[size_t(y) * size + x] =
          clear ? 0 : 0xFF000000u | plat::toPixel(im->palette[im->pixels[i] & 15]);
    }
  if (!plat::writePngWithAlpha(s, argv[2])) {
    std::fprintf(stderr, "icon_png: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
