/*
 * Opens the shared GL view at a requested size and reads single pixels back from its frame. The
 * view is global, so destroying one helper purges it for every other user.
 */
#include "tests/support/GLContext.h"

#include <vector>

#include "tests/support/LogCapture.h"

namespace kvtest {

GLContext::~GLContext() { engine::GLView::purgeSharedOpenGLView(); }

::testing::AssertionResult GLContext::open(float width, float height) {
  // Captures only this attempt's log, so the failure text holds no earlier lines.
  LogCapture attempt;
  engine::GLView* glView = view();
  glView->setFrameSize(width, height);
  if (glView->initContext()) return ::testing::AssertionSuccess();
  ::testing::AssertionResult failure = ::testing::AssertionFailure();
  failure << "no headless GL context:";
  for (const std::string& line : attempt.texts()) failure << "\n  " << line;
  return failure;
}

GLContext::Pixel GLContext::pixelAt(int x, int y) const {
  std::vector<unsigned char> rgba;
  const int width = static_cast<int>(view()->getFrameSize().width);
  const int height = static_cast<int>(view()->getFrameSize().height);
  if (x < 0 || y < 0 || x >= width || y >= height || !view()->readPixels(rgba)) return Pixel{-1, -1, -1, -1};
  // Four bytes per pixel, rows top first: in a 64-wide frame, x 3 and y 2 give (2 * 64 + 3) * 4 =
  // 524.
  const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
  return Pixel{rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
}

}  // namespace kvtest
