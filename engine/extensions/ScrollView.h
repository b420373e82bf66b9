// A clipped viewport onto a larger container node: one finger drags the container on the view's
// axes, a flick carries on with inertia, and the container bounces back inside its bounds. Placed by
// its bottom-left corner; its view size is its own content size. Leans on the shared scroll maths,
// the touch dispatcher (priority -128, swallowing) and the scissor stack for clipping.
#pragma once

#include <vector>

#include "engine/extensions/ScrollContainer.h"
#include "engine/extensions/ScrollMath.h"
#include "engine/extensions/ScrollViewDelegate.h"
#include "engine/scene/Layer.h"

namespace engine {

enum {
  kScrollViewDirectionNone = -1,
  kScrollViewDirectionHorizontal = 0,
  kScrollViewDirectionVertical = 1,
  kScrollViewDirectionBoth = 2,
};

class ScrollView : public Layer {
 public:
  // A 200 x 200 view over a new empty container.
  static ScrollView* create();
  // A null container gets a new empty node.
  static ScrollView* create(const Size& size, Node* container);
  ~ScrollView() override;
  bool init() override;
  bool initWithViewSize(const Size& size, Node* container);
  void onExit() override;

  void setContentOffset(const Point& offset, bool animated);
  Point getContentOffset() const;
  void setContentOffsetInDuration(const Point& offset, float duration);
  // The zoom limits are both 1: the container keeps its scale.
  void setZoomScale(float scale);
  void setZoomScale(float scale, bool animated);
  float getZoomScale() const;
  void setZoomScaleInDuration(float scale, float duration);
  Point minContainerOffset() const;
  Point maxContainerOffset() const;
  bool isNodeVisible(Node* node) const;
  void pause(Object* sender);
  void resume(Object* sender);
  bool isDragging() const { return dragging_; }
  bool isTouchMoved() const { return touchMoved_; }
  bool isBounceable() const { return bounceable_; }
  void setBounceable(bool bounceable) { bounceable_ = bounceable; }
  Size getViewSize() const { return viewSize_; }
  void setViewSize(const Size& size);
  Node* getContainer() const { return container_; }
  // Replaces every child of the view with the node (null: the view is left empty).
  void setContainer(Node* container);
  int getDirection() const { return direction_; }
  // Values outside -1..2 are refused with one log line.
  void setDirection(int direction);
  ScrollViewDelegate* getDelegate() const { return delegate_; }
  // Not owned: the owner clears it before it goes.
  void setDelegate(ScrollViewDelegate* delegate) { delegate_ = delegate; }

  bool ccTouchBegan(Touch* touch, TouchEvent* event) override;
  void ccTouchMoved(Touch* touch, TouchEvent* event) override;
  void ccTouchEnded(Touch* touch, TouchEvent* event) override;
  void ccTouchCancelled(Touch* touch, TouchEvent* event) override;

  // The container's size (the scrolled content), not the view's.
  void setContentSize(const Size& size) override;
  const Size& getContentSize() const;
  void updateInset();
  bool isClippingToBounds() const { return clipping_; }
  void setClippingToBounds(bool clipping) { clipping_ = clipping; }
  void visit() override;
  // The container itself joins the view; any other node joins the container.
  void addChild(Node* child, int zOrder, int tag) override;
  using Node::addChild;
  void setTouchEnabled(bool enabled) override;

  // The view's rectangle in world space.
  Rect viewRectInWorld() const;
  int heldTouchCount() const { return static_cast<int>(touches_.size()); }

 protected:
  // An animated offset change reached its end (views built on this one add their own report).
  virtual void stoppedAnimatedScroll();

 private:
  scroll::Axes axes() const;
  void deaccelerateScrolling(float dt);
  void performedAnimatedScroll(float dt);
  void relocateContainer(bool animated);
  void clearTouches();

  Node* container_ = nullptr;  // a child of the view, not retained apart
  Size viewSize_;
  int direction_ = kScrollViewDirectionBoth;
  bool bounceable_ = true;
  bool clipping_ = true;
  bool dragging_ = false;
  bool touchMoved_ = false;
  Point touchPoint_;
  Point scrollDistance_;
  Point minInset_, maxInset_;
  std::vector<Touch*> touches_;  // retained while held
  ScrollViewDelegate* delegate_ = nullptr;
};

}  // namespace engine
