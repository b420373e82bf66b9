#include "engine/platform/JniHelper.h"

#include <atomic>

namespace engine {
namespace {

// Set on the loading thread, read from any thread that attaches to the VM.
std::atomic<JavaVM*> gJavaVM{nullptr};

}  // namespace

void JniHelper::setJavaVM(JavaVM* vm) { gJavaVM.store(vm); }

JavaVM* JniHelper::getJavaVM() { return gJavaVM.load(); }

}  // namespace engine
