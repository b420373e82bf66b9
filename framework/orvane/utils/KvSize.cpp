/*
 * Replaces both extents together; KvRect resizes itself through this.
 */
#include "framework/orvane/utils/KvSize.h"

void KvSize::setSize(int width, int height) {
  this->width = width;
  this->height = height;
}
