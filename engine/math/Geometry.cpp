/*
 * Does the arithmetic behind points, rectangles and affine transforms. The functions share no
 * state and return new values. Translate, rotate and scale put their step before the given
 * transform, whereas concat puts its second argument after the first.
 */
#include "engine/math/Geometry.h"

#include <algorithm>
#include <cmath>

namespace engine {

bool Point::fuzzyEquals(const Point& o, float variance) const {
  return std::fabs(x - o.x) <= variance && std::fabs(y - o.y) <= variance;
}

float Point::getLength() const { return std::sqrt(getLengthSq()); }

// The zero test avoids a division that would give not-a-number. A vector so small that its squares
// underflow to 0 also comes back as zero.
Point Point::normalize() const {
  float length = getLength();
  if (length == 0.f) return Point();
  return *this / length;
}

float Point::getAngle() const { return std::atan2(y, x); }

bool Rect::containsPoint(const Point& p) const {
  return p.x >= getMinX() && p.x <= getMaxX() && p.y >= getMinY() && p.y <= getMaxY();
}

bool Rect::intersectsRect(const Rect& o) const {
  return !(getMaxX() < o.getMinX() || o.getMaxX() < getMinX() || getMaxY() < o.getMinY() ||
           o.getMaxY() < getMinY());
}

// An empty rectangle still counts as a point: (10, 10, 5, 5) joined with a default Rect gives (0,
// 0, 15, 15).
Rect Rect::unionWithRect(const Rect& o) const {
  float minX = std::min(getMinX(), o.getMinX());
  float minY = std::min(getMinY(), o.getMinY());
  float maxX = std::max(getMaxX(), o.getMaxX());
  float maxY = std::max(getMaxY(), o.getMaxY());
  return Rect(minX, minY, maxX - minX, maxY - minY);
}

Point PointApplyAffineTransform(const Point& p, const AffineTransform& t) {
  return Point(t.a * p.x + t.c * p.y + t.tx, t.b * p.x + t.d * p.y + t.ty);
}

// The translation is left out because a size has no position. Results can be negative: a 90 degree
// rotation turns (10, 4) into (-4, 10).
Size SizeApplyAffineTransform(const Size& s, const AffineTransform& t) {
  return Size(t.a * s.width + t.c * s.height, t.b * s.width + t.d * s.height);
}

// Needs all four corners, since a rotation can make any of them the extreme one. Turning (0, 0,
// 10, 4) by 90 degrees gives (-4, 0, 4, 10).
Rect RectApplyAffineTransform(const Rect& r, const AffineTransform& t) {
  Point corners[4] = {
      PointApplyAffineTransform(Point(r.getMinX(), r.getMinY()), t),
      PointApplyAffineTransform(Point(r.getMaxX(), r.getMinY()), t),
      PointApplyAffineTransform(Point(r.getMinX(), r.getMaxY()), t),
      PointApplyAffineTransform(Point(r.getMaxX(), r.getMaxY()), t),
  };
  float minX = corners[0].x, maxX = corners[0].x, minY = corners[0].y, maxY = corners[0].y;
  for (const Point& p : corners) {
    minX = std::min(minX, p.x);
    maxX = std::max(maxX, p.x);
    minY = std::min(minY, p.y);
    maxY = std::max(maxY, p.y);
  }
  return Rect(minX, minY, maxX - minX, maxY - minY);
}

// The offset passes through the linear part of t, so translating by (10, 0) after a scale of 2
// adds 20 to tx.
AffineTransform AffineTransformTranslate(const AffineTransform& t, float tx, float ty) {
  return AffineTransformMake(t.a, t.b, t.c, t.d, t.tx + t.a * tx + t.c * ty, t.ty + t.b * tx + t.d * ty);
}

AffineTransform AffineTransformRotate(const AffineTransform& t, float angle) {
  float s = std::sin(angle);
  float c = std::cos(angle);
  return AffineTransformMake(t.a * c + t.c * s, t.b * c + t.d * s, t.c * c - t.a * s, t.d * c - t.b * s,
                             t.tx, t.ty);
}

AffineTransform AffineTransformScale(const AffineTransform& t, float sx, float sy) {
  return AffineTransformMake(t.a * sx, t.b * sx, t.c * sy, t.d * sy, t.tx, t.ty);
}

// With t1 scaling by 2 and t2 moving by 5 in x, the result has a = 2 and tx = 5, so x = 1 goes to
// 7.
AffineTransform AffineTransformConcat(const AffineTransform& t1, const AffineTransform& t2) {
  return AffineTransformMake(t1.a * t2.a + t1.b * t2.c, t1.a * t2.b + t1.b * t2.d,
                             t1.c * t2.a + t1.d * t2.c, t1.c * t2.b + t1.d * t2.d,
                             t1.tx * t2.a + t1.ty * t2.c + t2.tx, t1.tx * t2.b + t1.ty * t2.d + t2.ty);
}

bool AffineTransformEqualToTransform(const AffineTransform& t1, const AffineTransform& t2) {
  return t1.a == t2.a && t1.b == t2.b && t1.c == t2.c && t1.d == t2.d && t1.tx == t2.tx && t1.ty == t2.ty;
}

// Only a determinant of exactly 0 counts as singular; a nearly singular transform gives very large
// values. For a uniform scale of 2 with tx = 10, det is 4 and the inverse has a = 0.5 and tx = -5,
// taking 12 back to 1.
AffineTransform AffineTransformInvert(const AffineTransform& t) {
  float det = t.a * t.d - t.b * t.c;
  if (det == 0.f) return t;
  float inv = 1.f / det;
  return AffineTransformMake(inv * t.d, -inv * t.b, -inv * t.c, inv * t.a, inv * (t.c * t.ty - t.d * t.tx),
                             inv * (t.b * t.tx - t.a * t.ty));
}

}  // namespace engine
