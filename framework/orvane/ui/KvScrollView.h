// The game's clipped viewport onto a larger container: one finger drags it, a flick carries on with
// inertia, paging snaps to whole pages, and bounds hold hard or with a bounce margin (the drag,
// inertia and bounce maths and the container plumbing are the engine scroll view's,
// engine/extensions/ScrollMath.h and ScrollContainer.h). Reports
// to a native delegate and to a script handler(view, event, x, y): 2 touch began, 3 moved,
// 4 ended, 5 animated scroll done. Callbacks may scroll or remove the view. Engine thread only.
#pragma once

#include <vector>

#include "engine/extensions/ScrollContainer.h"
#include "engine/extensions/ScrollMath.h"
#include "engine/script/ScriptHandler.h"
#include "framework/orvane/ui/KvBaseControl.h"
#include "framework/orvane/ui/KvScrollViewDelegate.h"

enum {
  kKvScrollViewDirectionNone = -1,
  kKvScrollViewDirectionHorizontal = 1,
  kKvScrollViewDirectionVertical = 2,
  kKvScrollViewDirectionBoth = 4,
};

enum {
  kKvScrollViewFillTopDown = 0,
  kKvScrollViewFillBottomUp = 1,
};

class KvScrollView : public KvBaseControl {
 public:
  // A 200 x 200 view over a new empty container.
  static KvScrollView* create();
  static KvScrollView* node() { return create(); }
  // A null container gets a new empty node.
  static KvScrollView* create(engine::Size size, engine::Node* container);
  static KvScrollView* viewWithViewSize(engine::Size size, engine::Node* container) { return create(size, container); }
  KvScrollView();
  ~KvScrollView() override;
  bool init() override;
  bool initWithViewSize(engine::Size size, engine::Node* container);
  void onExit() override;

  void setContentOffset(engine::Point offset, bool animated = false);
  engine::Point getContentOffset() const;
  void setContentOffsetInDuration(engine::Point offset, float duration);
  // The zoom limits are both 1.
  void setZoomScale(float scale);
  void setZoomScale(float scale, bool animated);
  float getZoomScale() const;
  void setZoomScaleInDuration(float scale, float duration);
  engine::Point minContainerOffset() const;
  engine::Point maxContainerOffset() const { return engine::Point(0, 0); }
  bool isNodeVisible(engine::Node* node) const;
  void pause(engine::Object* sender);
  void resume(engine::Object* sender);
  bool isDragging() const { return dragging_; }
  bool isTouchMoved() const { return touchMoved_; }
  bool isBounceable() const { return bounceable_; }
  void setBounceable(bool bounceable) { bounceable_ = bounceable; }
  engine::Size getViewSize() const { return viewSize_; }
  void setViewSize(engine::Size size);
  engine::Node* getContainer() const { return container_; }
  // Replaces every child of the view with the node (null: the view is left empty).
  void setContainer(engine::Node* container);
  int getDirection() const { return direction_; }
  // Only -1, 1, 2 and 4 are directions; anything else is refused with one log line.
  void setDirection(int direction);
  KvScrollViewDelegate* getDelegate() const { return delegate_; }
  // Not owned: the owner clears it before it goes.
  void setDelegate(KvScrollViewDelegate* delegate) { delegate_ = delegate; }

  bool ccTouchBegan(engine::Touch* touch, engine::TouchEvent* event) override;
  void ccTouchMoved(engine::Touch* touch, engine::TouchEvent* event) override;
  void ccTouchEnded(engine::Touch* touch, engine::TouchEvent* event) override;
  void ccTouchCancelled(engine::Touch* touch, engine::TouchEvent* event) override;

  // The container's size (the scrolled content), not the view's.
  void setContentSize(const engine::Size& size) override;
  const engine::Size& getContentSize() const;
  void updateInset();
  bool isClippingToBounds() const { return clipping_; }
  void setClippingToBounds(bool clipping) { clipping_ = clipping; }
  void visit() override;
  // The container itself joins the view; any other node joins the container.
  void addChild(engine::Node* child, int zOrder, int tag) override;
  using engine::Node::addChild;
  void setTouchEnabled(bool enabled) override;

  void setPageEnable(bool enable);
  // The page the container is on (also stored as the current page).
  int getPage();
  // Moves at once, without telling anyone; negative pages are refused.
  void setCurrentPage(int page);
  void setHandler(engine::ScriptHandler handler) { handler_ = std::move(handler); }
  bool getAutoScroll() const { return autoScroll_; }
  void setAutoScroll(bool autoScroll) { autoScroll_ = autoScroll; }
  void setPageSize(engine::Size size) { pageSize_ = size; }
  engine::Size getPageSize() const { return pageSize_; }

  // The offset a release at offset snaps to: the next or previous page past 30% of a page.
  engine::Point getPageOffset(engine::Point offset) const;
  void relocateContainer(bool animated);
  void deaccelerateScrolling(float dt);
  void performedAnimatedScroll(float dt);
  void stoppedAnimatedScroll(engine::Node* node);
  void beforeDraw();
  void afterDraw();
  // The view's rectangle in world space.
  engine::Rect viewRectInWorld() const;
  int heldTouchCount() const { return static_cast<int>(touches_.size()); }
  float touchLength() const { return touchLength_; }

 private:
  engine::scroll::Axes axes() const;
  engine::Size usedPageSize() const;
  void reportScroll();
  void send(int event, const engine::Point& point);
  void releaseTouch(engine::Touch* touch);
  void clearTouches();
  void snap();

  engine::Node* container_ = nullptr;  // a child of the view
  engine::Size viewSize_;
  int direction_ = kKvScrollViewDirectionBoth;
  bool bounceable_ = true;
  bool clipping_ = true;
  bool autoScroll_ = true;
  bool dragging_ = false;
  bool touchMoved_ = false;
  bool clipped_ = false;  // beforeDraw pushed a scissor rectangle
  std::vector<engine::Touch*> touches_;  // retained while held
  engine::Point touchPoint_;
  float touchLength_ = 0;
  engine::Point scrollDistance_;
  engine::Point minInset_, maxInset_;
  bool pageEnabled_ = false;
  engine::Size pageSize_;
  engine::Point startOffset_;
  int currentPage_ = 0;
  int reporting_ = 0;      // inside the delegate's scroll report
  bool movedWhileReporting_ = false;
  KvScrollViewDelegate* delegate_ = nullptr;
  engine::ScriptHandler handler_;
};
