// What a grid box tells its native listener: item gestures, each with the index of the cell under
// the finger.
#pragma once

namespace engine {
class Touch;
class TouchEvent;
}  // namespace engine

class KvGridBox;

class KvGridBoxDelegate {
 public:
  virtual ~KvGridBoxDelegate() = default;
  virtual void didClickItem(KvGridBox* grid, int index) { (void)grid, (void)index; }
  virtual void didDoubleClickItem(KvGridBox* grid, int index) { (void)grid, (void)index; }
  virtual void didLongPressItem(KvGridBox* grid, int index) { (void)grid, (void)index; }
  virtual void didMoveItem(KvGridBox* grid, int index, engine::Touch* touch, engine::TouchEvent* event) {
    (void)grid, (void)index, (void)touch, (void)event;
  }
  virtual void didTouchEndItem(KvGridBox* grid, int index, engine::Touch* touch, engine::TouchEvent* event) {
    (void)grid, (void)index, (void)touch, (void)event;
  }
};
