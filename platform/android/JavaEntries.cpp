#include "platform/android/JavaEntries.h"

#include "engine/base/Log.h"
#include "engine/platform/JniHelper.h"
#include "platform/android/KvGameHelper.h"
#include "platform/android/KvLoginManager.h"
#include "platform/android/KvLoginSchedule.h"

JNIEXPORT void JNICALL Java_com_brackenfold_shell_VireoLogin_native_1loginSuccess(JNIEnv*, jclass) {
  KvLoginSchedule::getInstance()->runInSchedule(1);
}

JNIEXPORT void JNICALL Java_com_brackenfold_shell_VireoLogin_native_1getServerList(JNIEnv*, jclass) {
  KvLoginManager::getInstance()->requestServerList();
}

JNIEXPORT void JNICALL Java_com_brackenfold_shell_VireoLogin_native_1excuteLogOutCallBack(JNIEnv*, jclass) {
  KvLoginManager::getInstance()->excuteLogOutCallBack(true);
}

JNIEXPORT void JNICALL Java_com_brackenfold_shell_VireoLogin_native_1sdkLogout(JNIEnv*, jclass, jint flag) {
  KvLoginManager::getInstance()->excuteLogOutCallBack(flag != 0);
}

JNIEXPORT void JNICALL Java_com_brackenfold_shell_VireoLogin_native_1onPayState(JNIEnv*, jclass, jint a, jint b) {
  KvLoginManager::getInstance()->executePayCallback(a, b);
}

JNIEXPORT void JNICALL Java_com_brackenfold_shell_VireoLogin_native_1showWaitView(JNIEnv*, jclass, jint kind) {
  KvLoginManager::getInstance()->showWaitView(kind);
}

JNIEXPORT void JNICALL Java_com_brackenfold_shell_VireoLogin_native_1hideWaitView(JNIEnv*, jclass) {
  KvLoginManager::getInstance()->hideWaitView();
}

JNIEXPORT void JNICALL Java_com_brackenfold_shell_VireoLogin_native_1getSelectServer(JNIEnv*, jclass) {}
JNIEXPORT void JNICALL Java_com_brackenfold_shell_VireoLogin_native_1cancelUpdate(JNIEnv*, jclass) {}
JNIEXPORT void JNICALL Java_com_brackenfold_shell_VireoLogin_native_1getCurrentPlayerInfo(JNIEnv*, jclass) {}
JNIEXPORT void JNICALL Java_com_brackenfold_shell_VireoLogin_native_1disConnectGameServer(JNIEnv*, jclass) {}

JNIEXPORT void JNICALL Java_com_brackenfold_shell_VireoHelper_native_1baiduShareCallback(JNIEnv*, jclass, jint handler,
                                                                                       jint code) {
  KvGameHelper::executeShareCallback(handler, code);
}

JNIEXPORT void JNICALL Java_com_brackenfold_shell_VireoHelper_native_1appUpdateType(JNIEnv*, jclass, jint type,
                                                                                  jint tag) {
  KvGameHelper::setAppUpdateType(type, tag);
}

// The handler runs before the new auth data is stored, so it still reads the previous login's value.
JNIEXPORT void JNICALL Java_com_oskel_CallJava_loginsucess(JNIEnv* env, jclass, jstring text) {
  engine::log("onLoginSuccess mKvLoginManager->gotoBridgeAuth====++++++ ");
  KvLoginManager* manager = KvLoginManager::getInstance();
  manager->gotoBridgeAuth();
  manager->setAuthData(KvLoginManager::buildAuthData(engine::JniHelper::jstring2string(env, text)));
}

JNIEXPORT void JNICALL Java_com_oskel_CallJava_logoutsucess(JNIEnv*, jclass, jstring) {
  KvLoginManager::getInstance()->gotoBridgeAuth();
}

JNIEXPORT void JNICALL Java_com_oskel_CallJava_paysucess(JNIEnv*, jclass, jstring, jint) {
  engine::log("CallJava paysucess");
}
