// The application object: the host creates one subclass instance, calls run() once the engine is set
// up, and forwards background/foreground changes. The desktop host drives frames itself.
#pragma once

namespace engine {

class Application {
 public:
  // The instance registers itself; a second live instance is refused (failed check) and not shared.
  Application();
  virtual ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  // The live instance, or null.
  static Application* sharedApplication();

  // Set up the view and the first scene; false when the game cannot start.
  virtual bool applicationDidFinishLaunching() = 0;
  virtual void applicationDidEnterBackground() {}
  virtual void applicationWillEnterForeground() {}

  // Calls applicationDidFinishLaunching and returns its result.
  bool run();
};

}  // namespace engine
