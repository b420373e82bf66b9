/*
 * Checks the integer rectangle KvRect: which points and rectangles it meets, its midpoints and far
 * edges, and its setters. The far edge is origin plus size and belongs to the rectangle, so
 * touching counts as meeting. Edges and midpoints are wider than int, which keeps the sums exact
 * near its limits.
 */
#include <gtest/gtest.h>

#include <climits>

#include "framework/orvane/utils/KvRect.h"

namespace {

struct ContainsCase {
  int x, y;
  bool inside;
};

TEST(KvRect, ContainsPointIsInclusiveOnAllEdges) {
  const KvRect r(0, 0, 10, 10);
  const ContainsCase cases[] = {
      {0, 0, true},   {10, 10, true}, {10, 0, true},  {0, 10, true}, {5, 5, true},
      {11, 5, false}, {5, -1, false}, {-1, 5, false}, {5, 11, false},
  };
  for (const ContainsCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    EXPECT_EQ(r.containsPoint(c.x, c.y), c.inside);
    EXPECT_EQ(r.containsPoint(KvPoint(c.x, c.y)), c.inside);
  }
  // A width of -5 from 10 puts the far edge at 5, and no x is both at least 10 and at most 5, so
  // such a rectangle contains nothing.
  const KvRect negative(10, 0, -5, 10);
  for (int x = -10; x <= 20; ++x) EXPECT_FALSE(negative.containsPoint(x, 5)) << x;
}

struct IntersectCase {
  KvRect a, b;
  bool intersects;
};

TEST(KvRect, TouchingRectanglesIntersect) {
  const IntersectCase cases[] = {
      {{0, 0, 10, 10}, {10, 10, 5, 5}, true},   // shared corner
      {{0, 0, 10, 10}, {10, 0, 5, 5}, true},    // shared edge
      {{0, 0, 10, 10}, {2, 2, 3, 3}, true},     // inside
      {{0, 0, 10, 10}, {11, 0, 5, 5}, false},
      {{0, 0, 10, 10}, {0, 11, 5, 5}, false},
      {{0, 0, 10, 10}, {-6, 0, 5, 5}, false},
  };
  // Asked both ways round, as the answer must not depend on which rectangle is the receiver.
  for (const IntersectCase& c : cases) {
    EXPECT_EQ(c.a.intersectsRect(c.b), c.intersects);
    EXPECT_EQ(c.b.intersectsRect(c.a), c.intersects);
  }
}

TEST(KvRect, MidTruncatesTowardZero) {
  EXPECT_EQ(KvRect(0, 0, 5, 5).getMidX(), 2);
  EXPECT_EQ(KvRect(0, 0, 5, 5).getMidY(), 2);
  EXPECT_EQ(KvRect(-3, 0, 0, 0).getMidX(), -3);
  // Half of -5 is -2 by division; rounding down would give -3.
  EXPECT_EQ(KvRect(0, 0, -5, 0).getMidX(), -2);
  EXPECT_EQ(KvRect(0, 0, 0, -5).getMidY(), -2);
}

// Near the int limits the far edges are past the int range; they must not wrap round.
TEST(KvRect, EdgesNearTheIntLimitsDoNotOverflow) {
  const KvRect big(INT_MAX, INT_MIN, INT_MAX, INT_MIN);
  EXPECT_EQ(big.getMaxX(), 2LL * INT_MAX);
  EXPECT_EQ(big.getMaxY(), 2LL * INT_MIN);
  EXPECT_EQ(big.getMidX(), INT_MAX + (INT_MAX / 2LL));
  EXPECT_EQ(big.getMidY(), INT_MIN + (INT_MIN / 2LL));
  EXPECT_TRUE(KvRect(INT_MAX, INT_MAX, INT_MAX, INT_MAX).containsPoint(INT_MAX, INT_MAX));
  // The first far edge is INT_MAX + 9. Wrapped to int it would be negative and the overlap would
  // be missed.
  EXPECT_TRUE(KvRect(INT_MAX - 1, 0, 10, 10).intersectsRect(KvRect(INT_MAX, 0, 1, 1)));
  EXPECT_FALSE(KvRect(INT_MAX, 0, 10, 10).intersectsRect(KvRect(INT_MIN, 0, 5, 5)));
}

TEST(KvRect, SettersTouchOnlyTheirFields) {
  KvRect r(5, 6, 1, 1);
  r.setRect(20, 30);
  EXPECT_EQ(r.getMinX(), 5);
  EXPECT_EQ(r.getMinY(), 6);
  EXPECT_EQ(r.size.getWidth(), 20);
  EXPECT_EQ(r.size.getHeight(), 30);
  r.setOrigin(-1, -2);
  // The new origin keeps the size set before: -1 + 20 is 19, and -2 + 30 is 28.
  EXPECT_EQ(r.getMaxX(), 19);
  EXPECT_EQ(r.getMaxY(), 28);
  r.setRect(1, 2, 3, 4);
  EXPECT_EQ(r.origin.getX(), 1);
  EXPECT_EQ(r.origin.getY(), 2);
  EXPECT_EQ(r.size.width, 3);
  EXPECT_EQ(r.size.height, 4);
}

}  // namespace
