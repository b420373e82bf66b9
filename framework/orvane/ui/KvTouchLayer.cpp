/*
 * Sorts touches into taps by counting presses and letting either the second release or a timer
 * started at the first press decide. tapCount_ and released_ describe the gesture so far, while
 * passing_ marks a touch that has moved far enough to belong to the pass delegate. Calls to
 * listeners and to the delegate run between retain and release, because a handler may remove the
 * layer while its own method is still running.
 */
#include "framework/orvane/ui/KvTouchLayer.h"

#include <cmath>

#include "engine/director/Touch.h"
#include "framework/orvane/game/KvTimeAxis.h"

KvTouchLayer* KvTouchLayer::create() {
  return engine::createInitialized<KvTouchLayer>();
}

KvTouchLayer::~KvTouchLayer() {
  setLastTouch(nullptr);
  forgetPassDelegate();
}

bool KvTouchLayer::init() {
  if (!KvBaseControl::init()) return false;
  setTouchEnabled(true);
  protocol_ = this;
  return true;
}

void KvTouchLayer::passHandle(engine::TouchDelegate* delegate, int threshold) {
  forgetPassDelegate();
  passDelegate_ = delegate;
  // A cross-cast, since a touch delegate need not be an engine object. One that isn't is kept as a
  // bare pointer, so its owner must keep it alive until it is replaced or forgotten.
  passDelegateObject_ = dynamic_cast<engine::Object*>(delegate);
  if (passDelegateObject_) passDelegateObject_->retain();
  passThreshold_ = threshold;
}

void KvTouchLayer::forgetPassDelegate() {
  passDelegate_ = nullptr;
  if (passDelegateObject_) passDelegateObject_->release();
  passDelegateObject_ = nullptr;
}

template <typename Call>
void KvTouchLayer::forward(Call call) {
  // Either side may go during the call: the delegate may remove this layer, whose clean-up lets the
  // delegate go.
  engine::TouchDelegate* delegate = passDelegate_;
  // Local copies: the members may be null or changed when call returns, and the release must reach
  // the object that was retained.
  engine::Object* held = passDelegateObject_;
  retain();
  if (held) held->retain();
  call(delegate);
  if (held) held->release();
  release();
}

void KvTouchLayer::setLastTouch(engine::Touch* touch) {
  // Retaining first keeps the touch alive when the same one is stored again.
  if (touch) touch->retain();
  if (lastTouch_) lastTouch_->release();
  lastTouch_ = touch;
}

bool KvTouchLayer::ccTouchBegan(engine::Touch* touch, engine::TouchEvent* event) {
  if (!touch) return false;
  if (!(catchScreen_ && isVisible())) {
    if (!isTouchInside(touch)) return false;
    touchPoint_ = getParent()->convertToNodeSpace(touch->getLocation());
    countTouch();
  }
  if (passDelegate_) {
    setLastTouch(touch);
    // The delegate's answer is ignored: the layer has already decided to take the touch.
    forward([&](engine::TouchDelegate* d) { d->ccTouchBegan(touch, event); });
  }
  return true;
}

void KvTouchLayer::countTouch() {
  released_ = false;
  if (!expandAction_) return;
  // Only the first press opens the window; a second press raises the count without starting a new
  // one.
  if (tapCount_ <= 0)
    KvTimeAxis::Instance()->setTimer(this, schedule_selector(KvTouchLayer::timingTouch), kTapMs, 2);
  ++tapCount_;
}

void KvTouchLayer::ccTouchMoved(engine::Touch* touch, engine::TouchEvent* event) {
  if (!touch || !getParent()) return;
  const engine::Point p = getParent()->convertToNodeSpace(touch->getLocation());
  // Measured from where the touch began, per axis: with a threshold of 10, a move of (8, 10) is
  // held back and one of (11, 0) goes on.
  if (std::fabs(p.x - touchPoint_.x) <= passThreshold_ && std::fabs(p.y - touchPoint_.y) <= passThreshold_) return;
  if (!passDelegate_) return;
  passing_ = true;
  forward([&](engine::TouchDelegate* d) { d->ccTouchMoved(touch, event); });
}

void KvTouchLayer::finishTouch(engine::Touch* touch, engine::TouchEvent* event, bool cancelled) {
  retain();  // a tap handler may remove this layer
  // Must come before passing_ is cleared below, or a passed touch would count as a tap.
  if (!passing_) touchFinish();
  if (passDelegate_) {
    passing_ = false;
    forward([&](engine::TouchDelegate* d) {
      if (cancelled)
        d->ccTouchCancelled(touch, event);
      else
        d->ccTouchEnded(touch, event);
    });
    setLastTouch(nullptr);
  }
  release();
}

void KvTouchLayer::ccTouchEnded(engine::Touch* touch, engine::TouchEvent* event) { finishTouch(touch, event, false); }

void KvTouchLayer::ccTouchCancelled(engine::Touch* touch, engine::TouchEvent* event) {
  finishTouch(touch, event, true);
}

void KvTouchLayer::touchFinish() {
  released_ = true;
  if (expandAction_) {
    // After a first release the count is 1 and nothing is reported yet; timingTouch reports the
    // single tap when the window ends.
    if (tapCount_ < 2) return;
    KvTimeAxis::Instance()->killTimer(this, schedule_selector(KvTouchLayer::timingTouch));
    tapCount_ = 0;
    protocol_->doubleTouch(touchPoint_);
  } else {
    tapCount_ = 0;
    protocol_->singleTouch(touchPoint_);
  }
}

void KvTouchLayer::timingTouch(float) {
  retain();
  // The window has ended. One press already released is a single tap; a finger still down is a
  // long press, even as the second press of a pair. Zeroing the count makes the later release of a
  // long press report nothing.
  const bool single = released_ && tapCount_ == 1;
  const bool held = !released_ && tapCount_ >= 1;
  // A passed touch makes no tap, and its count must not leak into the next touch.
  const bool report = !passing_;
  released_ = true;
  tapCount_ = 0;
  if (report && single) protocol_->singleTouch(touchPoint_);
  if (report && held) protocol_->longTouch(touchPoint_);
  release();
}

void KvTouchLayer::report(int event) {
  retain();
  sendActionsForControlEvents(event);
  release();
}

void KvTouchLayer::singleTouch(const engine::Point&) { report(KvControlEventTouchEnd); }
void KvTouchLayer::doubleTouch(const engine::Point&) { report(KvControlEventDoubleClick); }
void KvTouchLayer::longTouch(const engine::Point&) { report(KvControlEventLongClick); }

void KvTouchLayer::onExit() {
  retain();
  if (passing_ && lastTouch_) {
    engine::Touch* touch = lastTouch_;
    // finishTouch drops the layer's own reference through setLastTouch, so this one keeps the
    // touch alive for the whole call. The delegate gets a cancel with a null event, so it isn't
    // left in the middle of a drag.
    touch->retain();
    ccTouchCancelled(touch, nullptr);
    touch->release();
  }
  KvTimeAxis::Instance()->killTimer(this, schedule_selector(KvTouchLayer::timingTouch));
  tapCount_ = 0;
  released_ = true;
  KvBaseControl::onExit();
  release();
}

void KvTouchLayer::cleanup() {
  // A delegate that holds this layer (an ancestor) would otherwise never be freed.
  forgetPassDelegate();
  KvBaseControl::cleanup();
}
