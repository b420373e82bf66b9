// Scene tests: a fresh Director running a root scene, a presenter that owns it the way start-up hands
// it over, and a script state for scene handlers (the presenter is reachable as the global `presenter`).
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "engine/base/AutoreleasePool.h"
#include "engine/director/Director.h"
#include "engine/director/TouchDispatcher.h"
#include "engine/scene/Scene.h"
#include "framework/orvane/game/KvGamePresenter.h"
#include "framework/orvane/script/KvScriptManager.h"
#include "tests/support/Bindings.h"
#include "tests/support/LuaFixture.h"

namespace kvtest {

class SceneTest : public LuaFixture {
 protected:
  void SetUp() override {
    kvtest::openBindings({kvlua_open_orvane_game_lua, kvlua_open_orvane_net_lua});
    KvScriptManager::shareScriptManager();
    LuaFixture::SetUp();
    // Scenes call their handlers through the installed script engine, as in the game.
    engine::ScriptEngineManager::sharedManager()->setScriptEngine(engine_);
    root_ = engine::Scene::create();
    engine::Director::getInstance()->runWithScene(root_);
    frame();
    presenter_ = KvGamePresenter::gamePresenter();
    presenter_->retain();
    presenter_->replaceScene(root_);
    stack()->pushObject(presenter_, "KvGamePresenter");
    lua_setglobal(L(), "presenter");
  }
  void TearDown() override {
    presenter_->release();
    engine::Director::purgeDirector();
    engine::PoolManager::purgePoolManager();
    engine::ScriptEngineManager::sharedManager()->removeScriptEngine();
    LuaFixture::TearDown();
  }
  // One frame: also drains the autorelease pool, so only real owners keep objects alive.
  void frame() { engine::Director::getInstance()->mainLoop(0.f); }
  bool touch(engine::TouchPhase phase, float x = 10.f, float y = 10.f) {
    return engine::Director::getInstance()->getTouchDispatcher()->handleTouch(phase, 1, x, y);
  }

  engine::Scene* root_ = nullptr;
  KvGamePresenter* presenter_ = nullptr;
};

}  // namespace kvtest
