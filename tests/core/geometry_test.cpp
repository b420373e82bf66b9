/*
 * Checks points, rectangles, affine transforms and 4 x 4 matrices against values worked out by
 * hand, and against one another where two routes must agree. A transform built by nested calls
 * applies the last added step to the point first, and the matrix methods follow the same order.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/math/Geometry.h"
#include "engine/math/Mat4.h"

namespace {

using engine::AffineTransform;
using engine::Mat4;
using engine::Point;
using engine::Rect;

constexpr float kPi = 3.14159265358979f;

TEST(GeometryTest, RectContainsAndIntersects) {
  // Spans x 10 to 40 and y 20 to 60, with all four edges counted as inside.
  const Rect r(10, 20, 30, 40);
  struct Case {
    Point p;
    bool inside;
  } cases[] = {
      {{10, 20}, true}, {{40, 60}, true}, {{25, 40}, true}, {{9.9f, 30}, false}, {{20, 60.1f}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(r.containsPoint(c.p), c.inside) << c.p.x << "," << c.p.y;

  struct RectCase {
    Rect other;
    bool hits;
  } rects[] = {
      {{0, 0, 10, 20}, true},    // touches the corner
      {{40, 20, 5, 5}, true},    // touches the right edge
      {{41, 20, 5, 5}, false},   // just right of it
      {{15, 25, 1, 1}, true},    // inside
      {{0, 0, 100, 100}, true},  // around
      {{10, 61, 30, 1}, false},  // above
  };
  for (const auto& c : rects) EXPECT_EQ(r.intersectsRect(c.other), c.hits) << c.other.origin.x;
  // x runs from -5 to 40 and y from 20 to 70, hence 45 x 50.
  EXPECT_EQ(r.unionWithRect(Rect(-5, 50, 10, 20)), Rect(-5, 20, 45, 50));
}

TEST(GeometryTest, AffineTransformsMapPoints) {
  const AffineTransform id = AffineTransform::identity();
  struct Case {
    const char* name;
    AffineTransform t;
    Point in;
    Point out;
  } cases[] = {
      {"identity", id, {3, 4}, {3, 4}},
      {"translate", engine::AffineTransformTranslate(id, 10, -2), {3, 4}, {13, 2}},
      {"scale", engine::AffineTransformScale(id, 2, 3), {3, 4}, {6, 12}},
      {"rotate 90 ccw", engine::AffineTransformRotate(id, kPi / 2), {1, 0}, {0, 1}},
      // translate then scale: the scale applies to the point first, in the translated frame
      {"translate·scale", engine::AffineTransformScale(engine::AffineTransformTranslate(id, 10, 0), 2, 2),
       {1, 1}, {12, 2}},
      {"concat: scale first, then translate",
       engine::AffineTransformConcat(engine::AffineTransformScale(id, 2, 2),
                                     engine::AffineTransformTranslate(id, 10, 0)),
       {1, 1}, {12, 2}},
  };
  // Each case is checked forwards and back, so its transform must be invertible. Both combined
  // cases take (1, 1) to (2, 2) by scaling and then to (12, 2); AffineTransformConcat applies its
  // first argument first.
  for (const auto& c : cases) {
    Point p = engine::PointApplyAffineTransform(c.in, c.t);
    EXPECT_TRUE(p.fuzzyEquals(c.out, 1e-5f)) << c.name << ": " << p.x << "," << p.y;
    AffineTransform inv = engine::AffineTransformInvert(c.t);
    EXPECT_TRUE(engine::PointApplyAffineTransform(p, inv).fuzzyEquals(c.in, 1e-5f)) << c.name;
  }
}

TEST(GeometryTest, RectThroughRotationGetsAxisAlignedBounds) {
  AffineTransform t = engine::AffineTransformRotate(AffineTransform::identity(), kPi / 4);
  // Turned by 45 degrees, the square has corners (0, 0), (h, h), (0, 2h) and (-h, h), with h the
  // square root of 2; the result is the upright box around them.
  Rect r = engine::RectApplyAffineTransform(Rect(0, 0, 2, 2), t);
  float h = std::sqrt(2.f);
  EXPECT_NEAR(r.getMinX(), -h, 1e-5f);
  EXPECT_NEAR(r.getMaxX(), h, 1e-5f);
  EXPECT_NEAR(r.getMinY(), 0, 1e-5f);
  EXPECT_NEAR(r.getMaxY(), 2 * h, 1e-5f);
}

TEST(GeometryTest, SingularTransformInvertsToItself) {
  // Scaling x by 0 gives determinant 0, so no inverse exists and the input comes back unchanged.
  AffineTransform t = engine::AffineTransformScale(AffineTransform::identity(), 0, 1);
  EXPECT_TRUE(engine::AffineTransformEqualToTransform(engine::AffineTransformInvert(t), t));
}

TEST(GeometryTest, PointHelpers) {
  EXPECT_FLOAT_EQ(Point(3, 4).getLength(), 5.f);
  // A zero vector has no direction; it comes back as it is instead of being divided by its length
  // 0.
  EXPECT_EQ(Point(0, 0).normalize(), Point(0, 0));
  EXPECT_TRUE(Point(0, 5).normalize().fuzzyEquals(Point(0, 1), 1e-6f));
  EXPECT_FLOAT_EQ(Point(1, 2).dot(Point(3, 4)), 11.f);
  EXPECT_EQ(Point(0, 0).lerp(Point(10, 20), 0.25f), Point(2.5f, 5));
}

TEST(Mat4Test, MatchesAffineTransformAndComposes) {
  AffineTransform t = engine::AffineTransformRotate(
      engine::AffineTransformScale(engine::AffineTransformTranslate(AffineTransform::identity(), 5, 7), 2, 3),
      0.3f);
  Mat4 m = Mat4::fromAffineTransform(t);
  Mat4 built;
  built.translate(5, 7, 0);
  built.scale(2, 3, 1);
  built.rotateZ(0.3f);
  for (Point p : {Point(0, 0), Point(1, 0), Point(-2, 5)}) {
    Point expected = engine::PointApplyAffineTransform(p, t);
    EXPECT_TRUE(m.transformPoint(p).fuzzyEquals(expected, 1e-4f));
    EXPECT_TRUE(built.transformPoint(p).fuzzyEquals(expected, 1e-4f));
  }
  EXPECT_EQ(Mat4::identity() * m, m);
  EXPECT_EQ(m * Mat4::identity(), m);
}

TEST(Mat4Test, OrthographicMapsDesignRectToClipSpace) {
  // With left and bottom at 0, clip x is 2x / 960 - 1 and clip y is 2y / 640 - 1, so 480 and 320
  // map to 0. The near and far values are symmetric, which keeps z = 0 at 0.
  Mat4 p = Mat4::orthographic(0, 960, 0, 640, -1024, 1024);
  struct Case {
    Point in;
    Point clip;
  } cases[] = {{{0, 0}, {-1, -1}}, {{960, 640}, {1, 1}}, {{480, 320}, {0, 0}}, {{960, 0}, {1, -1}}};
  for (const auto& c : cases) {
    float out[3];
    p.transformVector(c.in.x, c.in.y, 0, out);
    EXPECT_NEAR(out[0], c.clip.x, 1e-6f);
    EXPECT_NEAR(out[1], c.clip.y, 1e-6f);
    EXPECT_NEAR(out[2], 0, 1e-6f);
  }
}

}  // namespace
