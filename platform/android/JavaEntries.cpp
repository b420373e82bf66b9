#include "platform/android/JavaEntries.h"

#include <functional>
#include <string>
#include <utility>

#include "engine/base/Log.h"
#include "engine/base/MainThreadQueue.h"
#include "engine/platform/JniHelper.h"
#include "platform/android/KvGameHelper.h"
#include "platform/android/KvLoginManager.h"
#include "platform/android/KvLoginSchedule.h"

namespace {

// The login manager and the scripts belong to the engine thread; a Java thread's work waits there for
// the next frame. The work owns copies of its arguments: the caller's JNIEnv and local references end
// with the entry.
void onEngineThread(std::function<void()> work) {
  if (engine::isEngineThread()) {
    work();
  } else {
    engine::runOnEngineThread(std::move(work));
  }
}

}  // namespace

JNIEXPORT void JNICALL Java_com_brackenfold_shell_VireoLogin_native_1loginSuccess(JNIEnv*, jclass) {
  KvLoginSchedule::getInstance()->runInSchedule(1);
}

JNIEXPORT void JNICALL Java_com_brackenfold_shell_VireoLogin_native_1getServerList(JNIEnv*, jclass) {
  onEngineThread([] { KvLoginManager::getInstance()->requestServerList(); });
}

JNIEXPORT void JNICALL Java_com_brackenfold_shell_VireoLogin_native_1excuteLogOutCallBack(JNIEnv*, jclass) {
  onEngineThread([] { KvLoginManager::getInstance()->excuteLogOutCallBack(true); });
}

JNIEXPORT void JNICALL Java_com_brackenfold_shell_VireoLogin_native_1sdkLogout(JNIEnv*, jclass, jint flag) {
  onEngineThread([flag] { KvLoginManager::getInstance()->excuteLogOutCallBack(flag != 0); });
}

// The three entries below have no effect, but the manager they name is not safe to create or reach
// off the engine thread.
JNIEXPORT void JNICALL Java_com_brackenfold_shell_VireoLogin_native_1onPayState(JNIEnv*, jclass, jint a, jint b) {
  onEngineThread([a, b] { KvLoginManager::getInstance()->executePayCallback(a, b); });
}

JNIEXPORT void JNICALL Java_com_brackenfold_shell_VireoLogin_native_1showWaitView(JNIEnv*, jclass, jint kind) {
  onEngineThread([kind] { KvLoginManager::getInstance()->showWaitView(kind); });
}

JNIEXPORT void JNICALL Java_com_brackenfold_shell_VireoLogin_native_1hideWaitView(JNIEnv*, jclass) {
  onEngineThread([] { KvLoginManager::getInstance()->hideWaitView(); });
}

JNIEXPORT void JNICALL Java_com_brackenfold_shell_VireoLogin_native_1getSelectServer(JNIEnv*, jclass) {}
JNIEXPORT void JNICALL Java_com_brackenfold_shell_VireoLogin_native_1cancelUpdate(JNIEnv*, jclass) {}
JNIEXPORT void JNICALL Java_com_brackenfold_shell_VireoLogin_native_1getCurrentPlayerInfo(JNIEnv*, jclass) {}
JNIEXPORT void JNICALL Java_com_brackenfold_shell_VireoLogin_native_1disConnectGameServer(JNIEnv*, jclass) {}

JNIEXPORT void JNICALL Java_com_brackenfold_shell_VireoHelper_native_1baiduShareCallback(JNIEnv*, jclass, jint handler,
                                                                                       jint code) {
  onEngineThread([handler, code] { KvGameHelper::executeShareCallback(handler, code); });
}

JNIEXPORT void JNICALL Java_com_brackenfold_shell_VireoHelper_native_1appUpdateType(JNIEnv*, jclass, jint type,
                                                                                  jint tag) {
  onEngineThread([type, tag] { KvGameHelper::setAppUpdateType(type, tag); });
}

// The handler runs before the new auth data is stored, so it still reads the previous login's value.
JNIEXPORT void JNICALL Java_com_oskel_CallJava_loginsucess(JNIEnv* env, jclass, jstring text) {
  onEngineThread([received = engine::JniHelper::jstring2string(env, text)] {
    engine::log("onLoginSuccess mKvLoginManager->gotoBridgeAuth====++++++ ");
    KvLoginManager* manager = KvLoginManager::getInstance();
    manager->gotoBridgeAuth();
    manager->setAuthData(KvLoginManager::buildAuthData(received));
  });
}

JNIEXPORT void JNICALL Java_com_oskel_CallJava_logoutsucess(JNIEnv*, jclass, jstring) {
  onEngineThread([] { KvLoginManager::getInstance()->gotoBridgeAuth(); });
}

JNIEXPORT void JNICALL Java_com_oskel_CallJava_paysucess(JNIEnv*, jclass, jstring, jint) {
  engine::log("CallJava paysucess");
}
