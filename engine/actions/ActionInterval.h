#pragma once

#include <vector>

#include "engine/actions/Action.h"
#include "engine/math/Geometry.h"

namespace engine {

// An action spread over its duration: each step advances the elapsed time and applies the state at
// elapsed / duration (clamped to 0..1); it is done once the elapsed time reaches the duration.
class ActionInterval : public FiniteTimeAction {
 public:
  bool initWithDuration(float duration);
  float getElapsed() const { return elapsed_; }
  bool isDone() const override { return elapsed_ >= duration_; }
  void startWithTarget(Node* target) override;
  void step(float dt) override;

 protected:
  float elapsed_ = 0.f;
};

// Runs the actions one after the other; a big step finishes the earlier ones before starting the
// next, so no action is skipped.
class Sequence : public ActionInterval {
 public:
  static Sequence* createWithTwoActions(FiniteTimeAction* first, FiniteTimeAction* second);
  // Null for an empty list or a null action (failed check).
  static Sequence* create(const std::vector<FiniteTimeAction*>& actions);
  ~Sequence() override;
  bool initWithTwoActions(FiniteTimeAction* first, FiniteTimeAction* second);

  void startWithTarget(Node* target) override;
  void stop() override;
  void update(float time) override;

 private:
  FiniteTimeAction* actions_[2] = {nullptr, nullptr};
  float split_ = 0.f;
  int last_ = -1;
};

// Runs the actions side by side; lasts as long as the longest.
class Spawn : public ActionInterval {
 public:
  static Spawn* createWithTwoActions(FiniteTimeAction* first, FiniteTimeAction* second);
  static Spawn* create(const std::vector<FiniteTimeAction*>& actions);
  ~Spawn() override;
  bool initWithTwoActions(FiniteTimeAction* first, FiniteTimeAction* second);

  void startWithTarget(Node* target) override;
  void stop() override;
  void update(float time) override;

 private:
  FiniteTimeAction* one_ = nullptr;
  FiniteTimeAction* two_ = nullptr;
};

// Restarts the inner action whenever it finishes, carrying over the extra time; never done.
class RepeatForever : public ActionInterval {
 public:
  static RepeatForever* create(ActionInterval* action);
  ~RepeatForever() override;
  bool initWithAction(ActionInterval* action);

  bool isDone() const override { return false; }
  void startWithTarget(Node* target) override;
  void stop() override;
  void step(float dt) override;
  ActionInterval* getInnerAction() const { return inner_; }

 private:
  ActionInterval* inner_ = nullptr;
};

// Waits; useful inside a Sequence.
class DelayTime : public ActionInterval {
 public:
  static DelayTime* create(float duration);
  void update(float time) override;
};

// Moves the node by a fixed offset from where it was when the action started.
class MoveBy : public ActionInterval {
 public:
  static MoveBy* create(float duration, const Point& delta);
  bool initWithDuration(float duration, const Point& delta);
  void startWithTarget(Node* target) override;
  void update(float time) override;

 protected:
  Point delta_;
  Point start_;
};

// Moves the node to a position.
class MoveTo : public MoveBy {
 public:
  static MoveTo* create(float duration, const Point& position);
  bool initWithDuration(float duration, const Point& position);
  void startWithTarget(Node* target) override;

 private:
  Point end_;
};

class ScaleTo : public ActionInterval {
 public:
  static ScaleTo* create(float duration, float scale);
  static ScaleTo* create(float duration, float scaleX, float scaleY);
  bool initWithDuration(float duration, float scaleX, float scaleY);
  void startWithTarget(Node* target) override;
  void update(float time) override;

 private:
  float startX_ = 1.f, startY_ = 1.f;
  float endX_ = 1.f, endY_ = 1.f;
};

// Changes the opacity of a node with colour (an RGBAProtocol); on any other node it does nothing.
class FadeTo : public ActionInterval {
 public:
  static FadeTo* create(float duration, unsigned char opacity);
  bool initWithDuration(float duration, unsigned char opacity);
  void startWithTarget(Node* target) override;
  void update(float time) override;

 private:
  unsigned char from_ = 255;
  unsigned char to_ = 255;
};

}  // namespace engine
