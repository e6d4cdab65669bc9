// Fitting the desktop window into its display's usable area: the largest scale up to the one
// asked for (in hundredths) at which the window and the window manager's borders fit, centred;
// and the smallest window, half the device screen at that scale.
#include "platform/backends/window_fit.h"

#include <algorithm>
#include <cmath>

namespace plat {

WindowFit fitWindow(const Area& usable, const Borders& given, int screenWidth, int screenHeight,
                    double scale) {
  // Borders that leave no room at all are not believed.
  Borders b = given;
  if (usable.width - b.left - b.right <= 0 || usable.height - b.top - b.bottom <= 0) b = {};
  const int roomW = std::max(0, usable.width - b.left - b.right);
  const int roomH = std::max(0, usable.height - b.top - b.bottom);

  WindowFit fit;
  fit.scale = scale;
  if (roomW > 0 && roomH > 0 && screenWidth > 0 && screenHeight > 0) {
    const double largest = std::min(double(roomW) / screenWidth, double(roomH) / screenHeight);
    if (largest < scale) {
      // Hundredths keep the scale readable; the epsilon keeps 1.4 from becoming 1.39.
      const double rounded = std::floor(largest * 100 + 1e-6) / 100;
      fit.scale = rounded > 0 ? rounded : largest;
      fit.lowered = true;
    }
  }
  int w = std::max(1, int(std::lround(screenWidth * fit.scale)));
  int h = std::max(1, int(std::lround(screenHeight * fit.scale)));
  if (roomW > 0) w = std::min(w, roomW);
  if (roomH > 0) h = std::min(h, roomH);
  fit.client = Area{usable.x + b.left + std::max(0, roomW - w) / 2,
                    usable.y + b.top + std::max(0, roomH - h) / 2, w, h};
  return fit;
}

void minimumWindow(const WindowFit& fit, int screenWidth, int screenHeight, int& width,
                   int& height) {
  width = std::max(1, std::min(fit.client.width, int(std::ceil(screenWidth / 2 * fit.scale))));
  height =
      std::max(1, std::min(fit.client.height, int(std::ceil(screenHeight / 2 * fit.scale))));
}

}  // namespace plat
