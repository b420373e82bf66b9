/*
 * Makes route points on the heap and hands them out autoreleased, so a caller that keeps one must
 * retain it.
 */
#include "framework/orvane/map/pathPoint.h"

namespace cmap {

pathPoint* pathPoint::create(int x, int y) {
  pathPoint* p = new pathPoint;
  p->x = x;
  p->y = y;
  p->autorelease();
  return p;
}

pathPoint* pathPoint::copy() {
  pathPoint* p = create(x, y);
  p->velocityX = velocityX;
  p->velocityY = velocityY;
  p->arrivalTime = arrivalTime;
  p->direction = direction;
  return p;
}

}  // namespace cmap
