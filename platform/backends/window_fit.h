// Where the desktop window goes: inside the usable area of its display, centred, at the scale
// asked for or the largest one that fits. Plain arithmetic, so that it can be tested without a
// display; the SDL backend asks SDL for the areas.
#pragma once

namespace plat {

struct Area {
  int x = 0, y = 0, width = 0, height = 0;
};

// What the window manager adds around the window's client area, in pixels.
struct Borders {
  int top = 0, left = 0, bottom = 0, right = 0;
};

struct WindowFit {
  double scale = 1.0;  // window pixels per device pixel
  Area client;         // the window's client area on the desktop (its borders lie around it)
  bool lowered = false;  // scale is less than the one asked for
};

// The window of a screenWidth x screenHeight device screen at scale (> 0), with borders
// around it, placed wholly inside usable (not empty) and centred in it. When it does not fit,
// the scale is the largest that fits, rounded down to hundredths. Borders that leave no room
// in usable are taken as none.
WindowFit fitWindow(const Area& usable, const Borders& borders, int screenWidth,
                    int screenHeight, double scale);

// The smallest window that keeps the title bar, the client area and the menu bar apart: half
// the device screen at the fit's scale, and never more than the fitted window itself.
void minimumWindow(const WindowFit& fit, int screenWidth, int screenHeight, int& width,
                   int& height);

}  // namespace plat
