#include "tests/support/GLContext.h"

#include "tests/support/LogCapture.h"

namespace kvtest {

GLContext::~GLContext() { engine::GLView::purgeSharedOpenGLView(); }

::testing::AssertionResult GLContext::open(float width, float height) {
  LogCapture attempt;
  engine::GLView* glView = view();
  glView->setFrameSize(width, height);
  if (glView->initContext()) return ::testing::AssertionSuccess();
  ::testing::AssertionResult failure = ::testing::AssertionFailure();
  failure << "no headless GL context:";
  for (const std::string& line : attempt.texts()) failure << "\n  " << line;
  return failure;
}

}  // namespace kvtest
