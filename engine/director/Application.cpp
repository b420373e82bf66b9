/*
 * Tracks the live application object in one global pointer: a constructor claims it while it is
 * null, and the destructor of that same object clears it.
 */
#include "engine/director/Application.h"

#include "engine/base/Log.h"

namespace engine {

namespace {
Application* g_application = nullptr;
}

Application::Application() {
  if (KV_CHECK(!g_application)) g_application = this;
}

Application::~Application() {
  if (g_application == this) g_application = nullptr;
}

Application* Application::sharedApplication() { return g_application; }

bool Application::run() { return applicationDidFinishLaunching(); }

}  // namespace engine
