// The static native methods of the shell's login and helper classes and of the publisher SDK class.
// Java may call them on any thread. Those that reach the login manager, the device helper and so the
// scripts run on the engine thread: at once when called there, otherwise at the next frame, with
// their arguments copied before the entry returns. The shell's login success always waits for the
// next frame.
#pragma once

#include <jni.h>

extern "C" {
JNIEXPORT void JNICALL Java_com_brackenfold_shell_VireoLogin_native_1loginSuccess(JNIEnv* env, jclass cls);
JNIEXPORT void JNICALL Java_com_brackenfold_shell_VireoLogin_native_1getServerList(JNIEnv* env, jclass cls);
JNIEXPORT void JNICALL Java_com_brackenfold_shell_VireoLogin_native_1excuteLogOutCallBack(JNIEnv* env, jclass cls);
JNIEXPORT void JNICALL Java_com_brackenfold_shell_VireoLogin_native_1sdkLogout(JNIEnv* env, jclass cls, jint flag);
JNIEXPORT void JNICALL Java_com_brackenfold_shell_VireoLogin_native_1onPayState(JNIEnv* env, jclass cls, jint a, jint b);
JNIEXPORT void JNICALL Java_com_brackenfold_shell_VireoLogin_native_1showWaitView(JNIEnv* env, jclass cls, jint kind);
JNIEXPORT void JNICALL Java_com_brackenfold_shell_VireoLogin_native_1hideWaitView(JNIEnv* env, jclass cls);
JNIEXPORT void JNICALL Java_com_brackenfold_shell_VireoLogin_native_1getSelectServer(JNIEnv* env, jclass cls);
JNIEXPORT void JNICALL Java_com_brackenfold_shell_VireoLogin_native_1cancelUpdate(JNIEnv* env, jclass cls);
JNIEXPORT void JNICALL Java_com_brackenfold_shell_VireoLogin_native_1getCurrentPlayerInfo(JNIEnv* env, jclass cls);
JNIEXPORT void JNICALL Java_com_brackenfold_shell_VireoLogin_native_1disConnectGameServer(JNIEnv* env, jclass cls);
JNIEXPORT void JNICALL Java_com_brackenfold_shell_VireoHelper_native_1baiduShareCallback(JNIEnv* env, jclass cls,
                                                                                       jint handler, jint code);
JNIEXPORT void JNICALL Java_com_brackenfold_shell_VireoHelper_native_1appUpdateType(JNIEnv* env, jclass cls, jint type,
                                                                                  jint tag);
JNIEXPORT void JNICALL Java_com_oskel_CallJava_loginsucess(JNIEnv* env, jclass cls, jstring text);
JNIEXPORT void JNICALL Java_com_oskel_CallJava_logoutsucess(JNIEnv* env, jclass cls, jstring text);
JNIEXPORT void JNICALL Java_com_oskel_CallJava_paysucess(JNIEnv* env, jclass cls, jstring text, jint code);
}
