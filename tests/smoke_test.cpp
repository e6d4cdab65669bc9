// The build itself: the platform and the application link into one program.
#include "platform/win32.h"

#include <gtest/gtest.h>

TEST(BuildSmokeTest, RectangleRecordHasFourCoordinates) {
  RECT r{1, 2, 3, 4};
  EXPECT_EQ(r.right - r.left, 2);
}
