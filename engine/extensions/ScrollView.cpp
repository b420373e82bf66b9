/*
 * Turns touches into container positions. A touch that begins inside the view is held in touches_,
 * its moves go through scroll::drag to setContentOffset, and the last applied distance stays in
 * scrollDistance_ to feed one inertia step per frame after the finger lifts. When inertia settles,
 * relocateContainer slides the container back to its real bounds with a tagged action. The bounce
 * limits are cached, so a change of view size, content size or container has to pass through
 * updateInset.
 */
#include "engine/extensions/ScrollView.h"

#include <algorithm>

#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/actions/ActionTween.h"
#include "engine/base/Log.h"
#include "engine/gl/ScissorStack.h"

namespace engine {

namespace {
constexpr float kAnimatedScrollSeconds = 0.15f;
// Marks the move on the container, so that a new move can find and stop the one before it.
constexpr int kAnimatedScrollTag = 0x5c011;
}  // namespace

ScrollView* ScrollView::create() { return create(Size(200, 200), nullptr); }

ScrollView* ScrollView::create(const Size& size, Node* container) {
  return createInitializedWith<ScrollView>([&](ScrollView* v) { return v->initWithViewSize(size, container); });
}

ScrollView::~ScrollView() { clearTouches(); }

bool ScrollView::init() { return initWithViewSize(Size(200, 200), nullptr); }

bool ScrollView::initWithViewSize(const Size& size, Node* container) {
  if (!Layer::init()) return false;
  setTouchPriority(-128);
  setAnchorPoint(Point(0, 0));
  Node* node = container ? container : Node::create();
  if (!node) return false;
  // This measures the bounce limits with the view size held so far; setViewSize below measures
  // them again with the requested one.
  setContainer(node);
  setViewSize(size);
  Layer::setTouchEnabled(true);
  return true;
}

// Releases the held touches and removes both per-frame callbacks, so a view that comes back has no
// finger down and no inertia running.
void ScrollView::onExit() {
  clearTouches();
  unschedule(schedule_selector(ScrollView::deaccelerateScrolling));
  unschedule(schedule_selector(ScrollView::performedAnimatedScroll));
  Layer::onExit();
}

scroll::Axes ScrollView::axes() const {
  return scroll::Axes{direction_ == kScrollViewDirectionHorizontal || direction_ == kScrollViewDirectionBoth,
                      direction_ == kScrollViewDirectionVertical || direction_ == kScrollViewDirectionBoth};
}

void ScrollView::setContentOffset(const Point& offset, bool animated) {
  if (animated) {
    setContentOffsetInDuration(offset, kAnimatedScrollSeconds);
    return;
  }
  if (!container_) return;
  Point target = offset;
  // With bounce on the offset is taken as given, because drags and inertia may leave the container
  // past its real bounds for a while.
  if (!bounceable_) target = scroll::clampPoint(offset, minContainerOffset(), maxContainerOffset());
  container_->setPosition(target);
  if (delegate_) delegate_->scrollViewDidScroll(this);
}

Point ScrollView::getContentOffset() const { return container_ ? container_->getPosition() : Point(); }

void ScrollView::setContentOffsetInDuration(const Point& offset, float duration) {
  if (!container_) return;
  // Two moves running together would both set the container's position.
  container_->stopActionByTag(kAnimatedScrollTag);
  Action* move = Sequence::createWithTwoActions(MoveTo::create(std::max(0.f, duration), offset),
                                                CallFuncN::create([](Node* moved) {
                                                  // the view may have let the container go meanwhile
                                                  auto* view = dynamic_cast<ScrollView*>(moved->getParent());
                                                  if (view && view->container_ == moved) view->stoppedAnimatedScroll();
                                                }));
  move->setTag(kAnimatedScrollTag);
  container_->runAction(move);
  schedule(schedule_selector(ScrollView::performedAnimatedScroll));
}

void ScrollView::performedAnimatedScroll(float) {
  // Drag steps already report through setContentOffset, so the per-frame report ends here.
  if (dragging_) {
    unschedule(schedule_selector(ScrollView::performedAnimatedScroll));
    return;
  }
  if (delegate_) delegate_->scrollViewDidScroll(this);
}

void ScrollView::stoppedAnimatedScroll() {
  // The per-frame report stops first, then one last report gives the final offset.
  unschedule(schedule_selector(ScrollView::performedAnimatedScroll));
  if (delegate_) delegate_->scrollViewDidScroll(this);
}

void ScrollView::setZoomScale(float scale) {
  if (!container_) return;
  const float clamped = scroll::clampAxis(scale, 1.f, 1.f);
  // The delegate hears only of real changes: asking for 2.5 is clamped to 1, which does nothing on
  // a container already at 1.
  if (clamped == container_->getScale()) return;
  container_->setScale(clamped);
  if (delegate_) delegate_->scrollViewDidZoom(this);
}

void ScrollView::setZoomScale(float scale, bool animated) {
  if (animated) {
    setZoomScaleInDuration(scale, kAnimatedScrollSeconds);
  } else {
    setZoomScale(scale);
  }
}

float ScrollView::getZoomScale() const { return container_ ? container_->getScale() : 1.f; }

void ScrollView::setZoomScaleInDuration(float scale, float duration) {
  if (duration <= 0 || !container_) {
    setZoomScale(scale);
    return;
  }
  if (scale == getZoomScale()) return;
  // The view runs the tween, and each value goes through setZoomScale and its limits.
  runAction(ActionTween::create(duration, getZoomScale(), scale, [this](float s) { setZoomScale(s); }));
}

Point ScrollView::minContainerOffset() const {
  if (!container_) return Point();
  return scroll::minOffset(viewSize_, container_->getContentSize(), container_->getScaleX(), container_->getScaleY());
}

Point ScrollView::maxContainerOffset() const { return Point(0, 0); }

bool ScrollView::isNodeVisible(Node* node) const {
  return scroll::showsInView(getContentOffset(), getZoomScale(), viewSize_, node);
}

void ScrollView::pause(Object*) { scroll::pauseContainer(container_); }

void ScrollView::resume(Object*) { scroll::resumeContainer(container_); }

void ScrollView::setViewSize(const Size& size) {
  viewSize_ = Size(std::max(0.f, size.width), std::max(0.f, size.height));
  // The base class is named because this class's own setContentSize resizes the container instead.
  Layer::setContentSize(viewSize_);
  updateInset();
}

void ScrollView::setContainer(Node* container) {
  container_ = scroll::adoptContainer(this, container);
  // Sets the same view size again, only to recompute the bounce limits for the new container.
  if (container_) setViewSize(viewSize_);
}

void ScrollView::setDirection(int direction) {
  if (direction < kScrollViewDirectionNone || direction > kScrollViewDirectionBoth) {
    logWithPriority(LogPriority::Error, "ScrollView::setDirection: %d is not a direction (-1..2)", direction);
    return;
  }
  direction_ = direction;
}

void ScrollView::setContentSize(const Size& size) {
  if (!container_) return;
  container_->setContentSize(size);
  updateInset();
}

const Size& ScrollView::getContentSize() const {
  // Returned by reference, so it has to outlive the call.
  static const Size kNone;
  return container_ ? container_->getContentSize() : kNone;
}

void ScrollView::updateInset() {
  if (!container_) return;
  maxInset_ = scroll::maxInset(viewSize_);
  // A 500-wide container at scale 1 in a 200-wide view has a lowest offset of -300 and can be
  // pulled from -340 to 40.
  minInset_ = scroll::minInset(minContainerOffset(), viewSize_);
}

Rect ScrollView::viewRectInWorld() const { return scroll::rectInWorld(this, viewSize_); }

void ScrollView::visit() {
  // Decided once, so push and pop stay paired even if visiting changes the view's state.
  const bool clip = clipping_ && isVisible() && getParent();
  if (clip) ScissorStack::sharedStack()->push(viewRectInWorld());
  Layer::visit();
  if (clip) ScissorStack::sharedStack()->pop();
}

void ScrollView::addChild(Node* child, int zOrder, int tag) {
  if (!child) return;
  if (child == container_ || !container_) {
    Layer::addChild(child, zOrder, tag);
  } else {
    container_->addChild(child, zOrder, tag);
  }
}

void ScrollView::setTouchEnabled(bool enabled) {
  Layer::setTouchEnabled(enabled);
  if (!enabled) clearTouches();
}

// Gives back the retain that ccTouchBegan took on each touch; the container stays where it is.
void ScrollView::clearTouches() {
  for (Touch* t : touches_) t->release();
  touches_.clear();
  dragging_ = false;
  touchMoved_ = false;
}

bool ScrollView::ccTouchBegan(Touch* touch, TouchEvent*) {
  if (!isVisible() || !touch) return false;
  if (!getParent()) {
    logWithPriority(LogPriority::Warn, "ScrollView::ccTouchBegan: the view has no parent");
    return false;
  }
  if (touches_.size() >= 2 || !viewRectInWorld().containsPoint(touch->getLocation())) return false;
  // One retain per held touch, matched by one release when it ends, is cancelled or is cleared.
  if (std::find(touches_.begin(), touches_.end(), touch) == touches_.end()) {
    touch->retain();
    touches_.push_back(touch);
  }
  // A new finger catches a container that is still coasting.
  unschedule(schedule_selector(ScrollView::deaccelerateScrolling));
  if (touches_.size() == 1) {
    touchPoint_ = convertToNodeSpace(touch->getLocation());
    touchMoved_ = false;
    dragging_ = true;
    scrollDistance_ = Point();
  } else {
    // A second finger ends the drag, and lifting one of the two does not restart it.
    dragging_ = false;
  }
  return true;
}

void ScrollView::ccTouchMoved(Touch* touch, TouchEvent*) {
  if (!isVisible() || !getParent()) return;
  if (std::find(touches_.begin(), touches_.end(), touch) == touches_.end()) return;
  if (touches_.size() != 1 || !dragging_ || direction_ == kScrollViewDirectionNone) return;
  const Point newPoint = convertToNodeSpace(touches_[0]->getLocation());
  const Point move = newPoint - touchPoint_;
  // Squared lengths avoid a root: a single move of more than 2 points counts, so (1, 2) gives 5
  // and passes while (2, 0) gives 4 and does not.
  if (move.x * move.x + move.y * move.y > 4.f) touchMoved_ = true;
  // Updated before the bounds test below, so a finger that leaves the view and returns does not
  // make the container jump by the whole way travelled outside.
  touchPoint_ = newPoint;
  if (!viewRectInWorld().containsPoint(touches_[0]->getLocation())) return;
  const Point lo = bounceable_ ? minInset_ : minContainerOffset();
  const Point hi = bounceable_ ? maxInset_ : maxContainerOffset();
  const scroll::Step step = scroll::drag(getContentOffset(), move, axes(), lo, hi);
  scrollDistance_ = step.distance;
  setContentOffset(step.position, false);
}

void ScrollView::ccTouchEnded(Touch* touch, TouchEvent*) {
  auto held = std::find(touches_.begin(), touches_.end(), touch);
  if (held == touches_.end()) return;
  // Tested before the touch is erased, so a size of 1 means the last finger is lifting. dragging_
  // is then cleared below, before the first inertia frame, which would otherwise stop at once.
  if (isVisible() && touches_.size() == 1 && touchMoved_) {
    schedule(schedule_selector(ScrollView::deaccelerateScrolling));
  } else if (isVisible()) {
    relocateContainer(true);
  }
  touches_.erase(held);
  touch->release();
  if (touches_.empty()) {
    dragging_ = false;
    touchMoved_ = false;
  }
}

void ScrollView::ccTouchCancelled(Touch* touch, TouchEvent*) {
  auto held = std::find(touches_.begin(), touches_.end(), touch);
  if (held == touches_.end()) return;
  touches_.erase(held);
  touch->release();
  if (touches_.empty()) {
    dragging_ = false;
    touchMoved_ = false;
    // A cancelled touch starts no inertia; the container only returns to its bounds once no finger
    // is left.
    relocateContainer(true);
  }
}

// Ignores the elapsed time: each call is one inertia step, so the distance is a speed per frame.
void ScrollView::deaccelerateScrolling(float) {
  if (dragging_ || !container_) {
    unschedule(schedule_selector(ScrollView::deaccelerateScrolling));
    return;
  }
  // The same limits as in ccTouchMoved, so with bounce on a flick may coast past the real bounds.
  const Point lo = bounceable_ ? minInset_ : minContainerOffset();
  const Point hi = bounceable_ ? maxInset_ : maxContainerOffset();
  const scroll::Step step = scroll::inertia(getContentOffset(), scrollDistance_, axes(), lo, hi);
  scrollDistance_ = step.distance;
  setContentOffset(step.position, false);
  if (step.done) {
    unschedule(schedule_selector(ScrollView::deaccelerateScrolling));
    relocateContainer(true);
  }
}

void ScrollView::relocateContainer(bool animated) {
  const Point now = getContentOffset();
  // Measured against the real bounds, not the bounce limits: with a range of -300 to 0, an offset
  // of 30 goes back to 0 and -340 to -300, while -120 stays and nothing is reported.
  const Point inside = scroll::relocate(now, axes(), minContainerOffset(), maxContainerOffset());
  if (inside != now) setContentOffset(inside, animated);
}

}  // namespace engine
