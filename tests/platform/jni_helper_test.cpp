// The JDK's header and ours in one unit: the JavaVM declarations must agree.
#include <jni.h>

#include <gtest/gtest.h>

#include "engine/platform/JniHelper.h"

namespace {

TEST(JniHelper, StoresTheVmDeclaredByTheJdkHeader) {
  JavaVM* vm = reinterpret_cast<JavaVM*>(0x1000);
  EXPECT_EQ(engine::JniHelper::getJavaVM(), nullptr);
  engine::JniHelper::setJavaVM(vm);
  EXPECT_EQ(engine::JniHelper::getJavaVM(), vm);
}

}  // namespace
