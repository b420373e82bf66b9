/*
 * Ties a node's time in the scene to the touch dispatcher. touchEnabled_ records what the owner
 * asked for and touchRegistered_ whether the layer has been added to the dispatcher; the two may
 * differ while the layer is not running. onEnter() and onExit() bring registration in line, and
 * touches that arrive go through executeScriptTouchHandler() to the script handler, if there is
 * one.
 */
#include "engine/scene/Layer.h"

#include "engine/director/Director.h"

namespace engine {

Layer* Layer::create() { return createInitialized<Layer>(); }

bool Layer::init() {
  makeScreenSized();
  return true;
}

void Layer::onEnter() {
  if (touchEnabled_) registerWithTouchDispatcher();
  Node::onEnter();
}

void Layer::onExit() {
  unregisterWithTouchDispatcher();
  Node::onExit();
}

void Layer::setTouchEnabled(bool enabled) {
  if (touchEnabled_ == enabled) return;
  touchEnabled_ = enabled;
  // Outside the scene only the wish is stored; onEnter() acts on it later.
  if (!running_) return;
  if (enabled) {
    registerWithTouchDispatcher();
  } else {
    unregisterWithTouchDispatcher();
  }
}

void Layer::setTouchPriority(int priority) {
  if (touchPriority_ == priority) return;
  touchPriority_ = priority;
  // The dispatcher got the priority as an argument at registration, so a registered layer is
  // removed and added again.
  if (touchRegistered_) {
    unregisterWithTouchDispatcher();
    registerWithTouchDispatcher();
  }
}

void Layer::setSwallowsTouches(bool swallows) {
  if (swallowsTouches_ == swallows) return;
  swallowsTouches_ = swallows;
  if (touchRegistered_) {
    unregisterWithTouchDispatcher();
    registerWithTouchDispatcher();
  }
}

void Layer::registerWithTouchDispatcher() {
  if (touchRegistered_) return;
  Director::getInstance()->getTouchDispatcher()->addTargetedDelegate(this, touchPriority_, swallowsTouches_);
  // touchRegistered_ is private and becomes true only here, so an override must call this version
  // or unregisterWithTouchDispatcher() will do nothing.
  touchRegistered_ = true;
}

void Layer::unregisterWithTouchDispatcher() {
  if (!touchRegistered_) return;
  touchRegistered_ = false;
  Director::getInstance()->getTouchDispatcher()->removeDelegate(this);
}

void Layer::registerScriptTouchHandler(ScriptTouchHandler handler) { scriptTouchHandler_ = std::move(handler); }

void Layer::unregisterScriptTouchHandler() { scriptTouchHandler_ = nullptr; }

int Layer::executeScriptTouchHandler(int event, Touch* touch) {
  if (!scriptTouchHandler_) return 0;
  // A copy: the handler may replace itself while it runs.
  ScriptTouchHandler handler = scriptTouchHandler_;
  return handler(event, touch);
}

bool Layer::ccTouchBegan(Touch* touch, TouchEvent*) {
  // Negative answers claim the touch too. The handler's answers to the later phases are dropped.
  return executeScriptTouchHandler(static_cast<int>(TouchPhase::Began), touch) != 0;
}

void Layer::ccTouchMoved(Touch* touch, TouchEvent*) { executeScriptTouchHandler(static_cast<int>(TouchPhase::Moved), touch); }

void Layer::ccTouchEnded(Touch* touch, TouchEvent*) { executeScriptTouchHandler(static_cast<int>(TouchPhase::Ended), touch); }

void Layer::ccTouchCancelled(Touch* touch, TouchEvent*) {
  executeScriptTouchHandler(static_cast<int>(TouchPhase::Cancelled), touch);
}

}  // namespace engine
