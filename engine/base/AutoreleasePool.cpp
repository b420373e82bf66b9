#include "engine/base/AutoreleasePool.h"

#include <algorithm>

#include "engine/base/Log.h"
#include "engine/base/Object.h"

namespace engine {

AutoreleasePool::~AutoreleasePool() { clear(); }

void AutoreleasePool::addObject(Object* object) {
  if (!KV_CHECK(object)) return;
  objects_.push_back(object);
}

void AutoreleasePool::clear() {
  // A destructor may autorelease into this same pool; swapping first keeps the loop on a stable list.
  std::vector<Object*> releasing;
  releasing.swap(objects_);
  for (Object* object : releasing) object->release();
}

bool AutoreleasePool::contains(const Object* object) const {
  return std::find(objects_.begin(), objects_.end(), object) != objects_.end();
}

namespace {
PoolManager* g_poolManager = nullptr;
}

PoolManager* PoolManager::sharedPoolManager() {
  if (!g_poolManager) g_poolManager = new PoolManager();
  return g_poolManager;
}

void PoolManager::purgePoolManager() {
  delete g_poolManager;
  g_poolManager = nullptr;
}

PoolManager::PoolManager() { pools_.push_back(new AutoreleasePool()); }

PoolManager::~PoolManager() {
  // Releasing may autorelease more objects into the pool being emptied; keep it until it stays empty.
  while (!pools_.empty()) {
    AutoreleasePool* pool = pools_.back();
    pool->clear();
    if (pool->count() == 0) {
      pools_.pop_back();
      delete pool;
    }
  }
}

void PoolManager::push() { pools_.push_back(new AutoreleasePool()); }

void PoolManager::pop() {
  if (!KV_CHECK(pools_.size() > 1)) return;
  AutoreleasePool* pool = pools_.back();
  pool->clear();
  pools_.pop_back();
  delete pool;
}

void PoolManager::drain() { pools_.back()->clear(); }

AutoreleasePool* PoolManager::getCurrentPool() { return pools_.back(); }

}  // namespace engine
