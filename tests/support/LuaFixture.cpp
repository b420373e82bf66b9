/*
 * Runs Lua code in the default engine and checks the lifetime of script handlers. Chunk errors go
 * to the engine log, where run() collects them for its failure message. The helpers put the Lua
 * stack back as they found it, so calls can follow one another freely.
 */
#include "tests/support/LuaFixture.h"

#include <utility>

extern "C" {
#include <lauxlib.h>
}

namespace kvtest {

void LuaFixture::SetUp() {
  engine_ = engine::LuaEngine::defaultEngine();
  ASSERT_NE(engine_, nullptr);
}

void LuaFixture::TearDown() { engine::LuaEngine::purgeDefaultEngine(); }

int LuaFixture::tryRun(const std::string& code) {
  int base = lua_gettop(L());
  int status = luaL_loadbuffer(L(), code.data(), code.size(), "test");
  // A failed load leaves its message on the stack in place of the chunk, so the call is skipped
  // and both failures are reported alike.
  if (status == 0) status = lua_pcall(L(), 0, 0, 0);
  if (status != 0) {
    const char* msg = lua_tostring(L(), -1);
    engine::log("test chunk failed: %s", msg ? msg : "?");
  }
  lua_settop(L(), base);
  return status;
}

void LuaFixture::run(const std::string& code) {
  int status = tryRun(code);
  if (status != 0) {
    std::string all;
    for (const std::string& line : log_.texts()) all += line + "\n";
    // FAIL returns from this function only; the calling test goes on unless it checks for the
    // failure.
    FAIL() << "chunk failed:\n" << code << "\nlog:\n" << all;
  }
}

std::string LuaFixture::eval(const std::string& expr) {
  int base = lua_gettop(L());
  // An expression such as 1 + 1 becomes "return tostring(1 + 1)" and yields "2".
  std::string code = "return tostring(" + expr + ")";
  std::string out = "<error>";
  if (luaL_loadbuffer(L(), code.data(), code.size(), "eval") == 0 && lua_pcall(L(), 0, 1, 0) == 0) {
    const char* s = lua_tostring(L(), -1);
    out = s ? s : "<nil>";
  } else {
    const char* s = lua_tostring(L(), -1);
    out = std::string("<error> ") + (s ? s : "");
  }
  lua_settop(L(), base);
  return out;
}

int LuaFixture::handlerOf(const std::string& name) {
  lua_getglobal(L(), name.c_str());
  int h = stack()->registerHandler(-1);
  lua_pop(L(), 1);
  return h;
}

engine::ScriptHandler LuaFixture::heldHandlerOf(const std::string& name) {
  return engine::ScriptHandler(engine_, handlerOf(name));
}

int LuaFixture::expectReplacementFrees(const std::function<void(engine::ScriptHandler)>& keep) {
  run("function replaced() end");
  engine::ScriptHandler held = heldHandlerOf("replaced");
  // The number is noted before the move hands ownership to the holder.
  const int first = held.get();
  keep(std::move(held));
  EXPECT_TRUE(isRegistered(first)) << "the holder keeps it";
  // Registers the same Lua function again; the checks below need the two registrations to have
  // different numbers.
  engine::ScriptHandler next = heldHandlerOf("replaced");
  const int second = next.get();
  keep(std::move(next));
  EXPECT_FALSE(isRegistered(first)) << "the replacement frees it";
  EXPECT_TRUE(isRegistered(second));
  return second;
}

bool LuaFixture::isRegistered(int handler) {
  if (!engine::pushScriptHandler(L(), handler)) return false;
  // A successful lookup leaves the function on the stack, so it is popped.
  lua_pop(L(), 1);
  return true;
}

}  // namespace kvtest
