// Playback: which update sends which movement event at each speed, what a listener may do inside an
// event, and the pose between keyframes.
#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "tests/armature/ArmatureFixture.h"

namespace {

using engine::Armature;
using engine::MovementEventType;

// 8 frames a second and updates of 1/8 s: each update moves the speed scale in frames, exactly.
constexpr float kStep = 0.125f;

// An armature is created under the name of the file this text is added as, since the text names
// none. Animation indexes follow the order here: walk is 0 and wave, the last, is 3. Only wave has
// a track; the others serve to time events. Its keyframe at 4 leaves the display out, and its last
// keyframe comes two frames before the end, so both the carried-over display and the stretch past
// the last keyframe can be checked.
const char* kSkeleton = R"({"skeleton": 1, "frameRate": 8,
  "bones": [{"name": "body", "x": 10, "y": 20, "rotation": 10, "scaleX": 2, "scaleY": 1,
             "displays": [{"frame": ""}, {"frame": ""}]},
            {"name": "hand", "parent": "body", "x": 5}],
  "animations": [
    {"name": "walk", "frames": 4, "loop": true},
    {"name": "hit", "frames": 4, "loop": false},
    {"name": "blink", "frames": 1, "loop": true},
    {"name": "wave", "frames": 8, "loop": true, "tracks": {"body": [
      {"at": 0, "x": 0, "y": 0, "rotation": 0, "scaleX": 1, "opacity": 255, "display": 0},
      {"at": 4, "x": 8, "y": -4, "rotation": 90, "scaleX": 3, "opacity": 55},
      {"at": 6, "x": 8, "y": -4, "rotation": 90, "scaleX": 3, "opacity": 55, "display": 1}]}}]})";

// One event as the listener heard it, with the number of the update that sent it. Tests compare
// whole vectors of these, so order and duplicates count as well as content.
struct Event {
  int update;
  int type;
  std::string name;
  bool operator==(const Event& o) const { return update == o.update && type == o.type && name == o.name; }
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Event;
// without it a failed comparison prints raw bytes.
void PrintTo(const Event& e, std::ostream* os) { *os << "(" << e.update << " " << e.type << " " << e.name << ")"; }

class PlaybackTest : public kvtest::ArmatureTest {
 protected:
  void SetUp() override {
    addSkeletonText("walker.ExportJson", kSkeleton);
    armature_ = Armature::create("walker");
    ASSERT_TRUE(armature_) << ::testing::PrintToString(log.texts());
    stage()->addChild(armature_);
    listen();
  }
  // Records armature_'s events; onEvent_ may act on them.
  void listen() {
    // The listener belongs to one animation object, so a newly created armature needs another call
    // of listen().
    armature_->getAnimation()->setMovementEventListener(
        [this](Armature* armature, MovementEventType type, const std::string& name) {
          EXPECT_EQ(armature, armature_);
          // Recorded before onEvent_ runs, so the event that makes a test remove or release the
          // armature is still in the list.
          events_.push_back({update_, type, name});
          if (onEvent_) onEvent_(type);
        });
  }
  void run(int updates) {
    for (int i = 0; i < updates; ++i) {
      // Counted before the tick, so events sent during the first update carry 1, not 0.
      ++update_;
      tick(kStep);
    }
  }

  Armature* armature_ = nullptr;
  int update_ = 0;
  std::vector<Event> events_;
  std::function<void(MovementEventType)> onEvent_;
};

TEST_F(PlaybackTest, EventsLeaveInTheUpdatesWherePlaybackReachesThem) {
  using engine::kMovementEventComplete;
  using engine::kMovementEventLoopComplete;
  using engine::kMovementEventStart;
  struct Case {
    const char* animation;
    float speed;
    std::vector<std::pair<int, int>> events;  // (update, type) over 17 updates
    // Where playback stands after the last update. A loop keeps the remainder: 17 updates at 1.5
    // make 25.5 frames, less six passes of 4 leaves 1.5. A one-shot of 4 frames completes once 4
    // frames have passed but stays on its last frame, 3.
    double heldFrame;
  };
  const Case cases[] = {
      {"walk", 1.f, {{1, kMovementEventStart}, {4, kMovementEventLoopComplete}, {8, kMovementEventLoopComplete},
                     {12, kMovementEventLoopComplete}, {16, kMovementEventLoopComplete}}, 1.0},
      {"walk", 2.f, {{1, kMovementEventStart}, {2, kMovementEventLoopComplete}, {4, kMovementEventLoopComplete},
                     {6, kMovementEventLoopComplete}, {8, kMovementEventLoopComplete}, {10, kMovementEventLoopComplete},
                     {12, kMovementEventLoopComplete}, {14, kMovementEventLoopComplete},
                     {16, kMovementEventLoopComplete}}, 2.0},
      {"walk", 0.5f, {{1, kMovementEventStart}, {8, kMovementEventLoopComplete}, {16, kMovementEventLoopComplete}},
       0.5},
        // 1.5 frames an update: the loop's end falls inside updates 3, 6, 11, 14 and it wraps past it.
      {"walk", 1.5f, {{1, kMovementEventStart}, {3, kMovementEventLoopComplete}, {6, kMovementEventLoopComplete},
                      {8, kMovementEventLoopComplete}, {11, kMovementEventLoopComplete},
                      {14, kMovementEventLoopComplete}, {16, kMovementEventLoopComplete}}, 1.5},
      {"hit", 1.f, {{1, kMovementEventStart}, {4, kMovementEventComplete}}, 3.0},
      {"hit", 2.f, {{1, kMovementEventStart}, {2, kMovementEventComplete}}, 3.0},
      {"hit", 0.5f, {{1, kMovementEventStart}, {8, kMovementEventComplete}}, 3.0},
      // A one-frame loop ends in every update, the first included.
      {"blink", 1.f, {{1, kMovementEventStart}, {1, kMovementEventLoopComplete}, {2, kMovementEventLoopComplete}}, 0.0},
  };
  // The cases share one armature, so each play must also restart from frame 0, even for the
  // animation already playing. If the second walk went on from the held frame 1, it would end at 1
  // + 34 = 35 frames, which is 3 within the loop, not 2.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.animation) + " at " + std::to_string(c.speed));
    events_.clear();
    update_ = 0;
    armature_->getAnimation()->setSpeedScale(c.speed);
    ASSERT_TRUE(armature_->getAnimation()->play(c.animation));
    EXPECT_EQ(armature_->getAnimation()->getSpeedScale(), c.speed) << "the speed scale outlives the plays";
    EXPECT_TRUE(events_.empty()) << "a play sends nothing";
    // blink sends an event in every update, so two updates keep its expected list short; the other
    // cases run long enough to show several loops, or that nothing follows a COMPLETE.
    run(std::string(c.animation) == "blink" ? 2 : 17);
    std::vector<Event> expected;
    for (const auto& [update, type] : c.events) expected.push_back({update, type, c.animation});
    EXPECT_EQ(events_, expected);
    EXPECT_DOUBLE_EQ(armature_->getAnimation()->getCurrentFrame(), c.heldFrame);
    const bool oneShot = std::string(c.animation) == "hit";
    EXPECT_EQ(armature_->getAnimation()->isComplete(), oneShot);
    EXPECT_EQ(armature_->getAnimation()->isPlaying(), !oneShot);
  }
}

// Detached without cleanup, the armature keeps its play but gets no time. The three idle updates
// still count in update_, which is why START is expected in update 4.
TEST_F(PlaybackTest, OnlyUpdatesOfARunningArmatureAdvanceIt) {
  armature_->getAnimation()->playByIndex(0);
  armature_->removeFromParentAndCleanup(false);
  run(3);
  EXPECT_TRUE(events_.empty());
  EXPECT_EQ(armature_->getAnimation()->getCurrentFrame(), 0.0);
  stage()->addChild(armature_);
  run(1);
  EXPECT_EQ(events_, (std::vector<Event>{{4, engine::kMovementEventStart, "walk"}}));
  EXPECT_EQ(armature_->getAnimation()->getCurrentFrame(), 1.0);

  log.clear();
  EXPECT_FALSE(armature_->getAnimation()->play("run"));
  // Valid indexes are 0 to 3, so 4 is the first one past the end.
  EXPECT_FALSE(armature_->getAnimation()->playByIndex(4));
  armature_->getAnimation()->setSpeedScale(-1.f);
  EXPECT_EQ(log.texts(), (std::vector<std::string>{"ArmatureAnimation walker: no animation run",
                                                   "ArmatureAnimation walker: no animation 4 (it has 4)",
                                                   "ArmatureAnimation: speed scale -1 refused"}));
  // A refused call changes nothing: the earlier animation and speed scale stay in force.
  EXPECT_EQ(armature_->getAnimation()->getCurrentMovementID(), "walk");
  EXPECT_EQ(armature_->getAnimation()->getSpeedScale(), 1.f);
}

// Each case acts once, inside blink's START. Since blink also ends its loop in that update, a
// LOOP_COMPLETE in the list would mean that playback went on with the old animation, or with an
// armature already taken off the stage.
TEST_F(PlaybackTest, AListenerMayPlayRemoveOrReleaseInsideAnEvent) {
  enum Act { Play, Remove, Release };
  struct Case {
    const char* label;
    Act act;
    std::vector<Event> events;
  };
  const Case cases[] = {
      // blink's START and LOOP_COMPLETE fall in one update; the play replaces it before the second.
      {"play", Play, {{1, engine::kMovementEventStart, "blink"}, {2, engine::kMovementEventStart, "hit"}}},
      {"remove", Remove, {{1, engine::kMovementEventStart, "blink"}}},
      {"release", Release, {{1, engine::kMovementEventStart, "blink"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    events_.clear();
    update_ = 0;
    Armature* armature = armature_;
    // Together with the drain below this leaves two references, the stage's and this one. Removing
    // gives up the first and the release inside the event the second, so the Release case really
    // drops the last reference while the update is under way.
    armature->retain();
    engine::PoolManager::sharedPoolManager()->drain();  // the stage and this test hold it now
    bool acted = false;
    onEvent_ = [&](MovementEventType type) {
      // Playing hit brings a START of its own in update 2; without the flag that event would play
      // hit again.
      if (acted || type != engine::kMovementEventStart) return;
      acted = true;
      if (c.act == Play) armature->getAnimation()->play("hit");
      if (c.act != Play) armature->removeFromParentAndCleanup(true);
      if (c.act == Release) armature->release();
    };
    armature->getAnimation()->play("blink");
    // Three updates give hit only two of its 4 frames after the replaced blink, so no COMPLETE
    // belongs in the expected list.
    run(3);
    EXPECT_EQ(events_, c.events);
    // The function refers to this round's locals, so it must not outlive the round.
    onEvent_ = nullptr;
    if (c.act == Release) {
      // Freed at the end of its update; a new one for the next case.
      armature_ = Armature::create("walker");
      stage()->addChild(armature_);
      listen();
    } else {
      // Puts the armature back for the next case after Remove. It keeps its listener through the
      // cleanup, so listen() is not repeated, and the release returns the reference taken at the
      // top of the loop.
      if (!armature->getParent()) stage()->addChild(armature);
      armature->release();
    }
  }
}

TEST_F(PlaybackTest, PosesTweenBetweenKeyframesOnTheSetupPose) {
  armature_->getAnimation()->play("wave");
  engine::Bone* body = armature_->getBone("body");
  engine::Bone* hand = armature_->getBone("hand");
  // Position and rotation add to the setup pose and scale multiplies it. Frame 1 is a quarter of
  // the way from keyframe 0 to 4: x is 10 + 2, rotation 10 + 22.5, scaleX 2 * 1.5 = 3 and opacity
  // 255 - 50. The display does not tween: it stays 0 at frame 5 and switches at 6. Frame 7 holds
  // the last keyframe rather than heading back to the first.
  struct Case {
    double frame;
    float x, y, rotation, scaleX, opacity;
    int display;
  };
  // Setup: (10, 20), 10 degrees, scale 2 x 1. Keyframes at 0, 4 and 6 of 8; the display changes at 6.
  const Case cases[] = {
      {0, 10, 20, 10, 2, 255, 0},      {1, 12, 19, 32.5f, 3, 205, 0}, {2, 14, 18, 55, 4, 155, 0},
      {4, 18, 16, 100, 6, 55, 0},      {5, 18, 16, 100, 6, 55, 0},    {6, 18, 16, 100, 6, 55, 1},
      {7, 18, 16, 100, 6, 55, 1},      {0, 10, 20, 10, 2, 255, 0},
  };
  double at = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE("frame " + std::to_string(c.frame));
    // Updates needed from the previous case's frame, at one frame each. Adding 8 covers the wrap:
    // from 7 to 0 gives 1. The first case gives 0, so it checks the pose that play sets before an
    // update has run.
    run(static_cast<int>(std::fmod(c.frame - at + 8, 8)));
    at = c.frame;
    EXPECT_DOUBLE_EQ(armature_->getAnimation()->getCurrentFrame(), c.frame);
    EXPECT_FLOAT_EQ(body->getPositionX(), c.x);
    EXPECT_FLOAT_EQ(body->getPositionY(), c.y);
    EXPECT_FLOAT_EQ(body->getRotation(), c.rotation);
    EXPECT_FLOAT_EQ(body->getScaleX(), c.scaleX);
    EXPECT_FLOAT_EQ(body->getScaleY(), 1.f);
    EXPECT_EQ(body->getOpacity(), static_cast<unsigned char>(c.opacity));
    EXPECT_EQ(body->getDisplayIndex(), c.display);
    // The hand follows its parent: 5 along the body's x axis, scaled and turned with it.
    const engine::Point p = engine::PointApplyAffineTransform(engine::Point(0, 0), hand->nodeToParentTransform());
    // The hand's transform already includes its parent's, so the point lands in the space where
    // body is placed. The sine is subtracted below because a positive rotation turns towards
    // negative y. At frame 4 the arm is 5 * 6 = 30 long at 100 degrees, which puts the hand near
    // (12.8, -13.5).
    const float radians = c.rotation * 3.14159265f / 180.f;
    EXPECT_NEAR(p.x, c.x + 5 * c.scaleX * std::cos(radians), 1e-3);
    EXPECT_NEAR(p.y, c.y - 5 * c.scaleX * std::sin(radians), 1e-3);
  }
  // A new play shows its first pose at once; bones without a track stand in their setup pose.
  run(1);
  // The update just before left body at x 12, scaleX 3 and opacity 205, so the setup values
  // checked below can only come from play itself.
  armature_->getAnimation()->play("walk");
  EXPECT_FLOAT_EQ(body->getPositionX(), 10.f);
  EXPECT_FLOAT_EQ(body->getScaleX(), 2.f);
  EXPECT_EQ(body->getOpacity(), 255);
}

}  // namespace
