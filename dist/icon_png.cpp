// Writes the program's icon (res/icon.cpp) as a PNG of the given size, for the desktop's icon
// theme, drawn as the window's own icon is (plat::drawIcon: sharp, transparent where the icon
// is).
//
// usage: icon_png SIZE FILE.png
#include "platform/backends/png.h"
#include "platform/shell/icon_image.h"
#include "res/resource_data.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  const int size = argc == 3 ? std::atoi(argv[1]) : 0;
  if (size <= 0 || size > 1024) {
    std::fputs("usage: icon_png SIZE FILE.png\n", stderr);
    return 2;
  }
  const plat::WindowIcon icon = plat::drawIcon(kAppIcon, size);
  if (icon.pixels.empty()) {
    std::fprintf(stderr, "icon_png: the icon has no image of %d pixels or fewer\n", size);
    return 1;
  }
  plat::Surface s;
  s.resize(size, size, 0);
  std::copy(icon.pixels.begin(), icon.pixels.end(), s.pixels.begin());
  if (!plat::writePngWithAlpha(s, argv[2])) {
    std::fprintf(stderr, "icon_png: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
