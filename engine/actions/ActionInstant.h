#pragma once

#include <functional>

#include "engine/actions/Action.h"

namespace engine {

// Happens in one step: the first step applies it and the action is done.
class ActionInstant : public FiniteTimeAction {
 public:
  bool isDone() const override { return true; }
  void step(float dt) override;
  void update(float time) override;

 protected:
  virtual void execute() = 0;
};

class CallFunc : public ActionInstant {
 public:
  static CallFunc* create(std::function<void()> callback);

 protected:
  void execute() override;

 private:
  std::function<void()> callback_;
};

// Calls back with the node the action runs on.
class CallFuncN : public ActionInstant {
 public:
  static CallFuncN* create(std::function<void(Node*)> callback);

 protected:
  void execute() override;

 private:
  std::function<void(Node*)> callback_;
};

}  // namespace engine
