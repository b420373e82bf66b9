/*
 * Interpolates linearly between two floats and hands each value to a callback, which create
 * requires to be set.
 */
#include "engine/actions/ActionTween.h"

#include "engine/base/Log.h"

namespace engine {

ActionTween* ActionTween::create(float duration, float from, float to, std::function<void(float)> setter) {
  if (!KV_CHECK(setter)) return nullptr;
  auto* action = new ActionTween();
  action->initWithDuration(duration);
  action->from_ = from;
  action->to_ = to;
  action->setter_ = std::move(setter);
  action->autorelease();
  return action;
}

// From 10 to 20, a time of 0.25 passes 12.5.
void ActionTween::update(float time) { setter_(from_ + (to_ - from_) * time); }

}  // namespace engine
