/*
 * Checks LogicBlock as a grid that answers blocked for cells outside it, cells without data and a
 * grid never filled. The walks between two cells are checked by their answer and, through a
 * subclass that records the queries, by the cells they look at. Several out parameters start at a
 * value the walk would not give, so an untouched one can be told from a written one.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "framework/orvane/map/LogicBlock.h"
#include "tests/pathfind/Grid.h"
#include "tests/support/LogCapture.h"

using cmap::IntPoint;
using cmap::LogicBlock;
using pathtest::fill;
using pathtest::fillFree;

namespace {

// Remembers every cell the walks look at, in order.
class RecordingBlock : public LogicBlock {
 public:
  using LogicBlock::IsBlock;
  // The walks call the virtual IsBlock, so this sees each query before the grid answers it.
  bool IsBlock(int x, int y) const override {
    looked.emplace_back(x, y);
    return LogicBlock::IsBlock(x, y);
  }
  // Mutable because IsBlock is const. It is not emptied between walks, so a test needs a new block
  // for each one.
  mutable std::vector<IntPoint> looked;
};

std::string str(const std::vector<IntPoint>& cells) {
  std::string s;
  for (const IntPoint& p : cells) s += "(" + std::to_string(p.x) + "," + std::to_string(p.y) + ")";
  return s;
}

}  // namespace

TEST(LogicBlockTest, EmptyGridIsBlockedEverywhereAndWalksFindNothing) {
  LogicBlock block;
  IntPoint out(7, 7);
  EXPECT_TRUE(block.IsBlock(0, 0));
  EXPECT_FALSE(block.IsValid(0, 0));
  // The cells count as blocked, but a walk with its ends outside the grid reports no obstacle.
  EXPECT_FALSE(block.HaveBlock(IntPoint(0, 0), IntPoint(3, 3)));
  EXPECT_FALSE(block.LastNotBlock(IntPoint(0, 0), IntPoint(3, 3), out));
  EXPECT_EQ(out, IntPoint(7, 7));
  EXPECT_EQ(block.GetBlockData(), nullptr);
}

TEST(LogicBlockTest, BorderRingLeavesOnlyTheInsideFree) {
  LogicBlock block;
  ASSERT_TRUE(fillFree(block, 5, 4));
  block.InitAreaLimit();
  std::string free;
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 5; ++x)
      if (!block.IsBlock(x, y)) free += "(" + std::to_string(x) + "," + std::to_string(y) + ")";
  EXPECT_EQ(free, "(1,1)(2,1)(3,1)(1,2)(2,2)(3,2)");
  EXPECT_TRUE(block.IsBlock(-1, 1));
  EXPECT_TRUE(block.IsBlock(1, 4));
}

TEST(LogicBlockTest, BorderRingOnOneRowOrColumnGrids) {
  // With a side of 1 or 2 every cell lies on the border, so none stays free.
  for (auto [w, h] : {std::pair{1, 1}, {1, 5}, {5, 1}, {2, 2}}) {
    LogicBlock block;
    ASSERT_TRUE(fillFree(block, w, h));
    block.InitAreaLimit();
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) EXPECT_TRUE(block.IsBlock(x, y)) << w << "x" << h << " at " << x << "," << y;
  }
}

TEST(LogicBlockTest, WalksLookAtTheLineCellsInOrder) {
  struct Case {
    IntPoint from, to;
    const char* looked;
    IntPoint end;
  };
  // Start and end are not looked at. From (0,0) to (10,3) the line crosses y = 0.5 at x = 1.67,
  // within column 2, so both (2,0) and (2,1) are looked at; columns 5 and 8 go the same way. An
  // exact diagonal takes only the diagonal cells, and out then becomes (3,2) for a walk to (3,3).
  const Case cases[] = {
      {{0, 0}, {10, 3}, "(1,0)(2,0)(2,1)(3,1)(4,1)(5,1)(5,2)(6,2)(7,2)(8,2)(8,3)(9,3)", {10, 3}},
      {{0, 0}, {3, 3}, "(1,1)(2,2)", {3, 2}},
      {{0, 0}, {1, 1}, "", {1, 0}},
      {{4, 4}, {4, 4}, "", {4, 4}},
      // y is the major axis; walking left and up mirrors the steps.
      {{3, 0}, {0, 10}, "(3,1)(3,2)(2,2)(2,3)(2,4)(2,5)(1,5)(1,6)(1,7)(1,8)(0,8)(0,9)", {0, 10}},
      {{10, 3}, {0, 0}, "(9,3)(8,3)(8,2)(7,2)(6,2)(5,2)(5,1)(4,1)(3,1)(2,1)(2,0)(1,0)", {0, 0}},
  };
  for (const Case& c : cases) {
    RecordingBlock block;
    ASSERT_TRUE(fillFree(block, 12, 12));
    IntPoint out(-9, -9);
    EXPECT_FALSE(block.FirstBlock(c.from, c.to, out));
    EXPECT_EQ(str(block.looked), c.looked) << str({c.from, c.to});
    EXPECT_EQ(out, c.end) << str({c.from, c.to});
  }
}

TEST(LogicBlockTest, FirstBlockReportsTheFirstBlockedCell) {
  LogicBlock block;
  ASSERT_TRUE(fill(block, {"...........",
               ".....#.....",
               "...........",
               "..........."}));
  IntPoint out;
  EXPECT_TRUE(block.FirstBlock(IntPoint(0, 0), IntPoint(10, 3), out));
  EXPECT_EQ(out, IntPoint(5, 1));
  EXPECT_TRUE(block.HaveBlock(IntPoint(0, 0), IntPoint(10, 3)));
  EXPECT_FALSE(block.HaveBlock(IntPoint(0, 0), IntPoint(10, 0)));
}

TEST(LogicBlockTest, LastNotBlockWalksBackFromTheEnd) {
  LogicBlock block;
  ASSERT_TRUE(fill(block, {"............",
               "............",
               "......####..",
               "............"}));
  IntPoint out;
  EXPECT_TRUE(block.LastNotBlock(IntPoint(2, 2), IntPoint(9, 2), out));
  // Going back from (9,2), columns 9 to 6 are blocked, so 5 is the first free one.
  EXPECT_EQ(out, IntPoint(5, 2));

  LogicBlock walled;
  ASSERT_TRUE(fill(walled, {"#######"}));
  out = IntPoint(-1, -1);
  EXPECT_FALSE(walled.LastNotBlock(IntPoint(0, 0), IntPoint(6, 0), out));
}

TEST(LogicBlockTest, WalksWithACellOutsideTheGridFindNothing) {
  LogicBlock block;
  ASSERT_TRUE(fill(block, {"....", "....", "...."}));
  // (4,0) and (0,3) are one past the edge. The extreme values need the range check to come before
  // any subtraction, since INT_MIN - 1 overflows.
  const IntPoint outside[] = {{-1, 0}, {4, 0}, {0, 3}, {0, -1}, {INT_MAX, INT_MAX}, {INT_MIN, 0}};
  for (const IntPoint& p : outside) {
    IntPoint out(42, 42);
    EXPECT_FALSE(block.FirstBlock(IntPoint(1, 1), p, out));
    EXPECT_FALSE(block.FirstBlock(p, IntPoint(1, 1), out));
    EXPECT_FALSE(block.LastNotBlock(IntPoint(1, 1), p, out));
    EXPECT_FALSE(block.LastNotBlock(p, IntPoint(1, 1), out));
    EXPECT_EQ(out, IntPoint(42, 42));
  }
}

TEST(LogicBlockTest, ShortDataLeavesTheRestBlocked) {
  LogicBlock block;
  const unsigned char six[6] = {0, 0, 0, 0, 0, 0};
  ASSERT_TRUE(block.SetBlockData(4, 3, six, 6));
  // Cell (1,1) is byte 1 * 4 + 1 = 5, the last of the six; (2,1) would be byte 6.
  EXPECT_FALSE(block.IsBlock(1, 1));
  EXPECT_TRUE(block.IsBlock(2, 1));
  EXPECT_TRUE(block.IsBlock(3, 2));
  // Bytes beyond width x height are ignored.
  const unsigned char many[20] = {};
  ASSERT_TRUE(block.SetBlockData(2, 2, many, 20));
  EXPECT_FALSE(block.IsBlock(1, 1));
  EXPECT_TRUE(block.IsBlock(2, 0));
}

TEST(LogicBlockTest, ReusedBufferDoesNotKeepOldCells) {
  LogicBlock block;
  ASSERT_TRUE(fillFree(block, 8, 8));
  const unsigned char two[2] = {0, 0};
  // Only bytes 0 and 1 are given. Cell (2,2) is byte 8, which was free in the 8 x 8 grid and must
  // not show through.
  ASSERT_TRUE(block.SetBlockData(3, 3, two, 2));
  EXPECT_FALSE(block.IsBlock(1, 0));
  EXPECT_TRUE(block.IsBlock(2, 0));
  EXPECT_TRUE(block.IsBlock(2, 2));
}

TEST(LogicBlockTest, ImpossibleSizesEmptyTheGridWithOneLogLine) {
  // 65536 x 65536 is 2^32, which wraps to 0 in 32 bits, so a plain product would let it pass.
  const std::pair<int, int> sizes[] = {{-1, 4}, {4, -1}, {65536, 65536}, {INT_MAX, 2}};
  for (auto [w, h] : sizes) {
    LogicBlock block;
    ASSERT_TRUE(fillFree(block, 4, 4));
    kvtest::LogCapture log;
    EXPECT_FALSE(block.SetBlockData(w, h, nullptr, 0));
    EXPECT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(block.GetSizeW(), 0);
    EXPECT_EQ(block.GetSizeH(), 0);
    EXPECT_TRUE(block.IsBlock(1, 1));
  }
}

TEST(LogicBlockTest, ZeroSizedGridGetsNoBorderAndBlocksEverything) {
  LogicBlock block;
  const unsigned char bytes[4] = {};
  ASSERT_TRUE(block.SetBlockData(0, 4, bytes, 4));
  block.InitAreaLimit();
  EXPECT_TRUE(block.IsBlock(0, 0));
  EXPECT_EQ(block.GetBlockData(), nullptr);
}

TEST(LogicBlockTest, DataTokenExpiresWhenTheContentsChange) {
  LogicBlock block;
  ASSERT_TRUE(fillFree(block, 4, 4));
  // Weak pointers, so the test does not keep the tokens alive itself.
  std::weak_ptr<const void> token = block.GetDataToken();
  std::weak_ptr<const void> life = block.GetLifeToken();
  EXPECT_FALSE(token.expired());
  block.InitAreaLimit();
  EXPECT_TRUE(token.expired());
  token = block.GetDataToken();
  // Loading the same size again retires the token too, while the life token goes on.
  ASSERT_TRUE(fillFree(block, 4, 4));
  EXPECT_TRUE(token.expired());
  EXPECT_FALSE(life.expired());
}
