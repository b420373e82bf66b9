// Keeps the Java VM handed over at library load, for the calls into Java that come later.
// JavaVM is declared the way the JDK's <jni.h> declares it for C++, so both headers mix.
#pragma once

struct JavaVM_;
typedef JavaVM_ JavaVM;

namespace engine {

class JniHelper {
 public:
  static void setJavaVM(JavaVM* vm);
  // Null until the library's load hook stored the VM.
  static JavaVM* getJavaVM();
};

}  // namespace engine
