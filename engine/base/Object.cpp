/*
 * Keeps an atomic reference count that starts at 1 for the creator, and deletes the object in the
 * release that takes it from 1 to 0. autorelease leaves the count alone and hands the object to
 * the current pool.
 */
#include "engine/base/Object.h"

#include "engine/base/AutoreleasePool.h"
#include "engine/base/Log.h"

namespace engine {

Object::Object() : referenceCount_(1) {}

Object::~Object() = default;

void Object::retain() { referenceCount_.fetch_add(1, std::memory_order_relaxed); }

void Object::release() {
  unsigned int count = referenceCount_.load(std::memory_order_relaxed);
  // A failed exchange reloads count, so the zero check is repeated before each try. On success
  // count holds the value replaced: of two threads releasing from 2, one sees 2 and the other 1,
  // and the latter deletes.
  do {
    if (!KV_CHECK(count > 0)) return;
  } while (!referenceCount_.compare_exchange_weak(count, count - 1, std::memory_order_acq_rel,
                                                  std::memory_order_relaxed));
  if (count == 1) delete this;
}

Object* Object::autorelease() {
  PoolManager::sharedPoolManager()->getCurrentPool()->addObject(this);
  return this;
}

unsigned int Object::retainCount() const { return referenceCount_.load(std::memory_order_relaxed); }

bool Object::isSingleReference() const { return retainCount() == 1; }

bool Object::isEqual(const Object* other) const { return this == other; }

Object* Object::copy() const {
  log("Object: this object cannot be copied");
  return nullptr;
}

void Object::update(float) {}

}  // namespace engine
