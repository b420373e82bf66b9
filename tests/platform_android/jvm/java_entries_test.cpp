// Java -> native: the VM finds every entry by its symbol name, and the entries reach the scripts'
// handlers on the engine thread.
#include <gtest/gtest.h>

#include "engine/director/Director.h"
#include "tests/platform_android/jvm/JvmFixture.h"

namespace {

class JavaEntriesTest : public kvtest::JvmTest {
 protected:
  void TearDown() override {
    engine::Director::purgeDirector();
    JvmTest::TearDown();
  }
  // Calls a static native method of a stand-in class the way Java code would, through the VM.
  void callEntry(const char* className, const char* method, const char* signature, jint a = 0, jint b = 0) {
    jclass cls = env->FindClass(className);
    ASSERT_NE(cls, nullptr) << className;
    jmethodID id = env->GetStaticMethodID(cls, method, signature);
    ASSERT_NE(id, nullptr) << method;
    env->CallStaticVoidMethod(cls, id, a, b);
    if (env->ExceptionCheck()) {
      env->ExceptionDescribe();  // an UnsatisfiedLinkError names the symbol the VM looked for
      env->ExceptionClear();
      ADD_FAILURE() << className << "." << method << " threw";
    }
    env->DeleteLocalRef(cls);
  }
  void callTextEntry(const char* method, const char* text) {
    jclass cls = env->FindClass("com/oskel/CallJava");
    jmethodID id = env->GetStaticMethodID(cls, method,
                                          std::string(method) == "paysucess" ? "(Ljava/lang/String;I)V" : "(Ljava/lang/String;)V");
    ASSERT_NE(id, nullptr) << method;
    jstring arg = text ? env->NewStringUTF(text) : nullptr;
    env->CallStaticVoidMethod(cls, id, arg, 0);
    EXPECT_FALSE(env->ExceptionCheck()) << method;
    env->ExceptionClear();
    if (arg) env->DeleteLocalRef(arg);
    env->DeleteLocalRef(cls);
  }
  void setHandlers() {
    run("local m = KvLoginManager:getInstance()\n"
        "m:setLuaBridgeAuthCB(function(d, c) record('auth', d, c, m:getAuthData()) end)\n"
        "m:setLuaRequestServerListCB(function(d, c) record('list', d, c) end)\n"
        "m:setLogOutHandler(function(e) record('out', e) end)\n"
        "KvGameHelper:setAppCallback(function(d, c) record(d, c) end)");
  }
};

const char* const kLogin = "com/brackenfold/shell/VireoLogin";
const char* const kHelper = "com/brackenfold/shell/VireoHelper";

TEST_F(JavaEntriesTest, EveryEntryIsFoundByItsSymbol) {
  struct Case {
    const char* cls;
    const char* method;
    const char* signature;
  } cases[] = {
      {kLogin, "native_loginSuccess", "()V"},
      {kLogin, "native_getServerList", "()V"},
      {kLogin, "native_excuteLogOutCallBack", "()V"},
      {kLogin, "native_sdkLogout", "(I)V"},
      {kLogin, "native_onPayState", "(II)V"},
      {kLogin, "native_showWaitView", "(I)V"},
      {kLogin, "native_hideWaitView", "()V"},
      {kLogin, "native_getSelectServer", "()V"},
      {kLogin, "native_cancelUpdate", "()V"},
      {kLogin, "native_getCurrentPlayerInfo", "()V"},
      {kLogin, "native_disConnectGameServer", "()V"},
      {kHelper, "native_baiduShareCallback", "(II)V"},
      {kHelper, "native_appUpdateType", "(II)V"},
  };
  for (const Case& c : cases) callEntry(c.cls, c.method, c.signature);
  for (const char* method : {"loginsucess", "logoutsucess", "paysucess"}) callTextEntry(method, "x");
  stepFrame();
  EXPECT_TRUE(log_.has("CallJava paysucess"));
}

TEST_F(JavaEntriesTest, ShellLoginSuccessFromAJavaThreadReachesTheHandlerAtTheNextFrame) {
  setHandlers();
  jstring cls = env->NewStringUTF("com.brackenfold.shell.VireoLogin");
  jstring method = env->NewStringUTF("native_loginSuccess");
  jmethodID onNewThread =
      env->GetStaticMethodID(callsClass, "onNewThread", "(Ljava/lang/String;Ljava/lang/String;I)V");
  env->CallStaticVoidMethod(callsClass, onNewThread, cls, method, 2);  // returns once the thread ended
  ASSERT_FALSE(env->ExceptionCheck());
  env->DeleteLocalRef(cls);
  env->DeleteLocalRef(method);

  EXPECT_EQ(recorded(), "");  // nothing ran on the Java thread
  stepFrame();
  EXPECT_EQ(recorded(), "auth,,0,");
  stepFrame();
  EXPECT_EQ(recorded(), "auth,,0,");
}

TEST_F(JavaEntriesTest, PublisherLoginCallsTheHandlerThenStoresTheAuthData) {
  setHandlers();
  callTextEntry("loginsucess", "T");
  callTextEntry("loginsucess", "U");
  const std::string first = KvLoginManager::buildAuthData("T");
  EXPECT_EQ(recorded(), "auth,,0,;auth,,0," + first);
  EXPECT_EQ(KvLoginManager::getInstance()->getAuthData(), KvLoginManager::buildAuthData("U"));
  EXPECT_TRUE(log_.has("onLoginSuccess mKvLoginManager->gotoBridgeAuth====++++++ "));
  EXPECT_FALSE(log_.contains("passWord"));
  EXPECT_FALSE(log_.contains(KV_AUTH_SIGN));

  callTextEntry("loginsucess", nullptr);  // a Java null text
  EXPECT_EQ(KvLoginManager::getInstance()->getAuthData(), KvLoginManager::buildAuthData(""));
}

TEST_F(JavaEntriesTest, ShellAndSdkReportsReachTheirHandlers) {
  setHandlers();
  callEntry(kLogin, "native_getServerList", "()V");
  callEntry(kLogin, "native_excuteLogOutCallBack", "()V");
  callEntry(kLogin, "native_sdkLogout", "(I)V", 0);
  callEntry(kHelper, "native_appUpdateType", "(II)V", 1, 8);
  callEntry(kHelper, "native_baiduShareCallback", "(II)V", recorder(), 3);
  callTextEntry("logoutsucess", "ignored");
  EXPECT_EQ(recorded(), "list,,0;out,0;out,0;appStatistics,8;share,3;auth,,0,");
}

}  // namespace
