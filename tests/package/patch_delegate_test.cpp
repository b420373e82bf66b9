// The script delegate: reports stored from the merge worker, delivered to the script handler once a
// second on the engine's thread; and a merge driven entirely from a script.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/director/Director.h"
#include "engine/director/Scheduler.h"
#include "framework/orvane/package/KvPackageManager.h"
#include "framework/orvane/script/KvScriptManager.h"
#include "tests/package/MergeFixtures.h"
#include "tests/support/Bindings.h"
#include "tests/support/EngineEnv.h"
#include "tests/support/LuaFixture.h"

using namespace mergetest;

namespace {

class PatchDelegateTest : public kvtest::LuaFixture {
 protected:
  void SetUp() override {
    kvtest::openBindings({kvlua_open_orvane_package_lua});
    KvScriptManager::shareScriptManager();
    kvtest::LuaFixture::SetUp();
    engine::ScriptEngineManager::sharedManager()->setScriptEngine(engine_);
    run("calls = {} "
        "function record(event, a, b, c) calls[#calls + 1] = event .. ',' .. a .. ',' .. b .. ',' .. c end");
  }
  void TearDown() override {
    KvPackageManager::Instance()->completePackage();
    KvPackageManager::Instance()->releaseLoadPackage();
    engine::Director::purgeDirector();
    engine::ScriptEngineManager::sharedManager()->removeScriptEngine();
    kvtest::LuaFixture::TearDown();
  }
  // Calls recorded since the last look, joined by spaces.
  std::string takeCalls() {
    const std::string out = eval("table.concat(calls, ' ')");
    run("calls = {}");
    return out;
  }
  void tick(float dt) { engine::Director::getInstance()->getScheduler()->update(dt); }

  kvtest::EngineEnv env;
};

TEST_F(PatchDelegateTest, DeliversProgressTheLastErrorAndSuccessOncePerSecond) {
  EXPECT_EQ(eval("eOnPatchProgress .. eOnError .. eOnSuccess"), "012");
  run("d = KvPackgePatchLuaDelegate:new() d:setLuaHandler(record) "
      "d:onPatchProgress(3, 9) d:onPatchError(0) d:onPatchError(0) d:onSuccess()");
  tick(0.5f);
  EXPECT_EQ(takeCalls(), "");
  tick(0.6f);
  EXPECT_EQ(takeCalls(), "0,0,3,9 1,0,0,0 2,0,0,0");
  tick(1.0f);
  EXPECT_EQ(takeCalls(), "0,0,3,9") << "an error and success are delivered once";
  run("d:delete()");
  tick(1.0f);
  EXPECT_EQ(takeCalls(), "");

  run("quiet = KvPackgePatchLuaDelegate:new() quiet:onPatchError(0) quiet:onSuccess() quiet:setLuaHandler(record)");
  tick(1.1f);
  EXPECT_EQ(takeCalls(), "0,0,0,0") << "reports before a handler is set are not kept";
  run("quiet:delete()");
}

// delete on a new_local delegate gives up the script's reference once: the collector must not give it
// up again while the merger still holds the delegate.
TEST_F(PatchDelegateTest, DeletingALocalDelegateLeavesItToItsOtherHolders) {
  run("local d = KvPackgePatchLuaDelegate:new_local() d:setLuaHandler(record) "
      "KvPackageManager:Instance():setPackageDelegateProtocl(d) d:delete() d = nil collectgarbage()");
  tick(1.1f);
  EXPECT_EQ(takeCalls(), "") << "a deleted delegate delivers nothing";
  KvPackageManager::Instance()->completePackage();
}

TEST_F(PatchDelegateTest, HandingTheSameDelegateInAgainKeepsItDelivering) {
  run("d = KvPackgePatchLuaDelegate:new() d:setLuaHandler(record) local m = KvPackageManager:Instance() "
      "m:setPackageDelegateProtocl(d) m:setPackageDelegateProtocl(d) d:onSuccess()");
  tick(1.1f);
  EXPECT_EQ(takeCalls(), "0,0,0,0 2,0,0,0");
  run("d:delete()");
}

TEST_F(PatchDelegateTest, AScriptMergesAPatchAndHearsOfItsSuccess) {
  PackSpec extend;
  extend.subVersion = 4;
  extend.files = {{"keep.txt", text("kept\n")}};
  ASSERT_TRUE(pack(env.dir(), env.writablePath() + "extend.zpk", extend));
  PackSpec patch;
  patch.subVersion = 5;
  patch.oldSubVersion = 4;
  patch.files = {{"extend/keep.txt", text("patched\n")}};
  ASSERT_TRUE(pack(env.dir(), env.writablePath() + "patch5.zpk", patch));

  // Collected: the manager and the scheduler keep it alive.
  run("local m = KvPackageManager:Instance() m:addPackageName('extend.zpk') "
      "local d = KvPackgePatchLuaDelegate:new_local() d:setLuaHandler(record) "
      "m:setPackageDelegateProtocl(d) m:mergePackage('patch5.zpk') m:startMerge() d = nil collectgarbage()");
  EXPECT_FALSE(KvPackageManager::Instance()->isFileExist("keep.txt"));
  std::string calls;
  // Up to 20 s for the merge worker on a loaded machine; it usually takes a few frames.
  for (int i = 0; i < 1000 && calls.find("2,0,0,0") == std::string::npos; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    tick(1.0f);
    calls += takeCalls() + " ";
  }
  EXPECT_NE(calls.find("0,0,1,1 2,0,0,0"), std::string::npos) << calls;
  run("KvPackageManager:Instance():completePackage() KvPackageManager:Instance():addPackageName('extend.zpk')");
  EXPECT_EQ(eval("KvPackageManager:Instance():getFileData('keep.txt')"), "patched\n");
}

}  // namespace
