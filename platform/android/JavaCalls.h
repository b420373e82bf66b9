// The platform bridge to the Java shell on Android: the Java classes that the native side calls,
// and static calls into them over the engine's JNI helper. A call into a class or method that is
// missing, or one that throws, is skipped or cleared and gives nothing, never an error.
#pragma once

#include <jni.h>

#include <initializer_list>
#include <optional>
#include <string>

namespace kvandroid {

extern const char* const kShellLoginClass;  // "com/brackenfold/shell/VireoLogin"
extern const char* const kShellPayClass;    // "com/brackenfold/shell/VireoPay"
extern const char* const kPublisherClass;   // "com/oskel/CallJava"
// The engine's own activity; the shell's build must place it at this class path.
extern const char* const kActivityClass;    // "com/kvclient/engine/KvEngineActivity"

// Called from the library's load hook: stores the VM and caches the classes above while the loading
// thread can still see the application's classes.
void onLibraryLoad(JavaVM* vm);

// One argument of a static call: a text (UTF-8, null passes a Java null) or an int.
class JavaArg {
 public:
  JavaArg(const char* text) : text_(text), isText_(true) {}
  JavaArg(int number) : number_(number) {}

  const char* text() const { return text_; }
  bool isText() const { return isText_; }
  int number() const { return number_; }

 private:
  const char* text_ = nullptr;
  bool isText_ = false;
  int number_ = 0;
};

// Each returns nothing (std::nullopt, or false for the void form) when the method was not found and so
// not called; a method that threw gives the default result (0, false, "").
bool callStaticVoid(const char* className, const char* method, const char* signature,
                    std::initializer_list<JavaArg> args = {});
std::optional<std::string> callStaticString(const char* className, const char* method, const char* signature);
std::optional<int> callStaticInt(const char* className, const char* method, const char* signature);
std::optional<bool> callStaticBool(const char* className, const char* method, const char* signature);

}  // namespace kvandroid
