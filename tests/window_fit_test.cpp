// Where the desktop window goes: centred inside the usable area of its display with its
// borders, at the scale asked for or the largest that fits, and how small it may be made.
#include "platform/backends/window_fit.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

struct FitCase {
  const char* what;
  plat::Area usable;
  plat::Borders borders;
  int screenWidth, screenHeight;
  double scale;
  // Expected:
  double fitScale;
  bool lowered;
  plat::Area client;
  int minWidth, minHeight;
};

void PrintTo(const FitCase& c, std::ostream* os) { *os << c.what; }

const FitCase kCases[] = {
    {"fits below a panel, with a title bar", {0, 27, 1920, 1053}, {30, 1, 1, 1}, 480, 640, 1.5,
     1.5, false, {600, 88, 720, 960}, 360, 480},
    {"too tall for a 900-pixel screen with a title bar", {0, 0, 1440, 900}, {37, 2, 2, 2}, 480,
     640, 1.5, 1.34, true, {398, 38, 643, 858}, 322, 429},
    {"a virtual screen without a window manager", {0, 0, 800, 900}, {}, 480, 640, 3, 1.4, true,
     {64, 2, 672, 896}, 336, 448},
    {"a second display to the right", {1920, 0, 1280, 1024}, {}, 480, 640, 1, 1, false,
     {2320, 192, 480, 640}, 240, 320},
    {"a landscape screen bound by the width", {0, 0, 800, 900}, {}, 1000, 480, 1, 0.8, true,
     {0, 258, 800, 384}, 400, 192},
    {"borders that leave no room are taken as none", {0, 0, 800, 900}, {2000, 0, 0, 0}, 480, 640,
     1, 1, false, {160, 130, 480, 640}, 240, 320},
    {"a tiny area", {0, 0, 100, 100}, {}, 480, 640, 1, 0.15, true, {14, 2, 72, 96}, 36, 48},
};

class WindowFitTest : public ::testing::TestWithParam<FitCase> {};

TEST_P(WindowFitTest, PlacesTheWindowInsideTheUsableArea) {
  const FitCase& c = GetParam();
  const plat::WindowFit fit =
      plat::fitWindow(c.usable, c.borders, c.screenWidth, c.screenHeight, c.scale);
  EXPECT_DOUBLE_EQ(fit.scale, c.fitScale);
  EXPECT_EQ(fit.lowered, c.lowered);
  EXPECT_EQ(fit.client.x, c.client.x);
  EXPECT_EQ(fit.client.y, c.client.y);
  EXPECT_EQ(fit.client.width, c.client.width);
  EXPECT_EQ(fit.client.height, c.client.height);
  int minW = 0, minH = 0;
  plat::minimumWindow(fit, c.screenWidth, c.screenHeight, minW, minH);
  EXPECT_EQ(minW, c.minWidth);
  EXPECT_EQ(minH, c.minHeight);
}

INSTANTIATE_TEST_SUITE_P(Cases, WindowFitTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<FitCase>& info) {
                           return "Case" + std::to_string(info.index);
                         });

// Whatever the area, the window and its borders lie inside it and the scale never grows.
TEST(WindowFitSweepTest, NeverLeavesTheUsableArea) {
  const plat::Borders borders{31, 3, 5, 3};
  for (int w = 200; w <= 2000; w += 37)
    for (int h = 200; h <= 2000; h += 41)
      for (double scale : {0.5, 1.0, 1.5, 2.0, 3.0}) {
        const plat::Area usable{100, 20, w, h};
        const plat::WindowFit fit = plat::fitWindow(usable, borders, 480, 640, scale);
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h) + " at " + std::to_string(scale));
        ASSERT_LE(fit.scale, scale);
        ASSERT_GE(fit.client.x - borders.left, usable.x);
        ASSERT_GE(fit.client.y - borders.top, usable.y);
        ASSERT_LE(fit.client.x + fit.client.width + borders.right, usable.x + w);
        ASSERT_LE(fit.client.y + fit.client.height + borders.bottom, usable.y + h);
        // The frame fills the window: no window row or column without a device pixel.
        ASSERT_GE(480 * fit.scale, fit.client.width - 0.5);
        ASSERT_GE(640 * fit.scale, fit.client.height - 0.5);
      }
}

}  // namespace
