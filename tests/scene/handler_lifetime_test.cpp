// Handlers native code keeps for scripts: after many replacements the handler registry holds exactly
// what is still registered, nothing calls a handler whose holder went, and a holder that outlives
// the script engine frees nothing and opens no new state.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "engine/director/Director.h"
#include "engine/director/Scheduler.h"
#include "engine/script/LuaEngine.h"
#include "engine/script/ScriptHandler.h"
#include "framework/orvane/game/KvGameScene.h"
#include "framework/orvane/game/KvPriorityNotificationCenter.h"
#include "framework/orvane/net/KvGameSimulator.h"
#include "tests/scene/SceneFixture.h"

void kvlua_open_kvengine_ext_lua(lua_State* L);

namespace {

// Loads the extra bindings and the Lua globals the cases share. `stale` adds one to `late` on
// every call, so as long as `late` reads 0 no handler that was replaced, removed or merely held
// has been run.
class HandlerLifetime : public kvtest::SceneTest {
 protected:
  void SetUp() override {
    kvtest::openBindings({kvlua_open_kvengine_ext_lua, kvlua_open_orvane_download_lua, kvlua_open_orvane_package_lua,
                          kvlua_open_orvane_ui_lua});
    SceneTest::SetUp();
    run("N = 25; late = 0; stale = function() late = late + 1 end\n"
        "sched = Director:getInstance():getScheduler()\n"
        // A purge ends the centre, so each use asks for the current one.
        "function center() return KvPriorityNotificationCenter:sharedPriorityNotificationCenter() end");
  }
  // These two singletons hold script handlers, so they go before SceneTest::TearDown removes the
  // script engine. Purging here also keeps an observer or connection handler of one test from
  // reaching the next.
  void TearDown() override {
    KvPriorityNotificationCenter::purgePriorityNotificationCenter();
    KvGameSimulator::purgeGameSimulator();
    SceneTest::TearDown();
  }
  // Entries of the handler registry, read from the Lua registry itself.
  int registered() {
    // Walks the table with pairs because Lua's length operator is only reliable for a list without
    // holes, and freed handlers may leave some. eval gives text, hence the stoi.
    return std::stoi(eval("(function() local n = 0 for _ in pairs(debug.getregistry()['kv.handlers']) do "
                          "n = n + 1 end return n end)()"));
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) frame();
  }
};

// Each case churns through N handlers, checks how many remain, then releases the last holders and
// expects the starting count again. A leak shows as a surplus and a handler freed too early as a
// shortfall.
TEST_F(HandlerLifetime, TheRegistryHoldsWhatIsStillRegistered) {
  struct Case {
    const char* what;
    const char* churn;  // N replacements; the holders left afterwards keep `held` handlers
    // A Lua expression, not a plain number: "N" evaluates to 25 through the global set in SetUp.
    const char* held;
    const char* release;  // lets the last holders go
  } cases[] = {
      {"schedule/unschedule pairs",
       "for i = 1, N do sched:unscheduleScriptEntry(sched:scheduleScriptFunc(stale, 0, false)) end\n"
       "kept = sched:scheduleScriptFunc(function() end, 0, false)",
       "1", "sched:unscheduleScriptEntry(kept)"},
      {"entries unscheduled from their own call",
       "for i = 1, N do local id; id = sched:scheduleScriptFunc(function() sched:unscheduleScriptEntry(id) end, 0, false) end",
       "0", ""},
      {"touch handler replacements",
       "layer = Layer:create(); layer:retain()\n"
       "for i = 1, N do layer:registerScriptTouchHandler(stale) end\n"
       "layer:registerScriptTouchHandler(function() end)",
       "1", "layer:release(); layer = nil"},
      {"touch handler unregistered",
       "layer = Layer:create(); layer:retain(); layer:registerScriptTouchHandler(stale); layer:unregisterScriptTouchHandler()",
       "0", "layer:release(); layer = nil"},
      {"observer add/remove",
       "for i = 1, N do local f = function() late = late + 1 end center():addObserver(7, f) center():removeObserver(f, 7) end\n"
       "center():addObserver(7, function() end)",
       "1", "KvPriorityNotificationCenter:purgePriorityNotificationCenter()"},
      {"observers purged",
       "for i = 1, N do center():addObserver(i, stale) end",
       "N", "KvPriorityNotificationCenter:purgePriorityNotificationCenter()"},
      {"scene switches",
       "for i = 1, N do local s = KvGameScene:gameSceneWithContext('s' .. i)\n"
       "  s:addSceneEventHandler(SceneEventEnter, function() end); s:addSceneEventHandler(SceneEventExit, function() end)\n"
       "  presenter:switchTo(s) end",
       "2", "presenter:switchTo(KvGameScene:gameSceneWithContext('last'))"},
      {"simulator connection handler",
       "local sim = KvGameSimulator:sharedGameSimulator()\n"
       "for i = 1, N do sim:setTpcConnectionHandler(stale) end",
       "1", "KvGameSimulator:purgeGameSimulator()"},
      {"download delegate replacements",
       "dl = KvDownLoadDelegateLua:new(); for i = 1, N do dl:setHandler(stale) end",
       "1", "dl:delete(); dl = nil"},
      {"patch delegate replacements",
       "patch = KvPackgePatchLuaDelegate:new(); for i = 1, N do patch:setLuaHandler(stale) end",
       "1", "patch:delete(); patch = nil"},
      {"control registrations",
       "control = KvBaseControl:new(); control:init()\n"
       "for i = 1, N do control:addTargetWithActionForControlEvents(function() end, 1) end",
       "N", "control:delete(); control = nil"},
      {"engine control registrations",
       "econtrol = Control:create(); econtrol:retain()\n"
       "for i = 1, N do econtrol:addTargetWithActionForControlEvents(function() end, 1) end",
       "N", "econtrol:release(); econtrol = nil"},
      {"edit box handler replacements",
       "box = EditBox:create(Size(100, 20)); box:retain(); for i = 1, N do box:registerScriptEditBoxHandler(stale) end",
       "1", "box:unregisterScriptEditBoxHandler(); box:release(); box = nil"},
      {"rich label handler replacements",
       "label = KvRichLabel:create(); label:retain(); for i = 1, N do label:setEventHandler(stale) end",
       "1", "label:release(); label = nil"},
      {"HTTP tools handler replacements",
       "tools = HttpTools:new(); for i = 1, N do tools:registLuaCallBack(stale) end",
       "1", "tools:delete(); tools = nil"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Counting from here rather than from zero keeps a case independent of whatever the fixture or
    // an earlier case still has registered.
    const int before = registered();
    run(c.churn);
    // Frames are needed before counting: entries that unschedule themselves must first be called,
    // and autoreleased holders go only when the pool is drained.
    frames(2);
    // For the scene switches, 25 scenes register two handlers each, 50 in all, but only the last
    // scene is still held, so 2 remain. For control registrations nothing is replaced, so all 25
    // stay.
    EXPECT_EQ(registered() - before, std::stoi(eval(c.held)));
    run(c.release);
    frames(2);
    EXPECT_EQ(registered(), before) << "the last holders freed theirs";
    EXPECT_EQ(eval("late"), "0") << "a replaced or removed handler was called";
  }
}

// Each HttpTools is deleted straight after its send, so the handler has to stay registered until
// the answer arrives, although the object it was set on has gone. 25 sends must give 25 answers
// and then an empty registry.
TEST_F(HandlerLifetime, HttpSendsFreeTheirHandlersOnceAnswered) {
  // A refused loopback port answers every send quickly, on the engine thread.
  run("answered = 0\n"
      "for i = 1, N do local t = HttpTools:new()\n"
      "  t:registLuaCallBack(function() answered = answered + 1 end)\n"
      "  t:send('http://127.0.0.1:1/', kTypeGet, 'tag' .. i, '', 0); t:delete() end");
  const std::string all = eval("N");
  // A lost answer ends the loop after 60 seconds and fails the assertion below instead of hanging
  // the run.
  const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (eval("answered") != all && std::chrono::steady_clock::now() < guard) {
    // Answers are delivered on this thread, so the wait has to keep running frames; sleeping alone
    // would never raise `answered`.
    frame();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_EQ(eval("answered"), all);
  frames(2);
  EXPECT_EQ(registered(), 0);
}

// Leaves one handler with each of five holders: the notification centre, the simulator, the
// scheduler, a scene and a bare ScriptHandler. The engine is then purged first and the holders
// afterwards, the reverse of the usual order.
TEST_F(HandlerLifetime, HoldersThatOutliveTheirEngineFreeNothingAndOpenNoState) {
  run("function keep() late = late + 1 end\n"
      "center():addObserver(9, keep)\n"
      "KvGameSimulator:sharedGameSimulator():setTpcConnectionHandler(keep)\n"
      "sched:scheduleScriptFunc(keep, 0, true)");
  KvGameScene* scene = KvGameScene::gameSceneWithContext("outlives");
  // Without this the autorelease pool would be the scene's only owner; the retain lets the test
  // choose the moment it dies, after the engine.
  scene->retain();
  run("function onScene() late = late + 1 end");
  scene->addSceneEventHandler(SceneEventExit, heldHandlerOf("onScene"));
  engine::ScriptHandler loose = heldHandlerOf("keep");
  ASSERT_TRUE(loose);

  // The serial goes up by one with each state opened. If it is 5 here, the engine made at the end
  // must have 6; a 7 would mean some holder had opened a state while cleaning up.
  const unsigned long serial = engine_->serial();
  engine::ScriptEngineManager::sharedManager()->removeScriptEngine();
  engine::LuaEngine::purgeDefaultEngine();
  // Nobody has reset `loose`: it turns false by itself once the engine it belongs to is purged.
  EXPECT_FALSE(loose) << "its engine is gone";
  EXPECT_EQ(loose.engine(), nullptr);

  // Everything goes after the engine: no call, no free, no new state.
  KvPriorityNotificationCenter::purgePriorityNotificationCenter();
  KvGameSimulator::purgeGameSimulator();
  scene->release();
  loose.reset();
  engine::Director::getInstance()->getScheduler()->unscheduleAll();
  frame();

  // engine_ still points at the purged engine, so it is replaced and installed again before eval
  // or TearDown needs a working one.
  engine_ = engine::LuaEngine::defaultEngine();
  EXPECT_EQ(engine_->serial(), serial + 1) << "no state was opened in between";
  engine::ScriptEngineManager::sharedManager()->setScriptEngine(engine_);
  EXPECT_EQ(registered(), 0);
}

// Handler numbers start over with a new engine, so a number alone does not identify a handler.
// `old` keeps a number from the first engine while the second gives the same one to `fresh`.
TEST_F(HandlerLifetime, AHandlerFromAnEarlierEngineNeverFreesANewEnginesHandler) {
  engine::ScriptHandler old = heldHandlerOf("stale");
  const int number = old.get();
  engine::ScriptEngineManager::sharedManager()->removeScriptEngine();
  engine::LuaEngine::purgeDefaultEngine();
  engine_ = engine::LuaEngine::defaultEngine();
  engine::ScriptEngineManager::sharedManager()->setScriptEngine(engine_);
  run("function fresh() end");
  // Registers `fresh` again and again until its number catches up: if `old` had 3, the loop may
  // see 1, 2 and then 3. The assertion catches a registry that skips past it.
  int same = 0;
  while (same < number) same = handlerOf("fresh");  // the new registry hands the same number out again
  ASSERT_EQ(same, number);
  // Both numbers match, so only the difference in engine can stop this reset from freeing `fresh`.
  old.reset();
  EXPECT_TRUE(isRegistered(same));
}

}  // namespace
