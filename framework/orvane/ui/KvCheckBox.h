// A two-state box: a normal picture with a tick picture over it, toggled by a touch inside while
// enabled; the change goes to a native callback or else to a script handler.
#pragma once

#include <functional>

#include "engine/scene/Sprite.h"
#include "framework/orvane/ui/KvBaseControl.h"

class KvCheckBox : public KvBaseControl {
 public:
  using Callback = std::function<void(engine::Object* sender)>;

  // An empty box (no pictures yet; initControl gives them).
  static KvCheckBox* create();
  // Null (and a log line) when a frame is not in the sprite-frame cache.
  static KvCheckBox* create(const char* normalFrame, const char* tickedFrame, engine::Object* target, Callback callback);
  KvCheckBox() = default;
  ~KvCheckBox() override;

  // Pictures from sprite-frame names; false (and a log line) when one is missing. The handler is
  // called as fn(box, 0) with the box as light user data, valid during the call.
  bool initControl(const char* normalFrame, const char* tickedFrame, engine::ScriptHandler handler);
  bool initControl(const char* normalFrame, const char* tickedFrame, engine::Object* target, Callback callback);
  // target names the callback's owner (the callback itself carries it).
  void setCallback(engine::Object* target, Callback callback);

  void setSelect(bool flag);
  bool getSelect() const { return selected_; }
  void setEnable(bool flag) { enabled_ = flag; }
  bool getEnable() const { return enabled_; }

  bool ccTouchBegan(engine::Touch* touch, engine::TouchEvent* event) override;
  void ccTouchMoved(engine::Touch*, engine::TouchEvent*) override {}
  void ccTouchEnded(engine::Touch*, engine::TouchEvent*) override {}
  void ccTouchCancelled(engine::Touch*, engine::TouchEvent*) override {}

 private:
  bool setPictures(const char* normalFrame, const char* tickedFrame);

  engine::Sprite* normal_ = nullptr;  // children
  engine::Sprite* ticked_ = nullptr;
  bool selected_ = false;
  bool enabled_ = true;
  Callback callback_;
  engine::ScriptHandler handler_;
};
