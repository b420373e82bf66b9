// The login manager's configuration, handlers and texts, and the login-success hand-over.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/base/MainThreadQueue.h"
#include "framework/orvane/package/KvPackageManager.h"
#include "platform/android/KvLoginSchedule.h"
#include "tests/platform_android/BridgeFixture.h"

namespace {

// Adds packages to the bridge fixture. They are mounted in a shared package manager, so each
// test's mounts have to be released when it ends.
class LoginManagerTest : public kvtest::BridgeFixture {
 protected:
  void TearDown() override {
    // Released before the base teardown, while the environment whose directory holds the package
    // files is still in place.
    KvPackageManager::Instance()->releaseLoadPackage();
    BridgeFixture::TearDown();
  }
  // Mounts a fixture package built from tests/platform_android/fixtures/<name>.
  void mount(const std::string& name) {
    // The file goes into the writable directory first, because it is then mounted by its bare
    // name.
    std::filesystem::copy_file(std::string(FIXTURE_DIR) + "/" + name + ".zpk", env_.writablePath() + name + ".zpk");
    KvPackageManager::Instance()->addPackageName(name + ".zpk");
  }
};

TEST_F(LoginManagerTest, ConfigurationIsReadFromAMountedPackage) {
  mount("sdk");
  KvLoginManager* m = KvLoginManager::getInstance();
  EXPECT_EQ(m->getBridgeUrl(), "http://127.0.0.1:8080/auth");
  EXPECT_EQ(m->getSDKName(), "oskel");
  EXPECT_EQ(m->getServiceUrl(), "http://127.0.0.1:8080/service");
  EXPECT_EQ(m->getTestLoginSettingUrl(), "http://127.0.0.1:8080/tester");
  EXPECT_EQ(m->getLoginSettingUrl(), "http://127.0.0.1:8080/login");
  EXPECT_EQ(m->getPlatform(), "android");
  EXPECT_EQ(m->getQDKey(), "qd-key");
  // Values that are not texts count as missing.
  EXPECT_EQ(m->getGameKey(), "");
  EXPECT_EQ(m->getSuffix(), "");
  // The leading integer of the text, 0 without one.
  EXPECT_EQ(m->getQDCode1(), 12);
  // A text without a leading integer gives 0, while a configuration that cannot be read gives 5.
  EXPECT_EQ(m->getQDCode2(), 0);
}

TEST_F(LoginManagerTest, MissingOrUnreadableConfigurationGivesEmptyTextsAndCodeFive) {
  // The empty name mounts nothing, so the first round runs without a configuration and the second
  // with one that cannot be read; both must give the same answers.
  for (const char* package : {"", "broken"}) {
    if (*package) mount(package);
    KvLoginManager* m = KvLoginManager::getInstance();
    EXPECT_EQ(m->getBridgeUrl(), "") << package;
    EXPECT_EQ(m->getPlatform(), "") << package;
    EXPECT_EQ(m->getQDCode1(), 5) << package;
    EXPECT_EQ(m->getQDCode2(), 5) << package;
    // Makes the next getInstance() create a new manager, so the second round cannot answer from
    // what the first one held.
    delete m;
  }
}

TEST_F(LoginManagerTest, HandlersSetFromScriptsGetTheirCalls) {
  run("local m = KvLoginManager:getInstance()\n"
      "m:requestServerList()\n"  // no handler yet: nothing to call
      "m:setLuaRequestServerListCB(function(d, c) record('list', d, c) end)\n"
      "m:setLuaBridgeAuthCB(function(d, c) record('auth', d, c) end)\n"
      "m:setLogOutHandler(function(e) record('out', e) end)\n"
      "m:requestServerList()\n"
      "m:gotoBridgeAuth()\n"
      "m:excuteLogOutCallBack(true)\n"
      "m:excuteLogOutCallBack(false)\n");
  // The request made before a handler was set leaves no entry, and the logout handler gets 0 for
  // true as well as for false.
  EXPECT_EQ(recorded(), "list,,0;auth,,0;out,0;out,0");
  EXPECT_TRUE(log_.has("KvLoginManager::requestServerList()"));
}

TEST_F(LoginManagerTest, FixedAnswersAndStoredTexts) {
  run("local m = KvLoginManager:getInstance()\n"
      "m:setPlayerId('p-7') m:setServerId('s-3')\n"
      "m:onLoginResult(1, 'x') m:showWaitView(1) m:hideWaitView() m:logout() m:setPlayerName('n')\n"
      "record(m:getUUid(), m:getAppKey(), m:getClientKey(), m:needShowUserCenter(),\n"
      "       m:needShowCustomTopupView(), m:getPlayerId(), m:getServerId(), m:getAuthData())");
  // The calls between the setters and record leave no trace in it. The two empty parts after
  // "zzzz" are the app key and the client key, and the last comma precedes the empty auth data.
  EXPECT_EQ(recorded(), "zzzz,,,true,false,p-7,s-3,");
}

TEST_F(LoginManagerTest, AuthDataCarriesTheTextTwiceAndTheBuildSettings) {
  // The macros are joined to the text around them by the compiler, so they must be string
  // literals.
  EXPECT_EQ(KvLoginManager::buildAuthData("T"),
            "passWord=T&userName=T&sign=" KV_AUTH_SIGN "&tstamp=0&gameKey=" KV_AUTH_GAME_KEY);
}

TEST_F(LoginManagerTest, PayloadsStayOutOfTheLog) {
  KvLoginManager* m = KvLoginManager::getInstance();
  m->submitExtendData("role-secret-42");
  m->chargeWX("pay-secret-42");
  // The end lines show that both calls ran to their end and were logged; as both payloads contain
  // "secret", one search then covers them.
  EXPECT_TRUE(log_.has("KvLoginManager::submitExtendData() end"));
  EXPECT_TRUE(log_.has("KvLoginManager::chargeWX() end"));
  EXPECT_FALSE(log_.contains("secret"));
}

// The manager is shared: a script's delete is a Lua error and the manager stays as it was.
TEST_F(LoginManagerTest, AScriptCannotDeleteTheSharedManager) {
  // tryRun returns a non-zero status for the Lua error, so the test can go on and look at the
  // manager.
  EXPECT_NE(tryRun("local m = KvLoginManager:getInstance() m:setPlayerId('old') m:delete()"), 0);
  EXPECT_TRUE(log_.contains("shared or held natively"));
  EXPECT_EQ(KvLoginManager::getInstance()->getPlayerId(), "old");
}

TEST_F(LoginManagerTest, LoginSuccessRunsTheBridgeAuthStepOnceAtTheNextFrame) {
  run("KvLoginManager:getInstance():setLuaBridgeAuthCB(function(d, c) record('auth', d, c) end)");
  KvLoginSchedule* schedule = KvLoginSchedule::getInstance();
  // Only a 1 queues the step; a 2 leaves the queue empty, so draining it runs nothing.
  schedule->runInSchedule(2);
  EXPECT_EQ(engine::drainMainThreadQueue(), 0u);

  schedule->runInSchedule(1);
  // The second request finds the first still waiting and adds nothing, so the drain counts one
  // step.
  schedule->runInSchedule(1);
  EXPECT_EQ(recorded(), "");
  EXPECT_EQ(engine::drainMainThreadQueue(), 1u);
  EXPECT_EQ(recorded(), "auth,,0");
  EXPECT_TRUE(log_.has("****Andoid Login loginSuccess, go to bridge auth now****"));

  // A step dropped unrun does not hold back the next request.
  schedule->runInSchedule(1);
  // Drops the step without running it. If the schedule marked itself free only when a step ran,
  // the next request would be taken for a duplicate and lost.
  engine::clearMainThreadQueue();
  schedule->runInSchedule(1);
  EXPECT_EQ(engine::drainMainThreadQueue(), 1u);
  // One entry from the merged pair and one from the request after the dropped step.
  EXPECT_EQ(recorded(), "auth,,0;auth,,0");
}

}  // namespace
