/*
 * Runs actions on nodes and steps the director's scheduler by hand, so time passes only in the
 * amounts a test chooses, then checks positions, scales, callbacks and the number of actions left.
 * The fixture hands out nodes that have already entered and keeps a reference to each until
 * TearDown takes them down, before the base fixture purges the director. Single interval actions
 * come first, then sequences, spawns and repeats, and finally tags, paused or removed nodes and
 * requests that are refused with a log line.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/actions/ActionManager.h"
#include "engine/actions/ActionTween.h"
#include "engine/director/Director.h"
#include "engine/director/Scheduler.h"
#include "engine/scene/NodeRGBA.h"
#include "tests/core/CoreFixture.h"
#include "tests/support/LogCapture.h"

namespace {

using namespace engine;

class ActionTest : public kvtest::CoreTest {
 protected:
  // A running node, so its actions are not paused.
  NodeRGBA* runningNode() {
    NodeRGBA* n = NodeRGBA::create();
    // Called by hand because the node isn't in any scene.
    n->onEnter();
    nodes.push_back(n);
    // Balanced by the release in TearDown; the node therefore survives a test that drains the
    // pool.
    n->retain();
    return n;
  }
  // Updates the scheduler alone, not a whole director frame, so a test that needs the autorelease
  // pool emptied must drain it itself.
  void step(float dt, int times = 1) {
    for (int i = 0; i < times; ++i) Director::getInstance()->getScheduler()->update(dt);
  }
  // Nodes exit and drop their actions while the director that runs them still exists, which is why
  // the base call comes last.
  void TearDown() override {
    for (Node* n : nodes) {
      n->onExit();
      n->cleanup();
      n->release();
    }
    CoreTest::TearDown();
  }
  std::vector<Node*> nodes;
};

TEST_F(ActionTest, IntervalActionsProgressAndFinish) {
  // Each half value is the midpoint at 0.5 s of a 1 s action: FadeTo goes from 255 to 55, so it
  // passes 155. ScaleTo is read on y alone, from 1 to 5.
  struct Case {
    const char* title;
    std::function<Action*()> make;
    std::function<float(NodeRGBA*)> read;
    float start;
    float half;
    float end;
  } cases[] = {
      {"MoveTo", [] { return MoveTo::create(1.f, Point(100, 0)); }, [](NodeRGBA* n) { return n->getPositionX(); },
       0, 50, 100},
      {"MoveBy", [] { return MoveBy::create(1.f, Point(0, -40)); }, [](NodeRGBA* n) { return n->getPositionY(); },
       0, -20, -40},
      {"ScaleTo", [] { return ScaleTo::create(1.f, 3.f, 5.f); }, [](NodeRGBA* n) { return n->getScaleY(); }, 1, 3,
       5},
      {"FadeTo", [] { return FadeTo::create(1.f, 55); },
       [](NodeRGBA* n) { return static_cast<float>(n->getOpacity()); }, 255, 155, 55},
  };
  for (const auto& c : cases) {
    NodeRGBA* n = runningNode();
    n->runAction(c.make());
    // Read before any step: starting an action must not move the node yet.
    EXPECT_FLOAT_EQ(c.read(n), c.start) << c.title;
    step(0.5f);
    EXPECT_FLOAT_EQ(c.read(n), c.half) << c.title;
    step(0.5f);
    EXPECT_FLOAT_EQ(c.read(n), c.end) << c.title;
    EXPECT_EQ(n->numberOfRunningActions(), 0u) << c.title;
    step(0.5f);  // nothing more happens once finished
    EXPECT_FLOAT_EQ(c.read(n), c.end) << c.title;
  }
}

TEST_F(ActionTest, SequenceNeverSkipsAStepEvenOnAHugeFrame) {
  NodeRGBA* n = runningNode();
  std::vector<std::string> order;
  n->runAction(Sequence::create({
      MoveTo::create(1.f, Point(10, 0)),
      CallFuncN::create([&](Node* target) { order.push_back("first@" + std::to_string(int(target->getPositionX()))); }),
      DelayTime::create(1.f),
      CallFunc::create([&] { order.push_back("second"); }),
      MoveBy::create(1.f, Point(0, 5)),
  }));
  // One update far longer than the 3 s sequence. The first callback must still see x at 10, with
  // the move before it finished, and the last move must still be applied.
  step(100.f);
  EXPECT_EQ(order, (std::vector<std::string>{"first@10", "second"}));
  EXPECT_EQ(n->getPosition(), Point(10, 5));
  EXPECT_EQ(n->numberOfRunningActions(), 0u);
}

TEST_F(ActionTest, SequenceRunsCallbacksAtTheirTime) {
  NodeRGBA* n = runningNode();
  int calls = 0;
  n->runAction(Sequence::createWithTwoActions(DelayTime::create(1.f), CallFunc::create([&] { ++calls; })));
  step(0.5f);
  EXPECT_EQ(calls, 0);
  step(0.5f);
  EXPECT_EQ(calls, 1);
  // A further step after the end shows that the callback isn't repeated.
  step(0.5f);
  EXPECT_EQ(calls, 1);
}

TEST_F(ActionTest, SpawnRunsSideBySideForTheLongestDuration) {
  NodeRGBA* n = runningNode();
  Spawn* spawn = Spawn::createWithTwoActions(MoveTo::create(1.f, Point(10, 0)), ScaleTo::create(2.f, 3.f));
  EXPECT_FLOAT_EQ(spawn->getDuration(), 2.f);
  n->runAction(spawn);
  // At 1 s the move is complete, while the scale is halfway from 1 to 3.
  step(1.f);
  EXPECT_FLOAT_EQ(n->getPositionX(), 10.f);
  EXPECT_FLOAT_EQ(n->getScale(), 2.f);
  step(1.f);
  EXPECT_FLOAT_EQ(n->getScale(), 3.f);
  EXPECT_EQ(n->numberOfRunningActions(), 0u);
}

TEST_F(ActionTest, RepeatForeverCarriesExtraTimeIntoTheNextRound) {
  NodeRGBA* n = runningNode();
  std::vector<float> values;
  n->runAction(RepeatForever::create(ActionTween::create(1.f, 0.f, 10.f, [&](float v) { values.push_back(v); })));
  step(0.75f);
  step(0.75f);  // finishes the round at 1.0, then 0.5 into the next
  // The steps add up to 1.5 s, so 0.5 s carries over and the tween reads 10 * 0.5 = 5. Only the
  // last value counts, as the same step also finishes the first round; the tolerance allows for
  // rounding in the carried time.
  EXPECT_NEAR(values.back(), 5.f, 1e-4f);
  EXPECT_EQ(n->numberOfRunningActions(), 1u);
}

TEST_F(ActionTest, RepeatedSequenceRewindsEachRound) {
  NodeRGBA* n = runningNode();
  int calls = 0;
  n->runAction(RepeatForever::create(
      Sequence::createWithTwoActions(MoveBy::create(1.f, Point(1, 0)), CallFunc::create([&] { ++calls; }))));
  // Each step is exactly one round. MoveBy starts again from where the node stands, so three
  // rounds add up to x 3.
  step(1.f, 3);
  EXPECT_EQ(calls, 3);
  EXPECT_FLOAT_EQ(n->getPositionX(), 3.f);
}

TEST_F(ActionTest, TagsFindAndStopActions) {
  NodeRGBA* n = runningNode();
  Action* walk = MoveBy::create(1.f, Point(1, 0));
  walk->setTag(7);
  Action* grow = ScaleTo::create(1.f, 2.f);
  grow->setTag(8);
  n->runAction(walk);
  n->runAction(grow);
  EXPECT_EQ(n->getActionByTag(7), walk);
  EXPECT_EQ(n->getActionByTag(9), nullptr);
  // Stops just the action with that tag; the scale action keeps running until it's stopped by
  // pointer.
  n->stopActionByTag(7);
  EXPECT_EQ(n->getActionByTag(7), nullptr);
  EXPECT_EQ(n->numberOfRunningActions(), 1u);
  n->stopAction(grow);
  EXPECT_EQ(n->numberOfRunningActions(), 0u);
}

TEST_F(ActionTest, ActionsWaitWhileTheNodeIsNotRunning) {
  // Not entered, unlike the nodes from runningNode, so its action is held. The first 0.5 s is not
  // counted: after onEnter the next 0.5 s brings x to 5, not 10.
  NodeRGBA* n = NodeRGBA::create();
  n->runAction(MoveTo::create(1.f, Point(10, 0)));
  step(0.5f);
  EXPECT_EQ(n->getPositionX(), 0.f);
  n->onEnter();
  step(0.5f);
  EXPECT_FLOAT_EQ(n->getPositionX(), 5.f);
  n->onExit();
  step(0.5f);
  EXPECT_FLOAT_EQ(n->getPositionX(), 5.f);
  // Exit only pauses the action; cleanup is what removes it.
  n->cleanup();
  EXPECT_EQ(n->numberOfRunningActions(), 0u);
}

TEST_F(ActionTest, CallbackThatRemovesItsNodeMidSequence) {
  NodeRGBA* parent = runningNode();
  NodeRGBA* child = NodeRGBA::create();
  parent->addChild(child);
  bool after = false;
  child->runAction(Sequence::create({
      DelayTime::create(0.5f),
      CallFuncN::create([](Node* target) { target->removeFromParentAndCleanup(true); }),
      DelayTime::create(0.5f),
      CallFunc::create([&] { after = true; }),
  }));
  // Reaches the callback that removes the child in the middle of its own sequence. The two steps
  // after the drain cover the rest of the sequence, so a manager still holding the child would run
  // the last callback or touch a freed node.
  step(0.5f);
  engine::PoolManager::sharedPoolManager()->drain();  // the child's last reference goes
  step(0.5f);
  step(0.5f);
  EXPECT_FALSE(after);
  EXPECT_EQ(parent->getChildrenCount(), 0u);
}

TEST_F(ActionTest, AnActionRunsOnOneTargetAtATime) {
  kvtest::LogCapture capture;
  NodeRGBA* n = runningNode();
  Action* move = MoveBy::create(1.f, Point(1, 0));
  n->runAction(move);
  // The second request is refused with one log line and leaves the first run in place.
  n->runAction(move);
  EXPECT_EQ(n->numberOfRunningActions(), 1u);
  EXPECT_EQ(capture.lines().size(), 1u);
}

TEST_F(ActionTest, FadeToOnANodeWithoutColourDoesNothing) {
  kvtest::LogCapture capture;
  Node* plain = Node::create();
  plain->onEnter();
  // A plain Node has no opacity to fade, which is reported once and not on every update.
  plain->runAction(FadeTo::create(1.f, 0));
  step(1.f);
  EXPECT_EQ(capture.lines().size(), 1u);
  // This node isn't in the fixture's list, so the test takes it out itself.
  plain->onExit();
}

}  // namespace
