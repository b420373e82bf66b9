// Resets the engine singletons after each test and records what nodes and callbacks did.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/AutoreleasePool.h"
#include "engine/base/MainThreadQueue.h"
#include "engine/base/ShutdownHooks.h"
#include "engine/director/Director.h"
#include "engine/scene/Node.h"

namespace kvtest {

class CoreTest : public ::testing::Test {
 protected:
  // The director goes first, so anything its shutdown leaves in the pool or the main-thread queue
  // is dropped by the steps after it. Fixtures that override this call it last.
  void TearDown() override {
    engine::Director::purgeDirector();
    engine::PoolManager::purgePoolManager();
    engine::clearMainThreadQueue();
    engine::resetShutdownHooksForTest();
  }
  // Outlives TearDown, so nodes that record while the director is purged still have a list to
  // write to.
  std::vector<std::string> events;
};

// A node that writes its life-cycle hooks, updates and draws to an event list.
class RecordingNode : public engine::Node {
 public:
  // The node comes back autoreleased: add it to a parent or retain it to keep it.
  static RecordingNode* create(const std::string& name, std::vector<std::string>* events) {
    auto* node = new RecordingNode(name, events);
    node->autorelease();
    return node;
  }
  // Like the other life-cycle hooks, records before calling the base, so its entry precedes any
  // that the base call sets off.
  void onEnter() override {
    record("enter");
    Node::onEnter();
  }
  void onEnterTransitionDidFinish() override {
    record("enterDone");
    Node::onEnterTransitionDidFinish();
  }
  void onExitTransitionDidStart() override {
    record("exitStart");
    Node::onExitTransitionDidStart();
  }
  void onExit() override {
    record("exit");
    Node::onExit();
  }
  void cleanup() override {
    record("cleanup");
    Node::cleanup();
  }
  void update(float) override { record("update"); }
  void draw() override { record("draw"); }
  void tick(float) { record("tick"); }

  // Node "a" entering adds "a.enter"; with a null list nothing is recorded.
  void record(const std::string& what) {
    if (events_) events_->push_back(name_ + "." + what);
  }
  const std::string& name() const { return name_; }

 private:
  RecordingNode(const std::string& name, std::vector<std::string>* events) : name_(name), events_(events) {}
  std::string name_;
  // Borrowed, so the list must outlive the node.
  std::vector<std::string>* events_;
};

}  // namespace kvtest
