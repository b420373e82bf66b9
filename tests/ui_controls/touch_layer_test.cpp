// The touch layer's taps on the frame clock (each frame step is the time that passes): single, double
// and long taps, expand action off, handing the touch on past the threshold, catching the screen,
// and a layer that leaves while its timer runs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/orvane/game/KvTimeAxis.h"
#include "framework/orvane/ui/KvTouchLayer.h"
#include "tests/extensions/StageFixture.h"

namespace {

using engine::TouchPhase;

// Records what the layer reports, in order.
class Recorder : public KvTouchProtocol {
 public:
  std::vector<std::string> heard;
  void singleTouch(const engine::Point&) override { heard.push_back("single"); }
  void doubleTouch(const engine::Point&) override { heard.push_back("double"); }
  void longTouch(const engine::Point&) override { heard.push_back("long"); }
};

// A touch delegate below the layer: what it was handed.
class Below : public engine::Layer {
 public:
  static Below* create() {
    auto* b = new Below();
    b->init();
    b->autorelease();
    return b;
  }
  std::vector<std::string> got;
  engine::Node* removeOnMove = nullptr;
  bool ccTouchBegan(engine::Touch*, engine::TouchEvent*) override { got.push_back("began"); return true; }
  void ccTouchMoved(engine::Touch*, engine::TouchEvent*) override {
    got.push_back("moved");
    if (!removeOnMove) return;
    removeOnMove->removeFromParentAndCleanup(true);
    got.push_back("removed");  // still here
  }
  void ccTouchEnded(engine::Touch*, engine::TouchEvent*) override { got.push_back("ended"); }
  void ccTouchCancelled(engine::Touch*, engine::TouchEvent*) override { got.push_back("cancelled"); }
};

class TouchLayer : public kvtest::StageTest {
 protected:
  void SetUp() override {
    kvtest::StageTest::SetUp();
    KvTimeAxis::Instance()->setScheduler(nullptr);
    layer_ = KvTouchLayer::create();
    layer_->setContentSize(engine::Size(40, 40));
    layer_->setPosition(32, 32);  // 12..52 on the stage
    layer_->setTouchProtocol(&recorder_);
    stage()->addChild(layer_);
  }
  // Advances the clock by ms in 50 ms frames.
  void wait(int ms) {
    for (int t = 0; t < ms; t += 50) frame(0.05f);
  }
  void tap(float x = 32, float y = 32) {
    touch(TouchPhase::Began, x, y);
    touch(TouchPhase::Ended, x, y);
  }
  using Heard = std::vector<std::string>;
  KvTouchLayer* layer_ = nullptr;
  Recorder recorder_;
};

TEST_F(TouchLayer, AQuickTapIsReportedWhenTheWindowCloses) {
  tap();
  EXPECT_TRUE(recorder_.heard.empty()) << "not at release";
  wait(400);
  EXPECT_TRUE(recorder_.heard.empty());
  wait(100);
  EXPECT_EQ(recorder_.heard, Heard{"single"});
  wait(1000);
  EXPECT_EQ(recorder_.heard, Heard{"single"});
}

TEST_F(TouchLayer, TwoTapsInTheWindowAreOneDoubleTap) {
  tap();
  wait(200);
  tap();
  EXPECT_EQ(recorder_.heard, Heard{"double"});
  wait(1000);
  EXPECT_EQ(recorder_.heard, Heard{"double"});
}

TEST_F(TouchLayer, HoldingIsALongPressAndTheReleaseSaysNothing) {
  touch(TouchPhase::Began, 32, 32);
  wait(500);
  EXPECT_EQ(recorder_.heard, Heard{"long"});
  touch(TouchPhase::Ended, 32, 32);
  wait(1000);
  EXPECT_EQ(recorder_.heard, Heard{"long"});
}

TEST_F(TouchLayer, WithoutExpandActionEveryReleaseIsATap) {
  layer_->setExpandAction(false);
  tap();
  EXPECT_EQ(recorder_.heard, Heard{"single"});
  tap();
  EXPECT_EQ(recorder_.heard, (Heard{"single", "single"}));
  wait(1000);
  EXPECT_EQ(recorder_.heard.size(), 2u);
}

TEST_F(TouchLayer, APassedTouchMakesNoTapAndLeavesNoCountBehind) {
  Below* below = Below::create();
  stage()->addChild(below);
  layer_->passHandle(below, 10);
  touch(TouchPhase::Began, 32, 32);
  touch(TouchPhase::Moved, 42, 32);  // 10: still the layer's
  EXPECT_FALSE(layer_->isPassing());
  touch(TouchPhase::Moved, 43, 32);  // 11: handed on
  EXPECT_TRUE(layer_->isPassing());
  wait(500);  // the timer runs out while passing
  touch(TouchPhase::Ended, 43, 32);
  EXPECT_EQ(below->got, (std::vector<std::string>{"began", "moved", "ended"}));
  EXPECT_TRUE(recorder_.heard.empty());
  EXPECT_EQ(layer_->getTapCount(), 0);
  // The next quick tap is a single tap, not the second of a double.
  tap();
  wait(500);
  EXPECT_EQ(recorder_.heard, Heard{"single"});
}

TEST_F(TouchLayer, CatchingTheScreenTakesTouchesAnywhereWithoutTaps) {
  Below* below = Below::create();
  stage()->addChild(below);
  layer_->passHandle(below, 10);
  EXPECT_FALSE(touch(TouchPhase::Began, 2, 2));  // outside the layer
  touch(TouchPhase::Ended, 2, 2);
  layer_->catchScreen(true);
  EXPECT_TRUE(touch(TouchPhase::Began, 2, 2));
  EXPECT_EQ(layer_->getTapCount(), 0);
  touch(TouchPhase::Ended, 2, 2);
  EXPECT_EQ(below->got, (std::vector<std::string>{"began", "ended"}));
  wait(1000);
  EXPECT_TRUE(recorder_.heard.empty());
}

// The delegate takes the layer away while it is handed the move; the layer held the only reference
// to the delegate.
TEST_F(TouchLayer, ADelegateThatRemovesTheLayerOutlivesTheCall) {
  Below* below = Below::create();
  layer_->passHandle(below, 10);
  below->removeOnMove = layer_;
  touch(TouchPhase::Began, 32, 32);
  frame();  // the pool lets go of the delegate: the layer alone holds it
  touch(TouchPhase::Moved, 50, 32);
  EXPECT_EQ(stage()->getChildrenCount(), 0u);
  touch(TouchPhase::Ended, 50, 32);
  frame();
}

TEST_F(TouchLayer, LeavingTheSceneStopsTheTimerAndCancelsAPassedTouch) {
  Below* below = Below::create();
  stage()->addChild(below);
  layer_->passHandle(below, 10);
  touch(TouchPhase::Began, 32, 32);
  touch(TouchPhase::Moved, 50, 32);
  layer_->removeFromParentAndCleanup(true);
  EXPECT_EQ(below->got.back(), "cancelled");
  wait(1000);
  EXPECT_TRUE(recorder_.heard.empty());
}

}  // namespace
