// Tests that run inside the JVM of tests/java's harness, on its main thread: the bridge fixture plus the
// thread's JNIEnv, a local-reference frame per test, the stand-in classes' call record and frames of the
// engine's loop stepped from Java.
#pragma once

#include <jni.h>

#include <string>

#include "engine/platform/JniHelper.h"
#include "tests/platform_android/BridgeFixture.h"

namespace kvtest {

class JvmTest : public BridgeFixture {
 protected:
  void SetUp() override {
    env = engine::JniHelper::getEnv();
    ASSERT_NE(env, nullptr);
    // Checked JNI warns once a frame outgrows the capacity it was given, so a leaking call shows.
    ASSERT_EQ(env->PushLocalFrame(24), JNI_OK);
    BridgeFixture::SetUp();
    callsClass = env->FindClass("kvtest/Calls");
    ASSERT_NE(callsClass, nullptr);
    callStatic("reset", "()V");
  }
  void TearDown() override {
    BridgeFixture::TearDown();
    EXPECT_FALSE(env->ExceptionCheck()) << "a Java exception was left pending";
    env->ExceptionClear();
    env->PopLocalFrame(nullptr);
  }

  // A static void method of kvtest/Calls with one optional text argument.
  void callStatic(const char* method, const char* signature, jstring text = nullptr) {
    jmethodID id = env->GetStaticMethodID(callsClass, method, signature);
    ASSERT_NE(id, nullptr) << method;
    env->CallStaticVoidMethod(callsClass, id, text);
    ASSERT_FALSE(env->ExceptionCheck()) << method;
  }
  // A static String method of kvtest/Calls, read with plain JNI; "<null>" for a null string.
  std::string textOf(const char* method) {
    jmethodID id = env->GetStaticMethodID(callsClass, method, "()Ljava/lang/String;");
    jstring text = static_cast<jstring>(env->CallStaticObjectMethod(callsClass, id));
    EXPECT_FALSE(env->ExceptionCheck()) << method;
    if (!text) return "<null>";
    const char* chars = env->GetStringUTFChars(text, nullptr);
    std::string out(chars);
    env->ReleaseStringUTFChars(text, chars);
    env->DeleteLocalRef(text);
    return out;
  }
  // The calls the stand-ins received since the last take, one per line.
  std::string takeCalls() { return textOf("take"); }

  // One frame of the engine's loop, through the harness's native hook as Java calls it.
  void stepFrame(float dt = 1.f / 60) {
    jclass harness = env->FindClass("kvtest/Harness");
    ASSERT_NE(harness, nullptr);
    env->CallStaticVoidMethod(harness, env->GetStaticMethodID(harness, "stepFrame", "(F)V"), dt);
    ASSERT_FALSE(env->ExceptionCheck());
    env->DeleteLocalRef(harness);
  }

  JNIEnv* env = nullptr;
  jclass callsClass = nullptr;
};

}  // namespace kvtest
