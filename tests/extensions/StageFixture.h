// A running scene on a headless GL context for the engine's controls: touches go through the real
// dispatcher, frames through the Director's loop, and each test starts from a fresh Director.
#pragma once

#include <gtest/gtest.h>

#include "engine/base/AutoreleasePool.h"
#include "engine/director/Director.h"
#include "engine/director/IMEDispatcher.h"
#include "engine/director/TouchDispatcher.h"
#include "engine/scene/Scene.h"
#include "tests/support/GLContext.h"

namespace kvtest {

class StageTest : public GLTest {
 protected:
  void SetUp() override {
    GLTest::SetUp();
    engine::Director::getInstance()->setOpenGLView(gl.view());
    scene_ = engine::Scene::create();
    engine::Director::getInstance()->runWithScene(scene_);
    frame();
  }
  void TearDown() override {
    engine::IMEDispatcher::sharedDispatcher()->attachDelegate(nullptr);
    engine::Director::purgeDirector();
    engine::PoolManager::purgePoolManager();
  }
  engine::Scene* stage() const { return scene_; }
  void frame(float dt = 1.f / 60) { engine::Director::getInstance()->mainLoop(dt); }
  bool touch(engine::TouchPhase phase, float x, float y, int id = 1) {
    return engine::Director::getInstance()->getTouchDispatcher()->handleTouch(phase, id, x, y);
  }
  // Down at a, moved through each point, up at the last.
  void swipe(std::initializer_list<engine::Point> points) {
    const engine::Point* p = points.begin();
    touch(engine::TouchPhase::Began, p->x, p->y);
    for (++p; p != points.end(); ++p) touch(engine::TouchPhase::Moved, p->x, p->y);
    const engine::Point last = *(points.end() - 1);
    touch(engine::TouchPhase::Ended, last.x, last.y);
  }

  engine::Scene* scene_ = nullptr;
};

}  // namespace kvtest
