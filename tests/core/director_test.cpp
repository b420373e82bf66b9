/*
 * Drives the Director one frame at a time and compares what happened with an expected list of
 * events. In a frame, queued tasks and the scheduler step come before a pending scene takes over;
 * the running scene is then drawn, and the autorelease pool ends up empty. RecordingScene writes
 * its life cycle into the fixture's events, so the order across tasks, scenes and shutdown hooks
 * shows up in one list. A scene asked for between frames becomes the running one during the next,
 * which is why many tests call mainLoop once before their real check.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/actions/ActionInterval.h"
#include "engine/base/MainThreadQueue.h"
#include "engine/base/ShutdownHooks.h"
#include "engine/director/Application.h"
#include "engine/director/Director.h"
#include "engine/director/Scheduler.h"
#include "engine/scene/Scene.h"
#include "tests/core/CoreFixture.h"
#include "tests/support/LogCapture.h"

namespace {

using engine::Director;
using engine::Scene;
using kvtest::RecordingNode;

// A scene that records like RecordingNode does.
class RecordingScene : public Scene {
 public:
  // Autoreleased, so without another owner the scene dies at the next pool drain. The events list
  // must outlive it, because the destructor writes there too.
  static RecordingScene* create(const std::string& name, std::vector<std::string>* events) {
    auto* scene = new RecordingScene(name, events);
    scene->init();
    scene->autorelease();
    return scene;
  }
  ~RecordingScene() override { events_->push_back(name_ + ".destroyed"); }
  void onEnter() override {
    // Recorded before the base call, so the scene's own entry precedes whatever the base sets off;
    // onExit and cleanup do the same.
    events_->push_back(name_ + ".enter");
    Scene::onEnter();
  }
  void onExit() override {
    events_->push_back(name_ + ".exit");
    Scene::onExit();
  }
  void cleanup() override {
    events_->push_back(name_ + ".cleanup");
    Scene::cleanup();
  }
  void update(float) override { events_->push_back(name_ + ".update"); }
  void draw() override { events_->push_back(name_ + ".draw"); }

 private:
  RecordingScene(const std::string& name, std::vector<std::string>* events) : name_(name), events_(events) {}
  std::string name_;
  std::vector<std::string>* events_;
};

class DirectorTest : public kvtest::CoreTest {
 protected:
  Director* director() { return Director::getInstance(); }
};

TEST_F(DirectorTest, MainLoopStepOrder) {
  RecordingScene* scene = RecordingScene::create("scene", &events);
  scene->scheduleUpdate();
  director()->runWithScene(scene);
  EXPECT_EQ(director()->getRunningScene(), nullptr);  // switches at the next frame
  engine::runOnEngineThread([this] { events.push_back("task"); });
  (new engine::Object())->autorelease();
  size_t pooled = engine::PoolManager::sharedPoolManager()->getCurrentPool()->count();
  EXPECT_GE(pooled, 1u);

  director()->mainLoop(0.1f);
  // The scene was not running during the scheduler step, so its first update comes next frame.
  EXPECT_EQ(events, (std::vector<std::string>{"task", "scene.enter", "scene.draw"}));
  EXPECT_EQ(director()->getRunningScene(), scene);
  EXPECT_EQ(engine::PoolManager::sharedPoolManager()->getCurrentPool()->count(), 0u);

  events.clear();
  director()->mainLoop(0.1f);
  EXPECT_EQ(events, (std::vector<std::string>{"scene.update", "scene.draw"}));
  EXPECT_EQ(director()->getTotalFrames(), 2u);
}

TEST_F(DirectorTest, ActionsRunThroughTheScheduler) {
  Scene* scene = Scene::create();
  director()->runWithScene(scene);
  // A zero-length frame makes the scene running before the node joins it and starts its action.
  director()->mainLoop(0.f);
  engine::Node* n = engine::Node::create();
  scene->addChild(n);
  n->runAction(engine::MoveTo::create(1.f, engine::Point(10, 0)));
  // Half of the one-second move from x = 0 to 10 gives 5, so the action's first step counts the
  // full 0.5 s.
  director()->mainLoop(0.5f);
  EXPECT_FLOAT_EQ(n->getPositionX(), 5.f);
}

TEST_F(DirectorTest, ReplaceSceneExitsAndReleasesTheOldOne) {
  director()->runWithScene(RecordingScene::create("old", &events));
  // This frame also drains the pool's reference to the old scene, so replacing it can destroy it
  // before the new one enters.
  director()->mainLoop(0.f);
  RecordingScene* next = RecordingScene::create("new", &events);
  director()->replaceScene(next);
  events.clear();
  director()->mainLoop(0.f);
  EXPECT_EQ(events, (std::vector<std::string>{"old.exit", "old.cleanup", "old.destroyed", "new.enter", "new.draw"}));
  EXPECT_EQ(director()->getRunningScene(), next);
}

TEST_F(DirectorTest, SecondRunWithSceneIsRefused) {
  kvtest::LogCapture capture;
  Scene* first = Scene::create();
  director()->runWithScene(first);
  // A scene is already pending although none is running yet, and that is enough for the refusal.
  director()->runWithScene(Scene::create());
  director()->mainLoop(0.f);
  EXPECT_EQ(director()->getRunningScene(), first);
  EXPECT_EQ(capture.lines().size(), 1u);
}

TEST_F(DirectorTest, StoppedDirectorOnlyRunsTasksAndDrainsThePool) {
  RecordingScene* scene = RecordingScene::create("scene", &events);
  director()->runWithScene(scene);
  director()->mainLoop(0.f);
  // The scene is already running, so after startAnimation() its update fires in the very first
  // frame.
  scene->scheduleUpdate();
  director()->stopAnimation();
  EXPECT_FALSE(director()->isAnimating());
  events.clear();
  engine::runOnEngineThread([this] { events.push_back("task"); });
  (new engine::Object())->autorelease();
  director()->mainLoop(0.1f);
  EXPECT_EQ(events, (std::vector<std::string>{"task"}));
  EXPECT_EQ(engine::PoolManager::sharedPoolManager()->getCurrentPool()->count(), 0u);
  director()->startAnimation();
  events.clear();
  director()->mainLoop(0.1f);
  EXPECT_EQ(events, (std::vector<std::string>{"scene.update", "scene.draw"}));
}

TEST_F(DirectorTest, EndReleasesTheSceneThenRunsShutdownHooks) {
  director()->runWithScene(RecordingScene::create("scene", &events));
  director()->mainLoop(0.f);
  engine::addShutdownHook("net", [this] { events.push_back("hook.net"); });
  events.clear();
  // Tears down at once, with no further frame; the hook runs last, after the scene's destructor.
  director()->end();
  EXPECT_EQ(events, (std::vector<std::string>{"scene.exit", "scene.cleanup", "scene.destroyed", "hook.net"}));
  EXPECT_EQ(director()->getRunningScene(), nullptr);
  EXPECT_FALSE(director()->isAnimating());
}

TEST_F(DirectorTest, WithoutAViewTheDesignSizeDrivesProjectionAndLayers) {
  engine::Size win = director()->getWinSize();
  EXPECT_EQ(win, engine::Size(960, 640));
  EXPECT_EQ(director()->getVisibleSize(), win);
  EXPECT_EQ(director()->getVisibleOrigin(), engine::Point());
  EXPECT_EQ(director()->getOpenGLView(), nullptr);
  EXPECT_FALSE(director()->isContextReady());
  float clip[3];
  // The far corner of the 960 x 640 design area must land on the clip-space corner (1, 1).
  director()->getProjectionMatrix().transformVector(960, 640, 0, clip);
  EXPECT_FLOAT_EQ(clip[0], 1.f);
  EXPECT_FLOAT_EQ(clip[1], 1.f);
  EXPECT_EQ(Scene::create()->getContentSize(), win);
}

TEST_F(DirectorTest, PurgeGivesAFreshDirector) {
  director()->runWithScene(RecordingScene::create("scene", &events));
  director()->mainLoop(0.f);
  events.clear();
  Director::purgeDirector();
  EXPECT_EQ(events, (std::vector<std::string>{"scene.exit", "scene.cleanup", "scene.destroyed"}));
  // getInstance() builds a new director here, with no scene and a frame count of 0.
  EXPECT_EQ(director()->getRunningScene(), nullptr);
  EXPECT_EQ(director()->getTotalFrames(), 0u);
}

class TestApp : public engine::Application {
 public:
  explicit TestApp(bool result) : result_(result) {}
  bool applicationDidFinishLaunching() override { return result_; }

 private:
  bool result_;
};

TEST(ApplicationTest, RunReturnsLaunchResultAndOneInstanceIsShared) {
  kvtest::LogCapture capture;
  EXPECT_EQ(engine::Application::sharedApplication(), nullptr);
  {
    TestApp app(true);
    EXPECT_EQ(engine::Application::sharedApplication(), &app);
    EXPECT_TRUE(app.run());
    // The second instance must not displace the first as the shared one, yet its run() still
    // returns its own launch result. Over the whole block exactly one line is logged. Locals are
    // destroyed in reverse order, so app goes last and leaves the shared pointer null.
    TestApp second(false);
    EXPECT_EQ(engine::Application::sharedApplication(), &app);
    EXPECT_FALSE(second.run());
    EXPECT_EQ(capture.lines().size(), 1u);
  }
  EXPECT_EQ(engine::Application::sharedApplication(), nullptr);
}

}  // namespace
