/*
 * Checks reference counting and the autorelease pools. Test objects add one to the fixture's death
 * counter from their destructors, so a test can retain, release, drain or pop and see at which
 * step an object went. A new object starts with one reference, owned by its creator, and
 * autorelease hands that reference to the current pool. The pool manager is shared by the whole
 * process, so each test ends by purging it.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "engine/base/AutoreleasePool.h"
#include "engine/base/Object.h"
#include "tests/support/LogCapture.h"

namespace {

// Counts destructions so tests see exactly when the last reference went.
struct Tracked : engine::Object {
  explicit Tracked(int* deaths) : deaths_(deaths) {}
  ~Tracked() override { ++*deaths_; }
  int* deaths_;
};

// Autoreleases another object from its destructor, as a node releasing children would.
struct Chained : engine::Object {
  // The next object is not retained: its creation reference is the one the destructor passes on to
  // the pool.
  Chained(int* deaths, engine::Object* next) : deaths_(deaths), next_(next) {}
  ~Chained() override {
    ++*deaths_;
    if (next_) next_->autorelease();
  }
  int* deaths_;
  engine::Object* next_;
};

class ObjectTest : public ::testing::Test {
 protected:
  // Objects still pooled write to the counter when they die, so the pools are purged while the
  // fixture exists.
  void TearDown() override { engine::PoolManager::purgePoolManager(); }
  int deaths = 0;
};

TEST_F(ObjectTest, RetainReleaseCountsAndDeletesAtZero) {
  auto* o = new Tracked(&deaths);
  EXPECT_EQ(o->retainCount(), 1u);
  EXPECT_TRUE(o->isSingleReference());
  o->retain();
  EXPECT_EQ(o->retainCount(), 2u);
  EXPECT_FALSE(o->isSingleReference());
  o->release();
  EXPECT_EQ(deaths, 0);
  o->release();
  EXPECT_EQ(deaths, 1);
}

TEST_F(ObjectTest, CountsStayExactAcrossThreads) {
  auto* o = new Tracked(&deaths);
  std::vector<std::thread> threads;
  // Every retain is paired with a release and the main thread keeps its own reference, so the
  // count never reaches zero. If the updates were not atomic, 40000 pairs could lose some and end
  // on a count other than 1.
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([o] {
      for (int i = 0; i < 10000; ++i) {
        o->retain();
        o->release();
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(o->retainCount(), 1u);
  o->release();
  EXPECT_EQ(deaths, 1);
}

TEST_F(ObjectTest, AutoreleaseReleasesAtDrainNotBefore) {
  auto* o = new Tracked(&deaths);
  EXPECT_EQ(o->autorelease(), o);
  EXPECT_TRUE(engine::PoolManager::sharedPoolManager()->getCurrentPool()->contains(o));
  EXPECT_EQ(deaths, 0);
  engine::PoolManager::sharedPoolManager()->drain();
  EXPECT_EQ(deaths, 1);
}

TEST_F(ObjectTest, RetainedAutoreleasedObjectSurvivesDrain) {
  auto* o = new Tracked(&deaths);
  o->autorelease();
  // The first reference now belongs to the pool, so this one makes two and the drain leaves one.
  o->retain();
  engine::PoolManager::sharedPoolManager()->drain();
  EXPECT_EQ(deaths, 0);
  EXPECT_EQ(o->retainCount(), 1u);
  o->release();
  EXPECT_EQ(deaths, 1);
}

TEST_F(ObjectTest, PushedPoolCollectsUntilPopOnly) {
  engine::PoolManager* pm = engine::PoolManager::sharedPoolManager();
  auto* outer = new Tracked(&deaths);
  outer->autorelease();
  pm->push();
  // The pool that is always there counts as one, the pushed pool as the second.
  EXPECT_EQ(pm->depth(), 2u);
  auto* inner = new Tracked(&deaths);
  inner->autorelease();
  EXPECT_FALSE(pm->getCurrentPool()->contains(outer));
  pm->pop();
  EXPECT_EQ(deaths, 1);  // only inner
  EXPECT_EQ(pm->depth(), 1u);
  pm->drain();
  EXPECT_EQ(deaths, 2);
}

TEST_F(ObjectTest, PoppingTheFramePoolIsRefused) {
  kvtest::LogCapture capture;
  engine::PoolManager* pm = engine::PoolManager::sharedPoolManager();
  pm->pop();
  // The last pool has to stay, since later autoreleases need a pool to go to. The refused pop
  // leaves only a log entry.
  EXPECT_EQ(pm->depth(), 1u);
  EXPECT_TRUE(capture.contains("function:pop"));
}

TEST_F(ObjectTest, AutoreleaseDuringDrainWaitsForNextDrain) {
  engine::PoolManager* pm = engine::PoolManager::sharedPoolManager();
  auto* second = new Tracked(&deaths);
  (new Chained(&deaths, second))->autorelease();
  pm->drain();
  EXPECT_EQ(deaths, 1);
  // The destructor added this object while the pool was being emptied. It went into the pool for
  // the next drain, not the running one.
  EXPECT_TRUE(pm->getCurrentPool()->contains(second));
  pm->drain();
  EXPECT_EQ(deaths, 2);
}

TEST_F(ObjectTest, PurgeReleasesEverythingIncludingChainedAutoreleases) {
  auto* second = new Tracked(&deaths);
  (new Chained(&deaths, second))->autorelease();
  engine::PoolManager::sharedPoolManager()->push();
  (new Tracked(&deaths))->autorelease();
  engine::PoolManager::purgePoolManager();
  // The three deaths are the chained object, the one it autoreleased during the purge and the one
  // in the pushed pool. A single pass over the pools would miss the second.
  EXPECT_EQ(deaths, 3);
}

}  // namespace
