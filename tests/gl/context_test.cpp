/*
 * Checks how GLView opens a GL ES context, sizes its frame and maps a design resolution onto that
 * frame. The context tests clear the frame to a colour and read it back, which proves that there
 * is a working surface of the right size. The size tests need no context, because the scale,
 * visible area and viewport follow from the frame size, the design size and the policy alone. All
 * of them go through the shared view, which is purged after each test so that no size, policy or
 * context carries over.
 */
#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

#include "engine/gl/GLView.h"
#include "tests/support/GLContext.h"
#include "tests/support/LogCapture.h"

using engine::GLView;
using engine::ResolutionPolicy;

namespace {

class GLViewTest : public ::testing::Test {
 protected:
  void TearDown() override { GLView::purgeSharedOpenGLView(); }
  GLView* view() const { return GLView::sharedOpenGLView(); }
  kvtest::LogCapture log;
};

// Clears to a colour and reads the first pixel back.
std::vector<unsigned char> clearAndRead(GLView* view, float r, float g, float b, float a) {
  glClearColor(r, g, b, a);
  glClear(GL_COLOR_BUFFER_BIT);
  view->swapBuffers();
  std::vector<unsigned char> rgba;
  // EXPECT and not ASSERT, since ASSERT returns without a value and cannot be used in a function
  // that returns one. If the read fails the vector may be empty, so callers check its size before
  // they index it.
  EXPECT_TRUE(view->readPixels(rgba));
  return rgba;
}

struct BackendCase {
  const char* name;
  GLView::Backend backend;
};

// GoogleTest finds this overload by argument type and prints the name in place of the raw bytes of
// the struct.
void PrintTo(const BackendCase& c, std::ostream* out) { *out << c.name; }

class BackendTest : public GLViewTest, public ::testing::WithParamInterface<BackendCase> {};

// Runs once for each backend. The size of the pixel data gives away the size of the frame, at four
// bytes a pixel: 40 x 24 gives 3840 bytes and, after the resize, 16 x 8 gives 512.
TEST_P(BackendTest, OpensAFrameOfTheFrameSizeAndFollowsResizes) {
  view()->setFrameSize(40, 24);
  ASSERT_TRUE(view()->initContextWithBackend(GetParam().backend)) << ::testing::PrintToString(log.texts());
  EXPECT_TRUE(view()->isContextReady());
  EXPECT_EQ(view()->getBackend(), GetParam().backend);

  std::vector<unsigned char> rgba = clearAndRead(view(), 1.f, 0.f, 0.f, 1.f);
  ASSERT_EQ(rgba.size(), 40u * 24u * 4u);
  EXPECT_EQ((std::vector<unsigned char>(rgba.begin(), rgba.begin() + 4)), (std::vector<unsigned char>{255, 0, 0, 255}));

  view()->setFrameSize(16, 8);
  // The resize must leave a usable context behind, not just a new size, so the test clears and
  // reads again.
  ASSERT_TRUE(view()->isContextReady()) << ::testing::PrintToString(log.texts());
  rgba = clearAndRead(view(), 0.f, 1.f, 0.f, 1.f);
  ASSERT_EQ(rgba.size(), 16u * 8u * 4u);
  EXPECT_EQ(rgba[1], 255);
  // The green byte of the last pixel: for 512 bytes that is index 509. Together with the first
  // pixel it shows that the clear covered the resized frame from one end to the other.
  EXPECT_EQ(rgba[rgba.size() - 3], 255);
}

INSTANTIATE_TEST_SUITE_P(Backends, BackendTest,
                         ::testing::Values(BackendCase{"Surfaceless", GLView::Backend::Surfaceless},
                                           BackendCase{"Pbuffer", GLView::Backend::Pbuffer}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(GLViewTest, InitContextPrefersSurfacelessAndIsIdempotent) {
  ASSERT_TRUE(view()->initContext()) << ::testing::PrintToString(log.texts());
  EXPECT_EQ(view()->getBackend(), GLView::Backend::Surfaceless);
  // Asking again without naming a backend is answered with true, as a context is there. Asking for
  // a different backend while one is open is refused and logged.
  EXPECT_TRUE(view()->initContext());
  EXPECT_FALSE(view()->initContextWithBackend(GLView::Backend::Pbuffer));
  EXPECT_TRUE(log.contains("already open"));
}

TEST_F(GLViewTest, WithoutADriverInitContextIsFalseWithOneLogLine) {
  // Each test runs in its own process, and Mesa reads this when a display is initialised.
  setenv("LIBGL_DRIVERS_PATH", "/nonexistent", 1);
  // Both backends are tried before giving up, and their reasons are joined into a single log line,
  // surfaceless first. The view must end up with no backend recorded, not with the last one tried.
  EXPECT_FALSE(view()->initContext());
  unsetenv("LIBGL_DRIVERS_PATH");
  EXPECT_FALSE(view()->isContextReady());
  EXPECT_EQ(view()->getBackend(), GLView::Backend::None);
  ASSERT_EQ(log.lines().size(), 1u) << ::testing::PrintToString(log.texts());
  EXPECT_NE(log.texts()[0].find("GLView: cannot create a GL ES 2.0 context: surfaceless: eglInitialize failed (EGL "
                                "error 0x3001); pbuffer: eglInitialize failed"),
            std::string::npos)
      << log.texts()[0];
}

// Reading and saving report failure through their return value and the log. The calls made in each
// frame return nothing, so here it is enough that they do not crash.
TEST_F(GLViewTest, WithoutAContextReadingAndSavingFailWithALogLine) {
  std::vector<unsigned char> rgba;
  EXPECT_FALSE(view()->readPixels(rgba));
  EXPECT_FALSE(view()->saveFramePNG("never.png"));
  EXPECT_TRUE(log.has("GLView: no context to read the frame from"));
  // Frame-step calls are harmless without a context.
  view()->makeCurrent();
  view()->setViewPortInPoints(0, 0, 10, 10);
  view()->swapBuffers();
}

TEST_F(GLViewTest, RefusesFrameAndDesignSizesThatCannotBeAFrame) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // The rows are zero and negative sides, values that are not finite, a side far too large, and
  // one of half a pixel, which is no whole pixel.
  const struct {
    float w, h;
  } frames[] = {{0, 10}, {10, 0}, {-5, 10}, {nan, 10}, {10, inf}, {1e9f, 10}, {0.5f, 10}};
  // A valid size is set first, so that the checks can tell a refused call that keeps the old size
  // from one that resets or changes it.
  view()->setFrameSize(320, 200);
  for (const auto& f : frames) {
    log.clear();
    view()->setFrameSize(f.w, f.h);
    EXPECT_EQ(view()->getFrameSize(), engine::Size(320, 200)) << f.w << "x" << f.h;
    EXPECT_TRUE(log.contains("refused")) << f.w << "x" << f.h;
  }
  view()->setDesignResolutionSize(160, 100, ResolutionPolicy::NoBorder);
  const struct {
    float w, h;
    // The policy is an int so that the table can hold 7 and -1, which name no policy. Those rows
    // have a valid size, so the policy alone is what gets them refused.
    int policy;
  } designs[] = {{0, 100, 1}, {160, -1, 1}, {nan, 100, 1}, {160, 100, 7}, {160, 100, -1}};
  for (const auto& d : designs) {
    log.clear();
    view()->setDesignResolutionSize(d.w, d.h, static_cast<ResolutionPolicy>(d.policy));
    EXPECT_EQ(view()->getDesignResolutionSize(), engine::Size(160, 100));
    // A refused call must change neither the size nor the policy; storing one of the two would
    // leave a pair nobody asked for.
    EXPECT_EQ(view()->getResolutionPolicy(), ResolutionPolicy::NoBorder);
    EXPECT_TRUE(log.contains("refused"));
  }
}

// One frame and design with the results expected of them. The visible size and origin are in
// design units, the viewport in frame pixels. A viewport that starts below zero reaches past the
// frame, and the part outside it is the part of the design that cannot be seen.
struct DesignCase {
  const char* name;
  float frameW, frameH, designW, designH;
  ResolutionPolicy policy;
  float visibleW, visibleH, originX, originY, scaleX, scaleY;
  float viewportX, viewportY, viewportW, viewportH;
};

void PrintTo(const DesignCase& c, std::ostream* out) { *out << c.name; }

class DesignResolutionTest : public GLViewTest, public ::testing::WithParamInterface<DesignCase> {};

TEST_P(DesignResolutionTest, VisibleAreaScaleAndViewport) {
  const DesignCase& c = GetParam();
  view()->setFrameSize(c.frameW, c.frameH);
  view()->setDesignResolutionSize(c.designW, c.designH, c.policy);
  // The table rounds sizes to two decimals and scales to five, so the scales are held to a tighter
  // tolerance.
  const float eps = 0.01f;
  EXPECT_NEAR(view()->getVisibleSize().width, c.visibleW, eps);
  EXPECT_NEAR(view()->getVisibleSize().height, c.visibleH, eps);
  EXPECT_NEAR(view()->getVisibleOrigin().x, c.originX, eps);
  EXPECT_NEAR(view()->getVisibleOrigin().y, c.originY, eps);
  EXPECT_NEAR(view()->getScaleX(), c.scaleX, 1e-4f);
  EXPECT_NEAR(view()->getScaleY(), c.scaleY, 1e-4f);
  const engine::Rect vp = view()->getViewPortRect();
  EXPECT_NEAR(vp.origin.x, c.viewportX, eps);
  EXPECT_NEAR(vp.origin.y, c.viewportY, eps);
  EXPECT_NEAR(vp.size.width, c.viewportW, eps);
  EXPECT_NEAR(vp.size.height, c.viewportH, eps);
}

// The NoBorder rows are the designs chosen for 960 x 640 content on common screens: the visible area
// always holds 960 x 640 and extends it along one axis.
INSTANTIATE_TEST_SUITE_P(
    Policies, DesignResolutionTest,
    ::testing::Values(
        DesignCase{"Wide", 1280, 720, 1137.78f, 758.52f, ResolutionPolicy::NoBorder, 1137.78f, 640, 0, 59.26f,
                   1.125f, 1.125f, 0, -66.67f, 1280, 853.34f},
        DesignCase{"FourThree", 1024, 768, 1080, 720, ResolutionPolicy::NoBorder, 960, 720, 60, 0, 1.06667f,
                   1.06667f, -64, 0, 1152, 768},
        DesignCase{"Exact", 960, 640, 960, 640, ResolutionPolicy::NoBorder, 960, 640, 0, 0, 1, 1, 0, 0, 960, 640},
        DesignCase{"Portrait", 640, 960, 2160, 1440, ResolutionPolicy::NoBorder, 960, 1440, 600, 0, 0.66667f,
                   0.66667f, -400, 0, 1440, 960},
        DesignCase{"ShowAllLetterbox", 1280, 720, 960, 640, ResolutionPolicy::ShowAll, 960, 640, 0, 0, 1.125f,
                   1.125f, 100, 0, 1080, 720},
        DesignCase{"ExactFitStretches", 1280, 720, 960, 640, ResolutionPolicy::ExactFit, 960, 640, 0, 0, 1.33333f,
                   1.125f, 0, 0, 1280, 720},
        DesignCase{"FixedHeightWidens", 1280, 720, 960, 640, ResolutionPolicy::FixedHeight, 1137.78f, 640, 0, 0,
                   1.125f, 1.125f, 0, 0, 1280, 720},
        DesignCase{"FixedWidthHeightens", 960, 960, 960, 640, ResolutionPolicy::FixedWidth, 960, 960, 0, 0, 1, 1,
                   0, 0, 960, 960}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(GLViewTest, DesignFollowsTheFrameUntilSetAndTheFrameAfter) {
  view()->setFrameSize(300, 200);
  // Until a design is set it equals the frame, so nothing is scaled or cut off.
  EXPECT_EQ(view()->getDesignResolutionSize(), engine::Size(300, 200));
  EXPECT_EQ(view()->getVisibleSize(), engine::Size(300, 200));
  view()->setDesignResolutionSize(150, 100, ResolutionPolicy::NoBorder);
  EXPECT_FLOAT_EQ(view()->getScaleX(), 2.f);
  // A new frame keeps the design and applies the policy again.
  view()->setFrameSize(600, 200);
  // The scale is worked out anew: 600 / 150 = 4 beats 200 / 100 = 2, so 200 / 4 = 50 design units
  // remain visible in height.
  EXPECT_EQ(view()->getDesignResolutionSize(), engine::Size(150, 100));
  EXPECT_FLOAT_EQ(view()->getScaleX(), 4.f);
  EXPECT_NEAR(view()->getVisibleSize().height, 50.f, 1e-4f);
}

// ShowAll fits the 100 x 100 design into the 200 x 100 frame at scale 1, with a bar of 50 pixels
// on each side. The x of 10 therefore lands at 50 + 10 = 60, while y, width and height stay as
// they are. The context is needed because the result is read back from GL itself.
TEST_F(GLViewTest, ViewPortInPointsMapsDesignUnitsToFramePixels) {
  view()->setFrameSize(200, 100);
  ASSERT_TRUE(view()->initContext()) << ::testing::PrintToString(log.texts());
  view()->setDesignResolutionSize(100, 100, ResolutionPolicy::ShowAll);
  view()->setViewPortInPoints(10, 20, 30, 40);
  GLint vp[4] = {};
  glGetIntegerv(GL_VIEWPORT, vp);
  EXPECT_EQ((std::vector<GLint>(vp, vp + 4)), (std::vector<GLint>{60, 20, 30, 40}));
}

}  // namespace
