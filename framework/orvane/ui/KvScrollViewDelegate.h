// What the game's scroll view tells its native listener: scrolling, zooming, the touches it holds
// and the end of an animated scroll.
#pragma once

#include "engine/math/Geometry.h"

class KvScrollView;

class KvScrollViewDelegate {
 public:
  virtual ~KvScrollViewDelegate() = default;
  virtual void scrollViewDidScroll(KvScrollView* view) { (void)view; }
  virtual void scrollViewDidZoom(KvScrollView* view) { (void)view; }
  // point: the touch in the view's space.
  virtual void scrollViewTouchBegin(KvScrollView* view, const engine::Point& point) { (void)view, (void)point; }
  virtual void scrollViewTouchMove(KvScrollView* view, const engine::Point& point) { (void)view, (void)point; }
  virtual void scrollViewTouchEnd(KvScrollView* view, const engine::Point& point) { (void)view, (void)point; }
  virtual void scrollViewDidAnimateScrollEnd(KvScrollView* view) { (void)view; }
};
