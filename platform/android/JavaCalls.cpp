/*
 * Runs static Java methods by class name, method name and JNI signature. Each call form builds a
 * StaticCall on the stack, stops if the lookup failed, makes the call, then clears any exception
 * before touching the result. Local references gathered on the way are released when the
 * StaticCall goes out of scope, so early returns need no cleanup of their own.
 */
#include "platform/android/JavaCalls.h"

#include <vector>

#include "engine/platform/JniHelper.h"

namespace kvandroid {

const char* const kShellLoginClass = "com/brackenfold/shell/VireoLogin";
const char* const kShellPayClass = "com/brackenfold/shell/VireoPay";
const char* const kPublisherClass = "com/oskel/CallJava";
const char* const kActivityClass = "com/kvclient/engine/KvEngineActivity";

void onLibraryLoad(JavaVM* vm) {
  // The VM goes in first: the lookups below pass only a name, so their JNI environment has to come
  // from it.
  engine::JniHelper::setJavaVM(vm);
  for (const char* name : {kShellLoginClass, kShellPayClass, kPublisherClass, kActivityClass}) {
    engine::JniHelper::getClassID(name);
  }
}

namespace {

// One looked-up static method and the local references made for its call, deleted on the way out.
class StaticCall {
 public:
  StaticCall(const char* className, const char* method, const char* signature)
      : className_(className), method_(method) {
    found_ = engine::JniHelper::getStaticMethodInfo(info_, className, method, signature);
  }
  // After a failed lookup the list is empty, so env is not touched here.
  ~StaticCall() {
    for (jobject ref : locals_) info_.env->DeleteLocalRef(ref);
  }
  // A copy would delete the same local references a second time.
  StaticCall(const StaticCall&) = delete;
  StaticCall& operator=(const StaticCall&) = delete;

  bool found() const { return found_; }
  JNIEnv* env() const { return info_.env; }
  jclass cls() const { return info_.classID; }
  jmethodID id() const { return info_.methodID; }

  // Builds the argument array in list order, which must match the signature: {"init_call", 2000}
  // gives a reference in the first jvalue and an int in the second. Nothing here checks the types
  // against the signature.
  std::vector<jvalue> values(std::initializer_list<JavaArg> args) {
    std::vector<jvalue> out;
    for (const JavaArg& arg : args) {
      jvalue value{};
      if (arg.isText()) {
        value.l = engine::JniHelper::newJavaString(info_.env, arg.text());
        // A null reference still goes into the array as a Java null, but there is nothing to
        // release for it.
        if (value.l) locals_.push_back(value.l);
      } else {
        value.i = arg.number();
      }
      out.push_back(value);
    }
    return out;
  }
  void own(jobject ref) {
    if (ref) locals_.push_back(ref);
  }
  // True when the call threw (now cleared).
  bool threw() const {
    std::string what = std::string(className_) + "." + method_;
    return engine::JniHelper::clearException(info_.env, what.c_str());
  }

 private:
  const char* className_;
  const char* method_;
  engine::JniMethodInfo info_;
  bool found_ = false;
  std::vector<jobject> locals_;
};

}  // namespace

bool callStaticVoid(const char* className, const char* method, const char* signature,
                    std::initializer_list<JavaArg> args) {
  StaticCall call(className, method, signature);
  if (!call.found()) return false;
  std::vector<jvalue> values = call.values(args);
  call.env()->CallStaticVoidMethodA(call.cls(), call.id(), values.data());
  // The exception is cleared but not reported: true means the method was found, not that it
  // finished normally.
  call.threw();
  return true;
}

std::optional<std::string> callStaticString(const char* className, const char* method, const char* signature) {
  StaticCall call(className, method, signature);
  if (!call.found()) return std::nullopt;
  jobject result = call.env()->CallStaticObjectMethod(call.cls(), call.id());
  // Owned before the exception check, so both returns below release it.
  call.own(result);
  // This check must precede the string conversion, since JNI does not allow most calls while an
  // exception is pending.
  if (call.threw()) return std::string();
  return engine::JniHelper::jstring2string(call.env(), static_cast<jstring>(result));
}

std::optional<int> callStaticInt(const char* className, const char* method, const char* signature) {
  StaticCall call(className, method, signature);
  if (!call.found()) return std::nullopt;
  jint result = call.env()->CallStaticIntMethod(call.cls(), call.id());
  // After an exception the returned number has no meaning, so 0 replaces it.
  if (call.threw()) return 0;
  return static_cast<int>(result);
}

std::optional<bool> callStaticBool(const char* className, const char* method, const char* signature) {
  StaticCall call(className, method, signature);
  if (!call.found()) return std::nullopt;
  jboolean result = call.env()->CallStaticBooleanMethod(call.cls(), call.id());
  if (call.threw()) return false;
  return result != JNI_FALSE;
}

}  // namespace kvandroid
