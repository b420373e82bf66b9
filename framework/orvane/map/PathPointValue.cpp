/*
 * Hands scripts autoreleased points, so a caller that keeps one must retain it.
 */
#include "framework/orvane/map/PathPointValue.h"

PathPoint* PathPoint::create(float x, float y) {
  PathPoint* p = new PathPoint;
  p->m_x = x;
  p->m_y = y;
  p->autorelease();
  return p;
}
