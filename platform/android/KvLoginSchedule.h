// Carries the Java shell's login-success report, which may arrive on any thread, over to the engine
// thread: the bridge-auth step runs once at the next frame however often it was asked for.
#pragma once

#include <atomic>

#include "engine/base/Object.h"

class KvLoginSchedule : public engine::Object {
 public:
  // Created on first use, from any thread; lives until the process ends.
  static KvLoginSchedule* getInstance();

  // Kind 1 arranges the bridge-auth step; other kinds do nothing. Any thread.
  void runInSchedule(int kind);

 private:
  KvLoginSchedule() = default;
  void bridgeAuthStep();

  std::atomic<bool> pending_{false};
};
