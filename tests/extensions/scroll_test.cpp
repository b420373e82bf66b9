// The scroll maths on their own, then the engine's scroll view under real touches and frames: drags
// on its axes, bounce limits, inertia and the relocation back inside the bounds.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/extensions/ScrollMath.h"
#include "engine/extensions/ScrollView.h"
#include "tests/extensions/StageFixture.h"

namespace {

using engine::Point;
using engine::ScrollView;
using engine::Size;
using engine::TouchPhase;
namespace scroll = engine::scroll;

// The limits cross when lo is greater than hi, and then lo wins: for 3 with limits 20 and -60,
// taking the high limit first gives -60 and the low limit last gives 20. The other order would end
// at -60.
TEST(ScrollMath, ClampTakesTheLowLimitWhenLimitsCross) {
  const struct {
    float v, lo, hi, expected;
  } cases[] = {{5, 0, 10, 5}, {-1, 0, 10, 0}, {11, 0, 10, 10}, {3, 20, -60, 20}, {-100, 20, -60, 20}};
  for (const auto& c : cases) EXPECT_EQ(scroll::clampAxis(c.v, c.lo, c.hi), c.expected) << c.v << " " << c.lo;
}

// The lowest offset is view minus container: 300 - 300 = 0 across and 300 - 900 = -600 up. The
// bounce inset is a fifth of the view, 60, so a drag may go down to -60 and -660.
TEST(ScrollMath, LimitsOfATallContainer) {
  const Size view(300, 300);
  const Point lo = scroll::minOffset(view, Size(300, 900), 1, 1);
  EXPECT_EQ(lo, Point(0, -600));
  EXPECT_EQ(scroll::maxInset(view), Point(60, 60));
  EXPECT_EQ(scroll::minInset(lo, view), Point(-60, -660));
}

// An axis that is switched off keeps its coordinate whatever the finger does, and the others are
// clamped after the move: 5 + 20 = 25 is held at 10, and -95 - 20 = -115 at -100.
TEST(ScrollMath, DragFollowsTheFingerOnTheViewsAxes) {
  const Point lo(-100, -100), hi(10, 10);
  const struct {
    const char* name;
    scroll::Axes axes;
    Point from, move, to;
  } cases[] = {
      {"both", {true, true}, {0, 0}, {-7, -3}, {-7, -3}},
      {"horizontal ignores y", {true, false}, {0, 0}, {-7, -30}, {-7, 0}},
      {"vertical ignores x", {false, true}, {0, 0}, {-7, -30}, {0, -30}},
      {"held at the high limit", {true, true}, {5, 5}, {20, 1}, {10, 6}},
      {"held at the low limit", {true, true}, {-95, 0}, {-20, 0}, {-100, 0}},
  };
  for (const auto& c : cases) {
    const scroll::Step s = scroll::drag(c.from, c.move, c.axes, lo, hi);
    EXPECT_EQ(s.position, c.to) << c.name;
    // From (5, 5) a move of (20, 1) reports (5, 1), not the distance that was asked for.
    EXPECT_EQ(s.distance, c.to - c.from) << c.name << ": the distance is what was applied";
  }
}

// Each call moves by the distance it is given and returns that distance times 0.95 for the next
// call, so 20 is followed by 19 and 18.05. The caller carries position and distance from one call
// to the next.
TEST(ScrollMath, InertiaDecaysByAFifthOfATenthAndStopsAtEdges) {
  const Point lo(-1000, 0), hi(60, 0);
  Point pos(0, 0), dist(20, 0);
  const float expectedSteps[] = {20, 19, 18.05f};
  for (float step : expectedSteps) {
    const scroll::Step s = scroll::inertia(pos, dist, {true, false}, lo, hi);
    EXPECT_NEAR(s.position.x - pos.x, step, 1e-4);
    EXPECT_FALSE(s.done);
    pos = s.position;
    dist = s.distance;
  }
  // Run on: it reaches the bounce limit and stops there.
  scroll::Step s{pos, dist, false};
  // The cap keeps an inertia that never finishes from hanging the test; the check on done then
  // fails instead. Here the three steps above reached 57.05, so the next one, about 17.1, runs
  // into the limit of 60.
  int frames = 0;
  while (!s.done && frames < 1000) {
    s = scroll::inertia(s.position, s.distance, {true, false}, lo, hi);
    ++frames;
  }
  EXPECT_TRUE(s.done);
  EXPECT_EQ(s.position.x, 60);
  // A slow flick stops at once; an axis with no room (a fixed x) does not stop a vertical one.
  EXPECT_TRUE(scroll::inertia(Point(), Point(0.5f, 1), {true, true}, Point(-50, -50), Point()).done);
  // Both x limits are 0, so x stands at its edge from the start. y goes from -10 to -30, well
  // inside -500..0, and that has to be enough to keep the scroll going.
  EXPECT_FALSE(scroll::inertia(Point(0, -10), Point(0, -20), {true, true}, Point(0, -500), Point(0, 0)).done);
}

// An axis the view does not scroll on is left where it is, even outside its limits: with only x
// on, 30 comes back to 0 but -130 stays.
TEST(ScrollMath, RelocateOnlyOnTheViewsAxes) {
  const Point lo(-100, -100), hi(0, 0);
  EXPECT_EQ(scroll::relocate(Point(30, -130), {true, true}, lo, hi), Point(0, -100));
  EXPECT_EQ(scroll::relocate(Point(30, -130), {true, false}, lo, hi), Point(0, -130));
  EXPECT_EQ(scroll::relocate(Point(30, -130), {false, true}, lo, hi), Point(30, -100));
}

// The numbers in these tests follow from this view: vertical offsets run from 100 - 400 = -300 to
// 0, and a bounce adds a fifth of the view, 20, at either end. Across, container and view are
// equally wide, so only the bounce leaves room.
class ScrollViews : public kvtest::StageTest {
 protected:
  // A 100 x 100 view at (10, 10) over a 100 x 400 container.
  ScrollView* tallView(int direction) {
    ScrollView* view = ScrollView::create(Size(100, 100), nullptr);
    // On a scroll view the content size is the container's; the view's own size is the one given
    // to create.
    view->setContentSize(Size(100, 400));
    view->setDirection(direction);
    view->setPosition(10, 10);
    stage()->addChild(view);
    return view;
  }
  // Frames until the container has stopped: no animation and the same offset two frames running.
  void settle(ScrollView* view) {
    Point last = view->getContentOffset();
    for (int i = 0; i < 600; ++i) {
      frame();
      const Point now = view->getContentOffset();
      // Both conditions are needed, since the offset can stand still for a frame while an action
      // runs, and can change with no action running. The loop has a cap, so a view that never
      // rests fails in the caller's checks instead of hanging.
      if (now == last && !view->getContainer()->numberOfRunningActions()) return;
      last = now;
    }
  }
};

TEST_F(ScrollViews, DragMovesTheContainerByTheFingersDisplacement) {
  const struct {
    const char* name;
    int direction;
    Point move, expected;
  } cases[] = {
      {"vertical", engine::kScrollViewDirectionVertical, {7, -15}, {0, -15}},
      {"horizontal", engine::kScrollViewDirectionHorizontal, {-7, -15}, {-7, 0}},
      {"both", engine::kScrollViewDirectionBoth, {-7, -15}, {-7, -15}},
      {"none", engine::kScrollViewDirectionNone, {-7, -15}, {0, 0}},
  };
  for (const auto& c : cases) {
    ScrollView* view = tallView(c.direction);
    // The touch is accepted in every direction, even none: that view counts as dragging although
    // its offset stays at (0, 0).
    ASSERT_TRUE(touch(TouchPhase::Began, 50, 80));
    touch(TouchPhase::Moved, 50 + c.move.x / 2, 80 + c.move.y / 2);
    // The second move brings the finger to the full displacement, so two halves have to add up to
    // it exactly.
    touch(TouchPhase::Moved, 50 + c.move.x, 80 + c.move.y);
    EXPECT_EQ(view->getContentOffset(), c.expected) << c.name;
    EXPECT_TRUE(view->isDragging()) << c.name;
    // The touch ends before its view goes, and the next case puts a new view in the same place.
    touch(TouchPhase::Cancelled, 0, 0);
    view->removeFromParent();
  }
}

// The view covers 10..110 on both axes with its edges included, so 110 is accepted and 111 is not.
// Each try has its own touch id, so none continues an earlier one.
TEST_F(ScrollViews, TouchesOutsideTheViewOrWithoutAParentAreRefused) {
  ScrollView* view = tallView(engine::kScrollViewDirectionVertical);
  EXPECT_FALSE(touch(TouchPhase::Began, 5, 5));
  EXPECT_FALSE(touch(TouchPhase::Began, 111, 50, 2));
  EXPECT_TRUE(touch(TouchPhase::Began, 110, 110, 3)) << "edges are inside";
  touch(TouchPhase::Cancelled, 0, 0, 3);
  ScrollView* orphan = ScrollView::create(Size(100, 100), nullptr);
  engine::Touch t(9);
  t.setLocation(Point(20, 20));
  // With no parent the view is not on the stage, so the touch is handed to it directly. (20, 20)
  // lies inside its size, which leaves the missing parent as the reason to refuse.
  EXPECT_FALSE(orphan->ccTouchBegan(&t, nullptr));
  EXPECT_TRUE(log.contains("the view has no parent"));
  view->setVisible(false);
  EXPECT_FALSE(touch(TouchPhase::Began, 50, 50, 4));
}

// The limit itself does not count: exactly 2 points is still no move, 3 is.
TEST_F(ScrollViews, MovesOfTwoPointsOrLessAreNotAMove) {
  const struct {
    float dy;
    bool moved;
  } cases[] = {{1, false}, {2, false}, {3, true}};
  ScrollView* view = tallView(engine::kScrollViewDirectionVertical);
  for (const auto& c : cases) {
    touch(TouchPhase::Began, 50, 50);
    touch(TouchPhase::Moved, 50, 50 + c.dy);
    EXPECT_EQ(view->isTouchMoved(), c.moved) << c.dy;
    touch(TouchPhase::Cancelled, 0, 0);
  }
}

// The held value is start plus pull, clamped to the bounce limits: 0 + 50 stops at 20, and -300 -
// 50 = -350 stops at -320. Without bounce the edge itself holds, so there is nothing to bring back
// after the release.
TEST_F(ScrollViews, BounceLimitsHoldTheDragAndRelocationBringsItBack) {
  const struct {
    bool bounceable;
    float start, pull, held, settled;
  } cases[] = {{true, 0, 50, 20, 0}, {false, 0, 50, 0, 0}, {true, -300, -50, -320, -300}, {false, -300, -50, -300, -300}};
  for (const auto& c : cases) {
    ScrollView* view = tallView(engine::kScrollViewDirectionVertical);
    view->setBounceable(c.bounceable);
    view->setContentOffset(Point(0, c.start), false);
    // Pull past the edge in slow steps (no flick) and let go where the finger is.
    const float from = c.pull > 0 ? 15.f : 105.f;
    touch(TouchPhase::Began, 50, from);
    const int steps = 40;
    // The steps are 50 / 40 = 1.25 points. The container follows them, but none counts as a move,
    // so letting go starts no inertia and settle waits for the relocation alone.
    for (int i = 1; i <= steps; ++i) touch(TouchPhase::Moved, 50, from + c.pull * i / steps);
    EXPECT_FLOAT_EQ(view->getContentOffset().y, c.held) << c.pull << " " << c.bounceable;
    EXPECT_FALSE(view->isTouchMoved()) << "steps of 1.25 points are not a move";
    touch(TouchPhase::Ended, 50, from + c.pull);
    settle(view);
    EXPECT_FLOAT_EQ(view->getContentOffset().y, c.settled) << c.pull << " " << c.bounceable;
    view->removeFromParent();
  }
}

TEST_F(ScrollViews, AFlickCarriesOnAndSettlesInsideTheBounds) {
  ScrollView* view = tallView(engine::kScrollViewDirectionVertical);
  view->setContentOffset(Point(0, -300), false);
  swipe({{50, 20}, {50, 30}, {50, 45}});  // last step +15: a flick upwards
  // The offset is read before another frame runs, because inertia adds to it frame by frame. The
  // two moves gave -300 + 10 + 15 = -275.
  const float released = view->getContentOffset().y;
  EXPECT_FLOAT_EQ(released, -275);
  frame();
  EXPECT_NEAR(view->getContentOffset().y - released, 15, 1e-3) << "the first frame moves by the last step";
  frame();
  // The second frame moves by 15 * 0.95 = 14.25.
  EXPECT_NEAR(view->getContentOffset().y - released, 15 + 14.25f, 1e-3);
  settle(view);
  const float y = view->getContentOffset().y;
  // Steps that shrink by a twentieth add up to at most 15 / 0.05 = 300 points, so 100 leaves a
  // wide margin.
  EXPECT_GT(y, released + 100) << "inertia carried it well past the release";
  EXPECT_LE(y, 0);
  EXPECT_GE(y, -300);
}

TEST_F(ScrollViews, OffsetsAndChildren) {
  ScrollView* view = tallView(engine::kScrollViewDirectionBoth);
  EXPECT_EQ(view->minContainerOffset(), Point(0, -300));
  // An offset set by code may go beyond the bounce limit of 20 that holds a drag.
  view->setContentOffset(Point(50, 50), false);
  EXPECT_EQ(view->getContentOffset(), Point(50, 50)) << "bounceable: as given";
  view->setBounceable(false);
  view->setContentOffset(Point(50, 50), false);
  EXPECT_EQ(view->getContentOffset(), Point(0, 0)) << "not bounceable: clamped";
  engine::Node* row = engine::Node::create();
  view->addChild(row);
  // addChild on the view passes the child on to the container, so the child's parent is not the
  // view itself.
  EXPECT_EQ(row->getParent(), view->getContainer());
  EXPECT_EQ(view->getContentSize(), Size(100, 400));
  EXPECT_EQ(view->getViewSize(), Size(100, 100));
  view->setDirection(7);
  // A direction out of range leaves the earlier one in force.
  EXPECT_EQ(view->getDirection(), engine::kScrollViewDirectionBoth);
  EXPECT_TRUE(log.contains("7 is not a direction"));
  view->setContainer(nullptr);
  EXPECT_EQ(view->getContainer(), nullptr);
  view->setContentOffset(Point(1, 1), false);  // safe without a container
  // Without a container the touch is still accepted, and the move, the release and the next frame
  // have to cope with nothing to scroll.
  EXPECT_TRUE(touch(TouchPhase::Began, 50, 50));
  touch(TouchPhase::Moved, 50, 70);
  touch(TouchPhase::Ended, 50, 70);
  frame();
}

}  // namespace
