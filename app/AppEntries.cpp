/*
 * Takes the platform's two start-up calls: the first passes the VM on, the second sizes the view
 * before run, because launching computes the design resolution from that size.
 */
#include "app/AppEntries.h"

#include "app/GameApplication.h"
#include "engine/director/Director.h"
#include "engine/gl/GLView.h"
#include "platform/android/JavaCalls.h"

JNIEXPORT jint JNICALL JNI_OnLoad(JavaVM* vm, void*) {
  kvandroid::onLibraryLoad(vm);
  return JNI_VERSION_1_4;
}

GameApplication* kvRendererInit(int width, int height) {
  if (engine::Director::getInstance()->getOpenGLView()) return nullptr;
  engine::GLView::sharedOpenGLView()->setFrameSize(static_cast<float>(width), static_cast<float>(height));
  GameApplication* app = new GameApplication();
  app->run();
  return app;
}
