/*
 * Gives the rest of the client plain functions over the shell's login and pay classes. Each one
 * names a Java method and its signature, hands them to the callStatic helpers, and turns a missing
 * optional into an empty text, 0 or false. Callers therefore cannot tell a missing method from one
 * that threw or really returned that value; a few functions log the missing case.
 */
#include "platform/android/JniCalls.h"

#include "engine/base/Log.h"
#include "platform/android/JavaCalls.h"

using kvandroid::kShellLoginClass;

namespace {

const char* const kTextArg = "(Ljava/lang/String;)V";
const char* const kTextResult = "()Ljava/lang/String;";

// Both a missing method and one that threw end up as "" here; the first through value_or, the
// second already inside callStaticString.
std::string loginText(const char* method) {
  return kvandroid::callStaticString(kShellLoginClass, method, kTextResult).value_or("");
}

bool loginBool(const char* method) {
  return kvandroid::callStaticBool(kShellLoginClass, method, "()Z").value_or(false);
}

}  // namespace

void jni_getSrvListSuccess(const char* text) {
  // A null text stops here, before the log line and the Java call.
  if (!text) return;
  engine::log("****Android JNI Call getSrvListSuccess****");
  kvandroid::callStaticVoid(kShellLoginClass, "getSrvListSuccess", kTextArg, {text});
}

void jni_bridgeAuthSuccess(const char* text) {
  if (!text) return;
  engine::log("notify sdk bridge auth success");
  kvandroid::callStaticVoid(kShellLoginClass, "bridgeAuthSuccess", kTextArg, {text});
}

std::string jni_getLoginSettingUrl() { return loginText("getLoginSettingUrl"); }
std::string jni_getBackupSettingUrl() { return loginText("getBackupLoginSettingUrl"); }

std::string jni_getBridgeUrl() {
  std::string url = loginText("getBridgeUrl");
  engine::log("****android jni getBridUrl = %s", url.c_str());
  return url;
}

std::string jni_getQDKey() { return loginText("getQDKey"); }
std::string jni_getGameKey() { return loginText("getGameKey"); }
std::string jni_getUUid() { return loginText("getUUid"); }
std::string jni_getSuffix() { return loginText("getSuffix"); }
std::string jni_getPlatform() { return loginText("getPlatform"); }
std::string jni_getAuthData() { return loginText("getAuthData"); }

int jni_getQDCode1() { return kvandroid::callStaticInt(kShellLoginClass, "getQDCode1", "()I").value_or(0); }
int jni_getQDCode2() { return kvandroid::callStaticInt(kShellLoginClass, "getQDCode2", "()I").value_or(0); }

bool jni_isAccountManager() {
  // The optional is kept so that a missing method can be logged; one that returned false or threw
  // gives false without this log. The Java name is looked up exactly as spelled here, which
  // differs from the native function's name.
  std::optional<bool> result = kvandroid::callStaticBool(kShellLoginClass, "isAccountManger", "()Z");
  if (!result) engine::log("Can not Find isAccountManger");
  return result.value_or(false);
}

void jni_showAccountManager() {
  // Only a failed lookup gives false, so a method that threw does not reach this log.
  if (!kvandroid::callStaticVoid(kShellLoginClass, "showAccountManger", "()V")) {
    engine::log("Can not Find showAccountManger");
  }
}

// Unlike the two notifications above, a null text is not stopped here and reaches Java as null.
void jni_submitExtendData(const char* text) {
  kvandroid::callStaticVoid(kShellLoginClass, "submitExtendData", kTextArg, {text});
}

void jni_selectServerId(int id) {
  if (!kvandroid::callStaticVoid(kShellLoginClass, "selectServer", "(I)V", {id})) {
    engine::log("Can not Find selectServer");
  }
}

bool jni_needShowUserCenter() { return loginBool("needShowUserCenter"); }
void jni_showUserCenter() { kvandroid::callStaticVoid(kShellLoginClass, "showUserCenter", "()V"); }
void jni_logout() { kvandroid::callStaticVoid(kShellLoginClass, "logout", "()V"); }
bool jni_needShowCustomTopupView() { return loginBool("needShowCustomTopupView"); }

void jni_loginError(int code) {
  if (!kvandroid::callStaticVoid(kShellLoginClass, "loginError", "(I)V", {code})) {
    engine::log("Can not Find loginError");
  }
}

// The list order follows the signature, text then int. The result is ignored, so a missing pay
// method leaves no trace here.
void jni_openPay(const char* text, int n) {
  kvandroid::callStaticVoid(kvandroid::kShellPayClass, "pay", "(Ljava/lang/String;I)V", {text, n});
}
