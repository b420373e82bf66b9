/*
 * Turns one finger's offset from a centre into a direction and a distance. A touch sets the centre
 * and the current point and schedules updatePos(), which reports each frame; moves only update the
 * points. Release, cancel and leaving the scene all meet in releaseTouch(), which resets the state
 * and reports the finish. A native delegate takes precedence over the script handler.
 */
#include "framework/orvane/ui/KvJoyRocker.h"

#include <cmath>

#include "engine/base/Log.h"
#include "engine/director/Touch.h"
#include "engine/script/LuaEngine.h"

namespace {

constexpr float kTan30 = 0.57735026f;
constexpr float kTan60 = 1.7320508f;

}  // namespace

KvJoyRocker* KvJoyRocker::JoyRockerWithCenter(float radius, engine::Sprite* knob, engine::Sprite* background,
                                              bool followTouch) {
  return engine::createInitializedWith<KvJoyRocker>(
      [&](KvJoyRocker* joystick) { return joystick->initWithCenter(radius, knob, background, followTouch); });
}

KvJoyRocker::~KvJoyRocker() {
  if (knob_) knob_->release();
  if (background_) background_->release();
}

bool KvJoyRocker::initWithCenter(float radius, engine::Sprite* knob, engine::Sprite* background, bool followTouch) {
  if (!knob || !background) {
    engine::log("KvJoyRocker: a knob and a background are needed");
    return false;
  }
  if (!KvTouchLayer::init()) return false;
  followTouch_ = followTouch;
  active_ = false;
  radius_ = radius;
  const engine::Size size = background->getContentSize();
  setContentSize(size);
  centre_ = followTouch ? engine::Point() : engine::Point(size.width * 0.5f, size.height * 0.5f);
  inactiveRadius_ = 0;
  current_ = touchPoint_ = centre_;
  // Both sprites are retained before they leave a former parent, which may hold their last
  // reference.
  knob->retain();
  background->retain();
  knob_ = knob;
  background_ = background;
  // The background is added first so that the knob is drawn over it.
  for (engine::Sprite* s : {background_, knob_}) {
    s->setAnchorPoint(engine::Point(0.5f, 0.5f));
    s->setPosition(centre_);
    if (s->getParent()) s->removeFromParentAndCleanup(false);
    addChild(s);
  }
  if (followTouch) hideRocker(true);
  active_ = true;
  // Initialising clears both listeners, so they have to be set after it.
  delegate_ = nullptr;
  handler_.reset();
  return true;
}

void KvJoyRocker::hideRocker(bool flag) {
  if (knob_) knob_->setVisible(!flag);
  if (background_) background_->setVisible(!flag);
}

// Right, left, up and down each span 60 degrees and the diagonals 30. (10, 5) has slope 0.5 and is
// right, (10, 10) is right-up, (10, 20) with slope 2 is up. On the left side the slope's sign
// turns over: (-10, 20) gives -2 and is also up. X of zero is handled first because the slope
// divides by it.
int KvJoyRocker::directionOf(float x, float y) {
  if (x == 0) return y > 0 ? eDir_Up : (y < 0 ? eDir_Down : eDir_UnKnow);
  const float s = y / x;
  if (x > 0) {
    if (y == 0 || std::fabs(s) < kTan30) return eDir_Right;
    if (s >= kTan60) return eDir_Up;
    if (s <= -kTan60) return eDir_Down;
    return s > 0 ? eDir_RightUp : eDir_RightDown;
  }
  if (y == 0 || std::fabs(s) < kTan30) return eDir_Left;
  if (s <= -kTan60) return eDir_Up;
  if (s >= kTan60) return eDir_Down;
  return s < 0 ? eDir_LeftUp : eDir_LeftDown;
}

int KvJoyRocker::getDirection() const { return directionOf(current_.x - centre_.x, current_.y - centre_.y); }

float KvJoyRocker::getVelocity() const { return current_.getDistance(centre_); }

void KvJoyRocker::report(int event, int direction) {
  retain();  // the handler may remove the joystick
  if (delegate_) {
    if (event == kRockerDirection)
      delegate_->rockerDirection(this, direction);
    else
      delegate_->rockerFinish(this);
  } else if (auto* scripts = handler_.engine()) {
    scripts->executeJoyRockerDelegate(handler_.get(), event, this, direction);
  }
  release();
}

bool KvJoyRocker::ccTouchBegan(engine::Touch* touch, engine::TouchEvent*) {
  // While one finger holds the joystick a second is refused. The active flag is read only here, so
  // clearing it does not end a touch in progress.
  if (!touch || !active_ || !isVisible() || held_) return false;
  const engine::Point p = convertToNodeSpace(touch->getLocation());
  if (followTouch_) {
    hideRocker(false);
    centre_ = p;
    knob_->setPosition(p);
    background_->setPosition(p);
  } else if (!background_->boundingBox().containsPoint(p)) {
    return false;
  }
  current_ = touchPoint_ = p;
  held_ = true;
  schedule(schedule_selector(KvJoyRocker::updatePos));
  return true;
}

void KvJoyRocker::ccTouchMoved(engine::Touch* touch, engine::TouchEvent*) {
  if (!touch || !held_) return;
  touchPoint_ = convertToNodeSpace(touch->getLocation());
  const engine::Point offset = touchPoint_ - centre_;
  const float distance = offset.getLength();
  // Beyond the radius the offset is shortened but keeps its angle: with radius 50, (60, 80) has
  // length 100 and becomes (30, 40).
  current_ = distance > radius_ ? centre_ + offset * (radius_ / distance) : touchPoint_;
  const engine::Point knob = knob_->getPosition();
  // The knob covers half the remaining way at each move, so it trails the finger; direction and
  // velocity come from the current point, not from the drawn knob.
  knob_->setPosition(knob + (current_ - knob) * 0.5f);
}

void KvJoyRocker::updatePos(float) {
  // The comparison is strict and uses the finger's unshortened position. A joystick that follows
  // the touch starts with the finger on its centre, so it reports nothing until the finger moves.
  if (touchPoint_.getDistance(centre_) > inactiveRadius_) report(kRockerDirection, getDirection());
}

void KvJoyRocker::releaseTouch() {
  if (!held_) return;
  // Cleared before the report, so a handler that removes the joystick comes back through onExit()
  // without a second finish. The points are reset first too, so the direction sent with the finish
  // is eDir_UnKnow.
  held_ = false;
  unschedule(schedule_selector(KvJoyRocker::updatePos));
  current_ = touchPoint_ = centre_;
  knob_->setPosition(centre_);
  if (followTouch_) hideRocker(true);
  report(kRockerFinish, getDirection());
}

void KvJoyRocker::ccTouchEnded(engine::Touch*, engine::TouchEvent*) { releaseTouch(); }

void KvJoyRocker::ccTouchCancelled(engine::Touch*, engine::TouchEvent*) { releaseTouch(); }

void KvJoyRocker::onExit() {
  // The finish handler may drop the last outside reference while the exit is still under way.
  retain();
  releaseTouch();
  KvTouchLayer::onExit();
  release();
}
