/*
 * Checks the reference counting and the refusal rules of Array and Dictionary. Test objects start
 * at count 1, held by the owned list, so a count above 1 comes from a container. The containers
 * are autoreleased and go when the pool is drained or purged.
 */
#include <gtest/gtest.h>

#include "engine/base/Array.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/base/Dictionary.h"
#include "tests/support/LogCapture.h"

namespace {

using engine::Array;
using engine::Dictionary;
using engine::Object;

class ContainersTest : public ::testing::Test {
 protected:
  // Frees the containers left in the pool, and with them the references they still hold after
  // releaseOwned().
  void TearDown() override { engine::PoolManager::purgePoolManager(); }
  // A fresh object owned by the test (count 1).
  Object* make() {
    auto* o = new Object();
    owned.push_back(o);
    return o;
  }
  // Gives up the test's own reference; an object still in a container lives on until that
  // container goes.
  void releaseOwned() {
    for (Object* o : owned) o->release();
    owned.clear();
  }
  std::vector<Object*> owned;
};

TEST_F(ContainersTest, ArrayHoldsOneReferencePerSlot) {
  Array* a = Array::create();
  Object* x = make();
  Object* y = make();
  a->addObject(x);
  a->addObject(x);
  a->insertObject(y, 1);
  EXPECT_EQ(x->retainCount(), 3u);
  EXPECT_EQ(a->objectAtIndex(1), y);
  EXPECT_EQ(a->indexOfObject(y), 1u);
  a->removeObject(x);  // first occurrence only
  EXPECT_EQ(x->retainCount(), 2u);
  EXPECT_EQ(a->objectAtIndex(0), y);
  a->replaceObjectAtIndex(0, x);
  EXPECT_EQ(y->retainCount(), 1u);
  EXPECT_EQ(x->retainCount(), 3u);
  // With false the slot is dropped without a release, so the count stays at 3 and the explicit
  // release below balances it.
  a->removeObjectAtIndex(0, false);  // the caller takes that reference
  EXPECT_EQ(x->retainCount(), 3u);
  x->release();
  engine::PoolManager::sharedPoolManager()->drain();  // the array goes, releasing what it holds
  EXPECT_EQ(x->retainCount(), 1u);
  releaseOwned();
}

TEST_F(ContainersTest, ArrayRefusesBadIndexesAndNull) {
  kvtest::LogCapture capture;
  Array* a = Array::create();
  a->addObject(make());
  EXPECT_EQ(a->objectAtIndex(1), nullptr);
  a->removeObjectAtIndex(5);
  a->insertObject(make(), 3);
  a->addObject(nullptr);
  a->exchangeObjectAtIndex(0, 1);
  EXPECT_EQ(a->count(), 1u);
  // One line for each of the five refused calls, the out-of-range read included.
  EXPECT_EQ(capture.lines().size(), 5u);
  EXPECT_EQ(a->indexOfObject(nullptr), Array::kNotFound);
  releaseOwned();
}

TEST_F(ContainersTest, ArrayAddFromItselfDoublesContents) {
  Array* a = Array::create();
  a->addObject(make());
  // Source and target are the same array, so the copy must stop at the original count of 1 instead
  // of chasing its own growth.
  a->addObjectsFromArray(a);
  EXPECT_EQ(a->count(), 2u);
  EXPECT_EQ(a->objectAtIndex(0), a->objectAtIndex(1));
  releaseOwned();
}

TEST_F(ContainersTest, DictionaryReplacesAndReleases) {
  Dictionary* d = Dictionary::create();
  Object* x = make();
  Object* y = make();
  d->setObject(x, "hero");
  d->setObject(y, "hero");
  EXPECT_EQ(x->retainCount(), 1u);
  EXPECT_EQ(d->objectForKey("hero"), y);
  EXPECT_EQ(d->objectForKey("villain"), nullptr);
  d->setObject(x, "a");
  // Keys come back sorted, not in insertion order: hero went in first.
  EXPECT_EQ(d->allStringKeys(), (std::vector<std::string>{"a", "hero"}));
  d->removeObjectForKey("hero");
  EXPECT_EQ(y->retainCount(), 1u);
  EXPECT_EQ(d->count(), 1u);
  releaseOwned();
}

TEST_F(ContainersTest, DictionaryKeepsOneKeyKindUntilEmptied) {
  kvtest::LogCapture capture;
  Dictionary* d = Dictionary::create();
  d->setObject(make(), 7L);
  d->setObject(make(), "seven");
  EXPECT_EQ(d->count(), 1u);
  EXPECT_EQ(d->getKeyType(), Dictionary::KeyType::Int);
  EXPECT_EQ(capture.lines().size(), 1u);
  EXPECT_EQ(d->allIntKeys(), (std::vector<long>{7}));
  // Once the dictionary is emptied, the next key may set a new kind.
  d->removeAllObjects();
  d->setObject(make(), "seven");
  EXPECT_EQ(d->getKeyType(), Dictionary::KeyType::String);
  releaseOwned();
}

}  // namespace
