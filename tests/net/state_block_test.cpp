/*
 * Checks how state blocks are sized, pooled, wrapped around existing bytes, resized and released.
 * Blocks come from a pool that the fixture creates before each test and ends after it. A request
 * is rounded up to a size class, and releasing such a block puts it on the free list of its class,
 * from where a later request of that class takes it, cleared. Blocks must also work once the pool
 * is gone, when they are allocated and freed directly.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "engine/base/ShutdownHooks.h"
#include "framework/orvane/net/StateBlock.h"
#include "framework/orvane/net/StateBlockManager.h"

namespace {

class StateBlockTest : public ::testing::Test {
 protected:
  void SetUp() override { StateBlockManager::Init(); }
  void TearDown() override {
    // In the test that runs the shutdown hooks the pool is already gone at this point, so End must
    // cope with being called without one.
    StateBlockManager::End();
    engine::resetShutdownHooksForTest();
  }
};

// A request must be smaller than its class, so 511 gets 512 but 512 moves up to 8192. The top
// class is the exception: 65536 still fits it exactly, and anything larger gets just the size
// asked for.
TEST_F(StateBlockTest, RequestsFallIntoSizeClasses) {
  struct Case {
    uint32_t size, capacity;
  };
  const Case cases[] = {{0, 512},       {1, 512},       {511, 512},     {512, 8192},    {8191, 8192},
                        {8192, 16384},  {16384, 32768}, {32767, 32768}, {32768, 65536}, {65535, 65536},
                        {65536, 65536}, {70000, 70000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    StateBlock* b = StateBlock::GetFreeBlock(c.size);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->capacity, c.capacity);
    EXPECT_EQ(b->start, b->buffer);
    EXPECT_EQ(b->end, b->buffer);
    b->Release();
  }
}

TEST_F(StateBlockTest, OnlyClassSizedBlocksArePooled) {
  StateBlockManager* pool = StateBlockManager::Instance();
  StateBlock::GetFreeBlock(65536)->Release();
  EXPECT_EQ(pool->GetFreeCount(65536), 1u);
  StateBlock::GetFreeBlock(70000)->Release();  // freed: ASan would report it otherwise
  EXPECT_EQ(pool->GetFreeCount(65536), 1u);
}

TEST_F(StateBlockTest, AReusedBlockComesBackCleared) {
  // 5000 and the later 600 both fall into the 8192 class, so the second request should get this
  // very block back. Everything in it is made dirty first to show the clearing.
  StateBlock* b = StateBlock::GetFreeBlock(5000);
  ASSERT_EQ(b->capacity, 8192u);
  std::memset(b->buffer, 0xAA, b->capacity);
  b->end = b->buffer + 100;
  b->kind = 3;
  b->code = 104;
  b->Release();
  StateBlock* again = StateBlock::GetFreeBlock(600);
  EXPECT_EQ(again, b);
  EXPECT_EQ(again->kind, 0);
  EXPECT_EQ(again->code, 0);
  EXPECT_EQ(again->end, again->buffer);
  std::vector<unsigned char> zeros(8192, 0);
  EXPECT_EQ(std::memcmp(again->buffer, zeros.data(), 8192), 0);
  again->Release();
}

TEST_F(StateBlockTest, BlocksAroundExistingBytes) {
  EXPECT_EQ(StateBlock::GetBlock(nullptr, 0, false), nullptr);
  // Allocated with malloc because the block takes these bytes over and frees them; an array on the
  // stack could only be passed with false, which copies.
  auto* bytes = static_cast<unsigned char*>(std::malloc(100));
  std::memset(bytes, 7, 100);
  StateBlock* adopted = StateBlock::GetBlock(bytes, 100, true);
  EXPECT_EQ(adopted->buffer, bytes);
  EXPECT_EQ(adopted->GetContentSize(), 100u);
  adopted->Release();  // frees the block and the adopted bytes

  unsigned char local[3] = {1, 2, 3};
  StateBlock* copied = StateBlock::GetBlock(local, 3, false);
  EXPECT_NE(copied->buffer, local);
  EXPECT_EQ(copied->start[2], 3);
  StateBlock* dup = copied->Duplicate();
  EXPECT_EQ(dup->GetContentSize(), 3u);
  EXPECT_EQ(dup->start[1], 2);
  // Released before the duplicate, which has its own life from here on.
  copied->Release();
  dup->Release();
}

TEST_F(StateBlockTest, ReallocKeepsTheLeadingBytes) {
  StateBlock b;
  ASSERT_TRUE(b.Init(4));
  std::memcpy(b.buffer, "wxyz", 4);
  // Shrinking keeps two of the four bytes, and growing to 10 afterwards keeps those two; the rest
  // of the grown buffer is not checked.
  ASSERT_TRUE(b.Realloc(2));
  EXPECT_EQ(b.capacity, 2u);
  EXPECT_EQ(std::memcmp(b.buffer, "wx", 2), 0);
  ASSERT_TRUE(b.Realloc(10));
  EXPECT_EQ(std::memcmp(b.buffer, "wx", 2), 0);
}

TEST_F(StateBlockTest, BlocksOutliveThePool) {
  StateBlock* inFlight = StateBlock::GetFreeBlock(10);
  // The first block is still held, so this one is a second block, and it sits in the free list
  // when the pool ends.
  StateBlock::GetFreeBlock(10)->Release();
  engine::runShutdownHooks();
  EXPECT_EQ(StateBlockManager::Instance(), nullptr);
  inFlight->Release();  // no pool: freed
  StateBlock* b = StateBlock::GetFreeBlock(10);  // still served, with a check line
  ASSERT_NE(b, nullptr);
  // Without a pool there is no rounding: the capacity is 10, not 512.
  EXPECT_EQ(b->capacity, 10u);
  b->Release();
}

TEST_F(StateBlockTest, TwoThreadsShareThePool) {
  auto churn = [] {
    for (int i = 0; i < 2000; ++i) {
      // Every third round uses the 16384 class and the others the 512 class, so both threads
      // compete for both free lists.
      StateBlock* b = StateBlock::GetFreeBlock(static_cast<uint32_t>(i % 3 == 0 ? 9000 : 100));
      b->start[0] = 1;
      b->Release();
    }
  };
  std::thread worker(churn);
  churn();
  worker.join();
  StateBlockManager* pool = StateBlockManager::Instance();
  // Each thread holds one block at a time, so at most two of a class are ever out together. A
  // higher count would mean that free blocks were not being reused.
  EXPECT_LE(pool->GetFreeCount(512), 2u);
  EXPECT_LE(pool->GetFreeCount(16384), 2u);
}

}  // namespace
