/*
 * Checks LogicFinder against routes written out by hand and against LiteralFinder on random grids,
 * where both must give the same answer and the same steps. A LogicBlock is filled, loaded with
 * ReLoad and then searched; once the block changes, it must be loaded again. Routes are compared
 * as text made by str, so a failure prints both in full. The hand-written tests also fix what a
 * failed search leaves behind, which the random ones don't look at.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "framework/orvane/map/LogicBlock.h"
#include "framework/orvane/map/LogicFinder.h"
#include "tests/pathfind/Grid.h"
#include "tests/pathfind/LiteralFinder.h"
#include "tests/support/LogCapture.h"

using cmap::IntPoint;
using cmap::LogicBlock;
using cmap::LogicFinder;

namespace {

// Gives each step as x, y and direction. A step is a corner or an end of the route, and its
// direction is the one it was reached by: 0 is up, 2 right, 4 down, 6 left, and -1 marks the
// start.
std::string str(const std::vector<LogicFinder::Step>& route) {
  std::string s;
  for (const LogicFinder::Step& p : route)
    s += "(" + std::to_string(p.x) + "," + std::to_string(p.y) + " " + std::to_string(p.direction) + ")";
  return s;
}

}  // namespace

TEST(LogicFinderTest, RoutesOnSmallGrids) {
  struct Case {
    const char* name;
    std::vector<std::string> rows;
    IntPoint start, end;
    bool found;
    const char* route;
  };
  // The pillar case shows both corner rules. From (1,2) a diagonal to (2,1) would brush the
  // blocked (2,2), so the route first goes up to (1,1). The last step from (4,1) to (5,2) brushes
  // the blocked (4,2) and is still taken, because it lands on the target.
  const Case cases[] = {
      {"corridor",
       {"############",
        "#..........#",
        "############"},
       {1, 1}, {10, 1}, true, "(1,1 -1)(10,1 2)"},
      {"corridor leftwards",
       {"############",
        "#..........#",
        "############"},
       {10, 1}, {1, 1}, true, "(10,1 -1)(1,1 6)"},
      {"diagonal onto the target between two walls",
       {"####",
        "#.##",
        "##.#",
        "####"},
       {1, 1}, {2, 2}, true, "(1,1 -1)(2,2 3)"},
      {"no corner cutting on the way",
       {"#####",
        "#.#.#",
        "##..#",
        "#####"},
       {1, 1}, {3, 1}, false, ""},
      {"open diagonal",
       {"#######",
        "#.....#",
        "#.....#",
        "#.....#",
        "#.....#",
        "#######"},
       {1, 1}, {4, 4}, true, "(1,1 -1)(4,4 3)"},
      {"L-shaped",
       {"########",
        "#......#",
        "######.#",
        "######.#",
        "########"},
       {1, 1}, {6, 3}, true, "(1,1 -1)(6,1 2)(6,3 4)"},
      {"around a pillar, cutting the last corner",
       {"#######",
        "#.....#",
        "#.###.#",
        "#.....#",
        "#######"},
       {1, 2}, {5, 2}, true, "(1,2 -1)(1,1 0)(4,1 2)(5,2 3)"},
      {"start equals end", {"###", "#.#", "###"}, {1, 1}, {1, 1}, false, ""},
      {"blocked start", {"####", "#..#", "####"}, {0, 1}, {2, 1}, false, ""},
      {"blocked end", {"####", "#..#", "####"}, {1, 1}, {3, 1}, false, ""},
      {"enclosed target",
       {"#######",
        "#.....#",
        "#.###.#",
        "#.#.#.#",
        "#.###.#",
        "#.....#",
        "#######"},
       {1, 1}, {3, 3}, false, ""},
  };
  for (const Case& c : cases) {
    LogicBlock block;
    ASSERT_TRUE(pathtest::fill(block, c.rows));
    // A new finder for each case: no route is left from the one before, so a failed search must
    // show an empty one.
    LogicFinder finder;
    ASSERT_TRUE(finder.ReLoad(block));
    EXPECT_EQ(finder.findPath(c.start, c.end), c.found) << c.name;
    EXPECT_EQ(str(finder.GetRoute()), c.route) << c.name;
  }
}

// Among routes of one length the turn penalty keeps the one with fewest corners, and it outweighs
// a small saving in length: right, down, right, right through (5,2) is 6 steps with one diagonal,
// shorter than the 7 straight steps along the top, but turns three times more.
TEST(LogicFinderTest, TurnPenaltyPrefersFewerCorners) {
  LogicBlock field;
  ASSERT_TRUE(pathtest::fillFree(field, 12, 6));
  LogicFinder finder;
  ASSERT_TRUE(finder.ReLoad(field));
  ASSERT_TRUE(finder.findPath(IntPoint(1, 1), IntPoint(9, 3)));
  EXPECT_EQ(finder.GetRoute().size(), 3u) << str(finder.GetRoute());

  LogicBlock notched;
  ASSERT_TRUE(pathtest::fill(notched, {"#########",
                                       "#.......#",
                                       "#..#..#.#",
                                       "#..##...#",
                                       "#########"}));
  ASSERT_TRUE(finder.ReLoad(notched));
  // With the costs in LiteralFinder, where the first step also counts as a turn, the top route
  // comes to 70000 + 2 * 15000 = 100000 and the one through (5,2) to 64142 + 4 * 15000 = 124142.
  ASSERT_TRUE(finder.findPath(IntPoint(2, 1), IntPoint(7, 3)));
  EXPECT_EQ(str(finder.GetRoute()), "(2,1 -1)(7,1 2)(7,3 4)");
}

TEST(LogicFinderTest, FailuresKeepOrEmptyTheResultAsTheSearchGetsThere) {
  LogicBlock block;
  ASSERT_TRUE(pathtest::fillFree(block, 6, 6));
  LogicFinder finder;
  ASSERT_TRUE(finder.ReLoad(block));
  ASSERT_TRUE(finder.findPath(IntPoint(0, 0), IntPoint(5, 0)));
  // Outside the grid: the last route stays.
  EXPECT_FALSE(finder.findPath(IntPoint(0, 0), IntPoint(6, 0)));
  EXPECT_FALSE(finder.findPath(IntPoint(-1, 0), IntPoint(5, 0)));
  EXPECT_EQ(finder.GetRoute().size(), 2u);
  // Equal cells: emptied.
  EXPECT_FALSE(finder.findPath(IntPoint(2, 2), IntPoint(2, 2)));
  EXPECT_TRUE(finder.GetRoute().empty());
}

TEST(LogicFinderTest, UnloadedOrEmptyGridFailsWithoutTouchingNodes) {
  LogicFinder fresh;
  EXPECT_FALSE(fresh.findPath(IntPoint(0, 0), IntPoint(1, 1)));
  // A failed GetPoint must leave the caller's point alone.
  IntPoint p(5, 5);
  EXPECT_FALSE(fresh.GetPoint(&p));
  EXPECT_EQ(p, IntPoint(5, 5));

  LogicBlock empty;
  EXPECT_FALSE(fresh.ReLoad(empty));
  EXPECT_FALSE(fresh.findPath(IntPoint(0, 0), IntPoint(0, 0)));
  LogicBlock zero;
  // The block accepts a width of 0, but the finder refuses to load it.
  ASSERT_TRUE(zero.SetBlockData(0, 5, nullptr, 0));
  EXPECT_FALSE(fresh.ReLoad(zero));
  EXPECT_FALSE(fresh.findPath(IntPoint(0, 0), IntPoint(0, 1)));
}

TEST(LogicFinderTest, ChangedOrFreedGridMakesSearchesFailUntilReLoad) {
  // On the heap, so that the block can be destroyed while the finder lives on.
  auto block = std::make_unique<LogicBlock>();
  ASSERT_TRUE(pathtest::fillFree(*block, 8, 8));
  LogicFinder finder;
  ASSERT_TRUE(finder.ReLoad(*block));
  ASSERT_TRUE(finder.findPath(IntPoint(1, 1), IntPoint(6, 6)));

  // A smaller grid in the same buffer: the old size must not be used with it.
  ASSERT_TRUE(pathtest::fillFree(*block, 3, 3));
  {
    kvtest::LogCapture log;
    EXPECT_FALSE(finder.findPath(IntPoint(1, 1), IntPoint(6, 6)));
    EXPECT_EQ(log.lines().size(), 1u);
    // Even cells that fit the new 3 x 3 grid are refused until ReLoad. Only the first refusal is
    // logged, so the count stays at 1.
    EXPECT_FALSE(finder.findPath(IntPoint(0, 0), IntPoint(2, 2)));
    EXPECT_EQ(log.lines().size(), 1u);
  }
  ASSERT_TRUE(finder.ReLoad(*block));
  EXPECT_TRUE(finder.findPath(IntPoint(0, 0), IntPoint(2, 2)));

  block.reset();
  // The ReLoad in between lets the finder report again, so the freed block gives one new line.
  kvtest::LogCapture log;
  EXPECT_FALSE(finder.findPath(IntPoint(0, 0), IntPoint(2, 2)));
  EXPECT_EQ(log.lines().size(), 1u);
}

TEST(LogicFinderTest, GetPointGivesTheFirstStepOfTheLastRoute) {
  LogicBlock block;
  ASSERT_TRUE(pathtest::fill(block, {"########",
                                     "#......#",
                                     "######.#",
                                     "######.#",
                                     "########"}));
  LogicFinder finder;
  ASSERT_TRUE(finder.ReLoad(block));
  ASSERT_TRUE(finder.findPath(IntPoint(1, 1), IntPoint(6, 3)));
  IntPoint p;
  EXPECT_TRUE(finder.GetPoint(&p));
  // The next corner is (6,1), but GetPoint gives the neighbouring cell on the way to it.
  EXPECT_EQ(p, IntPoint(2, 1));
  EXPECT_FALSE(finder.GetPoint(nullptr));
  ASSERT_TRUE(finder.findPath(IntPoint(1, 1), IntPoint(2, 1)));
  EXPECT_TRUE(finder.GetPoint(&p));
  EXPECT_EQ(p, IntPoint(2, 1));
  // (0,0) is a wall inside the grid, so this search empties the route and GetPoint has nothing to
  // give.
  EXPECT_FALSE(finder.findPath(IntPoint(1, 1), IntPoint(0, 0)));
  p = IntPoint(9, 9);
  EXPECT_FALSE(finder.GetPoint(&p));
  EXPECT_EQ(p, IntPoint(9, 9));
}

namespace {

// Random obstacles, or rooms joined by doors, with the border ring blocked as the game blocks it.
std::vector<unsigned char> generate(std::mt19937& rng, int w, int h) {
  std::vector<unsigned char> g(static_cast<size_t>(w) * h, 0);
  // About one grid in three has walls every 4 to 11 cells, both ways; with 5 they stand at 0, 5,
  // 10 and so on. Each wall cell is then opened with a chance of one in four.
  if (rng() % 3 == 0) {
    const int room = 4 + static_cast<int>(rng() % 8);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (x % room == 0 || y % room == 0) g[y * w + x] = 1;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (g[y * w + x] && rng() % 4 == 0) g[y * w + x] = 0;
  } else {
    // From 10 to 40 percent blocked.
    const unsigned density = 10 + rng() % 31;
    for (auto& c : g) c = rng() % 100 < density ? 1 : 0;
  }
  return g;
}

// A missing, zero, negative or non-numeric value gives the fallback.
int envCount(const char* name, int fallback) {
  const char* v = std::getenv(name);
  return v && std::atoi(v) > 0 ? std::atoi(v) : fallback;
}

}  // namespace

// Route for route against the literal transcription; PATHFIND_DIFF_QUERIES asks for more queries.
TEST(LogicFinderTest, MatchesTheLiteralFinderOnGeneratedGrids) {
  const int queries = envCount("PATHFIND_DIFF_QUERIES", 400);
  // A fixed seed repeats the same grids and queries, so a failure can be run again.
  std::mt19937 rng(20261223);
  LogicFinder finder;  // one finder over all grids, so stale nodes of earlier searches would show
  int done = 0, found = 0;
  while (done < queries) {
    const int w = 2 + static_cast<int>(rng() % 127);
    const int h = 2 + static_cast<int>(rng() % 127);
    std::vector<unsigned char> bytes = generate(rng, w, h);
    LogicBlock block;
    ASSERT_TRUE(block.SetBlockData(w, h, bytes.data(), w * h));
    // About a quarter of the grids keep their edges as generated, so routes can also run along the
    // rim.
    if (rng() % 4 != 0) block.InitAreaLimit();
    ASSERT_TRUE(finder.ReLoad(block));
    // Built after the border is drawn, because it reads the block's own bytes in place. The block
    // must not change while this is in use.
    pathtest::LiteralFinder literal(block.GetBlockData(), w, h);
    for (int q = 0; q < 20 && done < queries; ++q, ++done) {
      // Mostly cells inside the grid, some on its edge or just outside it.
      const int sx = static_cast<int>(rng() % (w + 2)) - 1, sy = static_cast<int>(rng() % (h + 2)) - 1;
      // With a w of 10 this gives -1 to 10, and both of those lie outside the grid.
      const int ex = static_cast<int>(rng() % (w + 2)) - 1, ey = static_cast<int>(rng() % (h + 2)) - 1;
      const bool expected = literal.findPath(sx, sy, ex, ey);
      const bool got = finder.findPath(IntPoint(sx, sy), IntPoint(ex, ey));
      ASSERT_EQ(got, expected) << w << "x" << h << " (" << sx << "," << sy << ")->(" << ex << "," << ey << ")";
      // Routes are not compared after a failure: an out-of-range search leaves the literal
      // finder's last route in place.
      if (expected) {
        ++found;
        ASSERT_EQ(str(finder.GetRoute()), str(literal.result()))
            << w << "x" << h << " (" << sx << "," << sy << ")->(" << ex << "," << ey << ")";
      }
    }
  }
  // The comparison means little unless many of the queries produce routes.
  EXPECT_GT(found, queries / 10);
}

// The finder's search stamps run out after some thousands of searches on one grid and start again
// from a cleared table: routes across that point must still match, with no node of an old search
// taken for one of the new.
TEST(LogicFinderTest, RoutesStayTheSameAcrossTheSearchStampsRunningOut) {
  std::mt19937 rng(7);
  const int w = 24, h = 18;
  std::vector<unsigned char> bytes(static_cast<size_t>(w) * h);
  for (auto& c : bytes) c = rng() % 100 < 20 ? 1 : 0;
  LogicBlock block;
  ASSERT_TRUE(block.SetBlockData(w, h, bytes.data(), w * h));
  block.InitAreaLimit();
  LogicFinder finder;
  ASSERT_TRUE(finder.ReLoad(block));
  pathtest::LiteralFinder literal(block.GetBlockData(), w, h);
  int found = 0;
  // ReLoad is not called in the loop, so all searches share one load and use up the finder's
  // stamps.
  for (int q = 0; q < 30000; ++q) {
    const int sx = static_cast<int>(rng() % w), sy = static_cast<int>(rng() % h);
    const int ex = static_cast<int>(rng() % w), ey = static_cast<int>(rng() % h);
    const bool expected = literal.findPath(sx, sy, ex, ey);
    ASSERT_EQ(finder.findPath(IntPoint(sx, sy), IntPoint(ex, ey)), expected) << "query " << q;
    if (!expected) continue;
    ++found;
    ASSERT_EQ(str(finder.GetRoute()), str(literal.result())) << "query " << q;
  }
  EXPECT_GT(found, 10000);  // more searches than there are stamps
}
