// Value types of 2D geometry used throughout the engine: points, sizes, rectangles and affine
// transforms (the node-to-parent transforms of the scene graph). Plain floats, no dependencies.
#pragma once

namespace engine {

struct Point {
  float x = 0.f;
  float y = 0.f;

  constexpr Point() = default;
  constexpr Point(float px, float py) : x(px), y(py) {}

  Point operator+(const Point& o) const { return Point(x + o.x, y + o.y); }
  Point operator-(const Point& o) const { return Point(x - o.x, y - o.y); }
  Point operator-() const { return Point(-x, -y); }
  Point operator*(float s) const { return Point(x * s, y * s); }
  Point operator/(float s) const { return Point(x / s, y / s); }
  bool operator==(const Point& o) const { return x == o.x && y == o.y; }
  bool operator!=(const Point& o) const { return !(*this == o); }

  bool equals(const Point& o) const { return *this == o; }
  // Equal within a tolerance per coordinate.
  bool fuzzyEquals(const Point& o, float variance) const;
  float getLength() const;
  float getLengthSq() const { return x * x + y * y; }
  float getDistance(const Point& o) const { return (*this - o).getLength(); }
  float dot(const Point& o) const { return x * o.x + y * o.y; }
  float cross(const Point& o) const { return x * o.y - y * o.x; }
  // Unit vector in the same direction; the zero vector stays zero.
  Point normalize() const;
  // Angle of the vector in radians, counter-clockwise from +x.
  float getAngle() const;
  Point lerp(const Point& to, float t) const { return *this + (to - *this) * t; }
};

struct Size {
  float width = 0.f;
  float height = 0.f;

  constexpr Size() = default;
  constexpr Size(float w, float h) : width(w), height(h) {}

  Size operator+(const Size& o) const { return Size(width + o.width, height + o.height); }
  Size operator-(const Size& o) const { return Size(width - o.width, height - o.height); }
  Size operator*(float s) const { return Size(width * s, height * s); }
  Size operator/(float s) const { return Size(width / s, height / s); }
  bool operator==(const Size& o) const { return width == o.width && height == o.height; }
  bool operator!=(const Size& o) const { return !(*this == o); }
  bool equals(const Size& o) const { return *this == o; }
};

struct Rect {
  Point origin;
  Size size;

  constexpr Rect() = default;
  constexpr Rect(float x, float y, float w, float h) : origin(x, y), size(w, h) {}
  constexpr Rect(const Point& o, const Size& s) : origin(o), size(s) {}

  bool operator==(const Rect& o) const { return origin == o.origin && size == o.size; }
  bool operator!=(const Rect& o) const { return !(*this == o); }
  bool equals(const Rect& o) const { return *this == o; }

  float getMinX() const { return origin.x; }
  float getMidX() const { return origin.x + size.width / 2.f; }
  float getMaxX() const { return origin.x + size.width; }
  float getMinY() const { return origin.y; }
  float getMidY() const { return origin.y + size.height / 2.f; }
  float getMaxY() const { return origin.y + size.height; }

  // Edges count as inside.
  bool containsPoint(const Point& p) const;
  // Rectangles that only touch along an edge intersect.
  bool intersectsRect(const Rect& o) const;
  // Smallest rectangle holding both.
  Rect unionWithRect(const Rect& o) const;
};

// The 2D affine transform [a c tx; b d ty; 0 0 1] applied to column vectors.
struct AffineTransform {
  float a = 1.f, b = 0.f, c = 0.f, d = 1.f;
  float tx = 0.f, ty = 0.f;

  static constexpr AffineTransform identity() { return AffineTransform(); }
};

constexpr AffineTransform AffineTransformMake(float a, float b, float c, float d, float tx, float ty) {
  AffineTransform t;
  t.a = a;
  t.b = b;
  t.c = c;
  t.d = d;
  t.tx = tx;
  t.ty = ty;
  return t;
}

Point PointApplyAffineTransform(const Point& p, const AffineTransform& t);
Size SizeApplyAffineTransform(const Size& s, const AffineTransform& t);
// Axis-aligned bounds of the transformed rectangle's four corners.
Rect RectApplyAffineTransform(const Rect& r, const AffineTransform& t);
AffineTransform AffineTransformTranslate(const AffineTransform& t, float tx, float ty);
// Angle in radians, counter-clockwise.
AffineTransform AffineTransformRotate(const AffineTransform& t, float angle);
AffineTransform AffineTransformScale(const AffineTransform& t, float sx, float sy);
// t1 applied first, then t2.
AffineTransform AffineTransformConcat(const AffineTransform& t1, const AffineTransform& t2);
bool AffineTransformEqualToTransform(const AffineTransform& t1, const AffineTransform& t2);
// A singular transform has no inverse; it comes back unchanged.
AffineTransform AffineTransformInvert(const AffineTransform& t);

}  // namespace engine
