/*
 * Runs instant actions through one path: step() calls update(1), which calls execute().
 */
#include "engine/actions/ActionInstant.h"

#include "engine/base/Log.h"

namespace engine {

void ActionInstant::step(float) { update(1.f); }

// The time is ignored, so even update(0) executes the action.
void ActionInstant::update(float) { execute(); }

CallFunc* CallFunc::create(std::function<void()> callback) {
  // Refused here because calling an empty std::function in execute() would throw.
  if (!KV_CHECK(callback)) return nullptr;
  auto* action = new CallFunc();
  action->callback_ = std::move(callback);
  action->autorelease();
  return action;
}

void CallFunc::execute() { callback_(); }

CallFuncN* CallFuncN::create(std::function<void(Node*)> callback) {
  if (!KV_CHECK(callback)) return nullptr;
  auto* action = new CallFuncN();
  action->callback_ = std::move(callback);
  action->autorelease();
  return action;
}

void CallFuncN::execute() { callback_(target_); }

}  // namespace engine
