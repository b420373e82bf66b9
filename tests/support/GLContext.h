// The shared GL view's headless context for a test. Opening it never skips: a context that cannot be
// had fails the test with the EGL error from the log. The view, its shader cache and its texture cache
// are purged when the helper goes, so the next test starts from nothing.
#pragma once

#include <gtest/gtest.h>

#include <array>

#include "engine/gl/GLView.h"
#include "tests/support/EngineEnv.h"

namespace kvtest {

class GLContext {
 public:
  GLContext() = default;
  ~GLContext();
  GLContext(const GLContext&) = delete;
  GLContext& operator=(const GLContext&) = delete;

  // Sets the frame size and opens the context; on failure the result carries the log lines.
  ::testing::AssertionResult open(float width, float height);
  engine::GLView* view() const { return engine::GLView::sharedOpenGLView(); }

  using Pixel = std::array<int, 4>;
  // The frame's RGBA at x from the left and y from the top row; all -1 when it cannot be read.
  Pixel pixelAt(int x, int y) const;
};

// A test with a temporary writable directory, a captured log and a kWidth x kHeight context.
class GLTest : public EngineTest {
 protected:
  static constexpr float kWidth = 64.f;
  static constexpr float kHeight = 64.f;

  void SetUp() override { ASSERT_TRUE(gl.open(kWidth, kHeight)); }

  GLContext gl;
};

}  // namespace kvtest
