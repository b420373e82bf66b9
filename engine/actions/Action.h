#pragma once

#include "engine/base/Object.h"

namespace engine {

class Node;

constexpr int kActionTagInvalid = -1;

// Something that changes a node over time, stepped by the ActionManager each frame.
class Action : public Object {
 public:
  virtual bool isDone() const { return true; }
  // Called when the action starts running on the target (again, when a repeat restarts it).
  virtual void startWithTarget(Node* target);
  // Called when the action finishes by itself; an action stopped from outside is only released.
  virtual void stop();
  // Advances by dt seconds.
  virtual void step(float dt);
  // Applies the state at normalised time 0..1.
  void update(float time) override;

  Node* getTarget() const { return target_; }
  Node* getOriginalTarget() const { return originalTarget_; }
  int getTag() const { return tag_; }
  void setTag(int tag) { tag_ = tag; }

 protected:
  Action() = default;

  Node* target_ = nullptr;
  Node* originalTarget_ = nullptr;
  int tag_ = kActionTagInvalid;
};

// An action with a duration in seconds (0 for instant ones).
class FiniteTimeAction : public Action {
 public:
  float getDuration() const { return duration_; }
  void setDuration(float duration) { duration_ = duration; }

 protected:
  float duration_ = 0.f;
};

}  // namespace engine
