// Integer rectangle from origin to origin + size, edges inclusive, never normalised.
// Derived edges are 64-bit so that a rectangle near the int limits does not overflow.
#pragma once

#include "framework/orvane/utils/KvPoint.h"
#include "framework/orvane/utils/KvSize.h"

class KvRect {
 public:
  KvRect() = default;
  KvRect(int x, int y, int width, int height) : origin(x, y), size(width, height) {}

  void setRect(int x, int y, int width, int height);
  // Only the size; the origin stays.
  void setRect(int width, int height);
  void setOrigin(int x, int y);

  int getMinX() const { return origin.x; }
  int getMinY() const { return origin.y; }
  long long getMaxX() const;
  long long getMaxY() const;
  // Half the extent added in double precision, truncated toward zero.
  long long getMidX() const;
  long long getMidY() const;

  bool containsPoint(int x, int y) const;
  bool containsPoint(const KvPoint& point) const;
  // Rectangles that share only an edge or a corner intersect.
  bool intersectsRect(const KvRect& other) const;

  KvPoint origin;
  KvSize size;
};
