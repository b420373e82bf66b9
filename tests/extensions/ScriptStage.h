// A running stage with the controls' bindings loaded into the default Lua engine: `stage` is the
// scene in Lua, touches go through the real dispatcher.
#pragma once

extern "C" {
#include <lauxlib.h>
}

#include <string>

#include "engine/script/LuaEngine.h"
#include "tests/extensions/StageFixture.h"

void kvlua_open_kvengine_ext_lua(lua_State* L);

namespace kvtest {

class ScriptStage : public StageTest {
 protected:
  void SetUp() override {
    StageTest::SetUp();
    lua_ = engine::LuaEngine::defaultEngine();
    ASSERT_NE(lua_, nullptr);
    engine::ScriptEngineManager::sharedManager()->setScriptEngine(lua_);
    kvlua_open_kvengine_ext_lua(L());
    lua_settop(L(), 0);
    lua_pushlightuserdata(L(), stage());
    lua_setglobal(L(), "STAGE_PTR");
    run("stage = tolua.cast(STAGE_PTR, 'Node')");
  }
  void TearDown() override {
    StageTest::TearDown();  // the controls go first and free their handlers
    engine::ScriptEngineManager::sharedManager()->removeScriptEngine();
    engine::LuaEngine::purgeDefaultEngine();
  }
  lua_State* L() const { return lua_->getLuaStack()->getLuaState(); }
  // The chunk's status and, on failure, its message.
  std::string tryRun(const std::string& code) {
    std::string error;
    if (luaL_dostring(L(), code.c_str()) != 0) error = lua_tostring(L(), -1) ? lua_tostring(L(), -1) : "?";
    lua_settop(L(), 0);
    return error;
  }
  void run(const std::string& code) { ASSERT_EQ(tryRun(code), "") << code; }
  // What the body of a function returns, as text; its error instead when it fails.
  std::string resultOf(const std::string& body) {
    const std::string error = tryRun("result = (function() " + body + " end)()");
    return error.empty() ? eval("result") : error;
  }
  std::string eval(const std::string& expr) {
    luaL_dostring(L(), ("return tostring(" + expr + ")").c_str());
    const char* s = lua_tostring(L(), -1);
    std::string out = s ? s : "<nil>";
    lua_settop(L(), 0);
    return out;
  }
  engine::LuaEngine* lua_ = nullptr;
};

}  // namespace kvtest
