// Where the window puts the frame: the largest rectangle of the frame's aspect, centred.
#include <gtest/gtest.h>

#include "engine/gl/GLViewWindow.h"

namespace {

TEST(FitFrame, KeepsTheAspectAndCentresWithBars) {
  struct Case {
    int frameWidth, frameHeight, drawableWidth, drawableHeight;
    int x, y, width, height;
  } cases[] = {
      {960, 640, 960, 640, 0, 0, 960, 640},      // its own size: pixel for pixel
      {960, 640, 1920, 1280, 0, 0, 1920, 1280},  // twice
      {960, 640, 480, 640, 0, 160, 480, 320},    // bars above and below
      {960, 640, 960, 320, 240, 0, 480, 320},    // bars left and right
      {960, 640, 1001, 640, 20, 0, 960, 640},    // odd leftover: the extra pixel on the right
      {960, 640, 1, 1, 0, 0, 1, 1},              // never less than a pixel
      {960, 640, 0, 640, 0, 0, 0, 0},            // a minimised window: nothing
      {0, 640, 960, 640, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    const engine::FrameFit fit = engine::fitFrame(c.frameWidth, c.frameHeight, c.drawableWidth, c.drawableHeight);
    EXPECT_EQ(fit.x, c.x) << c.drawableWidth << "x" << c.drawableHeight;
    EXPECT_EQ(fit.y, c.y) << c.drawableWidth << "x" << c.drawableHeight;
    EXPECT_EQ(fit.width, c.width) << c.drawableWidth << "x" << c.drawableHeight;
    EXPECT_EQ(fit.height, c.height) << c.drawableWidth << "x" << c.drawableHeight;
  }
}

}  // namespace
