// The base control (touch area, ancestors that clip touches, handler table) and the relative
// layout helpers, on a real view whose visible size each case sets.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/director/Director.h"
#include "engine/director/Touch.h"
#include "engine/scene/Node.h"
#include "framework/orvane/ui/KvBaseControl.h"
#include "framework/orvane/ui/VisibleRect.h"
#include "tests/support/GLContext.h"

namespace {

using engine::Point;
using engine::Size;

class Controls : public kvtest::GLTest {
 protected:
  // The scale helpers keep values from an earlier call, so the cache is dropped after the view has
  // its new size. Without the purge a second call in the same case could still read the scales of
  // the first size.
  void useVisibleSize(float w, float h) {
    gl.view()->setFrameSize(w, h);
    engine::Director::getInstance()->setOpenGLView(gl.view());
    VisibleRect::purgeCache();
  }
  // The cache is static and outlives the fixture, so it is emptied here to keep one case's sizes
  // out of the next.
  ~Controls() override { VisibleRect::purgeCache(); }

  // Asks the control directly, with no dispatcher in between, so claims and priorities play no
  // part in the answer. The touch lives on the stack and is gone after the call.
  bool touchAt(KvBaseControl* control, float x, float y) {
    engine::Touch touch(1);
    touch.setLocation(Point(x, y));
    return control->isTouchInside(&touch);
  }
};

TEST_F(Controls, TouchArea) {
  engine::Node* root = engine::Node::create();
  KvBaseControl* control = KvBaseControl::create();
  control->setContentSize(Size(100, 100));
  control->setPosition(50, 50);  // centred on its anchor: the box is 0..100
  root->addChild(control);
  struct Case {
    float left, scale, x;
    bool inside;
  };
  // With a left delta of 10 the box 0..100 starts at -10, so -9 is in and -11 is out. Scale 2
  // widens it about its centre to -50..150, so -49 is in and -51 is out. The right edge itself,
  // 100, counts as inside.
  const Case cases[] = {
      {10, 1, -9, true}, {10, 1, -11, false}, {0, 2, -49, true}, {0, 2, -51, false}, {0, 1, 100, true}, {0, 1, 50, true},
  };
  for (const auto& c : cases) {
    control->setTouchAreaDelta(c.left, 0, 0, 0);
    control->setTouchAreaScale(c.scale);
    EXPECT_EQ(touchAt(control, c.x, 50), c.inside) << c.left << " " << c.scale << " " << c.x;
  }
  // Nothing without a parent or when hidden.
  control->setTouchAreaDelta(0, 0, 0, 0);
  control->setTouchAreaScale(1);
  control->setVisible(false);
  EXPECT_FALSE(touchAt(control, 50, 50));
  KvBaseControl* orphan = KvBaseControl::create();
  orphan->setContentSize(Size(100, 100));
  // The orphan is centred on the origin, so (0, 0) lies in its box and the refusal comes from the
  // missing parent.
  EXPECT_FALSE(touchAt(orphan, 0, 0));
}

TEST_F(Controls, AncestorsWithAWidthClipTouches) {
  engine::Node* root = engine::Node::create();
  engine::Node* frame = engine::Node::create();
  // The frame spans 0..60 and the control 0..100. A touch at 30 is within both; one at 80 is on
  // the control but beyond the frame. The group between them has zero width, so if it clipped, the
  // touch at 30 would be refused too.
  frame->setContentSize(Size(60, 60));
  root->addChild(frame);
  engine::Node* group = engine::Node::create();  // no width: does not clip
  frame->addChild(group);
  KvBaseControl* control = KvBaseControl::create();
  control->setContentSize(Size(100, 100));
  control->setPosition(50, 50);
  group->addChild(control);
  EXPECT_TRUE(touchAt(control, 30, 30));
  EXPECT_FALSE(touchAt(control, 80, 30));  // on the control, outside the frame
}

TEST_F(Controls, HandlersByEventBit) {
  KvBaseControl* control = KvBaseControl::create();
  std::vector<std::string> calls;
  // Makes a handler that logs its name followed by the event value it was called with, so "a1"
  // means handler a got event 1. The name pointer is captured by value and stays good because the
  // callers pass literals.
  auto record = [&calls](const char* name) {
    return [&calls, name](engine::Object*, int event) { calls.push_back(name + std::to_string(event)); };
  };
  control->addTargetWithActionForControlEvents(nullptr, record("a"), KvControlEventTouchEnd);
  control->addTargetWithActionForControlEvents(nullptr, record("b"), KvControlEventTouchEnd);
  control->addTargetWithActionForControlEvents(nullptr, record("both"), 3);  // never sent: one bit per call
  control->addTargetWithActionForControlEvents(nullptr, record("c"), KvControlEventDoubleClick);
  // A handler that registers another while the send runs: the new one waits for the next send.
  control->addTargetWithActionForControlEvents(
      nullptr,
      [&](engine::Object*, int) {
        calls.push_back("adder");
        control->addTargetWithActionForControlEvents(nullptr, record("late"), KvControlEventTouchBegin);
      },
      KvControlEventTouchBegin);
  control->sendActionsForControlEvents(KvControlEventTouchEnd);
  EXPECT_EQ(calls, (std::vector<std::string>{"a1", "b1"}));
  calls.clear();
  // The mask is 1 + 2 + 64, sent as separate events from the lowest bit up: a and b for 1, c for
  // 2, adder for 64. The handler stored under 3 matches none of them.
  control->sendActionsForControlEvents(3 | KvControlEventTouchBegin);
  EXPECT_EQ(calls, (std::vector<std::string>{"a1", "b1", "c2", "adder"}));
  calls.clear();
  // The late handler registered during the previous send now runs, after adder. Adder registers
  // another one during this send too, and that one has to wait in the same way, so late64 appears
  // once.
  control->sendActionsForControlEvents(KvControlEventTouchBegin);
  EXPECT_EQ(calls, (std::vector<std::string>{"adder", "late64"}));
}

TEST_F(Controls, ScalesFollowTheVisibleSize) {
  useVisibleSize(1280, 800);
  // The expected values follow from a design size of 960 x 640: 1280 / 960 is 1.3333 and 800 / 640
  // is 1.25. The common scale is the smaller of the two, and a font size of 24 becomes 24 * 1.25 =
  // 30.
  EXPECT_NEAR(VisibleRect::KvGetScaleX(), 1.3333f, 1e-4);
  EXPECT_NEAR(VisibleRect::KvGetScaleY(), 1.25f, 1e-4);
  EXPECT_FLOAT_EQ(VisibleRect::KvGetScale(), 1.25f);
  EXPECT_EQ(VisibleRect::autoFontSize(24), 30);
  EXPECT_EQ(VisibleRect::topRight().x, 1280);

  useVisibleSize(480, 320);
  EXPECT_FLOAT_EQ(VisibleRect::KvGetScale(), 0.5f);
  // Both axes give 0.5 here, and this variant does not go below 1.
  EXPECT_FLOAT_EQ(VisibleRect::KvGetScaleOverOne(), 1.0f);
  engine::Node* node = engine::Node::create();
  VisibleRect::autoSizeNodeForSmall(node);
  EXPECT_FLOAT_EQ(node->getScaleX(), 0.5f);
  // The first call decides.
  EXPECT_EQ(VisibleRect::getScaleXY(Size(960, 640)).width, 1);
  EXPECT_EQ(VisibleRect::getScaleXY(Size(480, 320)).width, 1);
  // An empty box gives scale 1, never an infinity.
  Size s = VisibleRect::getNodeScale(engine::Node::create(), Size(100, 50));
  EXPECT_EQ(s.width, 1);
  EXPECT_EQ(s.height, 1);
}

TEST_F(Controls, RelativePosition) {
  useVisibleSize(960, 640);
  struct Case {
    int flags;
    Point expected;
  };
  // For a 20 x 10 node anchored at its centre in a 100 x 50 parent: flag 1 centres it at (50, 25);
  // 12 puts it in the lower-left corner, half its size in, at (10, 5); 514 centres x and touches
  // the top edge, 50 - 5 = 45.
  const Case inParent[] = {{1, {50, 25}}, {12, {10, 5}}, {514, {50, 45}}};
  for (const auto& c : inParent) {
    engine::Node* parent = engine::Node::create();
    parent->setContentSize(Size(100, 50));
    engine::Node* node = engine::Node::create();
    node->setContentSize(Size(20, 10));
    node->setAnchorPoint(Point(0.5f, 0.5f));
    parent->addChild(node);
    VisibleRect::relativePosition(node, parent, c.flags, Point(0, 0), false);
    EXPECT_EQ(node->getPosition().x, c.expected.x) << c.flags;
    EXPECT_EQ(node->getPosition().y, c.expected.y) << c.flags;
  }
  engine::Node* sibling = engine::Node::create();
  sibling->setContentSize(Size(100, 40));
  engine::Node* node = engine::Node::create();
  node->setContentSize(Size(10, 10));
  // Here the reference is not the node's parent. The node lands at the sibling's right edge, 0 +
  // 100.
  VisibleRect::relativePosition(node, sibling, 0x100, Point(0, 0), false);
  EXPECT_EQ(node->getPosition().x, 100);
  // A parent scaled to 0 leaves the axis unscaled instead of dividing by zero.
  engine::Node* flat = engine::Node::create();
  flat->setContentSize(Size(100, 50));
  flat->setScaleX(0);
  engine::Node* child = engine::Node::create();
  flat->addChild(child);
  VisibleRect::relativePosition(child, flat, 1, Point(0, 0), false);
  EXPECT_TRUE(std::isfinite(child->getPosition().x));
  // nodeSize reports the size after scaling, 100 * 0, not the content size.
  EXPECT_EQ(VisibleRect::nodeSize(flat).width, 0);
}

}  // namespace
