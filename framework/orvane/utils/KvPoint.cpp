/*
 * Replaces both coordinates together; KvRect moves its origin through this.
 */
#include "framework/orvane/utils/KvPoint.h"

void KvPoint::setPoint(int x, int y) {
  this->x = x;
  this->y = y;
}
