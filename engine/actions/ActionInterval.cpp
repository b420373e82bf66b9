/*
 * Turns elapsed seconds into a normalised time and applies it to a node. A step advances elapsed_
 * and hands a clamped 0..1 to the virtual update(). Sequence and Spawn pass time on to their
 * children through update(), so the children's own step() is not used; RepeatForever steps its
 * inner action instead. Starting values are read from the node in startWithTarget(), which
 * therefore has to run before update(). Containers retain the actions they hold and release them
 * in their destructors.
 */
#include "engine/actions/ActionInterval.h"

#include <algorithm>
#include <cmath>

#include "engine/base/Log.h"
#include "engine/scene/Node.h"
#include "engine/scene/RGBAProtocol.h"

namespace engine {

namespace {

// Folds a list left into nested pairs: ((a, b), c)...
template <class T>
T* fold(const std::vector<FiniteTimeAction*>& actions) {
  if (!KV_CHECK(!actions.empty())) return nullptr;
  for (FiniteTimeAction* a : actions) {
    if (!KV_CHECK(a)) return nullptr;
  }
  // A pair needs two members, so a lone action is joined with a delay of no length, which leaves
  // the duration unchanged.
  if (actions.size() == 1) return T::createWithTwoActions(actions[0], DelayTime::create(0.f));
  T* result = T::createWithTwoActions(actions[0], actions[1]);
  for (size_t i = 2; i < actions.size(); ++i) result = T::createWithTwoActions(result, actions[i]);
  return result;
}

}  // namespace

bool ActionInterval::initWithDuration(float duration) {
  // Negative durations become 0, which makes the action done as soon as it starts.
  duration_ = std::max(duration, 0.f);
  elapsed_ = 0.f;
  return true;
}

void ActionInterval::startWithTarget(Node* target) {
  FiniteTimeAction::startWithTarget(target);
  elapsed_ = 0.f;
}

void ActionInterval::step(float dt) {
  elapsed_ += dt;
  // A zero duration goes straight to the end state and avoids dividing by zero. With a duration of
  // 2, an elapsed time of 0.5 gives t = 0.25.
  float t = duration_ > 0.f ? elapsed_ / duration_ : 1.f;
  update(std::min(std::max(t, 0.f), 1.f));
}

Sequence* Sequence::createWithTwoActions(FiniteTimeAction* first, FiniteTimeAction* second) {
  return createInitializedWith<Sequence>([=](Sequence* s) { return s->initWithTwoActions(first, second); });
}

Sequence* Sequence::create(const std::vector<FiniteTimeAction*>& actions) { return fold<Sequence>(actions); }

Sequence::~Sequence() {
  for (FiniteTimeAction* a : actions_) {
    // The entries are still null when initWithTwoActions() refused its arguments.
    if (a) a->release();
  }
}

bool Sequence::initWithTwoActions(FiniteTimeAction* first, FiniteTimeAction* second) {
  if (!KV_CHECK(first) || !KV_CHECK(second)) return false;
  initWithDuration(first->getDuration() + second->getDuration());
  first->retain();
  second->retain();
  actions_[0] = first;
  actions_[1] = second;
  return true;
}

void Sequence::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  // The share of the whole taken by the first action: 1 s followed by 3 s gives 0.25. When both
  // are instant it is 0, so the first update already selects the second action.
  split_ = duration_ > 0.f ? actions_[0]->getDuration() / duration_ : 0.f;
  // -1 means that neither child has been started in this run.
  last_ = -1;
}

void Sequence::stop() {
  // Stops just the child that was last active; before the first update there is none.
  if (last_ != -1) actions_[last_]->stop();
  ActionInterval::stop();
}

void Sequence::update(float time) {
  int found = 0;
  float t = 0.f;
  if (time < split_) {
    found = 0;
    // Rescales to the first action's own 0..1: with a split of 0.25, time 0.125 gives 0.5.
    t = split_ != 0.f ? time / split_ : 1.f;
  } else {
    found = 1;
    // Rescales the rest for the second action: with a split of 0.25, time 0.5 gives 0.25 / 0.75,
    // about 0.33. A split of 1 means the second has no length, so it gets 1 instead of a division
    // by zero.
    t = split_ == 1.f ? 1.f : (time - split_) / (1.f - split_);
  }

  if (found == 1) {
    if (last_ == -1) {
      // The first action was stepped over in one go: run it completely before the second.
      actions_[0]->startWithTarget(target_);
      actions_[0]->update(1.f);
      actions_[0]->stop();
    } else if (last_ == 0) {
      // The previous update may have left the first action short of its end, so it is brought to
      // exactly 1 before it stops.
      actions_[0]->update(1.f);
      actions_[0]->stop();
    }
  } else if (last_ == 1) {
    // Time went back (a repeat restarted us): rewind the second action.
    actions_[1]->update(0.f);
    actions_[1]->stop();
  }

  // An instant second action runs once.
  if (found == last_ && actions_[found]->isDone()) return;
  // The second action starts only after the first has finished, so start values it reads from the
  // node, such as a position, include what the first one did.
  if (found != last_) actions_[found]->startWithTarget(target_);
  // Children get update() and not step(), so their elapsed_ stays at 0 and the isDone() test above
  // holds only for those without length.
  actions_[found]->update(t);
  last_ = found;
}

Spawn* Spawn::createWithTwoActions(FiniteTimeAction* first, FiniteTimeAction* second) {
  return createInitializedWith<Spawn>([=](Spawn* s) { return s->initWithTwoActions(first, second); });
}

Spawn* Spawn::create(const std::vector<FiniteTimeAction*>& actions) { return fold<Spawn>(actions); }

Spawn::~Spawn() {
  if (one_) one_->release();
  if (two_) two_->release();
}

bool Spawn::initWithTwoActions(FiniteTimeAction* first, FiniteTimeAction* second) {
  if (!KV_CHECK(first) || !KV_CHECK(second)) return false;
  float d1 = first->getDuration();
  float d2 = second->getDuration();
  initWithDuration(std::max(d1, d2));
  // Pad the shorter one so both see the same normalised time.
  one_ = d1 < d2 ? Sequence::createWithTwoActions(first, DelayTime::create(d2 - d1)) : first;
  // With 1 s and 3 s, the first is followed by a 2 s delay and the second is used as it is; equal
  // durations need no padding.
  two_ = d2 < d1 ? Sequence::createWithTwoActions(second, DelayTime::create(d1 - d2)) : second;
  // What is retained is the padded Sequence where there is one, and that in turn retains the
  // action inside it.
  one_->retain();
  two_->retain();
  return true;
}

void Spawn::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  one_->startWithTarget(target);
  two_->startWithTarget(target);
}

void Spawn::stop() {
  one_->stop();
  two_->stop();
  ActionInterval::stop();
}

void Spawn::update(float time) {
  one_->update(time);
  two_->update(time);
}

RepeatForever* RepeatForever::create(ActionInterval* action) {
  return createInitializedWith<RepeatForever>([=](RepeatForever* r) { return r->initWithAction(action); });
}

RepeatForever::~RepeatForever() {
  if (inner_) inner_->release();
}

bool RepeatForever::initWithAction(ActionInterval* action) {
  if (!KV_CHECK(action)) return false;
  action->retain();
  inner_ = action;
  initWithDuration(action->getDuration());
  return true;
}

void RepeatForever::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  inner_->startWithTarget(target);
}

void RepeatForever::stop() {
  inner_->stop();
  ActionInterval::stop();
}

void RepeatForever::step(float dt) {
  inner_->step(dt);
  if (!inner_->isDone()) return;
  // Read before the restart, which resets elapsed_ to 0. With a duration of 1, an elapsed time of
  // 0.9 and a step of 0.25, the new round begins 0.15 in. There is one restart per step; if the
  // extra exceeds a whole round, it stays in elapsed_ and is worked off by later steps.
  float extra = inner_->getElapsed() - inner_->getDuration();
  inner_->startWithTarget(target_);
  inner_->step(extra);
}

DelayTime* DelayTime::create(float duration) {
  return createInitializedWith<DelayTime>([=](DelayTime* d) { return d->initWithDuration(duration); });
}

// Empty on purpose: only the duration counts, and the base step() keeps the time.
void DelayTime::update(float) {}

MoveBy* MoveBy::create(float duration, const Point& delta) {
  return createInitializedWith<MoveBy>([=](MoveBy* m) { return m->initWithDuration(duration, delta); });
}

bool MoveBy::initWithDuration(float duration, const Point& delta) {
  ActionInterval::initWithDuration(duration);
  delta_ = delta;
  return true;
}

void MoveBy::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  start_ = target->getPosition();
}

void MoveBy::update(float time) {
  // Computed from the start position and not added to the current one, so step sizes cause no
  // drift and a position set by others meanwhile is overwritten.
  if (target_) target_->setPosition(start_ + delta_ * time);
}

MoveTo* MoveTo::create(float duration, const Point& position) {
  return createInitializedWith<MoveTo>([=](MoveTo* m) { return m->initWithDuration(duration, position); });
}

bool MoveTo::initWithDuration(float duration, const Point& position) {
  ActionInterval::initWithDuration(duration);
  end_ = position;
  return true;
}

void MoveTo::startWithTarget(Node* target) {
  MoveBy::startWithTarget(target);
  // Needs start_ from the base call. From x = 10 to x = 30 the offset is 20, and MoveBy::update()
  // at 0.5 sets 20. Each start works it out again from where the node is then.
  delta_ = end_ - start_;
}

ScaleTo* ScaleTo::create(float duration, float scale) { return create(duration, scale, scale); }

ScaleTo* ScaleTo::create(float duration, float scaleX, float scaleY) {
  return createInitializedWith<ScaleTo>([=](ScaleTo* s) { return s->initWithDuration(duration, scaleX, scaleY); });
}

bool ScaleTo::initWithDuration(float duration, float scaleX, float scaleY) {
  ActionInterval::initWithDuration(duration);
  endX_ = scaleX;
  endY_ = scaleY;
  return true;
}

void ScaleTo::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  // The current scale is the starting point: from 1 to 3, time 0.25 gives 1.5.
  startX_ = target->getScaleX();
  startY_ = target->getScaleY();
}

void ScaleTo::update(float time) {
  if (!target_) return;
  target_->setScaleX(startX_ + (endX_ - startX_) * time);
  target_->setScaleY(startY_ + (endY_ - startY_) * time);
}

FadeTo* FadeTo::create(float duration, unsigned char opacity) {
  return createInitializedWith<FadeTo>([=](FadeTo* f) { return f->initWithDuration(duration, opacity); });
}

bool FadeTo::initWithDuration(float duration, unsigned char opacity) {
  ActionInterval::initWithDuration(duration);
  to_ = opacity;
  return true;
}

void FadeTo::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  auto* rgba = dynamic_cast<RGBAProtocol*>(target);
  // On a node without colour from_ keeps its old value, which does not matter since update()
  // returns early for such a node.
  if (KV_CHECK(rgba)) from_ = rgba->getOpacity();
}

void FadeTo::update(float time) {
  auto* rgba = dynamic_cast<RGBAProtocol*>(target_);
  if (!rgba) return;
  // Worked in float and then rounded to the nearest: 255 to 0 at time 0.5 is 127.5, stored as 128.
  // The result fits a byte as long as time stays within 0..1.
  float value = static_cast<float>(from_) + (static_cast<float>(to_) - static_cast<float>(from_)) * time;
  rgba->setOpacity(static_cast<unsigned char>(std::lround(value)));
}

}  // namespace engine
