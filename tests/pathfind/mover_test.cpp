/*
 * Drives sprite movers through the static side of SpriteMove: a packed stream is loaded as the one
 * shared grid, movers made by create() look for routes on it, and Tick walks them along by the
 * static clock scurrenttime, which the tests move by hand. A mover has to be created after Init
 * and finds no new routes once End is called, though a route it already has can still be walked.
 * Other tests feed damaged or empty streams and check which cells are free afterwards.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/base/Array.h"
#include "engine/base/AutoreleasePool.h"
#include "framework/orvane/map/KvSpriteMovementEvent.h"
#include "framework/orvane/map/LogicBlock.h"
#include "framework/orvane/map/LogicPath.h"
#include "framework/orvane/map/MoveDirection.h"
#include "framework/orvane/map/SpriteMove.h"
#include "framework/orvane/map/pathPoint.h"
#include "framework/orvane/stream/MemoryStream.h"
#include "tests/pathfind/Grid.h"
#include "tests/support/LogCapture.h"

using cmap::IntPoint;
using cmap::SpriteMove;

namespace {

// Writes v as four bytes, lowest first, so 20 becomes 20 0 0 0. The cast to unsigned keeps the
// shift well defined for the negative sizes and counts of the bad-stream cases.
void putInt(std::vector<unsigned char>& out, int v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>(static_cast<unsigned>(v) >> (8 * i)));
}

// A packed grid stream as the map loader hands it over: open, positioned at 0.
std::unique_ptr<MemoryStream> packed(int w, int h, int count, const std::vector<unsigned char>& cells) {
  // The layout is width, height, cell count, then one byte per cell. count is not compared with
  // cells here, so a test can claim more cells than it sends.
  std::vector<unsigned char> bytes;
  putInt(bytes, w);
  putInt(bytes, h);
  putInt(bytes, count);
  bytes.insert(bytes.end(), cells.begin(), cells.end());
  auto s = std::make_unique<MemoryStream>();
  s->SetAccessMode(iStream::ReadWriteAccess);
  s->Open();
  s->Write(bytes.data(), static_cast<int>(bytes.size()));
  // Writing leaves the position at the end, where BlockChanged would find nothing to load.
  s->Seek(0, iStream::Begin);
  return s;
}

// Takes the width from the first row, so rows must not be empty and its strings need equal length.
std::unique_ptr<MemoryStream> packed(const std::vector<std::string>& rows) {
  const std::vector<unsigned char> cells = pathtest::gridBytes(rows);
  const int w = static_cast<int>(rows[0].size()), h = static_cast<int>(rows.size());
  return packed(w, h, w * h, cells);
}

// Lists the free cells row by row, so a whole grid compares as one string. Without a grid object
// the size counts as 0 by 0 and the result is empty, the same as for a grid blocked throughout.
std::string freeCells() {
  std::string s;
  const int w = SpriteMove::slogicblock ? SpriteMove::slogicblock->GetSizeW() : 0;
  const int h = SpriteMove::slogicblock ? SpriteMove::slogicblock->GetSizeH() : 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (!SpriteMove::IsBlock(x, y)) s += "(" + std::to_string(x) + "," + std::to_string(y) + ")";
  return s;
}

IntPoint centre(int cx, int cy) { return IntPoint(cx * 16 + 8, cy * 16 + 8); }

// The process-wide grid, finder, clock and lock are reset around every test.
class MoverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::PoolManager::sharedPoolManager()->push();
    SpriteMove::scurrenttime = 0;
    SpriteMove::Init();
  }
  // The pool is popped last, after End has run. The lock is a static of LogicPath and would
  // otherwise carry over into the next test.
  void TearDown() override {
    SpriteMove::End();
    cmap::LogicPath::m_bLock = false;
    engine::PoolManager::sharedPoolManager()->pop();
  }
};

}  // namespace

TEST_F(MoverTest, BlockChangedLoadsTheGridWithItsBorderRing) {
  // Before a grid is loaded, a cell counts as blocked but a line reports no block.
  EXPECT_TRUE(SpriteMove::IsBlock(0, 0));
  EXPECT_FALSE(SpriteMove::IsHaveBlock(0, 0, 3, 3));
  SpriteMove::BlockChanged(*packed(5, 4, 20, std::vector<unsigned char>(20, 0)));
  EXPECT_EQ(freeCells(), "(1,1)(2,1)(3,1)(1,2)(2,2)(3,2)");
  SpriteMove::BlockChanged(*packed({".......",
                                    "...#...",
                                    ".......",
                                    "......."}));
  EXPECT_TRUE(SpriteMove::IsHaveBlock(1, 1, 5, 1));
  EXPECT_EQ(SpriteMove::finBlock(1, 1, 5, 1), IntPoint(3, 1));
  // The end cell is never looked at, so the border ring there does not count.
  EXPECT_FALSE(SpriteMove::IsHaveBlock(1, 2, 6, 2));
  EXPECT_EQ(SpriteMove::finBlock(1, 2, 6, 2), IntPoint(6, 2));
  // An end outside the 7-wide grid gives (0,0), not the block at (3,1) that lies on the way.
  EXPECT_EQ(SpriteMove::finBlock(1, 1, 9, 1), IntPoint(0, 0));
}

TEST_F(MoverTest, BadStreamsNeverReadPastTheirData) {
  struct Case {
    const char* name;
    std::unique_ptr<MemoryStream> stream;
    const char* free;
  };
  std::vector<unsigned char> ten(10, 0);
  // Ten cells fill row 0, which is ring, and three cells of row 1, the first of them ring too;
  // that leaves (1,1) and (2,1). The empty result for the negative count shows that the grid of
  // the case before is not kept. The huge size multiplies to 2^40 cells, too many for a 32-bit
  // count.
  Case cases[] = {
      // 7 x 4 claims 28 bytes but carries 10: the missing cells stay blocked.
      {"short data", packed(7, 4, 28, ten), "(1,1)(2,1)"},
      {"count above the stream", packed(7, 4, 1000, ten), "(1,1)(2,1)"},
      {"negative count", packed(7, 4, -3, ten), ""},
      {"negative width", packed(-7, 4, 10, ten), ""},
      {"huge size", packed(1 << 20, 1 << 20, 10, ten), ""},
      {"header only", packed(7, 4, 28, {}), ""},
  };
  for (Case& c : cases) {
    kvtest::LogCapture log;
    SpriteMove::BlockChanged(*c.stream);
    EXPECT_EQ(freeCells(), c.free) << c.name;
    EXPECT_EQ(log.lines().size(), 1u) << c.name;
  }
}

TEST_F(MoverTest, EmptyStreamLeavesTheGridAsItWas) {
  SpriteMove::BlockChanged(*packed(5, 4, 20, std::vector<unsigned char>(20, 0)));
  MemoryStream empty;
  SpriteMove::BlockChanged(empty);
  // These cells are all 1, so loading them in spite of the stream's position would empty the list
  // of free cells.
  auto atEnd = packed(5, 4, 20, std::vector<unsigned char>(20, 1));
  atEnd->Seek(0, iStream::End);
  SpriteMove::BlockChanged(*atEnd);
  EXPECT_EQ(freeCells(), "(1,1)(2,1)(3,1)(1,2)(2,2)(3,2)");
}

TEST_F(MoverTest, TickFollowsTheMovementClock) {
  SpriteMove::BlockChanged(*packed(std::vector<std::string>(6, std::string(12, '.'))));
  SpriteMove* move = SpriteMove::create();
  int x = 11, y = 12, dir = 13;
  EXPECT_FALSE(move->Tick(x, y, dir));
  EXPECT_EQ(IntPoint(x, y), IntPoint(11, 12));
  EXPECT_EQ(dir, 13);

  SpriteMove::scurrenttime = 500;
  ASSERT_TRUE(move->CreatePath(centre(1, 2).x, centre(1, 2).y, 0, centre(4, 2).x, centre(4, 2).y));
  EXPECT_FALSE(move->Tick(x, y, dir));
  EXPECT_EQ(IntPoint(move->getX(), move->getY()), centre(1, 2));
  EXPECT_EQ(move->getDir(), 2);
  // Tick reports the position for the clock of the previous call. The route is 48 pixels at 0.192
  // pixels per ms, so it takes 250 ms: the first call after this step still gives the start, the
  // second gives 125 ms of travel, which is 24 pixels.
  SpriteMove::scurrenttime += 125;
  EXPECT_FALSE(move->Tick(x, y, dir));
  EXPECT_EQ(IntPoint(x, y), centre(1, 2));
  EXPECT_FALSE(move->Tick(x, y, dir));
  EXPECT_EQ(IntPoint(x, y), IntPoint(centre(1, 2).x + 24, centre(1, 2).y));
  int ex = 0, ey = 0;
  move->GetEndXY(ex, ey);
  EXPECT_EQ(IntPoint(ex, ey), centre(4, 2));
  EXPECT_EQ(IntPoint(move->getEndX(), move->getEndY()), centre(4, 2));
  SpriteMove::scurrenttime += 125;
  EXPECT_FALSE(move->Tick(x, y, dir));
  EXPECT_TRUE(move->Tick(x, y, dir));
  EXPECT_EQ(IntPoint(x, y), centre(4, 2));
  EXPECT_EQ(dir, 2);
  move->GetEndXY(ex, ey);
  EXPECT_EQ(IntPoint(ex, ey), centre(4, 2));
}

TEST_F(MoverTest, LockedPathsReportTrueAndKeepTheOldRoute) {
  SpriteMove::BlockChanged(*packed(std::vector<std::string>(6, std::string(12, '.'))));
  SpriteMove* move = SpriteMove::create();
  ASSERT_TRUE(move->CreatePath(centre(1, 1).x, centre(1, 1).y, 0, centre(5, 1).x, centre(5, 1).y));
  cmap::LogicPath::m_bLock = true;
  // While locked, CreatePath answers true without making a route, so true does not prove that the
  // points are new. A request for the cell the mover already stands in fails even under the lock.
  EXPECT_TRUE(move->CreatePath(centre(1, 1).x, centre(1, 1).y, 0, centre(1, 4).x, centre(1, 4).y));
  auto* last = static_cast<cmap::pathPoint*>(move->getMovePoints()->lastObject());
  EXPECT_EQ(IntPoint(last->x, last->y), centre(5, 1));
  EXPECT_FALSE(move->CreatePath(centre(1, 1).x, centre(1, 1).y, 0, centre(1, 1).x, centre(1, 1).y));
}

TEST_F(MoverTest, MoversShareTheGrid) {
  SpriteMove::BlockChanged(*packed(std::vector<std::string>(6, std::string(12, '.'))));
  SpriteMove* a = SpriteMove::create();
  SpriteMove* b = SpriteMove::create();
  ASSERT_TRUE(a->CreatePath(centre(1, 1).x, centre(1, 1).y, 0, centre(9, 1).x, centre(9, 1).y));
  // The wall in column 6 cuts the new grid in two. Both movers must see it, also the one with a
  // route from the old grid; (5,4) lies on the start's side and stays reachable.
  SpriteMove::BlockChanged(*packed({"############",
                                    "#.....#....#",
                                    "#.....#....#",
                                    "#.....#....#",
                                    "#.....#....#",
                                    "############"}));
  EXPECT_FALSE(a->CreatePath(centre(1, 1).x, centre(1, 1).y, 0, centre(9, 1).x, centre(9, 1).y));
  EXPECT_FALSE(b->CreatePath(centre(1, 1).x, centre(1, 1).y, 0, centre(9, 1).x, centre(9, 1).y));
  EXPECT_TRUE(b->CreatePath(centre(1, 1).x, centre(1, 1).y, 0, centre(5, 4).x, centre(5, 4).y));
}

TEST_F(MoverTest, MoversOutsideInitAndEndFailCleanly) {
  SpriteMove::End();
  SpriteMove* early = SpriteMove::create();
  {
    kvtest::LogCapture log;
    SpriteMove::BlockChanged(*packed(5, 4, 20, std::vector<unsigned char>(20, 0)));
    EXPECT_EQ(log.lines().size(), 1u);
  }
  EXPECT_TRUE(SpriteMove::IsBlock(1, 1));
  EXPECT_FALSE(SpriteMove::IsHaveBlock(1, 1, 3, 1));
  SpriteMove::Init();
  SpriteMove::BlockChanged(*packed(std::vector<std::string>(6, std::string(12, '.'))));
  // A mover created between End and Init does not pick up the grid that comes later. The same
  // holds below for one whose Init was ended, even though an equal grid is loaded again.
  EXPECT_FALSE(early->CreatePath(centre(1, 1).x, centre(1, 1).y, 0, centre(5, 1).x, centre(5, 1).y));

  SpriteMove* late = SpriteMove::create();
  ASSERT_TRUE(late->CreatePath(centre(1, 1).x, centre(1, 1).y, 0, centre(5, 1).x, centre(5, 1).y));
  SpriteMove::End();
  SpriteMove::Init();
  SpriteMove::BlockChanged(*packed(std::vector<std::string>(6, std::string(12, '.'))));
  EXPECT_FALSE(late->CreatePath(centre(1, 1).x, centre(1, 1).y, 0, centre(5, 1).x, centre(5, 1).y));
  // The route made before End still runs to its end.
  int x = 0, y = 0, dir = 0;
  // The first Tick still works with an earlier time, so it takes a second one at the same clock to
  // arrive.
  SpriteMove::scurrenttime = 10000;
  late->Tick(x, y, dir);
  EXPECT_TRUE(late->Tick(x, y, dir));
  EXPECT_EQ(IntPoint(x, y), centre(5, 1));
}

TEST_F(MoverTest, SpeedAndMovePointLists) {
  SpriteMove* move = SpriteMove::create();
  EXPECT_EQ(move->GetSpeed(), 12);
  move->SetSpeed(0);
  EXPECT_EQ(move->GetSpeed(), 12);
  // A negative speed must end at the lower limit 1, not wrap round to the upper one.
  move->SetSpeed(-4);
  EXPECT_EQ(move->GetSpeed(), 1);
  move->SetSpeed(1 << 30);
  EXPECT_EQ(move->GetSpeed(), 65535);
  // The two names differ in one capital: getMovePoints is null before the first route, while
  // GetMovePoints gives an empty array.
  EXPECT_EQ(move->getMovePoints(), nullptr);
  EXPECT_EQ(move->GetMovePoints(0, 0, 0, 0)->count(), 0u);
}

TEST(SpriteMovementEventTest, HoldsItsPositionAndFalseFlags) {
  const KvSpriteMovementEvent none;
  const KvSpriteMovementEvent at(-3, 70);
  EXPECT_EQ(none.getMapX(), 0);
  EXPECT_EQ(none.getMapY(), 0);
  EXPECT_EQ(at.getMapX(), -3);
  EXPECT_EQ(at.getMapY(), 70);
  EXPECT_FALSE(at.isBeginGo());
  EXPECT_FALSE(at.isBeginStop());
  // Inserting a direction before Dir_RD or changing the count fails here.
  EXPECT_EQ(cmap::Dir_RD, 4);
  EXPECT_EQ(cmap::Dir_Count, 10);
}
