/*
 * Gives native code access to the Java VM: an environment for the calling thread, cached classes,
 * static method lookup and string conversion. setJavaVM has to come first, because getEnv returns
 * null until then and the class and method lookups fail with it. Classes are cached as global
 * references shared by all threads, while an environment belongs to the thread that asked for it.
 * Strings cross the border as UTF-16, with malformed input replaced by U+FFFD instead of failing.
 */
#include "engine/platform/JniHelper.h"

#include <pthread.h>

#include <atomic>
#include <map>
#include <mutex>

#include "engine/base/Log.h"

namespace engine {
namespace {

// Set on the loading thread, read from any thread that attaches to the VM.
std::atomic<JavaVM*> gJavaVM{nullptr};

std::mutex& classMutex() {
  static std::mutex mutex;
  return mutex;
}

// Guarded by classMutex. Entries are never removed, so a class handed out stays valid.
std::map<std::string, jclass>& classCache() {
  static std::map<std::string, jclass> classes;
  return classes;
}

// The key's value only marks a thread as attached by getEnv; pthread runs the destructor at thread
// exit for non-null values alone.
pthread_key_t gAttachedKey;
pthread_once_t gAttachedKeyOnce = PTHREAD_ONCE_INIT;

// Runs when a thread that getEnv attached ends: the VM must not keep a dead thread.
void detachOnExit(void*) {
  JavaVM* vm = gJavaVM.load();
  if (vm) vm->DetachCurrentThread();
}

void makeAttachedKey() { pthread_key_create(&gAttachedKey, detachOnExit); }

constexpr char32_t kReplacement = 0xFFFD;

// Writes one to four bytes by the size of c: U+20AC becomes E2 82 AC. The caller passes no
// surrogates and nothing above U+10FFFF.
void appendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Decodes one character at text[i], advancing i; a byte that starts no valid sequence (overlong
// forms, encoded surrogates and values past U+10FFFF included) decodes as U+FFFD on its own.
char32_t decodeUtf8(const std::string& text, size_t& i) {
  unsigned char lead = static_cast<unsigned char>(text[i]);
  size_t extra;
  char32_t c;
  char32_t min;
  if (lead < 0x80) {
    ++i;
    return lead;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    // min is the smallest value that needs this many bytes; a smaller result is an overlong form.
    // Leads C0 and C1 could only start such forms and are left out of the range above.
    extra = 1, c = lead & 0x1F, min = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    extra = 2, c = lead & 0x0F, min = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    extra = 3, c = lead & 0x07, min = 0x10000;
  } else {
    ++i;
    return kReplacement;
  }
  // The last byte needed is at i + extra, so a sequence cut off by the end of the text is caught
  // before anything past it is read.
  if (i + extra >= text.size()) {
    ++i;
    return kReplacement;
  }
  for (size_t k = 1; k <= extra; ++k) {
    unsigned char b = static_cast<unsigned char>(text[i + k]);
    if ((b & 0xC0) != 0x80) {
      // Advancing by one byte only lets decoding resume at the next: E2 82 41 gives U+FFFD twice
      // and then "A", which would be lost if the whole sequence were skipped.
      ++i;
      return kReplacement;
    }
    // Each continuation byte adds six bits: C3 A9 starts as 3 and becomes 3 * 64 + 41 = 233,
    // U+00E9.
    c = (c << 6) | (b & 0x3F);
  }
  if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
    ++i;
    return kReplacement;
  }
  i += extra + 1;
  return c;
}

}  // namespace

void JniHelper::setJavaVM(JavaVM* vm) { gJavaVM.store(vm); }

JavaVM* JniHelper::getJavaVM() { return gJavaVM.load(); }

// Threads the VM already knows, such as Java's own, take the early return and are never marked for
// detaching. The result is valid on the calling thread only.
JNIEnv* JniHelper::getEnv() {
  JavaVM* vm = gJavaVM.load();
  if (!vm) return nullptr;
  JNIEnv* env = nullptr;
  jint status = vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_4);
  if (status == JNI_OK) return env;
  if (status != JNI_EDETACHED) {
    log("JniHelper: the VM gave no environment (%d)", static_cast<int>(status));
    return nullptr;
  }
  pthread_once(&gAttachedKeyOnce, makeAttachedKey);
  JavaVMAttachArgs args{JNI_VERSION_1_4, const_cast<char*>("kv-native"), nullptr};
  // Attached as a daemon, the thread does not hold up the VM's shutdown.
  if (vm->AttachCurrentThreadAsDaemon(reinterpret_cast<void**>(&env), &args) != JNI_OK) {
    log("JniHelper: could not attach the thread to the VM");
    return nullptr;
  }
  // Arms detachOnExit for this thread; the stored value has to be non-null for that.
  pthread_setspecific(gAttachedKey, env);
  return env;
}

// Returns a global reference owned by the cache, which callers must not delete. A class cached
// from a Java thread is then also found from native threads, where FindClass may search with a
// different class loader.
jclass JniHelper::getClassID(const char* className) {
  if (!className) return nullptr;
  {
    std::lock_guard<std::mutex> lock(classMutex());
    auto found = classCache().find(className);
    if (found != classCache().end()) return found->second;
  }
  JNIEnv* env = getEnv();
  if (!env) return nullptr;
  // Looked up outside the lock: loading the class may run Java code that calls back in here.
  jclass local = env->FindClass(className);
  // A failed lookup leaves a Java exception pending, and most JNI calls are not allowed until it
  // is cleared.
  if (env->ExceptionCheck()) env->ExceptionClear();
  if (!local) {
    log("JniHelper: class %s not found", className);
    return nullptr;
  }
  // FindClass gives a local reference, valid only on this thread and until control returns to
  // Java, so the cache needs a global one.
  jclass global = static_cast<jclass>(env->NewGlobalRef(local));
  env->DeleteLocalRef(local);
  if (!global) return nullptr;
  std::lock_guard<std::mutex> lock(classMutex());
  auto inserted = classCache().emplace(className, global);
  if (!inserted.second) env->DeleteGlobalRef(global);  // another thread cached it meanwhile
  // Whichever thread inserted first, everyone gets the reference held by the cache.
  return inserted.first->second;
}

// info is written only on success. Its env ties it to the calling thread, and its classID is the
// cache's reference, not one for the caller to release.
bool JniHelper::getStaticMethodInfo(JniMethodInfo& info, const char* className, const char* methodName,
                                    const char* signature) {
  if (!className || !methodName || !signature) return false;
  JNIEnv* env = getEnv();
  if (!env) return false;
  jclass cls = getClassID(className);
  if (!cls) return false;
  jmethodID method = env->GetStaticMethodID(cls, methodName, signature);
  // A missing method leaves NoSuchMethodError pending; the caller only learns "not found".
  if (env->ExceptionCheck()) env->ExceptionClear();
  if (!method) return false;
  info.env = env;
  info.classID = cls;
  info.methodID = method;
  return true;
}

// Returns true when an exception was pending, which tells the caller that the preceding call's
// result is not to be used.
bool JniHelper::clearException(JNIEnv* env, const char* what) {
  if (!env || !env->ExceptionCheck()) return false;
  env->ExceptionClear();
  log("JniHelper: Java exception in %s", what ? what : "a call");
  return true;
}

jstring JniHelper::newJavaString(JNIEnv* env, const char* utf8) {
  if (!env || !utf8) return nullptr;
  // NewStringUTF expects Java's modified UTF-8, which encodes characters above U+FFFF differently,
  // so the text is converted here and passed as UTF-16.
  std::u16string units = utf8ToUtf16(utf8);
  jstring text = env->NewString(reinterpret_cast<const jchar*>(units.data()), static_cast<jsize>(units.size()));
  if (clearException(env, "NewString")) return nullptr;
  return text;
}

std::string JniHelper::jstring2string(JNIEnv* env, jstring text) {
  if (!env || !text) return "";
  jsize length = env->GetStringLength(text);
  const jchar* chars = env->GetStringChars(text, nullptr);
  if (!chars) {
    clearException(env, "GetStringChars");
    return "";
  }
  std::string out = utf16ToUtf8(reinterpret_cast<const char16_t*>(chars), static_cast<size_t>(length));
  // The characters are released only after the conversion has copied them into out.
  env->ReleaseStringChars(text, chars);
  return out;
}

std::u16string JniHelper::utf8ToUtf16(const std::string& utf8) {
  std::u16string out;
  // Enough for any input, since no character takes more UTF-16 units than it has UTF-8 bytes.
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    char32_t c = decodeUtf8(utf8, i);
    if (c >= 0x10000) {
      // Characters above U+FFFF become a surrogate pair: U+1F600 leaves 0xF600, whose upper bits
      // give D83D and whose lower ten bits give DE00.
      c -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (c >> 10));
      out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    } else {
      out += static_cast<char16_t>(c);
    }
  }
  return out;
}

std::string JniHelper::utf16ToUtf8(const char16_t* text, size_t length) {
  std::string out;
  out.reserve(length);
  for (size_t i = 0; i < length; ++i) {
    char32_t c = text[i];
    // A high surrogate counts only with a low one right after it, and the bounds check keeps the
    // look-ahead inside the text. D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < length && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      // A surrogate without its partner has no valid UTF-8 form.
      c = kReplacement;
    }
    appendUtf8(out, c);
  }
  return out;
}

}  // namespace engine
