#pragma once

#include <functional>

#include "engine/director/TouchDispatcher.h"
#include "engine/scene/Node.h"

namespace engine {

// A screen-sized node positioned by its bottom-left corner (it ignores its centred anchor point for
// position), the usual parent of a game screen's content. With touches enabled it is a targeted,
// swallowing touch delegate while it is running: registered when it enters, removed when it exits.
class Layer : public Node, public TouchDelegate {
 public:
  static Layer* create();
  bool init() override;

  void onEnter() override;
  void onExit() override;

  virtual void setTouchEnabled(bool enabled);
  bool isTouchEnabled() const { return touchEnabled_; }
  // Applies from the next registration (re-registers a running layer).
  void setTouchPriority(int priority);
  int getTouchPriority() const { return touchPriority_; }
  // Whether a touch this layer claims is kept from delegates below it (the default); applies from
  // the next registration, like the priority.
  void setSwallowsTouches(bool swallows);
  // Registers with the Director's touch dispatcher; subclasses may choose another priority or swallow.
  virtual void registerWithTouchDispatcher();
  void unregisterWithTouchDispatcher();

  // The script touch handler: called with the event code (0 began, 1 moved, 2 ended, 3 cancelled) and
  // the touch; a nonzero answer at began claims the touch. The script layer installs it.
  using ScriptTouchHandler = std::function<int(int event, Touch* touch)>;
  void registerScriptTouchHandler(ScriptTouchHandler handler);
  void unregisterScriptTouchHandler();
  bool hasScriptTouchHandler() const { return static_cast<bool>(scriptTouchHandler_); }
  // The handler's answer; 0 without a handler.
  int executeScriptTouchHandler(int event, Touch* touch);

  // Without a script handler a layer claims nothing.
  bool ccTouchBegan(Touch* touch, TouchEvent* event) override;
  void ccTouchMoved(Touch* touch, TouchEvent* event) override;
  void ccTouchEnded(Touch* touch, TouchEvent* event) override;
  void ccTouchCancelled(Touch* touch, TouchEvent* event) override;

 private:
  bool touchEnabled_ = false;
  bool touchRegistered_ = false;
  int touchPriority_ = 0;
  bool swallowsTouches_ = true;
  ScriptTouchHandler scriptTouchHandler_;
};

}  // namespace engine
