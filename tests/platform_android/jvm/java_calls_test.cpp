// Native -> Java: every call reaches its stand-in method with its arguments, and missing or throwing
// methods leave the client running with the default result.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "platform/android/CallJava.h"
#include "platform/android/JniCalls.h"
#include "tests/platform_android/jvm/JvmFixture.h"

namespace {

class JavaCallsTest : public kvtest::JvmTest {
 protected:
  void setTextResult(jstring text) { callStatic("setTextResult", "(Ljava/lang/String;)V", text); }
  // The name is compared on the Java side; an empty name matches no method and so ends the
  // throwing.
  void throwIn(const char* method) {
    jstring name = env->NewStringUTF(method);
    callStatic("throwIn", "(Ljava/lang/String;)V", name);
    // The test's local frame was opened for 24 references, so helpers that run in loops release
    // theirs at once.
    env->DeleteLocalRef(name);
  }
};

TEST_F(JavaCallsTest, EveryCallArrivesWithItsArguments) {
  jstring answer = env->NewStringUTF("t");
  setTextResult(answer);
  env->DeleteLocalRef(answer);
  // Turns a text getter into a case body that calls it and expects "t", the answer set above. The
  // function pointer is captured by value, so the body stays valid after this lambda returns.
  auto text = [](std::string (*fn)()) { return [fn] { EXPECT_EQ(fn(), "t"); }; };
  KvLoginManager* manager = KvLoginManager::getInstance();
  struct Case {
    const char* name;
    std::function<void()> call;
    const char* arrived;
  } cases[] = {
      {"jni_getSrvListSuccess", [] { jni_getSrvListSuccess("list"); }, "getSrvListSuccess(list)"},
      {"jni_getSrvListSuccess null", [] { jni_getSrvListSuccess(nullptr); }, ""},
      {"jni_bridgeAuthSuccess", [] { jni_bridgeAuthSuccess("ok"); }, "bridgeAuthSuccess(ok)"},
      {"jni_bridgeAuthSuccess null", [] { jni_bridgeAuthSuccess(nullptr); }, ""},
      {"jni_getLoginSettingUrl", text(jni_getLoginSettingUrl), "getLoginSettingUrl()"},
      {"jni_getBridgeUrl", text(jni_getBridgeUrl), "getBridgeUrl()"},
      {"jni_getQDKey", text(jni_getQDKey), "getQDKey()"},
      {"jni_getGameKey", text(jni_getGameKey), "getGameKey()"},
      {"jni_getUUid", text(jni_getUUid), "getUUid()"},
      {"jni_getSuffix", text(jni_getSuffix), "getSuffix()"},
      {"jni_getPlatform", text(jni_getPlatform), "getPlatform()"},
      {"jni_getAuthData", text(jni_getAuthData), "getAuthData()"},
      {"jni_getQDCode1", [] { EXPECT_EQ(jni_getQDCode1(), 41); }, "getQDCode1()"},
      {"jni_submitExtendData", [] { jni_submitExtendData("role"); }, "submitExtendData(role)"},
      {"jni_submitExtendData null", [] { jni_submitExtendData(nullptr); }, "submitExtendData(null)"},
      {"jni_selectServerId", [] { jni_selectServerId(12); }, "selectServer(12)"},
      {"jni_needShowUserCenter", [] { EXPECT_TRUE(jni_needShowUserCenter()); }, "needShowUserCenter()"},
      {"jni_showUserCenter", [] { jni_showUserCenter(); }, "showUserCenter()"},
      {"jni_logout", [] { jni_logout(); }, "logout()"},
      {"jni_needShowCustomTopupView", [] { EXPECT_TRUE(jni_needShowCustomTopupView()); }, "needShowCustomTopupView()"},
      {"jni_loginError", [] { jni_loginError(-3); }, "loginError(-3)"},
      {"jni_openPay", [] { jni_openPay("order", 6); }, "pay(order, 6)"},
      {"CallJava::initCall", [] { CallJava::initCall(); }, "initCall(init_call, 2000)"},
      {"CallJava::loginCall", [] { CallJava::loginCall(); }, "loginCall(login_call)"},
      {"CallJava::changeUser", [] { CallJava::changeUser(); }, "changeUser(changeUser)"},
      {"CallJava::setRoleInfoCall", [] { CallJava::setRoleInfoCall("role"); }, "setRoleInfoCall(role)"},
      {"CallJava::payCall", [] { CallJava::payCall("pay"); }, "payCall(pay)"},
      {"CallJava::closeCall", [] { CallJava::closeCall(); }, "CloseCall()"},
      // App schemes and query texts cross untouched.
      {"openURL", [] { KvGameHelper::openURL("weixin://pay?a=1&b=\"2\";x"); }, "openURL(weixin://pay?a=1&b=\"2\";x)"},
      {"chargeWX", [] { KvGameHelper::chargeWX("c"); }, "chargeWX(c)"},
      {"addUserWX", [] { KvGameHelper::addUserWX("u"); }, "addUserWX(u)"},
      {"requestLogin", [manager] { manager->requestLogin(); }, "loginCall(login_call)"},
      {"changeUser", [manager] { manager->changeUser(); }, "changeUser(changeUser)"},
      {"submitExtendData", [manager] { manager->submitExtendData("r"); }, "setRoleInfoCall(r)"},
      {"chargeWX", [manager] { manager->chargeWX("w"); }, "payCall(w)"},
      {"openPay", [manager] { manager->openPay("https://127.0.0.1/pay", 5); }, "openURL(https://127.0.0.1/pay)"},
      {"addUserWX", [manager] { manager->addUserWX("friend"); }, "addUserWX(friend)"},
  };
  for (const Case& c : cases) {
    c.call();
    EXPECT_EQ(takeCalls(), c.arrived) << c.name;
  }
  // The log is not cleared between cases, so lines from any of them can be looked up here at the
  // end.
  EXPECT_TRUE(log_.has("****android jni getBridUrl = t"));
  EXPECT_TRUE(log_.has("****Android JNI Call getSrvListSuccess****"));
  EXPECT_TRUE(log_.has("notify sdk bridge auth success"));
}

TEST_F(JavaCallsTest, MissingMethodsGiveTheDefaultResult) {
  // The messages name the Java method that was looked up, so their spelling differs from that of
  // the native function.
  EXPECT_FALSE(jni_isAccountManager());
  EXPECT_TRUE(log_.has("Can not Find isAccountManger"));
  jni_showAccountManager();
  EXPECT_TRUE(log_.has("Can not Find showAccountManger"));
  // The default follows the result type: false, 0 or an empty text.
  EXPECT_EQ(jni_getQDCode2(), 0);
  EXPECT_EQ(jni_getBackupSettingUrl(), "");
  EXPECT_EQ(takeCalls(), "");
  EXPECT_EQ(engine::JniHelper::getClassID("kvtest/NoSuchClass"), nullptr);
  EXPECT_TRUE(log_.has("JniHelper: class kvtest/NoSuchClass not found"));
  // A failed lookup raises a Java error, and most JNI calls are not allowed while one is pending,
  // so the helper has to clear it before it returns.
  EXPECT_FALSE(env->ExceptionCheck());
}

TEST_F(JavaCallsTest, ThrowingMethodsGiveTheDefaultResultAndTheNextCallWorks) {
  jstring answer = env->NewStringUTF("t");
  // With "t" as the answer, an empty result can only be the default, and a later "t" shows that
  // calls work again.
  setTextResult(answer);
  env->DeleteLocalRef(answer);
  struct Case {
    const char* method;
    std::function<void()> call;
  } cases[] = {
      {"getBridgeUrl", [] { EXPECT_EQ(jni_getBridgeUrl(), ""); }},
      {"getQDCode1", [] { EXPECT_EQ(jni_getQDCode1(), 0); }},
      {"needShowUserCenter", [] { EXPECT_FALSE(jni_needShowUserCenter()); }},
      {"submitExtendData", [] { jni_submitExtendData("x"); }},
      {"selectServer", [] { jni_selectServerId(1); }},
  };
  for (const Case& c : cases) {
    throwIn(c.method);
    // Cleared after throwIn, so both log checks below concern this method's call alone.
    log_.clear();
    c.call();
    EXPECT_FALSE(env->ExceptionCheck()) << c.method;
    EXPECT_TRUE(log_.has(std::string("JniHelper: Java exception in com/brackenfold/shell/VireoLogin.") + c.method))
        << c.method;
    // A method that throws was found, so it must not be logged as a missing one.
    EXPECT_FALSE(log_.contains("Can not Find")) << c.method;
    // Ends the throwing before the follow-up call, which uses another method and must get its real
    // answer.
    throwIn("");
    EXPECT_EQ(jni_getUUid(), "t") << c.method;
  }
}

TEST_F(JavaCallsTest, TextsCrossAsUtf16) {
  // Raw JNI on the test's side, so the check does not lean on the helper's own conversion.
  jni_submitExtendData("\xC3\xA9\xF0\x9F\x98\x80\xFF!");
  jstring arrived = static_cast<jstring>(
      env->CallStaticObjectMethod(callsClass, env->GetStaticMethodID(callsClass, "lastText", "()Ljava/lang/String;")));
  ASSERT_FALSE(env->ExceptionCheck());
  ASSERT_NE(arrived, nullptr);
  std::u16string expected = u"\u00E9\U0001F600\uFFFD!";
  // Five units: one for U+00E9, two for the surrogate pair of U+1F600, one for U+FFFD in place of
  // the invalid byte FF, and one for "!". Checking the length first also keeps the region read
  // below within the string.
  ASSERT_EQ(env->GetStringLength(arrived), static_cast<jsize>(expected.size()));
  std::u16string units(expected.size(), u'\0');
  // Copies the UTF-16 units as they are, so no UTF-8 step can hide a wrong one.
  env->GetStringRegion(arrived, 0, static_cast<jsize>(units.size()), reinterpret_cast<jchar*>(units.data()));
  EXPECT_EQ(units, expected);
  env->DeleteLocalRef(arrived);

  struct Case {
    std::u16string result;
    std::string native;
  } cases[] = {
      {u"\u00FC\U0001F600", "\xC3\xBC\xF0\x9F\x98\x80"},
      {u"a\xD800z", "a\xEF\xBF\xBDz"},
      {std::u16string(u"x\0y", 3), std::string("x\0y", 3)},
  };
  // The surrogate pair must become one four-byte sequence, the lone D800 must become U+FFFD (EF BF
  // BD), and a zero unit must stay inside the text, which keeps its length of 3.
  for (const Case& c : cases) {
    // NewString takes units and a length, so a lone surrogate and an embedded zero reach Java
    // unchanged; NewStringUTF would end at the zero.
    jstring text = env->NewString(reinterpret_cast<const jchar*>(c.result.data()), static_cast<jsize>(c.result.size()));
    setTextResult(text);
    env->DeleteLocalRef(text);
    EXPECT_EQ(jni_getUUid(), c.native);
  }
  // A null String comes back as an empty text, just as a missing method does.
  setTextResult(nullptr);
  EXPECT_EQ(jni_getUUid(), "");
}

TEST_F(JavaCallsTest, NativeThreadsAreAttachedOnceAndDetachedWhenTheyEnd) {
  // A new std::thread has no JNIEnv of its own, and the test's env is valid on the test's thread
  // only, so the calls must attach the worker themselves.
  std::thread worker([] {
    jni_showUserCenter();
    jni_logout();
  });
  // Joined before the record is read, so both calls are in it and lastThread describes a thread
  // that has already ended.
  worker.join();
  EXPECT_EQ(takeCalls(), "showUserCenter()\nlogout()");
  EXPECT_EQ(textOf("lastThread"), "kv-native true false");
  // The classes cached while the library loaded serve threads attached later.
  std::thread other([] { EXPECT_EQ(jni_getQDCode1(), 41); });
  other.join();
}

TEST_F(JavaCallsTest, ClassesAreCachedAsGlobalReferences) {
  jclass login = engine::JniHelper::getClassID("com/brackenfold/shell/VireoLogin");
  ASSERT_NE(login, nullptr);
  // A local reference is valid only on its own thread and until its frame is popped; a global one
  // may be kept and used from any thread.
  EXPECT_EQ(env->GetObjectRefType(login), JNIGlobalRefType);
  // The same pointer comes back, so repeated lookups do not create further references.
  EXPECT_EQ(engine::JniHelper::getClassID("com/brackenfold/shell/VireoLogin"), login);
  jclass fromThread = nullptr;
  // Joined at once, so fromThread is written before it is compared.
  std::thread([&fromThread] { fromThread = engine::JniHelper::getClassID("com/brackenfold/shell/VireoLogin"); }).join();
  EXPECT_EQ(fromThread, login);
}

// Native code outside the shipped library reaches the calls by name, as the VM reaches the entries;
// the test library has copies of its own, so only the shipped library's own symbols count.
TEST_F(JavaCallsTest, TheShippedLibraryExportsTheCallsAndEntries) {
  // RTLD_NOLOAD gives a handle only if the library is already loaded, so this cannot bring in a
  // second one. The handle still counts as a use, which dlclose gives back.
  void* library = dlopen("libkvgame.so", RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(library, nullptr) << dlerror();
  // In JNI symbol names "_1" stands for an underscore, so native_loginSuccess is looked up as
  // native_1loginSuccess.
  for (const char* name : {"JNI_OnLoad", "jni_getSrvListSuccess", "jni_openPay", "Java_com_oskel_CallJava_loginsucess",
                           "Java_com_brackenfold_shell_VireoLogin_native_1loginSuccess"}) {
    EXPECT_NE(dlsym(library, name), nullptr) << name;
  }
  dlclose(library);
}

// Run under the harness's checked JNI: a reference left behind per call would overflow the test's frame
// and the harness reports it.
TEST_F(JavaCallsTest, CallsLeaveNoLocalReferencesBehind) {
  jstring answer = env->NewStringUTF("t");
  setTextResult(answer);
  env->DeleteLocalRef(answer);
  // Together the calls in the loop cover a normal result, text arguments, a throwing method and a
  // missing one, since each path has references of its own to release.
  throwIn("getQDCode1");
  // One reference left behind per round would make 40, well past the 24 the frame was opened for.
  for (int i = 0; i < 40; ++i) {
    jni_getUUid();
    jni_submitExtendData("x");
    jni_openPay("p", i);
    jni_getQDCode1();
    jni_isAccountManager();
    CallJava::initCall();
  }
  takeCalls();
}

}  // namespace
