// Touch tests: a fresh Director per test and delegates that write what they were told to a shared list.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/base/AutoreleasePool.h"
#include "engine/director/Director.h"
#include "engine/director/TouchDispatcher.h"
#include "tests/support/LogCapture.h"

namespace kvtest {

class TouchTest : public ::testing::Test {
 protected:
  void TearDown() override {
    engine::Director::purgeDirector();
    engine::PoolManager::purgePoolManager();
  }
  engine::TouchDispatcher* dispatcher() { return engine::Director::getInstance()->getTouchDispatcher(); }
  bool touch(engine::TouchPhase phase, int id, float x = 0.f, float y = 0.f) {
    return dispatcher()->handleTouch(phase, id, x, y);
  }

  std::vector<std::string> events;
  LogCapture log;
};

// Records "<name>.<phase>" for every callback; claims at began when told to; runs an optional hook
// inside began (to change the dispatcher while it dispatches).
class RecordingDelegate : public engine::TouchDelegate {
 public:
  RecordingDelegate(std::string name, std::vector<std::string>* events, bool claims = false)
      : name_(std::move(name)), events_(events), claims_(claims) {}

  bool ccTouchBegan(engine::Touch*, engine::TouchEvent*) override {
    record("began");
    if (onBegan) onBegan();
    return claims_;
  }
  void ccTouchMoved(engine::Touch*, engine::TouchEvent*) override { record("moved"); }
  void ccTouchEnded(engine::Touch*, engine::TouchEvent*) override { record("ended"); }
  void ccTouchCancelled(engine::Touch*, engine::TouchEvent*) override { record("cancelled"); }

  std::function<void()> onBegan;

 private:
  void record(const char* what) { events_->push_back(name_ + "." + what); }
  std::string name_;
  std::vector<std::string>* events_;
  bool claims_;
};

}  // namespace kvtest
