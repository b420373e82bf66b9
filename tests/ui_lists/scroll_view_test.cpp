// The game's scroll view under real touches and frames: bounds and insets, drags on its axes,
// inertia, paging, what it reports to its delegate and script, and clipping read back from pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <GLES2/gl2.h>

#include "engine/scene/LayerColor.h"
#include "framework/orvane/ui/KvScrollView.h"
#include "tests/extensions/ScriptStage.h"
#include "tests/support/LogCapture.h"

// Puts a scroll view on a test stage, drives it with touches and stepped frames, and checks the
// container offset together with what the view reports. Offsets run from view size minus content
// size up to zero, so scrolling towards later content makes them more negative. A shared recorder
// logs touch and animation reports as text and counts scroll reports separately. Inertia, bouncing
// and page snapping need frames to run after the release, and clipping is checked in the drawn
// pixels. The last fixture goes through the Lua bindings, where one handler receives every event
// by number.
void kvlua_open_orvane_ui_lua(lua_State* L);

namespace {

using engine::Point;
using engine::Size;
using engine::TouchPhase;

// Scroll reports are only counted, since one may come with every frame of a movement; leaving them
// out of the log keeps its text short enough to compare.
struct Recorder : KvScrollViewDelegate {
  void scrollViewTouchBegin(KvScrollView*, const Point&) override { log += "begin "; }
  void scrollViewTouchMove(KvScrollView*, const Point&) override { log += "move "; }
  void scrollViewTouchEnd(KvScrollView*, const Point& p) override {
    log += "end ";
    endedAt = p;
  }
  void scrollViewDidAnimateScrollEnd(KvScrollView*) override { log += "animated "; }
  void scrollViewDidScroll(KvScrollView* view) override {
    ++scrolls;
    if (onScroll) onScroll(view);
  }
  std::string log;
  Point endedAt;
  int scrolls = 0;
  // Empty by default, and tested before use because calling an empty std::function throws. A test
  // sets it to act from inside a report.
  std::function<void(KvScrollView*)> onScroll;
};

class ScrollTest : public kvtest::StageTest {
 protected:
  // A view at the origin over a container of the given size.
  KvScrollView* makeView(Size view, Size content, int direction = kKvScrollViewDirectionBoth) {
    // No container is passed in, so the content size set next applies to the one the view has by
    // itself.
    KvScrollView* v = KvScrollView::create(view, nullptr);
    v->setContentSize(content);
    v->setDirection(direction);
    v->setDelegate(&recorder);
    stage()->addChild(v);
    return v;
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) frame();
  }
  Recorder recorder;
};

TEST_F(ScrollTest, BoundsAndBounceInsets) {
  KvScrollView* view = makeView(Size(300, 300), Size(300, 900));
  // The lower bound is view minus content, 300 - 900 = -600 on y; on x both are 300, which leaves
  // no room to scroll.
  EXPECT_EQ(view->minContainerOffset(), Point(0, -600));
  EXPECT_EQ(view->maxContainerOffset(), Point(0, 0));
  view->setContentOffset(Point(50, 50), false);
  // 50 lies past the upper bound of 0 but within the bounce inset of 60, so it is kept; with
  // bouncing off the same call is clamped to 0.
  EXPECT_EQ(view->getContentOffset(), Point(50, 50)) << "bounceable";
  view->setBounceable(false);
  view->setContentOffset(Point(50, 50), false);
  EXPECT_EQ(view->getContentOffset(), Point(0, 0));
  // Dragging far down stops at the bounce inset, 20% of the view past the top.
  view->setBounceable(true);
  touch(TouchPhase::Began, 150, 100);
  touch(TouchPhase::Moved, 150, 290);
  // The finger travels 190 points, yet the offset stops at 300 * 0.2 = 60.
  EXPECT_EQ(view->getContentOffset(), Point(0, 60));
  touch(TouchPhase::Cancelled, 150, 290);
}

TEST_F(ScrollTest, DragsFollowTheFingerOnTheViewsAxes) {
  const struct {
    const char* name;
    int direction;
    Point move;
    bool moved;
    Point offset;
  } cases[] = {
      {"one point is no move", kKvScrollViewDirectionBoth, {-1, 0}, false, {-1, 0}},
      {"three points are", kKvScrollViewDirectionBoth, {-3, 0}, true, {-3, 0}},
      {"horizontal ignores y", kKvScrollViewDirectionHorizontal, {-5, -40}, true, {-5, 0}},
      {"vertical ignores x", kKvScrollViewDirectionVertical, {-5, -40}, true, {0, -40}},
      {"none stays", kKvScrollViewDirectionNone, {-5, -40}, true, {0, 0}},
  };
  // The moved flag and the offset are separate results. A drag of one point shifts the content but
  // does not count as a move, while with direction none the drag counts as a move and the content
  // stays put.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    KvScrollView* view = makeView(Size(300, 300), Size(900, 900), c.direction);
    touch(TouchPhase::Began, 150, 150);
    touch(TouchPhase::Moved, 150 + c.move.x, 150 + c.move.y);
    EXPECT_EQ(view->isTouchMoved(), c.moved);
    EXPECT_EQ(view->getContentOffset(), c.offset);
    touch(TouchPhase::Cancelled, 150, 150);
    // Takes the view away so that the next case's touch reaches its own view and not this one.
    view->removeFromParent();
  }
}

TEST_F(ScrollTest, AFlickCarriesOnAndSlowsDown) {
  KvScrollView* view = makeView(Size(300, 300), Size(900, 300), kKvScrollViewDirectionHorizontal);
  // Starts in the middle of the range -600 to 0, so the four frames measured below never reach an
  // edge and show the inertia alone.
  view->setContentOffset(Point(-300, 0), false);
  touch(TouchPhase::Began, 100, 100);
  touch(TouchPhase::Moved, 120, 100);
  touch(TouchPhase::Ended, 120, 100);
  EXPECT_EQ(view->getContentOffset().x, -280);
  // The drag covered 20 points, which becomes the first frame's step; each later step is 0.95 of
  // the one before: 20, 19, 18.05, 17.1475.
  const float steps[] = {20, 19, 18.05f, 17.1475f};
  for (float step : steps) {
    const float before = view->getContentOffset().x;
    frame();
    // Compares the distance covered in each frame with a tolerance, because the offsets are sums
    // of floats.
    EXPECT_NEAR(view->getContentOffset().x - before, step, 1e-3);
  }
  EXPECT_EQ(recorder.log, "begin move ") << "a flick has no end while it moves";
}

TEST_F(ScrollTest, AFlickPastTheEdgeBouncesBackInside) {
  KvScrollView* view = makeView(Size(300, 300), Size(900, 300), kKvScrollViewDirectionHorizontal);
  touch(TouchPhase::Began, 100, 100);
  touch(TouchPhase::Moved, 130, 100);
  touch(TouchPhase::Ended, 130, 100);
  float furthest = 0;
  for (int i = 0; i < 20; ++i) {  // the inertia, then the 0.15 s relocation
    frame();
    // Keeps the highest offset seen, since by the end of the loop the view is back at 0 and the
    // overshoot no longer shows.
    furthest = std::max(furthest, view->getContentOffset().x);
  }
  // The drag leaves the offset at 30 and the flick would carry it on by 30 and more; it is stopped
  // at 20% of 300, which is 60.
  EXPECT_EQ(furthest, 60) << "held at the bounce inset";
  EXPECT_EQ(view->getContentOffset(), Point(0, 0));
  // The end of the relocation is reported as animated, and the release itself brings no end.
  EXPECT_EQ(recorder.log, "begin move animated ");
}

TEST_F(ScrollTest, AReleaseWithoutMovementEndsTheTouch) {
  makeView(Size(300, 300), Size(900, 300));
  touch(TouchPhase::Began, 100, 100);
  touch(TouchPhase::Ended, 100, 100);
  // With no move in between there is no inertia to wait for, so the end is reported at the
  // release, with the finger's position.
  EXPECT_EQ(recorder.log, "begin end ");
  EXPECT_EQ(recorder.endedAt, Point(100, 100));
}

TEST_F(ScrollTest, PagingSnapsToWholePages) {
  const struct {
    int startPage;
    float drag;
    // Pages are 480 wide, so page n rests at -480 * n. A drag of 150 turns the page and one of 140
    // springs back; on page 2, the last of 1440 / 480 = 3, a further drag returns to -960.
    float expected;
  } cases[] = {{0, -150, -480}, {0, -140, 0}, {1, 150, 0}, {1, -150, -960}, {2, -150, -960}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.startPage) + " " + std::to_string(c.drag));
    KvScrollView* view = makeView(Size(480, 320), Size(1440, 320), kKvScrollViewDirectionHorizontal);
    view->setPageEnable(true);
    view->setCurrentPage(c.startPage);
    touch(TouchPhase::Began, 240, 100);
    touch(TouchPhase::Moved, 240 + c.drag, 100);
    touch(TouchPhase::Ended, 240 + c.drag, 100);
    // The snap is animated, so the offset is right only after some frames have run.
    frames(15);
    EXPECT_EQ(view->getContentOffset().x, c.expected);
    view->removeFromParent();
  }
}

TEST_F(ScrollTest, CurrentPageMovesAtOnce) {
  KvScrollView* view = makeView(Size(480, 320), Size(1440, 320), kKvScrollViewDirectionHorizontal);
  view->setPageSize(Size(480, 320));
  // Remembers the count so far, because creating and sizing the view may already have caused
  // reports.
  const int scrolls = recorder.scrolls;
  view->setCurrentPage(2);
  EXPECT_EQ(view->getContentOffset(), Point(-960, 0));
  EXPECT_EQ(view->getPage(), 2);
  EXPECT_EQ(recorder.scrolls, scrolls) << "no report";
  view->setCurrentPage(-1);
  // A negative page is ignored and the view stays on page 2.
  EXPECT_EQ(view->getPage(), 2);
}

TEST_F(ScrollTest, APageOfNoExtentIsPageZeroAndKeepsTheOffset) {
  KvScrollView* view = makeView(Size(0, 0), Size(1440, 320), kKvScrollViewDirectionHorizontal);
  view->setContentOffset(Point(-130, 0), false);
  view->setPageEnable(true);
  // The view is 0 wide and no page size is set, so there is no width to divide the offset by: the
  // page reads as 0 and offsets come back unchanged instead of turning into an invalid number.
  EXPECT_EQ(view->getPage(), 0);
  EXPECT_EQ(view->getContentOffset(), Point(-130, 0));
  EXPECT_EQ(view->getPageOffset(Point(-130, 0)), Point(-130, 0));
}

TEST_F(ScrollTest, TwoFingersAtMost) {
  KvScrollView* view = makeView(Size(300, 300), Size(900, 900));
  EXPECT_TRUE(touch(TouchPhase::Began, 100, 100, 1));
  EXPECT_TRUE(touch(TouchPhase::Began, 200, 100, 2));
  // The third finger is refused while two are held, and the count stays at 2.
  EXPECT_FALSE(touch(TouchPhase::Began, 150, 200, 3));
  EXPECT_EQ(view->heldTouchCount(), 2);
  // The distance between the two held fingers, from (100, 100) to (200, 100).
  EXPECT_EQ(view->touchLength(), 100);
  touch(TouchPhase::Ended, 100, 100, 1);
  touch(TouchPhase::Cancelled, 200, 100, 2);
  // One finger ended and the other was cancelled; both ways must let go of the touch, or the view
  // would go on counting it as held.
  EXPECT_EQ(view->heldTouchCount(), 0);
  EXPECT_FALSE(view->isDragging());
}

TEST_F(ScrollTest, AViewWithoutParentRefusesTouches) {
  KvScrollView* view = KvScrollView::create(Size(300, 300), nullptr);
  kvtest::LogCapture log;
  // A null touch must be turned down without being read.
  EXPECT_FALSE(view->ccTouchBegan(nullptr, nullptr));
  auto* touch = new engine::Touch(1);
  touch->setLocation(Point(10, 10));
  EXPECT_FALSE(view->ccTouchBegan(touch, nullptr));
  // The touch was made with new, so this test owns it and has to release it.
  touch->release();
  EXPECT_TRUE(log.has("KvScrollView ccTouchBegan with none parent!!"));
}

TEST_F(ScrollTest, AListenerThatScrollsFromItsReportDoesNotRecurse) {
  KvScrollView* view = makeView(Size(300, 300), Size(900, 900));
  // Every report moves the content again, so reporting each of those moves at once would never
  // end.
  recorder.onScroll = [](KvScrollView* v) { v->setContentOffset(v->getContentOffset() + Point(-1, 0), false); };
  view->setContentOffset(Point(-10, 0), false);
  // One report is for the move to -10 and one for the listener's own step; the step made during
  // that second report brings no third.
  EXPECT_EQ(recorder.scrolls, 2) << "told once more after its own move";
  recorder.onScroll = nullptr;
}

// After an inner view clips, what its outer view draws later is still clipped by the outer one.
TEST_F(ScrollTest, AnInnerViewGivesBackTheOuterClip) {
  using Pixel = kvtest::GLContext::Pixel;
  KvScrollView* outer = KvScrollView::create(Size(32, 64), nullptr);
  outer->setContentSize(Size(32, 64));
  KvScrollView* inner = KvScrollView::create(Size(16, 16), nullptr);
  inner->addChild(engine::LayerColor::create(engine::Color4B(255, 0, 0, 255), 64, 64));
  outer->addChild(inner, 1);
  // Drawn after the inner view because of its higher order, and larger than the outer view, so its
  // visible part shows which clip is in force at that moment.
  outer->addChild(engine::LayerColor::create(engine::Color4B(0, 255, 0, 255), 64, 64), 2);
  stage()->addChild(outer);
  frame();
  const std::string shot = env.writablePath() + "clip.png";
  ASSERT_TRUE(gl.view()->saveFramePNG(shot));
  // Turns a y counted from the bottom, as on the stage, into the row from the top that the pixel
  // reader takes.
  auto at = [&](int x, int y) { return gl.pixelAt(x, static_cast<int>(kHeight) - 1 - y); };
  EXPECT_EQ(at(8, 8), (Pixel{0, 255, 0, 255})) << shot;
  // This point is inside the outer view but outside the 16 x 16 inner one: green here means the
  // inner clip did not stay in force.
  EXPECT_EQ(at(24, 40), (Pixel{0, 255, 0, 255})) << shot;
  // Black at x 48 means the outer clip of 32 was put back and not just switched off along with the
  // inner one.
  EXPECT_EQ(at(48, 40), (Pixel{0, 0, 0, 255})) << "outside the outer view: " << shot;
  // Clipping must not leak out of the frame, or whatever is drawn next would be cut as well.
  EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
}

// ---- scripts

class ScrollScriptTest : public kvtest::ScriptStage {
 protected:
  void SetUp() override {
    ScriptStage::SetUp();
    kvlua_open_orvane_ui_lua(L());
    lua_settop(L(), 0);
  }
};

TEST_F(ScrollScriptTest, TheScriptHearsTouchesAndTheEndOfAnAnimation) {
  run(R"(
    events = {}
    view = KvScrollView:create(Size(300, 300))
    view:setContentSize(Size(900, 900))
    view:setHandler(function(v, event, x, y) events[#events + 1] = event .. "@" .. x .. "," .. y end)
    stage:addChild(view)
  )");
  // The joined digits read 1, 4 and 0, so the two horizontal constants have different values and
  // cannot stand in for each other.
  EXPECT_EQ(eval("kKvScrollViewDirectionHorizontal .. kKvScrollViewDirectionBoth .. kScrollViewDirectionHorizontal"),
            "140");
  touch(TouchPhase::Began, 100, 100);
  touch(TouchPhase::Moved, 100, 105);
  touch(TouchPhase::Ended, 100, 105);  // a flick: no 4
  run("view:setContentOffsetInDuration(Point(-100, -100), 0.1)");
  // Gives the 0.1 s animation time to finish; its end then arrives as event 5, with 0,0 in place
  // of a finger position.
  for (int i = 0; i < 30; ++i) frame();
  EXPECT_EQ(eval("table.concat(events, ' ')"), "2@100,100 3@100,105 5@0,0");
}

TEST_F(ScrollScriptTest, AHandlerMayRemoveTheView) {
  run(R"(
    view = KvScrollView:create(Size(300, 300))
    view:setHandler(function(v, event) tolua.cast(v, "KvScrollView"):removeFromParentAndCleanup(true) view = nil collectgarbage() end)
    stage:addChild(view)
  )");
  // The handler reacts to every event, so the press alone already removes the view and drops the
  // script's reference while the view is still handling that touch. The release and the frame
  // after it check that nothing still reaches for the removed view.
  touch(TouchPhase::Began, 100, 100);
  touch(TouchPhase::Ended, 100, 100);
  frame();
}

TEST_F(ScrollScriptTest, WrongSelfIsAScriptError) {
  // Checks both a missing self and a node of the wrong class; the error text has to name the
  // method that was called.
  EXPECT_NE(tryRun("KvScrollView.setPageEnable(nil, true)").find("setPageEnable"), std::string::npos);
  EXPECT_NE(tryRun("KvScrollView.getPage(Node:create())").find("getPage"), std::string::npos);
}

}  // namespace
