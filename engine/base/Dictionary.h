// Keyed container of engine objects, holding one reference on each value. Keys are all strings or all
// integers, fixed by the first insertion; a key of the other kind is a failed check.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "engine/base/Object.h"

namespace engine {

class Dictionary : public Object {
 public:
  enum class KeyType { None, String, Int };

  static Dictionary* create();
  ~Dictionary() override;

  unsigned int count() const;
  KeyType getKeyType() const { return keyType_; }

  // Replaces and releases any previous value under the key.
  void setObject(Object* object, const std::string& key);
  void setObject(Object* object, long key);
  Object* objectForKey(const std::string& key) const;
  Object* objectForKey(long key) const;
  void removeObjectForKey(const std::string& key);
  void removeObjectForKey(long key);
  void removeAllObjects();

  // Keys in ascending order.
  std::vector<std::string> allStringKeys() const;
  std::vector<long> allIntKeys() const;

 private:
  Dictionary() = default;
  bool acceptKey(KeyType type);
  template <class Map, class Key>
  static void put(Map& map, const Key& key, Object* object);

  KeyType keyType_ = KeyType::None;
  std::map<std::string, Object*> stringValues_;
  std::map<long, Object*> intValues_;
};

}  // namespace engine
