// The engine's side of JNI: keeps the Java VM handed over at library load, gives each thread its
// JNIEnv (attaching native threads, which are detached again when they end), finds static methods
// through cached global class references and carries texts across as UTF-16.
#pragma once

#include <jni.h>

#include <string>

namespace engine {

struct JniMethodInfo {
  JNIEnv* env = nullptr;
  // A global reference owned by the helper's cache: callers never delete it.
  jclass classID = nullptr;
  jmethodID methodID = nullptr;
};

class JniHelper {
 public:
  static void setJavaVM(JavaVM* vm);
  // Null until the library's load hook stored the VM.
  static JavaVM* getJavaVM();

  // The calling thread's environment. A thread the VM does not know yet is attached as a daemon and
  // detached when it ends. Null without a VM or when attaching fails.
  static JNIEnv* getEnv();

  // The class as a global reference, looked up once and then kept. On a device a natively attached
  // thread only sees system classes, so the library's load hook looks the application's classes up
  // first. Null, with the Java exception cleared, when the class is missing.
  static jclass getClassID(const char* className);

  // Fills info for a static method; false (nothing pending in Java) when the VM, the class or the
  // method is missing.
  static bool getStaticMethodInfo(JniMethodInfo& info, const char* className, const char* methodName,
                                  const char* signature);

  // Clears a pending Java exception, naming the call in one log line; true when one was pending.
  static bool clearException(JNIEnv* env, const char* what);

  // A new local Java string from UTF-8; invalid bytes become U+FFFD and characters beyond the
  // basic plane become surrogate pairs. A null text gives a null string.
  static jstring newJavaString(JNIEnv* env, const char* utf8);
  // UTF-8 of a Java string; a null string gives "" and an unpaired surrogate U+FFFD.
  static std::string jstring2string(JNIEnv* env, jstring text);

  static std::u16string utf8ToUtf16(const std::string& utf8);
  static std::string utf16ToUtf8(const char16_t* text, size_t length);
};

}  // namespace engine
