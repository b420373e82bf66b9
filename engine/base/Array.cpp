/*
 * Implements a vector that retains objects on the way in and releases them on the way out, unless
 * the caller takes the reference over. Single removals end in removeObjectAtIndex, while
 * removeAllObjects swaps the whole list out. The list is updated before an element is released,
 * because that release may run a destructor that comes back to this array.
 */
#include "engine/base/Array.h"

#include <algorithm>
#include <utility>

#include "engine/base/Log.h"

namespace engine {

Array* Array::create() {
  auto* a = new Array();
  a->autorelease();
  return a;
}

Array* Array::createWithCapacity(unsigned int capacity) {
  Array* a = create();
  // Only reserves memory; count() is still 0.
  a->data_.reserve(capacity);
  return a;
}

Array::~Array() { removeAllObjects(); }

Object* Array::objectAtIndex(unsigned int index) const {
  if (!KV_CHECK(index < data_.size())) return nullptr;
  return data_[index];
}

Object* Array::lastObject() const { return data_.empty() ? nullptr : data_.back(); }

// Compares addresses, not contents, and gives the first match.
unsigned int Array::indexOfObject(const Object* object) const {
  auto it = std::find(data_.begin(), data_.end(), object);
  return it == data_.end() ? kNotFound : static_cast<unsigned int>(it - data_.begin());
}

bool Array::containsObject(const Object* object) const { return indexOfObject(object) != kNotFound; }

void Array::addObject(Object* object) {
  if (!KV_CHECK(object)) return;
  object->retain();
  data_.push_back(object);
}

void Array::addObjectsFromArray(const Array* other) {
  if (!other) return;
  // Copy first: other may be this array.
  std::vector<Object*> items = other->data_;
  for (Object* o : items) addObject(o);
}

void Array::insertObject(Object* object, unsigned int index) {
  if (!KV_CHECK(object) || !KV_CHECK(index <= data_.size())) return;
  object->retain();
  data_.insert(data_.begin() + index, object);
}

void Array::removeObject(Object* object, bool releaseObj) {
  unsigned int index = indexOfObject(object);
  // An object that is not in the array is ignored without a failed check.
  if (index != kNotFound) removeObjectAtIndex(index, releaseObj);
}

void Array::removeObjectAtIndex(unsigned int index, bool releaseObj) {
  if (!KV_CHECK(index < data_.size())) return;
  Object* object = data_[index];
  data_.erase(data_.begin() + index);
  // With releaseObj false the reference taken on insertion passes to the caller, who must release
  // it.
  if (releaseObj) object->release();
}

void Array::removeLastObject(bool releaseObj) {
  if (data_.empty()) return;
  // The empty case has returned already, so count() - 1 cannot wrap around.
  removeObjectAtIndex(count() - 1, releaseObj);
}

void Array::removeAllObjects() {
  // Elements may hold this array; release after it is already empty.
  std::vector<Object*> items;
  items.swap(data_);
  for (Object* o : items) o->release();
}

void Array::replaceObjectAtIndex(unsigned int index, Object* object) {
  if (!KV_CHECK(object) || !KV_CHECK(index < data_.size())) return;
  // Retained before the old element is released: if both are the same object, releasing first
  // could destroy it.
  object->retain();
  Object* old = data_[index];
  data_[index] = object;
  old->release();
}

void Array::exchangeObjectAtIndex(unsigned int index1, unsigned int index2) {
  if (!KV_CHECK(index1 < data_.size()) || !KV_CHECK(index2 < data_.size())) return;
  // Both elements stay in the array, so no reference counts change.
  std::swap(data_[index1], data_[index2]);
}

}  // namespace engine
