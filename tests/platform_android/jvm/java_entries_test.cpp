// Java -> native: the VM finds every entry by its symbol name, and the entries reach the scripts'
// handlers on the engine thread, whichever Java thread called them.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "engine/base/MainThreadQueue.h"
#include "engine/director/Director.h"
#include "tests/platform_android/jvm/JvmFixture.h"

namespace {

// Slashed names as FindClass takes them; callOnJavaThread turns them into dotted ones.
const char* const kLogin = "com/brackenfold/shell/VireoLogin";
const char* const kHelper = "com/brackenfold/shell/VireoHelper";
const char* const kSdk = "com/oskel/CallJava";

// Offers two ways into the entries. callEntry and callTextEntry run on the test's own thread,
// which is the engine thread, so handlers run before they return. callOnJavaThread uses another
// thread, so the handlers wait for the next stepFrame.
class JavaEntriesTest : public kvtest::JvmTest {
 protected:
  void SetUp() override {
    JvmTest::SetUp();
    stepFrame();  // the harness's main thread is the engine thread once it has run a frame
  }
  void TearDown() override {
    // Steps still queued are dropped first: the base teardown deletes the login manager and closes
    // the script state, which a step run later would need.
    engine::clearMainThreadQueue();
    engine::Director::purgeDirector();
    JvmTest::TearDown();
  }
  // Calls an entry from a new Java thread, times times, and returns once that thread has ended. Its
  // int parameters take a, then b; a text parameter takes text.
  void callOnJavaThread(const char* className, const char* method, jint a, jint b, const char* text,
                        jint times = 1) {
    // Java's lookup of a class by name takes dots where JNI takes slashes.
    std::string dotted(className);
    std::replace(dotted.begin(), dotted.end(), '/', '.');
    jstring cls = env->NewStringUTF(dotted.c_str());
    jstring name = env->NewStringUTF(method);
    // NewStringUTF expects modified UTF-8, which writes U+1F600 as two surrogates; the helper's
    // conversion takes the standard four-byte form that the tests pass. A null text gives a null
    // reference.
    jstring arg = engine::JniHelper::newJavaString(env, text);
    jmethodID id = env->GetStaticMethodID(
        callsClass, "onNewThread", "(Ljava/lang/String;Ljava/lang/String;IILjava/lang/String;I)V");
    env->CallStaticVoidMethod(callsClass, id, cls, name, a, b, arg, times);
    // The exception is printed, cleared and turned into a test failure, so that later JNI calls
    // are allowed again.
    if (env->ExceptionCheck()) {
      env->ExceptionDescribe();
      env->ExceptionClear();
      ADD_FAILURE() << method << " failed on the Java thread";
    }
    for (jstring local : {cls, name, arg}) {
      if (local) env->DeleteLocalRef(local);
    }
  }
  // Calls a static native method of a stand-in class the way Java code would, through the VM.
  void callEntry(const char* className, const char* method, const char* signature, jint a = 0, jint b = 0) {
    jclass cls = env->FindClass(className);
    ASSERT_NE(cls, nullptr) << className;
    jmethodID id = env->GetStaticMethodID(cls, method, signature);
    ASSERT_NE(id, nullptr) << method;
    // a and b are passed for every signature; the VM reads only as many arguments as the signature
    // names, so "()V" ignores both.
    env->CallStaticVoidMethod(cls, id, a, b);
    if (env->ExceptionCheck()) {
      env->ExceptionDescribe();  // an UnsatisfiedLinkError names the symbol the VM looked for
      env->ExceptionClear();
      ADD_FAILURE() << className << "." << method << " threw";
    }
    env->DeleteLocalRef(cls);
  }
  void callTextEntry(const char* method, const char* text) {
    jclass cls = env->FindClass(kSdk);
    // paysucess alone takes an int after its text. The call below passes a 0 for it, which the
    // other entries never read.
    jmethodID id = env->GetStaticMethodID(cls, method,
                                          std::string(method) == "paysucess" ? "(Ljava/lang/String;I)V" : "(Ljava/lang/String;)V");
    ASSERT_NE(id, nullptr) << method;
    // These texts are plain ASCII, where modified and standard UTF-8 agree, so NewStringUTF is
    // enough here.
    jstring arg = text ? env->NewStringUTF(text) : nullptr;
    env->CallStaticVoidMethod(cls, id, arg, 0);
    EXPECT_FALSE(env->ExceptionCheck()) << method;
    env->ExceptionClear();
    if (arg) env->DeleteLocalRef(arg);
    env->DeleteLocalRef(cls);
  }
  void setHandlers() {
    // The auth handler also records the auth data stored at the moment it runs, which shows
    // whether a login calls it before or after storing.
    run("local m = KvLoginManager:getInstance()\n"
        "m:setLuaBridgeAuthCB(function(d, c) record('auth', d, c, m:getAuthData()) end)\n"
        "m:setLuaRequestServerListCB(function(d, c) record('list', d, c) end)\n"
        "m:setLogOutHandler(function(e) record('out', e) end)\n"
        "KvGameHelper:setAppCallback(function(d, c) record(d, c) end)");
  }
};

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
  // callEntry adds a failure when the VM cannot find the symbol, so reaching each entry without an
  // exception is the check. No script handlers are set here.
  for (const Case& c : cases) callEntry(c.cls, c.method, c.signature);
  for (const char* method : {"loginsucess", "logoutsucess", "paysucess"}) callTextEntry(method, "x");
  // Runs whatever the entries left in the queue while the test's objects still exist.
  stepFrame();
  EXPECT_TRUE(log_.has("CallJava paysucess"));
}

TEST_F(JavaEntriesTest, ShellLoginSuccessFromAJavaThreadReachesTheHandlerAtTheNextFrame) {
  setHandlers();
  // Both calls come before the next frame and are merged into a single step, so the handler runs
  // once.
  callOnJavaThread(kLogin, "native_loginSuccess", 0, 0, nullptr, 2);
  EXPECT_EQ(recorded(), "");  // nothing ran on the Java thread
  stepFrame();
  // The parts are the name, an empty d, c as 0, and the still empty auth data.
  EXPECT_EQ(recorded(), "auth,,0,");
  // A second frame shows that the step left the queue when it ran.
  stepFrame();
  EXPECT_EQ(recorded(), "auth,,0,");
}

TEST_F(JavaEntriesTest, EntriesCalledFromAJavaThreadRunOnTheEngineThreadAtTheNextFrame) {
  setHandlers();
  // The handler's number travels through Java as the entry's first int and comes back to find this
  // recorder.
  const int share = recorder();
  // Holds characters of two, three and four UTF-8 bytes, so the stored auth data shows whether the
  // text survived both conversions. It has to outlive the table, which keeps its c_str().
  const std::string text = "Zugang \u00fc \u767b\u5f55 \U0001F600";
  const struct Case {
    const char* cls;
    const char* method;
    jint a, b;
    const char* text;
    std::string handled;
  } cases[] = {
      {kLogin, "native_getServerList", 0, 0, nullptr, "list,,0"},
      {kLogin, "native_excuteLogOutCallBack", 0, 0, nullptr, "out,0"},
      {kLogin, "native_sdkLogout", 1, 0, nullptr, "out,0"},
      {kHelper, "native_appUpdateType", 2, 7, nullptr, "appDownloadState,7"},
      {kHelper, "native_baiduShareCallback", share, 3, nullptr, "share,3"},
      {kSdk, "logoutsucess", 0, 0, "ignored", "auth,,0,"},
      // The handler reads the auth data stored before it; the next login's handler sees this one's.
      {kSdk, "loginsucess", 0, 0, text.c_str(), "auth,,0,"},
      {kSdk, "loginsucess", 0, 0, "again", "auth,,0," + KvLoginManager::buildAuthData(text)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.method);
    // Only the script's record starts anew; the manager keeps its auth data from case to case,
    // which the second login relies on.
    run("calls = {}");
    callOnJavaThread(c.cls, c.method, c.a, c.b, c.text);
    EXPECT_EQ(recorded(), "");
    stepFrame();
    EXPECT_EQ(recorded(), c.handled);
    // The extra frame catches a step that would run twice.
    stepFrame();
    EXPECT_EQ(recorded(), c.handled);
  }
  EXPECT_EQ(KvLoginManager::getInstance()->getAuthData(), KvLoginManager::buildAuthData("again"));
}

TEST_F(JavaEntriesTest, PublisherLoginCallsTheHandlerThenStoresTheAuthData) {
  setHandlers();
  // No frame is stepped, since on the engine thread both logins finish before they return.
  callTextEntry("loginsucess", "T");
  callTextEntry("loginsucess", "U");
  const std::string first = KvLoginManager::buildAuthData("T");
  // The first handler call finds no auth data and the second finds that of "T"; the data of "U" is
  // stored only after the second call.
  EXPECT_EQ(recorded(), "auth,,0,;auth,,0," + first);
  EXPECT_EQ(KvLoginManager::getInstance()->getAuthData(), KvLoginManager::buildAuthData("U"));
  EXPECT_TRUE(log_.has("onLoginSuccess mKvLoginManager->gotoBridgeAuth====++++++ "));
  // "passWord" is the first key of the auth data, so its absence, like that of the sign below,
  // shows that the data was not logged.
  EXPECT_FALSE(log_.contains("passWord"));
  EXPECT_FALSE(log_.contains(KV_AUTH_SIGN));

  callTextEntry("loginsucess", nullptr);  // a Java null text
  EXPECT_EQ(KvLoginManager::getInstance()->getAuthData(), KvLoginManager::buildAuthData(""));
}

TEST_F(JavaEntriesTest, OnTheEngineThreadTheEntriesRunAtOnce) {
  setHandlers();
  callEntry(kLogin, "native_getServerList", "()V");
  callEntry(kLogin, "native_excuteLogOutCallBack", "()V");
  // The logout handler gets 0 for this 0, and the test through a Java thread gets the same for a
  // 1.
  callEntry(kLogin, "native_sdkLogout", "(I)V", 0);
  callEntry(kHelper, "native_appUpdateType", "(II)V", 1, 8);
  callEntry(kHelper, "native_baiduShareCallback", "(II)V", recorder(), 3);
  callTextEntry("logoutsucess", "ignored");
  // The reports stand in the order of the calls although no frame was stepped, so none of them
  // went through the queue.
  EXPECT_EQ(recorded(), "list,,0;out,0;out,0;appStatistics,8;share,3;auth,,0,");
}

}  // namespace
