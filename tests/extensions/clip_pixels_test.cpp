// What clipping leaves on screen, read back from the frame: nested scissor rectangles, and scroll
// views inside scroll views (an inner view never shows past its outer one).
#include <gtest/gtest.h>

#include <string>

#include "engine/extensions/ScrollView.h"
#include "engine/gl/ScissorStack.h"
#include "engine/scene/LayerColor.h"
#include "tests/extensions/StageFixture.h"

namespace {

using engine::Point;
using engine::Rect;
using engine::ScissorStack;
using engine::ScrollView;
using engine::Size;
using Pixel = kvtest::GLContext::Pixel;

const Pixel kBlack{0, 0, 0, 255}, kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255};
const Pixel kWhite{255, 255, 255, 255};

class Clipping : public kvtest::StageTest {
 protected:
  // The pixel at (x, y) counted from the bottom-left, as nodes are placed.
  Pixel at(int x, int y) const { return gl.pixelAt(x, static_cast<int>(kHeight) - 1 - y); }
  static void clearTo(float r, float g, float b) {
    glClearColor(r, g, b, 1.f);
    glClear(GL_COLOR_BUFFER_BIT);
  }
};

TEST_F(Clipping, APushIntersectsAndAPopRestores) {
  ScissorStack* stack = ScissorStack::sharedStack();
  clearTo(1, 0, 0);
  stack->push(Rect(10, 10, 30, 30));
  clearTo(0, 0, 1);
  stack->push(Rect(20, 20, 40, 40));  // only 20..40 is inside both
  EXPECT_EQ(stack->current(), Rect(20, 20, 20, 20));
  clearTo(0, 1, 0);
  stack->pop();
  EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
  stack->pop();
  EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST)) << "off again, as it was before the first push";
  const struct {
    int x, y;
    Pixel expected;
  } cases[] = {{5, 5, kRed}, {15, 15, kBlue}, {35, 15, kBlue}, {25, 25, kGreen}, {39, 39, kGreen},
               {45, 45, kRed}, {50, 25, kRed}};
  for (const auto& c : cases) EXPECT_EQ(at(c.x, c.y), c.expected) << c.x << "," << c.y;
  stack->pop();
  EXPECT_TRUE(log.contains("pop without a push"));
  EXPECT_EQ(stack->depth(), 0u);
}

TEST_F(Clipping, NestedScrollViewsClipToTheirIntersection) {
  ScrollView* outer = ScrollView::create(Size(40, 40), nullptr);
  outer->setPosition(4, 4);
  outer->setContentSize(Size(40, 200));
  outer->addChild(engine::LayerColor::create(engine::Color4B(255, 255, 255, 255), 200, 200));
  ScrollView* inner = ScrollView::create(Size(40, 40), nullptr);
  inner->setPosition(20, 20);  // at 24..64 on screen, half outside the outer view
  inner->addChild(engine::LayerColor::create(engine::Color4B(255, 0, 0, 255), 100, 100));
  outer->addChild(inner, 1);
  stage()->addChild(outer);
  frame();
  const std::string shot = env.writablePath() + "nested.png";
  ASSERT_TRUE(gl.view()->saveFramePNG(shot));
  const struct {
    int x, y;
    Pixel expected;
  } cases[] = {{2, 2, kBlack}, {10, 10, kWhite}, {43, 10, kWhite}, {30, 30, kRed}, {43, 43, kRed},
               {50, 30, kBlack}, {30, 50, kBlack}, {46, 46, kBlack}, {10, 46, kBlack}};
  for (const auto& c : cases) EXPECT_EQ(at(c.x, c.y), c.expected) << c.x << "," << c.y << " in " << shot;
  // Unclipped, the inner view's red shows past the outer view.
  inner->setClippingToBounds(false);
  outer->setClippingToBounds(false);
  frame();
  EXPECT_EQ(at(50, 30), kRed);
  EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
}

}  // namespace
