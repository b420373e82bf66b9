/*
 * Sends touches through the director's dispatcher to layer handlers written in Lua, then checks
 * whether they were claimed and what the script recorded. A chunk first builds a layer under the
 * running scene, so the fixture has to start that scene before a case runs. Results come back
 * through Lua globals such as seen, which outlive the chunk that made them.
 */
#include <gtest/gtest.h>

#include "engine/base/AutoreleasePool.h"
#include "engine/director/Director.h"
#include "engine/director/TouchDispatcher.h"
#include "engine/scene/Scene.h"
#include "tests/support/LuaFixture.h"

namespace {

using engine::TouchPhase;

class ScriptTouches : public kvtest::LuaFixture {
 protected:
  void TearDown() override {
    // The Lua side is torn down while the director and its scene still exist; the pools go last.
    LuaFixture::TearDown();
    engine::Director::purgeDirector();
    engine::PoolManager::purgePoolManager();
  }
  // A running scene, reachable from scripts as Director:getInstance():getRunningScene().
  void SetUp() override {
    LuaFixture::SetUp();
    engine::Director::getInstance()->runWithScene(engine::Scene::create());
    engine::Director::getInstance()->mainLoop(0.f);
  }
  bool touch(TouchPhase phase, float x, float y) {
    return engine::Director::getInstance()->getTouchDispatcher()->handleTouch(phase, 1, x, y);
  }
};

TEST_F(ScriptTouches, LayerHandlerSeesCodesAndPlacesAndClaimsWithTrue) {
  // The handler returns false for the move and the end at x 150, yet both arrive, because the
  // claim was settled at began (10 < 100). At x 500 began returns false, so the end that follows
  // is not recorded.
  run("seen = {}\n"
      "scene = Director:getInstance():getRunningScene()\n"
      "layer = Layer:create(); layer:setTouchEnabled(true); layer:setTouchPriority(-3)\n"
      "layer:registerScriptTouchHandler(function(code, x, y)\n"
      "  seen[#seen + 1] = code .. '@' .. x .. ',' .. y\n"
      "  return x < 100\n"
      "end)\n"
      "scene:addChild(layer)");
  EXPECT_EQ(eval("tostring(layer:isTouchEnabled()) .. layer:getTouchPriority()"), "true-3");

  EXPECT_TRUE(touch(TouchPhase::Began, 10, 20));
  touch(TouchPhase::Moved, 150, 20);
  touch(TouchPhase::Ended, 150, 30);
  EXPECT_FALSE(touch(TouchPhase::Began, 500, 20)) << "false at began: not claimed";
  touch(TouchPhase::Ended, 500, 20);
  EXPECT_EQ(eval("table.concat(seen, ' ')"), "0@10,20 1@150,20 2@150,30 0@500,20");

  run("layer:unregisterScriptTouchHandler()");
  EXPECT_FALSE(touch(TouchPhase::Began, 10, 20));
  touch(TouchPhase::Cancelled, 10, 20);
  EXPECT_EQ(eval("#seen"), "4");
}

TEST_F(ScriptTouches, ErrorsInTheHandlerDoNotClaim) {
  run("scene = Director:getInstance():getRunningScene()\n"
      "layer = Layer:create(); layer:setTouchEnabled(true)\n"
      "layer:registerScriptTouchHandler(function() error('boom') end)\n"
      "scene:addChild(layer)");
  // The handler raises before it can return true, so the touch stays unclaimed and the message
  // goes to the log.
  EXPECT_FALSE(touch(TouchPhase::Began, 1, 1));
  EXPECT_TRUE(log_.contains("boom"));
  EXPECT_NE(tryRun("Layer:create():registerScriptTouchHandler(5)"), 0);
}

}  // namespace
