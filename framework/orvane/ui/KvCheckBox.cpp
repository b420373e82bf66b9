/*
 * Shows a tick sprite over a normal sprite and flips it as soon as a touch begins. Both
 * initControl forms load the pictures first and store the handler only when that worked. A touch
 * changes the state through setSelect before reporting it, so the handler reads the new state from
 * getSelect. Calling setSelect directly notifies no handler.
 */
#include "framework/orvane/ui/KvCheckBox.h"

#include <utility>

#include "engine/base/Log.h"
#include "engine/script/LuaEngine.h"
#include "framework/orvane/ui/VisibleRect.h"

KvCheckBox* KvCheckBox::create() {
  return engine::createInitialized<KvCheckBox>();
}

KvCheckBox* KvCheckBox::create(const char* normalFrame, const char* tickedFrame, engine::Object* target,
                               Callback callback) {
  return engine::createInitializedWith<KvCheckBox>([&](KvCheckBox* box) {
    return box->init() && box->initControl(normalFrame, tickedFrame, target, std::move(callback));
  });
}

KvCheckBox::~KvCheckBox() = default;

bool KvCheckBox::setPictures(const char* normalFrame, const char* tickedFrame) {
  // Both sprites are made before anything is changed, so a missing frame leaves the current
  // pictures in place.
  engine::Sprite* normal = engine::Sprite::createWithSpriteFrameName(normalFrame ? normalFrame : "");
  engine::Sprite* ticked = engine::Sprite::createWithSpriteFrameName(tickedFrame ? tickedFrame : "");
  if (!normal || !ticked) {
    engine::log("KvCheckBox: no sprite frame '%s' or '%s'", normalFrame ? normalFrame : "",
                tickedFrame ? tickedFrame : "");
    return false;
  }
  if (normal_) removeChild(normal_, true);
  if (ticked_) removeChild(ticked_, true);
  normal_ = normal;
  ticked_ = ticked;
  // The box takes the normal picture's size before the pictures are centred, because that centre
  // depends on it.
  setContentSize(normal_->getContentSize());
  addChild(normal_);
  addChild(ticked_);
  VisibleRect::relativePosition(normal_, this, LAYOUT_CENTER);
  VisibleRect::relativePosition(ticked_, normal_, LAYOUT_CENTER);
  // Carries over a selection made before these pictures were set.
  ticked_->setVisible(selected_);
  setTouchEnabled(true);
  return true;
}

bool KvCheckBox::initControl(const char* normalFrame, const char* tickedFrame, engine::ScriptHandler handler) {
  if (!setPictures(normalFrame, tickedFrame)) return false;
  // Reached only with both pictures in place; after a failure the earlier handler stays.
  handler_ = std::move(handler);
  return true;
}

bool KvCheckBox::initControl(const char* normalFrame, const char* tickedFrame, engine::Object* target,
                             Callback callback) {
  if (!setPictures(normalFrame, tickedFrame)) return false;
  setCallback(target, std::move(callback));
  return true;
}

void KvCheckBox::setCallback(engine::Object*, Callback callback) {
  callback_ = std::move(callback);
}

void KvCheckBox::setSelect(bool flag) {
  selected_ = flag;
  if (ticked_) ticked_->setVisible(flag);
}

// A disabled box or a touch outside refuses the touch and keeps its state. With both a callback
// and a script handler set, only the callback runs.
bool KvCheckBox::ccTouchBegan(engine::Touch* touch, engine::TouchEvent*) {
  if (!enabled_ || !isTouchInside(touch)) return false;
  retain();  // the handler may remove the box
  setSelect(!selected_);
  if (callback_) {
    const Callback callback = callback_;  // the callback may replace itself
    callback(this);
  } else if (auto* scripts = handler_.engine()) {
    scripts->executeFunctionWithObject(handler_.get(), this, 0);
  }
  release();
  return true;
}
