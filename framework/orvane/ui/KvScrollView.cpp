/*
 * Scrolls a container node behind a fixed view rectangle, by touch, by inertia, in pages or by
 * animation. A first finger drags and a second one turns the gesture into a pinch; lifting a
 * finger leads to a page snap, a flick or a return into the limits. Immediate moves go through
 * setContentOffset(), which updates the page and reports to the delegate, while animated ones run
 * as an action on the container with a scheduled method reporting alongside. touches_, dragging_
 * and touchMoved_ hold the state of the gesture, and the scheduled methods stop themselves when
 * they find a drag going on. Calls out to delegate or script are bracketed by retain() and
 * release() where the view is still needed afterwards.
 */
#include "framework/orvane/ui/KvScrollView.h"

#include <algorithm>
#include <cmath>

#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/actions/ActionTween.h"
#include "engine/base/Array.h"
#include "engine/base/Log.h"
#include "engine/director/Touch.h"
#include "engine/gl/ScissorStack.h"
#include "engine/script/LuaEngine.h"

using engine::Node;
using engine::Point;
using engine::Rect;
using engine::Size;
namespace scroll = engine::scroll;

namespace {

constexpr float kAnimatedSeconds = 0.15f;
// Marks the scroll action, so that a new animated scroll stops the previous one and leaves other
// actions on the container alone.
constexpr int kAnimatedScrollTag = 0x6b5c0;
constexpr const char* kNoParent = "KvScrollView ccTouchBegan with none parent!!";

float distance(const Point& a, const Point& b) { return std::hypot(a.x - b.x, a.y - b.y); }

}  // namespace

KvScrollView* KvScrollView::create() { return create(Size(200, 200), nullptr); }

KvScrollView* KvScrollView::create(Size size, Node* container) {
  return engine::createInitializedWith<KvScrollView>(
      [&](KvScrollView* view) { return view->initWithViewSize(size, container); });
}

KvScrollView::KvScrollView() = default;

KvScrollView::~KvScrollView() { clearTouches(); }

bool KvScrollView::init() { return initWithViewSize(Size(200, 200), nullptr); }

// Puts the view into its starting state, dropping touches and delegate from any earlier use.
// Without a container it makes an empty node. The container is set before the size, because the
// insets can only be worked out once there is one.
bool KvScrollView::initWithViewSize(Size size, Node* container) {
  if (!KvBaseControl::init()) return false;
  setAnchorPoint(Point(0, 0));
  Node* node = container ? container : Node::create();
  if (!node) return false;
  clearTouches();
  delegate_ = nullptr;
  bounceable_ = clipping_ = true;
  direction_ = kKvScrollViewDirectionBoth;
  touchLength_ = 0;
  setContainer(node);
  setViewSize(size);
  container_->setPosition(Point(0, 0));
  setTouchEnabled(true);
  return true;
}

// Gives back the held touches and stops both scheduled methods, so that a flick does not go on
// when the view enters a scene again.
void KvScrollView::onExit() {
  clearTouches();
  unschedule(schedule_selector(KvScrollView::deaccelerateScrolling));
  unschedule(schedule_selector(KvScrollView::performedAnimatedScroll));
  KvBaseControl::onExit();
}

scroll::Axes KvScrollView::axes() const {
  return scroll::Axes{direction_ == kKvScrollViewDirectionHorizontal || direction_ == kKvScrollViewDirectionBoth,
                      direction_ == kKvScrollViewDirectionVertical || direction_ == kKvScrollViewDirectionBoth};
}

// ---- sizes and offsets

void KvScrollView::setViewSize(Size size) {
  viewSize_ = Size(std::max(0.f, size.width), std::max(0.f, size.height));
  // Calls the base version by name: this class's own setContentSize() sizes the container instead
  // of the view.
  Node::setContentSize(viewSize_);
  updateInset();
}

void KvScrollView::setContainer(Node* container) {
  container_ = scroll::adoptContainer(this, container);
  // Setting the same size again works out the insets for the new container.
  if (container_) setViewSize(viewSize_);
}

void KvScrollView::setDirection(int direction) {
  if (direction != kKvScrollViewDirectionNone && direction != kKvScrollViewDirectionHorizontal &&
      direction != kKvScrollViewDirectionVertical && direction != kKvScrollViewDirectionBoth) {
    engine::logWithPriority(engine::LogPriority::Error, "KvScrollView::setDirection: %d is not a direction", direction);
    return;
  }
  direction_ = direction;
}

void KvScrollView::setContentSize(const Size& size) {
  if (!container_) return;
  container_->setContentSize(size);
  updateInset();
}

const Size& KvScrollView::getContentSize() const {
  static const Size kNone;
  return container_ ? container_->getContentSize() : kNone;
}

Point KvScrollView::minContainerOffset() const {
  if (!container_) return Point();
  return scroll::minOffset(viewSize_, container_->getContentSize(), container_->getScaleX(), container_->getScaleY());
}

// The insets are the limits while dragging or bouncing. They depend on both view and content size,
// so whatever changes either has to call this.
void KvScrollView::updateInset() {
  if (!container_) return;
  maxInset_ = scroll::maxInset(viewSize_);
  minInset_ = scroll::minInset(minContainerOffset(), viewSize_);
}

Point KvScrollView::getContentOffset() const { return container_ ? container_->getPosition() : Point(); }

void KvScrollView::reportScroll() {
  if (!delegate_) return;
  // A listener that scrolls again is told once more afterwards, not from inside its own report.
  if (reporting_ > 0) {
    movedWhileReporting_ = true;
    return;
  }
  retain();
  ++reporting_;
  // Two rounds at most. If the listener scrolls during the first, the nested call only sets
  // movedWhileReporting_, and the second round reports the new position. A listener that scrolls
  // every time is therefore still called just twice, instead of recursing without end. The
  // delegate is tested each round, as it may have been removed in between.
  for (int round = 0; round < 2; ++round) {
    movedWhileReporting_ = false;
    if (delegate_) delegate_->scrollViewDidScroll(this);
    if (!movedWhileReporting_) break;
  }
  --reporting_;
  release();
}

void KvScrollView::setContentOffset(Point offset, bool animated) {
  if (animated) {
    setContentOffsetInDuration(offset, kAnimatedSeconds);
    return;
  }
  if (!container_) return;
  // Only a view that does not bounce is held to the limits here; otherwise the offset is taken as
  // given and relocateContainer() brings the content back later.
  if (!bounceable_) offset = scroll::clampPoint(offset, minContainerOffset(), maxContainerOffset());
  container_->setPosition(offset);
  // Called for its effect on currentPage_, so that a listener told next finds the page up to date.
  getPage();
  reportScroll();
}

void KvScrollView::setContentOffsetInDuration(Point offset, float duration) {
  if (!container_) return;
  container_->stopActionByTag(kAnimatedScrollTag);
  engine::Action* move = engine::Sequence::createWithTwoActions(
      engine::MoveTo::create(std::max(0.f, duration), offset), engine::CallFuncN::create([](Node* moved) {
        // the view may have let the container go meanwhile
        auto* view = dynamic_cast<KvScrollView*>(moved->getParent());
        if (view && view->container_ == moved) view->stoppedAnimatedScroll(moved);
      }));
  move->setTag(kAnimatedScrollTag);
  container_->runAction(move);
  // The action moves the container directly, past setContentOffset(), so the delegate has to be
  // told of the movement from a scheduled method.
  schedule(schedule_selector(KvScrollView::performedAnimatedScroll));
}

void KvScrollView::performedAnimatedScroll(float) {
  if (dragging_) {
    unschedule(schedule_selector(KvScrollView::performedAnimatedScroll));
    return;
  }
  reportScroll();
}

void KvScrollView::stoppedAnimatedScroll(Node*) {
  retain();
  unschedule(schedule_selector(KvScrollView::performedAnimatedScroll));
  if (delegate_) delegate_->scrollViewDidAnimateScrollEnd(this);
  if (handler_) {
    send(5, Point(0, 0));
    getPage();
  }
  release();
}

// ---- zoom

void KvScrollView::setZoomScale(float scale) {
  if (!container_ || scale == container_->getScale()) return;
  const Point centre = touchLength_ == 0 ? convertToWorldSpace(Point(viewSize_.width / 2, viewSize_.height / 2))
                                         : touchPoint_;
  // Remembers which point of the content lies at the centre, then looks where scaling has put it;
  // the difference is added to the offset. If the point went from 100 to 120, the container moves
  // by -20.
  const Point inContainer = container_->convertToNodeSpace(centre);
  container_->setScale(scroll::clampAxis(scale, 1.f, 1.f));
  const Point back = container_->convertToWorldSpace(inContainer);
  if (delegate_) delegate_->scrollViewDidZoom(this);
  setContentOffset(container_->getPosition() + (centre - back), false);
}

void KvScrollView::setZoomScale(float scale, bool animated) {
  if (animated) {
    setZoomScaleInDuration(scale, kAnimatedSeconds);
  } else {
    setZoomScale(scale);
  }
}

float KvScrollView::getZoomScale() const { return container_ ? container_->getScale() : 1.f; }

void KvScrollView::setZoomScaleInDuration(float scale, float duration) {
  if (duration <= 0) {
    setZoomScale(scale);
    return;
  }
  if (!container_ || scale == getZoomScale()) return;
  // Each step goes through setZoomScale(), so it is centred and reported like a direct change. The
  // action runs on the view itself, which is why the callback can hold this.
  runAction(engine::ActionTween::create(duration, getZoomScale(), scale, [this](float s) { setZoomScale(s); }));
}

bool KvScrollView::isNodeVisible(Node* node) const {
  return scroll::showsInView(getContentOffset(), getZoomScale(), viewSize_, node);
}

void KvScrollView::pause(engine::Object*) { scroll::pauseContainer(container_); }

void KvScrollView::resume(engine::Object*) { scroll::resumeContainer(container_); }

// ---- paging

Size KvScrollView::usedPageSize() const {
  // A page size counts only when both extents are set; with either at 0 a page is as large as the
  // view.
  return pageSize_.width != 0 && pageSize_.height != 0 ? pageSize_ : viewSize_;
}

// Picks the page to rest on from where the gesture began. With pages 200 wide, a start at -200 and
// the content now at -270, the 70 moved exceed the threshold of 60, so the result is page offset
// -400; at -250 it goes back to -200. For the directions both and none the offset is returned
// unchanged.
Point KvScrollView::getPageOffset(Point offset) const {
  const Size page = usedPageSize();
  auto step = [](double start, double now, double extent) {
    const double threshold = 0.3 * extent;
    return start - now > threshold ? -1 : (now - start > threshold ? 1 : 0);
  };
  // A page of no extent has no pages to snap to: the offset stays.
  if (direction_ == kKvScrollViewDirectionHorizontal && static_cast<int>(page.width) != 0) {
    const double s = startOffset_.x;
    // The division is done in whole numbers, so the guard above tests the truncated width: a page
    // 0.5 wide would otherwise divide by zero.
    const int k = static_cast<int>(s) / static_cast<int>(page.width) + step(s, offset.x, page.width);
    offset.x = static_cast<float>(k) * page.width;
    const float lowest = -(getContentSize().width - viewSize_.width);
    if (offset.x > 0) {
      offset.x = 0;
    } else if (offset.x < lowest) {
      offset.x = lowest;
    }
  } else if (direction_ == kKvScrollViewDirectionVertical && page.height != 0) {
    const double s = startOffset_.y;
    const int k = static_cast<int>(s / page.height) + step(s, offset.y, page.height);
    offset.y = static_cast<float>(k) * page.height;
  }
  return offset;
}

int KvScrollView::getPage() {
  const Size page = usedPageSize();
  const bool horizontal = direction_ == kKvScrollViewDirectionHorizontal;
  const int extent = static_cast<int>(horizontal ? page.width : page.height);
  const Point at = getContentOffset();
  // Offsets run negative as the content moves on, hence the sign: at -450 with pages of 200 this
  // gives 2. The division drops the rest, so a page counts once it is fully reached.
  currentPage_ = extent == 0 ? 0 : -static_cast<int>(horizontal ? at.x : at.y) / extent;
  return currentPage_;
}

// Jumps without animation and without telling the delegate. Page 2 of width 200 puts the container
// at X -400, with the other axis at 0. Negative pages and the current page are ignored; there is
// no upper bound.
void KvScrollView::setCurrentPage(int page) {
  if (page < 0 || page == currentPage_ || !container_) return;
  const Size size = usedPageSize();
  if (direction_ == kKvScrollViewDirectionHorizontal) {
    container_->setPosition(Point(-static_cast<float>(page) * size.width, 0));
  } else {
    container_->setPosition(Point(0, -static_cast<float>(page) * size.height));
  }
  currentPage_ = page;
}

void KvScrollView::setPageEnable(bool enable) {
  pageEnabled_ = enable;
  if (container_) container_->setPosition(getPageOffset(container_->getPosition()));
  // Fixes the page size at the present view size, so a later setViewSize() does not change it.
  if (pageSize_.width == 0 || pageSize_.height == 0) pageSize_ = viewSize_;
}

void KvScrollView::snap() { setContentOffset(getPageOffset(getContentOffset()), true); }

// ---- touches

Rect KvScrollView::viewRectInWorld() const { return scroll::rectInWorld(this, viewSize_); }

void KvScrollView::send(int event, const Point& point) {
  engine::LuaEngine* scripts = handler_.engine();
  if (!scripts) return;
  retain();
  scripts->executeKvScrollView(handler_.get(), this, event, point.x, point.y);
  release();
}

// Gives back the reference taken in ccTouchBegan(); a touch the view does not hold is ignored. The
// flags are reset only with the last finger. After a pinch dragging_ is therefore still false, and
// the finger that remains does not start to drag the content.
void KvScrollView::releaseTouch(engine::Touch* touch) {
  auto held = std::find(touches_.begin(), touches_.end(), touch);
  if (held == touches_.end()) return;
  touches_.erase(held);
  touch->release();
  if (touches_.empty()) {
    dragging_ = false;
    touchMoved_ = false;
  }
}

void KvScrollView::clearTouches() {
  for (engine::Touch* t : touches_) t->release();
  touches_.clear();
  dragging_ = false;
  touchMoved_ = false;
}

// Accepts a touch inside the view rectangle. Once a drag has really moved, touchMoved_ keeps a
// second finger out, so a drag cannot turn into a pinch halfway.
bool KvScrollView::ccTouchBegan(engine::Touch* touch, engine::TouchEvent*) {
  if (!isVisible() || !touch) return false;
  if (!getParent()) {
    engine::logWithPriority(engine::LogPriority::Warn, "%s", kNoParent);
    return false;
  }
  // Two fingers at most: a third is not the view's.
  if (touches_.size() >= 2 || touchMoved_ || !viewRectInWorld().containsPoint(touch->getLocation())) return false;
  if (std::find(touches_.begin(), touches_.end(), touch) == touches_.end()) {
    touch->retain();
    touches_.push_back(touch);
  }
  // A finger put down stops a flick that is still running.
  unschedule(schedule_selector(KvScrollView::deaccelerateScrolling));
  if (touches_.size() == 1) {
    touchPoint_ = convertToNodeSpace(touch->getLocation());
    touchMoved_ = false;
    dragging_ = true;
    scrollDistance_ = Point();
    touchLength_ = 0;
    // getPageOffset() measures the gesture from here.
    startOffset_ = getContentOffset();
  } else {
    // The midpoint and the distance between the fingers are the base of the pinch. The distance is
    // taken in the container's space, and ccTouchMoved() has to measure it in the same way for the
    // ratio to mean anything.
    touchPoint_ = convertToNodeSpace((touches_[0]->getLocation() + touches_[1]->getLocation()) * 0.5f);
    touchLength_ = container_ ? distance(container_->convertToNodeSpace(touches_[0]->getLocation()),
                                         container_->convertToNodeSpace(touches_[1]->getLocation()))
                              : 0.f;
    dragging_ = false;
  }
  retain();
  const Point point = touchPoint_;
  if (delegate_) delegate_->scrollViewTouchBegin(this, point);
  send(2, point);
  release();
  return true;
}

void KvScrollView::ccTouchMoved(engine::Touch* touch, engine::TouchEvent*) {
  if (!isVisible()) return;
  if (!getParent()) {
    engine::logWithPriority(engine::LogPriority::Warn, "%s", kNoParent);
    return;
  }
  if (std::find(touches_.begin(), touches_.end(), touch) == touches_.end()) return;
  retain();
  if (touches_.size() == 1 && dragging_) {
    const Point newPoint = convertToNodeSpace(touches_[0]->getLocation());
    const Point move = newPoint - touchPoint_;
    // Counts as movement only above 2 units within one event: a step of (1, 1) gives 2 and does
    // not, (2, 1) gives 5 and does. Once set, the flag stays until the last finger is lifted.
    if (move.x * move.x + move.y * move.y > 4.f) touchMoved_ = true;
    // Updated even when the finger is outside the view, where nothing scrolls, so that the content
    // does not jump when it comes back in.
    touchPoint_ = newPoint;
    if (viewRectInWorld().containsPoint(touches_[0]->getLocation()) && container_) {
      const scroll::Step step = scroll::drag(getContentOffset(), move, axes(), minInset_, maxInset_);
      // The last step is kept as the starting speed for deaccelerateScrolling().
      scrollDistance_ = step.distance;
      setContentOffset(step.position, false);
    }
  } else if (touches_.size() == 2 && !dragging_ && container_ && touchLength_ > 0) {
    const float now = distance(container_->convertToNodeSpace(touches_[0]->getLocation()),
                               container_->convertToNodeSpace(touches_[1]->getLocation()));
    setZoomScale(getZoomScale() * now / touchLength_);
  }
  const Point point = touchPoint_;
  // The delegate hears only of real movement, while the script gets every move event.
  if (touchMoved_ && delegate_) delegate_->scrollViewTouchMove(this, point);
  send(3, point);
  release();
}

// Chooses how the content comes to rest: paging snaps, a moved single finger with autoScroll_
// starts the inertia, and anything else goes back into the limits. A hidden view skips all this
// but still gives the touch back.
void KvScrollView::ccTouchEnded(engine::Touch* touch, engine::TouchEvent*) {
  if (std::find(touches_.begin(), touches_.end(), touch) == touches_.end()) return;
  retain();
  if (isVisible()) {
    const Point point = convertToNodeSpace(touches_[0]->getLocation());
    bool notify = true;
    if (pageEnabled_) {
      snap();
    } else if (touches_.size() == 1 && touchMoved_ && autoScroll_) {
      schedule(schedule_selector(KvScrollView::deaccelerateScrolling));
      notify = false;  // a flick is still moving: no end yet
    } else {
      relocateContainer(true);  // out of the bounce margin
    }
    if (notify) {
      if (delegate_) delegate_->scrollViewTouchEnd(this, point);
      send(4, point);
    }
  }
  // Comes last, because the code above still needs touches_ and touchMoved_. It also clears
  // dragging_ before the methods scheduled above first run; with the flag still set they would
  // stop at once.
  releaseTouch(touch);
  release();
}

void KvScrollView::ccTouchCancelled(engine::Touch* touch, engine::TouchEvent*) {
  releaseTouch(touch);  // also when hidden: a touch kept forever would block the next ones
}

void KvScrollView::setTouchEnabled(bool enabled) {
  KvBaseControl::setTouchEnabled(enabled);
  // Touches kept here would go on counting towards the two that ccTouchBegan() allows.
  if (!enabled) clearTouches();
}

// ---- inertia

void KvScrollView::deaccelerateScrolling(float) {
  if (dragging_ || !container_) {
    unschedule(schedule_selector(KvScrollView::deaccelerateScrolling));
    return;
  }
  // A bouncing view may run on into the inset margin; one that does not bounce stops at the
  // content limits.
  const Point lo = bounceable_ ? minInset_ : minContainerOffset();
  const Point hi = bounceable_ ? maxInset_ : maxContainerOffset();
  const scroll::Step step = scroll::inertia(getContentOffset(), scrollDistance_, axes(), lo, hi);
  scrollDistance_ = step.distance;
  retain();
  setContentOffset(step.position, false);
  if (step.done) {
    unschedule(schedule_selector(KvScrollView::deaccelerateScrolling));
    // The flick may have ended in the margin, so the content is now brought back inside.
    relocateContainer(true);
  }
  release();
}

void KvScrollView::relocateContainer(bool animated) {
  const Point now = getContentOffset();
  const Point inside = scroll::relocate(now, axes(), minContainerOffset(), maxContainerOffset());
  // Nothing is started when the content is already inside, so no animation end is reported either.
  if (inside != now) setContentOffset(inside, animated);
}

// ---- children and drawing

void KvScrollView::addChild(Node* child, int zOrder, int tag) {
  if (!child) return;
  // The container itself goes under the view, as does a child added while there is none; the rest
  // go into the container and scroll with it.
  if (child == container_ || !container_) {
    Node::addChild(child, zOrder, tag);
  } else {
    container_->addChild(child, zOrder, tag);
  }
}

void KvScrollView::beforeDraw() {
  // Remembers whether a clip was pushed, so that afterDraw() pops exactly then, even if clipping_
  // or the parent changes while the children are drawn.
  clipped_ = clipping_ && getParent();
  if (clipped_) engine::ScissorStack::sharedStack()->push(viewRectInWorld());
}

void KvScrollView::afterDraw() {
  // Back to the clip of the views around this one, not to no clip at all.
  if (clipped_) engine::ScissorStack::sharedStack()->pop();
  clipped_ = false;
}

void KvScrollView::visit() {
  if (!isVisible()) return;
  beforeDraw();
  KvBaseControl::visit();
  afterDraw();
  // Layers inside take touches only while they show in the view.
  if (engine::Array* children = getChildren()) {
    const Rect view(0, 0, viewSize_.width, viewSize_.height);
    for (engine::Object* o : children->data()) {
      auto* layer = dynamic_cast<engine::Layer*>(o);
      if (!layer || !layer->isVisible()) continue;
      const Rect box = layer->boundingBox();
      const bool shows =
          view.containsPoint(box.origin) || view.containsPoint(Point(box.origin.x, box.origin.y - box.size.height));
      // Set only when the state differs, so that a layer is not switched again on every visit.
      if (layer->isTouchEnabled() != shows) layer->setTouchEnabled(shows);
    }
  }
}
