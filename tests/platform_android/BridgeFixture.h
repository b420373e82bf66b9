// A script state with the framework's bindings over a temporary engine environment, and a Lua
// recorder that handlers report to, for tests of what the bridge hands to scripts.
#pragma once

#include <string>

#include "platform/android/KvGameHelper.h"
#include "platform/android/KvLoginManager.h"
#include "tests/support/AppModules.h"
#include "tests/support/EngineEnv.h"
#include "tests/support/LuaFixture.h"

namespace kvtest {

class BridgeFixture : public LuaFixture {
 protected:
  void SetUp() override {
    openAppModules();
    LuaFixture::SetUp();
    engine::ScriptEngineManager::sharedManager()->setScriptEngine(engine_);
    run("calls = {}\n"
        "function record(...)\n"
        "  local parts = {}\n"
        "  for i = 1, select('#', ...) do parts[#parts + 1] = tostring((select(i, ...))) end\n"
        "  calls[#calls + 1] = table.concat(parts, ',')\n"
        "end");
  }
  void TearDown() override {
    delete KvLoginManager::getInstance();
    KvGameHelper::setAppCallback(engine::ScriptHandler());
    LuaFixture::TearDown();
  }

  // A new handler that records its arguments.
  int recorder() { return handlerOf("record"); }
  // What the handlers received so far, calls separated by ";".
  std::string recorded() { return eval("table.concat(calls, ';')"); }

  EngineEnv env_;
};

}  // namespace kvtest
