// The root scenes: KvApp stays on stage for the whole run and drives the framework's clock once per
// frame, before every other scheduled update; KvGameApp is the concrete one the application runs.
#pragma once

#include "engine/scene/Scene.h"

class KvApp : public engine::Scene {
 public:
  // Records the device frame, schedules the per-frame update at the lowest priority, calls onInit.
  void startRun();
  int getScreenResolutionX() const { return screenResolutionX_; }
  int getScreenResolutionY() const { return screenResolutionY_; }

  virtual void onInit() = 0;
  virtual void onDestory() = 0;
  // Called once per frame with the time axis's delay time in milliseconds.
  virtual void onTick(int delayMs);
  virtual void onDraw() {}

  bool init() override;
  void update(float dt) override;
  void draw() override;
  void onExit() override;

 private:
  int screenResolutionX_ = 0;
  int screenResolutionY_ = 0;
};

class KvGameApp : public KvApp {
 public:
  // The caller owns the one reference (the scene is not autoreleased); null if initialisation fails.
  static KvGameApp* createGameApp();
  void onInit() override {}
  void onDestory() override {}
};

// The frame time handed to the time axis: dt in seconds as the engine gives it, truncated to ms.
inline int frameMilliseconds(float dt) { return static_cast<int>(dt * 1000.0f); }
