// Calls into the shell's login and pay classes, callable by any native code of the application and
// from any thread the VM can attach. Missing methods give "", 0 or false.
#pragma once

#include <string>

// C linkage gives the calls their plain symbol names; their callers are C++, so text results stay
// std::string, which clang would otherwise flag as foreign to C.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wreturn-type-c-linkage"
#endif
extern "C" {
void jni_getSrvListSuccess(const char* text);
void jni_bridgeAuthSuccess(const char* text);
std::string jni_getLoginSettingUrl();
std::string jni_getBackupSettingUrl();
std::string jni_getBridgeUrl();
std::string jni_getQDKey();
std::string jni_getGameKey();
std::string jni_getUUid();
std::string jni_getSuffix();
std::string jni_getPlatform();
std::string jni_getAuthData();
int jni_getQDCode1();
int jni_getQDCode2();
bool jni_isAccountManager();
void jni_showAccountManager();
void jni_submitExtendData(const char* text);
void jni_selectServerId(int id);
bool jni_needShowUserCenter();
void jni_showUserCenter();
void jni_logout();
bool jni_needShowCustomTopupView();
void jni_loginError(int code);
void jni_openPay(const char* text, int n);
}
#if defined(__clang__)
#pragma clang diagnostic pop
#endif
