// Tap, double-tap and long-press notifications that touch-handling controls send to their owner.
#pragma once

#include "engine/math/Geometry.h"

class KvTouchProtocol {
 public:
  virtual ~KvTouchProtocol();
  virtual void singleTouch(const engine::Point& point);
  virtual void doubleTouch(const engine::Point& point);
  virtual void longTouch(const engine::Point& point);
};
