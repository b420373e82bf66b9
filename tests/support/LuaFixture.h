// A script state for tests: the engine's default Lua engine (built in its real order), a captured log,
// and helpers to run chunks and read globals.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/script/LuaEngine.h"
#include "engine/script/ScriptHandler.h"
#include "tests/support/LogCapture.h"

namespace kvtest {

class LuaFixture : public ::testing::Test {
 protected:
  // Subclasses may set module/loader hooks before calling LuaFixture::SetUp.
  void SetUp() override;
  void TearDown() override;

  lua_State* L() const { return engine_->getLuaStack()->getLuaState(); }
  engine::LuaStack* stack() const { return engine_->getLuaStack(); }
  // Runs a chunk; fails the test with the log when it does not run.
  void run(const std::string& code);
  // Runs a chunk and returns its status (0 when it ran).
  int tryRun(const std::string& code);
  // Evaluates "return <expr>" and gives the result through tostring.
  std::string eval(const std::string& expr);
  // Registers the global function `name` as a handler.
  int handlerOf(const std::string& name);
  // The same, held as native code holds one (freed when dropped).
  engine::ScriptHandler heldHandlerOf(const std::string& name);
  // Hands a holder a handler through keep, then a second one: the replacement must free the first and
  // keep the second. Returns the second's number.
  int expectReplacementFrees(const std::function<void(engine::ScriptHandler)>& keep);
  // Whether the handler number is still in the registry (not yet freed).
  bool isRegistered(int handler);

  engine::LuaEngine* engine_ = nullptr;
  LogCapture log_;
};

}  // namespace kvtest
