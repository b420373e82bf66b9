// The application object: the start-up sequence when launching finishes, and pausing the frame loop
// and the music in the background. Leans on the engine's director, GL view, settings and audio, the
// script manager, the package manager and the root scene.
#pragma once

#include "engine/director/Application.h"

class KvGameApp;

class GameApplication : public engine::Application {
 public:
  GameApplication() = default;
  ~GameApplication() override;

  bool applicationDidFinishLaunching() override;
  void applicationDidEnterBackground() override;
  void applicationWillEnterForeground() override;

  // What running the entry script gave (0 ran or missing, 1 failed); the desktop host exits on 1.
  int entryScriptResult() const { return entryScriptResult_; }

  // The design size for a device frame: 960 x 640 stretched along one axis to the frame's aspect.
  static void designResolutionFor(float frameWidth, float frameHeight, float* width, float* height);

 private:
  int entryScriptResult_ = 0;
  // The root scene's own reference, held for the application's whole life.
  KvGameApp* rootScene_ = nullptr;
};
