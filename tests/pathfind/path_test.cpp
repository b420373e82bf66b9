/*
 * Tests how a path turns two pixel positions into timed points and plays them back. Create maps
 * pixels to 16-pixel cells, needs both a grid and a finder, and stores points with position,
 * direction, velocity and arrival time; Update walks along them and leaves the list empty after
 * arrival. Create answers 1 for a new route, 0 for none and 2 while locked, and in the last two
 * cases the old route stays. The caller passes in the clock, and the lock is one static for all
 * paths.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/base/Array.h"
#include "engine/base/AutoreleasePool.h"
#include "framework/orvane/map/LogicBlock.h"
#include "framework/orvane/map/LogicFinder.h"
#include "framework/orvane/map/LogicPath.h"
#include "framework/orvane/map/pathPoint.h"
#include "tests/pathfind/Grid.h"

using cmap::IntPoint;
using cmap::LogicBlock;
using cmap::LogicFinder;
using cmap::LogicPath;
using cmap::pathPoint;

namespace {

IntPoint centre(int cx, int cy) { return IntPoint(cx * 16 + 8, cy * 16 + 8); }

// A grid with its own finder and one path bound to both; autoreleased points go to a pushed pool.
class PathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::PoolManager::sharedPoolManager()->push();
    LogicPath::m_bLock = false;
    load(std::vector<std::string>(8, std::string(40, '.')));
  }
  void TearDown() override {
    // The path goes first, so it lets go of its points while the pushed pool is still there.
    path.reset();
    LogicPath::m_bLock = false;
    engine::PoolManager::sharedPoolManager()->pop();
  }
  // The finder is reloaded after the grid is filled, and a new path is bound to both. That path is
  // back at the default speed, so SetSpeed has to follow load. No border ring is added: a test
  // that needs one draws it with '#'.
  void load(const std::vector<std::string>& rows) {
    ASSERT_TRUE(pathtest::fill(block, rows));
    ASSERT_TRUE(finder.ReLoad(block));
    path = std::make_unique<LogicPath>();
    path->Init(&block, &finder);
  }
  const pathPoint* point(unsigned i) { return static_cast<const pathPoint*>(path->getMovePoints()->objectAtIndex(i)); }
  // Writes each point as (x,y direction @arrival); a null array gives an empty string.
  std::string points() {
    std::string s;
    engine::Array* a = path->getMovePoints();
    for (unsigned i = 0; a && i < a->count(); ++i)
      s += "(" + std::to_string(point(i)->x) + "," + std::to_string(point(i)->y) + " " +
           std::to_string(point(i)->direction) + " @" + std::to_string(point(i)->arrivalTime) + ")";
    return s;
  }

  LogicBlock block;
  LogicFinder finder;
  std::unique_ptr<LogicPath> path;
};

}  // namespace

TEST_F(PathTest, SegmentsAreTimedFromTheSpeed) {
  struct Case {
    IntPoint from, to;
    unsigned speed;
    const char* points;
  };
  // Straight movement covers speed * 1600 pixels in 100000 ms, so 16 pixels at speed 12 take 16 *
  // 100000 / 19200 = 83 ms, rounded down. The diagonal step runs at 12800 per axis and takes 125
  // ms. At 65535 the 48 pixels take less than 1 ms, so both points share the time 1000.
  const Case cases[] = {
      {{2, 2}, {3, 2}, 12, "(40,40 -1 @1000)(56,40 2 @1083)"},
      {{2, 2}, {2, 3}, 12, "(40,40 -1 @1000)(40,56 4 @1083)"},
      {{3, 3}, {2, 2}, 12, "(56,56 -1 @1000)(40,40 7 @1125)"},
      {{2, 2}, {5, 2}, 12, "(40,40 -1 @1000)(88,40 2 @1250)"},
      {{1, 1}, {3, 3}, 24, "(24,24 -1 @1000)(56,56 3 @1125)"},
      {{1, 1}, {4, 1}, 65535, "(24,24 -1 @1000)(72,24 2 @1000)"},
  };
  for (const Case& c : cases) {
    path->SetSpeed(c.speed);
    ASSERT_EQ(path->Create(centre(c.from.x, c.from.y), centre(c.to.x, c.to.y), 0, 300, false, 1000), 1);
    EXPECT_EQ(points(), c.points);
  }
}

TEST_F(PathTest, VelocitiesPerDirection) {
  ASSERT_EQ(path->Create(centre(5, 5), centre(2, 2), 0, 300, false, 0), 1);
  // The velocity sits on the point being walked to; point 0 is the start. A diagonal has two
  // thirds of the straight 19200 on each axis, and left and up are negative.
  EXPECT_EQ(point(1)->velocityX, -12800);
  EXPECT_EQ(point(1)->velocityY, -12800);
  ASSERT_EQ(path->Create(centre(5, 5), centre(5, 1), 0, 300, false, 0), 1);
  EXPECT_EQ(point(1)->velocityX, 0);
  EXPECT_EQ(point(1)->velocityY, -19200);
  ASSERT_EQ(path->Create(centre(5, 5), centre(1, 5), 0, 300, false, 0), 1);
  EXPECT_EQ(point(1)->velocityX, -19200);
  EXPECT_EQ(point(1)->velocityY, 0);
}

// At speed 1 a 1998-cell segment takes 31968 * 100000 / 1600 ms: the product does not fit 32 bits.
TEST_F(PathTest, LongSlowSegmentsKeepTheirTiming) {
  load(std::vector<std::string>(3, std::string(2000, '.')));
  path->SetSpeed(1);
  ASSERT_EQ(path->Create(centre(1, 1), centre(1999, 1), 0, 300, false, 5), 1);
  EXPECT_EQ(point(1)->arrivalTime, 5 + 31968LL * 100000 / 1600);
  int x = 0, y = 0, dir = 0;
  EXPECT_FALSE(path->Update(x, y, dir, 5 + 1000000));
  // This call reports the position at the time of the call before: 1000000 ms at 1600 / 100000
  // pixels per ms is 16000 pixels.
  EXPECT_FALSE(path->Update(x, y, dir, 5 + 1000001));
  EXPECT_EQ(x, 24 + 16000);
}

TEST_F(PathTest, SpeedDefaultsAndClamps) {
  EXPECT_EQ(path->GetSpeed(), 12u);
  path->SetSpeed(0);
  EXPECT_EQ(path->GetSpeed(), 12u);
  path->SetSpeed(70000);
  EXPECT_EQ(path->GetSpeed(), 65535u);
  path->SetSpeed(1);
  EXPECT_EQ(path->GetSpeed(), 1u);
}

TEST_F(PathTest, UpdateReportsThePreviousTimeThenArrives) {
  ASSERT_EQ(path->Create(centre(2, 2), centre(5, 2), 0, 300, false, 1000), 1);
  int x = -1, y = -1, dir = -1;
  struct Step {
    unsigned now;
    bool arrived;
    int x, y, dir;
  };
  // Each call reports where the sprite was at the previous call's time.
  const Step steps[] = {
      {1100, false, 40, 40, 2},  // start point, at the time of Create
      {1200, false, 59, 40, 2},  // 100 ms at 19200 / 100000 px per ms
      {1200, false, 78, 40, 2},
      {1200, false, 78, 40, 2},  // no clock progress, no movement
      {1300, false, 78, 40, 2},
      {1400, true, 88, 40, 2},   // 1250 had passed by the previous call
  };
  // Positions are rounded down: 200 ms give 38.4 pixels, so x is 40 + 38 = 78. The call at 1300
  // still works with 1200 and so does not see the arrival at 1250.
  for (const Step& s : steps) {
    EXPECT_EQ(path->Update(x, y, dir, s.now), s.arrived) << s.now;
    EXPECT_EQ(IntPoint(x, y), IntPoint(s.x, s.y)) << s.now;
    EXPECT_EQ(dir, s.dir) << s.now;
  }
  // With the route finished, Update returns false and must leave the three values alone.
  x = y = dir = 77;
  EXPECT_FALSE(path->Update(x, y, dir, 1500));
  EXPECT_EQ(IntPoint(x, y), IntPoint(77, 77));
  EXPECT_EQ(dir, 77);
  EXPECT_EQ(path->getMovePoints()->count(), 0u);
}

TEST_F(PathTest, IdleAndSetBackClocksAreHarmless) {
  int x = 3, y = 4, dir = 5;
  EXPECT_FALSE(path->Update(x, y, dir, 10));
  EXPECT_EQ(IntPoint(x, y), IntPoint(3, 4));
  EXPECT_EQ(dir, 5);

  ASSERT_EQ(path->Create(centre(2, 2), centre(9, 2), 0, 300, false, 1000), 1);
  EXPECT_FALSE(path->Update(x, y, dir, 500));
  EXPECT_EQ(IntPoint(x, y), centre(2, 2));
  // Clear does not drop the route: the next Update still finishes it.
  path->Clear();
  // The clock now stands before the route's start: the route ends at its last point.
  EXPECT_TRUE(path->Update(x, y, dir, 600));
  EXPECT_EQ(IntPoint(x, y), centre(9, 2));
}

TEST_F(PathTest, CreateFailuresKeepTheOldRoute) {
  load({"##########",
        "#........#",
        "#...####.#",
        "#........#",
        "##########"});
  ASSERT_EQ(path->Create(centre(1, 1), centre(8, 1), 0, 300, false, 0), 1);
  const std::string before = points();
  struct Case {
    const char* name;
    IntPoint from, to;
    int result;
  };
  // Pixels 20 to 30 all fall in cell 1, so there is nothing to walk. -20 / 16 is -1 and 160 / 16
  // is 10, each one cell outside the 10-wide grid. In the last case, stepping back from the border
  // leads to the start's own cell.
  const Case cases[] = {
      {"same cell", {20, 20}, {30, 29}, 0},
      {"start outside", {-20, 20}, centre(2, 1), 0},
      {"end outside", centre(2, 1), {160, 20}, 0},
      {"end in the border with nothing free behind it", centre(1, 1), centre(0, 1), 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(path->Create(c.from, c.to, 0, 300, false, 0), c.result) << c.name;
    EXPECT_EQ(points(), before) << c.name;
  }
  // The lock is static, so setting it through one path holds for all. Row 3 is free from end to
  // end, so the answer 2 comes from the lock and not from the grid.
  path->SetLock(true);
  EXPECT_TRUE(path->GetLock());
  EXPECT_EQ(path->Create(centre(1, 3), centre(8, 3), 0, 300, false, 0), 2);
  EXPECT_EQ(points(), before);
}

TEST_F(PathTest, BlockedEndsMoveAlongTheLine) {
  // Columns 6 to 9 of row 2 are wall. The target (8,2) moves back over 7 and 6 to 5, and the start
  // (7,2) moves over 6 to 5.
  load({"############",
        "#..........#",
        "#.....####.#",
        "#..........#",
        "############"});
  // A target inside the wall: the nearest free cell back towards the start.
  ASSERT_EQ(path->Create(centre(2, 2), centre(8, 2), 0, 300, false, 0), 1);
  EXPECT_EQ(point(path->getMovePoints()->count() - 1)->x, centre(5, 2).x);
  // A start inside the wall steps out towards the target.
  ASSERT_EQ(path->Create(centre(7, 2), centre(2, 2), 0, 300, false, 0), 1);
  EXPECT_EQ(IntPoint(point(0)->x, point(0)->y), centre(5, 2));
  // keepEnds leaves a blocked start where it is, so no route starts there.
  EXPECT_EQ(path->Create(centre(7, 2), centre(2, 2), 0, 300, true, 0), 0);
}

TEST_F(PathTest, PixelsDivideTowardZero) {
  // These 16 cells are set without a ring, so cell (0,0) can be walked. -5 / 16 is 0 in C++;
  // rounding down would give -1 and put the start outside. In the second request both ends fall in
  // (0,0), so no route is made.
  const std::vector<unsigned char> free(16, 0);
  ASSERT_TRUE(block.SetBlockData(4, 4, free.data(), 16));
  ASSERT_TRUE(finder.ReLoad(block));
  ASSERT_EQ(path->Create(IntPoint(-5, -5), centre(3, 0), 0, 300, false, 0), 1);
  EXPECT_EQ(IntPoint(point(0)->x, point(0)->y), centre(0, 0));
  EXPECT_EQ(path->Create(IntPoint(-5, 5), IntPoint(5, 5), 0, 300, false, 0), 0);
}

TEST_F(PathTest, UnboundOrDestroyedGridAndFinderFailCleanly) {
  LogicPath unbound;
  EXPECT_EQ(unbound.Create(centre(1, 1), centre(3, 1), 0, 300, false, 0), 0);
  EXPECT_TRUE(unbound.IsBlock(IntPoint(1, 1)));

  auto ownBlock = std::make_unique<LogicBlock>();
  auto ownFinder = std::make_unique<LogicFinder>();
  ASSERT_TRUE(pathtest::fillFree(*ownBlock, 6, 6));
  ASSERT_TRUE(ownFinder->ReLoad(*ownBlock));
  LogicPath bound;
  bound.Init(ownBlock.get(), ownFinder.get());
  ASSERT_EQ(bound.Create(centre(1, 1), centre(3, 1), 0, 300, false, 0), 1);
  // The path was given plain pointers, yet must notice that first the finder and then the grid are
  // gone, and answer as a path that was not bound: 0 from Create and true from IsBlock.
  ownFinder.reset();
  EXPECT_EQ(bound.Create(centre(1, 1), centre(4, 1), 0, 300, false, 0), 0);
  ownBlock.reset();
  EXPECT_EQ(bound.Create(centre(1, 1), centre(4, 1), 0, 300, false, 0), 0);
  EXPECT_TRUE(bound.IsBlock(IntPoint(1, 1)));
  // The route it already has still runs.
  int x = 0, y = 0, dir = 0;
  EXPECT_FALSE(bound.Update(x, y, dir, 1000));
  EXPECT_TRUE(bound.Update(x, y, dir, 1000));
  EXPECT_EQ(IntPoint(x, y), centre(3, 1));
}

TEST_F(PathTest, FinderResultIsEmptiedAfterARouteIsMade) {
  ASSERT_EQ(path->Create(centre(1, 1), centre(6, 1), 0, 300, false, 0), 1);
  EXPECT_TRUE(finder.GetRoute().empty());
  EXPECT_EQ(finder.getPathPoints()->count(), 0u);
  // Scripts asking the finder themselves get linked cell points.
  ASSERT_TRUE(finder.findPath(IntPoint(1, 1), IntPoint(6, 3)));
  engine::Array* pts = finder.getPathPoints();
  // The finder's points are in cells, not pixels: the start, one turn and (6,3). The last links
  // back to the point before it and the first to null; copy() keeps position and direction but not
  // the link.
  ASSERT_EQ(pts->count(), 3u);
  auto* last = static_cast<pathPoint*>(pts->objectAtIndex(2));
  EXPECT_EQ(last->link, pts->objectAtIndex(1));
  EXPECT_EQ(static_cast<pathPoint*>(pts->objectAtIndex(0))->link, nullptr);
  pathPoint* copy = last->copy();
  EXPECT_EQ(copy->link, nullptr);
  EXPECT_EQ(IntPoint(copy->getX(), copy->getY()), IntPoint(6, 3));
  EXPECT_EQ(copy->direction, last->direction);
}
