/*
 * Stores retained objects in one of two ordered maps, by string or by integer key. setObject goes
 * through acceptKey, which settles the kind of key, and then put, which keeps the reference counts
 * right. Lookups and removals go straight to the map for their key type, so a key of the other
 * kind is simply not found.
 */
#include "engine/base/Dictionary.h"

#include "engine/base/Log.h"

namespace engine {

Dictionary* Dictionary::create() {
  auto* d = new Dictionary();
  d->autorelease();
  return d;
}

Dictionary::~Dictionary() { removeAllObjects(); }

unsigned int Dictionary::count() const {
  // At most one of the maps has entries at a time, so the sum is the size of the one in use.
  return static_cast<unsigned int>(stringValues_.size() + intValues_.size());
}

// An empty dictionary takes the kind of the next insertion, even if it held the other kind before:
// once the last string key is removed, an integer key is accepted.
bool Dictionary::acceptKey(KeyType type) {
  if (count() == 0) keyType_ = type;
  return KV_CHECK(keyType_ == type);
}

template <class Map, class Key>
void Dictionary::put(Map& map, const Key& key, Object* object) {
  // Retained before the old value is released, so setting the same object under its key again
  // cannot destroy it.
  object->retain();
  auto it = map.find(key);
  if (it == map.end()) {
    map.emplace(key, object);
    return;
  }
  Object* old = it->second;
  it->second = object;
  old->release();
}

void Dictionary::setObject(Object* object, const std::string& key) {
  if (!KV_CHECK(object) || !acceptKey(KeyType::String)) return;
  put(stringValues_, key, object);
}

void Dictionary::setObject(Object* object, long key) {
  if (!KV_CHECK(object) || !acceptKey(KeyType::Int)) return;
  put(intValues_, key, object);
}

Object* Dictionary::objectForKey(const std::string& key) const {
  auto it = stringValues_.find(key);
  return it == stringValues_.end() ? nullptr : it->second;
}

Object* Dictionary::objectForKey(long key) const {
  auto it = intValues_.find(key);
  return it == intValues_.end() ? nullptr : it->second;
}

void Dictionary::removeObjectForKey(const std::string& key) {
  auto it = stringValues_.find(key);
  if (it == stringValues_.end()) return;
  // Saved first because erase invalidates the iterator; the release waits until the map no longer
  // holds the value.
  Object* old = it->second;
  stringValues_.erase(it);
  old->release();
}

void Dictionary::removeObjectForKey(long key) {
  auto it = intValues_.find(key);
  if (it == intValues_.end()) return;
  Object* old = it->second;
  intValues_.erase(it);
  old->release();
}

void Dictionary::removeAllObjects() {
  // Values may hold this dictionary; release once it is already empty.
  std::map<std::string, Object*> strings;
  std::map<long, Object*> ints;
  strings.swap(stringValues_);
  ints.swap(intValues_);
  keyType_ = KeyType::None;
  for (auto& kv : strings) kv.second->release();
  for (auto& kv : ints) kv.second->release();
}

std::vector<std::string> Dictionary::allStringKeys() const {
  // The map iterates in key order, and the result is a copy, so a caller may remove entries while
  // walking it.
  std::vector<std::string> keys;
  for (const auto& kv : stringValues_) keys.push_back(kv.first);
  return keys;
}

std::vector<long> Dictionary::allIntKeys() const {
  std::vector<long> keys;
  for (const auto& kv : intValues_) keys.push_back(kv.first);
  return keys;
}

}  // namespace engine
