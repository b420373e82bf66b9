// A reference-counted ordered map that keeps one reference on every value it stores: the scene
// manager's named scenes. Engine thread only.
#pragma once

#include <map>

#include "engine/base/Object.h"

template <typename K, typename V>
class KvDictionary : public engine::Object {
 public:
  static KvDictionary* create() {
    auto* dictionary = new KvDictionary();
    dictionary->autorelease();
    return dictionary;
  }
  ~KvDictionary() override { removeAllObjects(); }

  // Inserts only when the key is absent; a null value is refused.
  bool setObject(V value, const K& key) {
    if (!value || m_objects.count(key)) return false;
    value->retain();
    m_objects.emplace(key, value);
    return true;
  }

  V objectForKey(const K& key) const {
    auto it = m_objects.find(key);
    return it == m_objects.end() ? nullptr : it->second;
  }

  void removeObjectForKey(const K& key) {
    auto it = m_objects.find(key);
    if (it == m_objects.end()) return;
    V value = it->second;
    // Erased first: releasing may destroy the value, and its destructor may come back here.
    m_objects.erase(it);
    if (value) value->release();
  }

  void removeAllObjects() {
    std::map<K, V> objects;
    objects.swap(m_objects);
    for (auto& entry : objects) {
      if (entry.second) entry.second->release();
    }
  }

  unsigned int count() const { return static_cast<unsigned int>(m_objects.size()); }

 private:
  KvDictionary() = default;
  std::map<K, V> m_objects;
};
