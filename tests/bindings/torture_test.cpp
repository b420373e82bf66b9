// Every function registered in the live script state (LuaFramework and the engine's module, walked
// from the globals that are tolua++ classes, not from a list) called wrongly: with no arguments, with
// nil, a number, a string, a table and an unrelated object as self, and with a real object or the class
// table as self and each argument replaced by nil, a string, a number and an unrelated object. Each call
// must raise a Lua error or do nothing harmful; the sanitizers of the test build watch the rest. The
// classes are split into shards that run as separate tests.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "engine/base/AutoreleasePool.h"
#include "engine/base/MainThreadQueue.h"
#include "engine/network/HttpClient.h"
#include "engine/script/LuaEngine.h"
#include "framework/orvane/net/KvGameSimulator.h"
#include "tests/support/AppModules.h"
#include "tests/support/EngineEnv.h"
#include "tests/support/LuaFixture.h"

namespace {

constexpr int kShards = 4;

// Globals: shard, shards. Sets `called` (calls made), `classes` (classes walked) and `objects`
// (classes called on a real object).
const char kTorture[] = R"lua(
-- Functions that end the process or block by design would be called once, in a safe form, instead
-- of through the matrix; the live state has none today (a purge only makes old user data read as null).
local reg = debug.getregistry()
local STR = '127.0.0.1'  -- as a host, a URL or a file name: loopback or the temporary directory
local other, otherOfSize = Size(1, 2), Point(1, 2)

local names = {}
for name, t in pairs(_G) do
  if type(name) == 'string' and type(t) == 'table' and reg[name] == t then names[#names + 1] = name end
end
table.sort(names)

local function functionsOf(t)
  local list = {}
  for k, v in pairs(t) do
    -- tolua's own events (__index, __gc, ...) are the runtime's, never a script's to call.
    if type(k) == 'string' and type(v) == 'function' and k:sub(1, 2) ~= '__' then list[#list + 1] = k end
  end
  table.sort(list, function(a, b)
    if (a == 'delete') ~= (b == 'delete') then return b == 'delete' end
    return a < b
  end)
  local fns = {}
  for _, k in ipairs(list) do fns[#fns + 1] = t[k] end
  for _, side in ipairs({'.get', '.set'}) do
    local accessors = rawget(t, side)
    if type(accessors) == 'table' then
      for k, v in pairs(accessors) do
        if type(v) == 'function' then fns[#fns + 1] = v end
      end
    end
  end
  return fns
end

local MAKERS = {create = true, new_local = true, Instance = true, instance = true, getInstance = true}
local function instanceOf(name, t)
  for k, v in pairs(t) do
    if type(v) == 'function' and type(k) == 'string' and (MAKERS[k] or k:match('^shared') or k:match('^share')) then
      local ok, made = pcall(v, t)
      if ok and type(made) == 'userdata' then return made end
    end
  end
end

called, classes, objects = 0, 0, 0
local newOf, deleteOf  -- of the class walked: what its new makes goes again at once
local function call(f, ...)
  called = called + 1
  local ok, made = pcall(f, ...)
  if ok and type(made) == 'userdata' and f == newOf then pcall(deleteOf, made) end
end

for index, name in ipairs(names) do
  if index % shards == shard then
    classes = classes + 1
    local t = _G[name]
    local unrelated = tolua.type(other) == name and otherOfSize or other
    local object = instanceOf(name, t)
    if object then objects = objects + 1 end
    newOf, deleteOf = rawget(t, 'new'), rawget(t, 'delete')
    for _, f in ipairs(functionsOf(t)) do
      -- Without a delete, what new makes lives until exit, as the class declares.
      if f ~= newOf or deleteOf then
        call(f)
        for _, bad in ipairs({false, 1, STR, {}, unrelated}) do call(f, bad or nil) end
        for _, self in ipairs({t, object}) do
          call(f, self)
          for position = 1, 4 do
            for _, bad in ipairs({false, STR, 1, unrelated}) do
              local args = {1, 1, 1, 1}
              args[position] = bad or nil
              call(f, self, args[1], args[2], args[3], args[4])
            end
          end
        end
      end
    end
  end
end
object, other, otherOfSize = nil, nil, nil
collectgarbage(); collectgarbage()
)lua";

class Torture : public kvtest::LuaFixture, public ::testing::WithParamInterface<int> {
 protected:
  void SetUp() override {
    ASSERT_EQ(getcwd(cwd_, sizeof cwd_), cwd_);
    // Files a wrong call names land in the temporary writable directory.
    ASSERT_EQ(chdir(env_.writablePath().c_str()), 0);
    kvtest::openAppModules();
    LuaFixture::SetUp();
    engine::ScriptEngineManager::sharedManager()->setScriptEngine(engine_);
  }
  void TearDown() override {
    // Each request of the shared simulator holds a reference on it until its answer is handed over;
    // the bound only guards against a hang.
    KvGameSimulator* simulator = KvGameSimulator::sharedGameSimulator();
    const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (simulator->retainCount() > 1 && std::chrono::steady_clock::now() < bound) {
      if (engine::drainMainThreadQueue() == 0) std::this_thread::yield();
    }
    settleRequests();
    engine::ScriptEngineManager::sharedManager()->removeScriptEngine();
    LuaFixture::TearDown();
    KvGameSimulator::purgeGameSimulator();
    settleRequests();
    engine::PoolManager::purgePoolManager();
    ASSERT_EQ(chdir(cwd_), 0);
  }
  // Requests the calls sent end here and their answers are handed over (an answer may send a retry,
  // which ends in the next round).
  static void settleRequests() {
    do {
      engine::HttpClient::destroyInstance();
    } while (engine::drainMainThreadQueue() > 0);
  }

  kvtest::EngineEnv env_;
  char cwd_[4096] = {};
};

TEST_P(Torture, WrongCallsRaiseOrDoNothing) {
  run("shard, shards = " + std::to_string(GetParam()) + ", " + std::to_string(kShards));
  run(kTorture);
  EXPECT_NE(eval("classes"), "0");
  EXPECT_NE(eval("called"), "0");
  EXPECT_NE(eval("objects"), "0");  // some classes were also called on a real object
  std::printf("%s classes, %s with an object, %s calls\n", eval("classes").c_str(), eval("objects").c_str(),
              eval("called").c_str());
}

INSTANTIATE_TEST_SUITE_P(Shards, Torture, ::testing::Range(0, kShards));

}  // namespace
