// The joystick: every sector boundary, the knob held to its radius, the inactive radius, release and
// cancel, refused touches, and following the finger.
#include <gtest/gtest.h>

#include <vector>

#include "framework/orvane/ui/KvJoyRocker.h"
#include "tests/extensions/StageFixture.h"
#include "tests/ui_controls/Pictures.h"

namespace {

using engine::Point;
using engine::TouchPhase;

// Drives a joystick with stage touches and frames and checks what its delegate hears. A touch sets
// the current point, a frame reports the direction while the finger is held away from the centre,
// and a release or cancel reports one finish straight away. The recording delegate therefore has
// to be read after a frame for directions, but directly after the touch for finishes. The sector
// table needs no stage, because directionOf works from an offset alone; the two constants are the
// slopes at 30 and 60 degrees, where sectors meet.
constexpr float kTan30 = 0.57735026f, kTan60 = 1.7320508f;

// With x at 1 or -1, y is the slope itself. A point exactly on a boundary belongs to the steeper
// sector: 1.7320508 is up while 1.73 is still right-up, and 0.57735026 is right-up while 0.577 is
// still right.
TEST(JoystickSectors, EveryBoundary) {
  const struct {
    float x, y;
    int direction;
  } cases[] = {
      {0, 0, eDir_UnKnow}, {0, 1, eDir_Up}, {0, -1, eDir_Down}, {1, 0, eDir_Right}, {-1, 0, eDir_Left},
      // right half, counter-clockwise from below the axis
      {1, -kTan60, eDir_Down}, {1, -1.73f, eDir_RightDown}, {1, -kTan30, eDir_RightDown}, {1, -0.577f, eDir_Right},
      {1, 0.577f, eDir_Right}, {1, kTan30, eDir_RightUp}, {1, 1.73f, eDir_RightUp}, {1, kTan60, eDir_Up},
      // left half
      {-1, kTan60, eDir_Up}, {-1, 1.73f, eDir_LeftUp}, {-1, kTan30, eDir_LeftUp}, {-1, 0.577f, eDir_Left},
      {-1, -0.577f, eDir_Left}, {-1, -kTan30, eDir_LeftDown}, {-1, -1.73f, eDir_LeftDown}, {-1, -kTan60, eDir_Down},
      // a finger up and to the right, and one steeply up and to the left (slope -2: up)
      {10, 10, eDir_RightUp}, {-10, 20, eDir_Up}, {-20, 10, eDir_Left}, {-10, 10, eDir_LeftUp},
  };
  for (const auto& c : cases) EXPECT_EQ(KvJoyRocker::directionOf(c.x, c.y), c.direction) << c.x << ", " << c.y;
}

// Keeps the directions in order and counts the finishes, so a test can tell a silent frame from a
// repeated report.
struct Heard : KvJoyRockerDelegate {
  std::vector<int> directions;
  int finishes = 0;
  void rockerDirection(KvJoyRocker*, int direction) override { directions.push_back(direction); }
  void rockerFinish(KvJoyRocker*) override { ++finishes; }
};

class Joystick : public kvtest::StageTest {
 protected:
  // Radius 50, a 120-point disc centred on (60, 60) of the stage (the joystick's space is the stage's).
  KvJoyRocker* make(bool follow) {
    auto* knob = engine::Sprite::create(kvtest::solidPicture(env, "knob.png", 20, 20, {255, 255, 255, 255}));
    auto* disc = engine::Sprite::create(kvtest::solidPicture(env, "disc.png", 120, 120, {80, 80, 80, 255}));
    KvJoyRocker* joystick = KvJoyRocker::JoyRockerWithCenter(50, knob, disc, follow);
    joystick->setPosition(60, 60);
    joystick->setDelegate(&heard);
    stage()->addChild(joystick);
    return joystick;
  }
  // A member and not a local, because the joystick keeps a pointer to it and is still on the stage
  // when a test body ends, in one test with the finger still down.
  Heard heard;
};

TEST_F(Joystick, HeldToTheRadiusAndReportedEveryFrame) {
  KvJoyRocker* joystick = make(false);
  EXPECT_EQ(joystick->getCentre(), Point(60, 60));
  EXPECT_TRUE(touch(TouchPhase::Began, 60, 60));
  frame();
  EXPECT_TRUE(heard.directions.empty()) << "a finger on the centre reports nothing";
  // The finger is 140 points right of the centre, so the point is cut to the radius: 60 + 50 =
  // 110. The knob is drawn at half that offset, 60 + 25 = 85.
  touch(TouchPhase::Moved, 200, 60);
  EXPECT_EQ(joystick->getCurrent(), Point(110, 60));
  EXPECT_FLOAT_EQ(joystick->getVelocity(), 50);
  EXPECT_EQ(joystick->getKnob()->getPosition(), Point(85, 60));  // halfway there
  // Two frames without a new touch give two reports, since reporting follows the frames and not
  // the moves.
  frame();
  frame();
  EXPECT_EQ(heard.directions, (std::vector<int>{eDir_Right, eDir_Right}));
  touch(TouchPhase::Moved, 70, 70);
  frame();
  EXPECT_EQ(heard.directions.back(), eDir_RightUp);
  touch(TouchPhase::Ended, 70, 70);
  // The finish comes from the touch itself, with no frame in between.
  EXPECT_EQ(heard.finishes, 1);
  EXPECT_EQ(joystick->getDirection(), eDir_UnKnow);
  EXPECT_EQ(joystick->getKnob()->getPosition(), Point(60, 60));
  const size_t reported = heard.directions.size();
  frame();
  EXPECT_EQ(heard.directions.size(), reported) << "nothing after the release";
}

TEST_F(Joystick, InactiveRadius) {
  KvJoyRocker* joystick = make(false);
  joystick->setInActiveRadius(20);
  touch(TouchPhase::Began, 60, 60);
  // 15 points from the centre is inside the inactive radius of 20 and stays silent; 81 below is 21
  // points away and reports.
  touch(TouchPhase::Moved, 75, 60);
  frame();
  EXPECT_TRUE(heard.directions.empty());
  touch(TouchPhase::Moved, 81, 60);
  frame();
  EXPECT_EQ(heard.directions, std::vector<int>{eDir_Right});
}

// A cancelled touch (a call coming in) stops the hero like a release does, and so does leaving the scene.
TEST_F(Joystick, CancelAndExitEndLikeARelease) {
  KvJoyRocker* joystick = make(false);
  touch(TouchPhase::Began, 60, 60);
  touch(TouchPhase::Moved, 100, 60);
  // No frame ran between the move and the cancel, so the finish is heard although no direction
  // ever was.
  touch(TouchPhase::Cancelled, 100, 60);
  EXPECT_EQ(heard.finishes, 1);
  EXPECT_FALSE(joystick->isHeld());
  frame();
  EXPECT_TRUE(heard.directions.empty());
  touch(TouchPhase::Began, 60, 60);
  touch(TouchPhase::Moved, 100, 60);
  // The joystick leaves while the finger is still down, which has to deliver the second finish.
  joystick->removeFromParentAndCleanup(true);
  EXPECT_EQ(heard.finishes, 2);
  frame();
}

TEST_F(Joystick, RefusedTouchesKeepTheKnobAndANewTouchStartsFromItsPoint) {
  KvJoyRocker* joystick = make(false);
  EXPECT_FALSE(touch(TouchPhase::Began, 200, 200));  // off the disc
  // The end of a refused touch must not move the current point either.
  touch(TouchPhase::Ended, 200, 200);
  EXPECT_EQ(joystick->getCurrent(), Point(60, 60));
  joystick->setActive(false);
  // This point lies on the disc, so the inactive flag is the one reason left for refusing it.
  EXPECT_FALSE(touch(TouchPhase::Began, 70, 60));
  touch(TouchPhase::Ended, 70, 60);
  joystick->setActive(true);
  // Down away from the centre, not moved: the touch point is where the finger is, so it reports.
  EXPECT_TRUE(touch(TouchPhase::Began, 60, 100));
  frame();
  EXPECT_EQ(heard.directions, std::vector<int>{eDir_Up});
}

TEST_F(Joystick, FollowingTheFinger) {
  KvJoyRocker* joystick = make(true);
  EXPECT_FALSE(joystick->getKnob()->isVisible());
  EXPECT_FALSE(joystick->getBackground()->isVisible());
  EXPECT_TRUE(touch(TouchPhase::Began, 30, 40));
  // The expected centre is converted because the joystick keeps it in its own space, while touches
  // arrive in stage coordinates.
  const Point at = joystick->convertToNodeSpace(Point(30, 40));
  EXPECT_EQ(joystick->getCentre(), at);
  EXPECT_EQ(joystick->getBackground()->getPosition(), at);
  EXPECT_TRUE(joystick->getKnob()->isVisible());
  touch(TouchPhase::Ended, 30, 40);
  EXPECT_FALSE(joystick->getKnob()->isVisible());
}

TEST_F(Joystick, ADelegateMayRemoveTheJoystick) {
  // Removes the joystick from inside the report that frame() triggers, so the joystick has to stay
  // valid until that call has returned.
  struct Remover : KvJoyRockerDelegate {
    void rockerDirection(KvJoyRocker* j, int) override { j->removeFromParentAndCleanup(true); }
    void rockerFinish(KvJoyRocker*) override {}
  } remover;
  KvJoyRocker* joystick = make(false);
  joystick->setDelegate(&remover);
  touch(TouchPhase::Began, 60, 60);
  touch(TouchPhase::Moved, 90, 60);
  frame();
  EXPECT_EQ(stage()->getChildrenCount(), 0u);
  // The finger lifts after its joystick has gone, and neither this nor the next frame may reach
  // it.
  touch(TouchPhase::Ended, 90, 60);
  frame();
}

TEST(JoystickMaking, NeedsBothPictures) {
  kvtest::LogCapture log;
  EXPECT_EQ(KvJoyRocker::JoyRockerWithCenter(10, nullptr, nullptr, false), nullptr);
  EXPECT_TRUE(log.contains("KvJoyRocker: a knob and a background are needed"));
}

}  // namespace
