// The harness's native side, linked into every JVM test library: runs the library's GoogleTest cases
// on the JVM's main thread (the engine thread from then on) and steps the engine's frame loop for
// Java, as the activity's renderer does on a device.
#include <jni.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/director/Director.h"
#include "engine/platform/JniHelper.h"

// args[0] is the library itself; the rest are GoogleTest options.
extern "C" JNIEXPORT jint JNICALL Java_kvtest_Harness_runTests(JNIEnv* env, jclass, jobjectArray args) {
  std::vector<std::string> texts{"jvm_tests"};
  for (jsize i = 1; i < env->GetArrayLength(args); ++i) {
    jstring arg = static_cast<jstring>(env->GetObjectArrayElement(args, i));
    texts.push_back(engine::JniHelper::jstring2string(env, arg));
    env->DeleteLocalRef(arg);
  }
  std::vector<char*> argv;
  for (std::string& text : texts) argv.push_back(text.data());
  argv.push_back(nullptr);
  int argc = static_cast<int>(texts.size());
  testing::InitGoogleTest(&argc, argv.data());
  return RUN_ALL_TESTS();
}

extern "C" JNIEXPORT void JNICALL Java_kvtest_Harness_stepFrame(JNIEnv*, jclass, jfloat dt) {
  engine::Director::getInstance()->mainLoop(dt);
}
