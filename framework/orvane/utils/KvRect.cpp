/*
 * Derives edges and centre from origin and size at each call, so changing either public member
 * needs no update elsewhere.
 */
#include "framework/orvane/utils/KvRect.h"

void KvRect::setRect(int x, int y, int width, int height) {
  origin.setPoint(x, y);
  size.setSize(width, height);
}

void KvRect::setRect(int width, int height) { size.setSize(width, height); }

void KvRect::setOrigin(int x, int y) { origin.setPoint(x, y); }

// Widened before the addition: 2000000000 + 2000000000 gives 4000000000.
long long KvRect::getMaxX() const { return static_cast<long long>(origin.x) + size.width; }

long long KvRect::getMaxY() const { return static_cast<long long>(origin.y) + size.height; }

// Origin -3 with width 1 gives -2.5, returned as -2.
long long KvRect::getMidX() const { return static_cast<long long>(origin.x + size.width * 0.5); }

long long KvRect::getMidY() const { return static_cast<long long>(origin.y + size.height * 0.5); }

// A negative width puts the maximum below the minimum, so no point is inside.
bool KvRect::containsPoint(int x, int y) const {
  if (x < getMinX()) return false;
  if (x > getMaxX()) return false;
  if (y < getMinY()) return false;
  return y <= getMaxY();
}

bool KvRect::containsPoint(const KvPoint& point) const { return containsPoint(point.x, point.y); }

bool KvRect::intersectsRect(const KvRect& other) const {
  return !(getMaxX() < other.getMinX() || other.getMaxX() < getMinX() ||
           getMaxY() < other.getMinY() || other.getMaxY() < getMinY());
}
