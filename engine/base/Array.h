// Ordered container of engine objects that holds one reference on each element (node children,
// script-visible lists). Out-of-range access is a failed check that yields null, never a crash.
#pragma once

#include <cstddef>
#include <vector>

#include "engine/base/Object.h"

namespace engine {

class Array : public Object {
 public:
  static constexpr unsigned int kNotFound = 0xffffffffu;

  static Array* create();
  static Array* createWithCapacity(unsigned int capacity);
  ~Array() override;

  unsigned int count() const { return static_cast<unsigned int>(data_.size()); }
  Object* objectAtIndex(unsigned int index) const;
  Object* lastObject() const;
  unsigned int indexOfObject(const Object* object) const;
  bool containsObject(const Object* object) const;

  void addObject(Object* object);
  void addObjectsFromArray(const Array* other);
  // index may equal count() to append.
  void insertObject(Object* object, unsigned int index);
  // Removes the first occurrence; releaseObj false hands the reference to the caller.
  void removeObject(Object* object, bool releaseObj = true);
  void removeObjectAtIndex(unsigned int index, bool releaseObj = true);
  void removeLastObject(bool releaseObj = true);
  void removeAllObjects();
  void replaceObjectAtIndex(unsigned int index, Object* object);
  void exchangeObjectAtIndex(unsigned int index1, unsigned int index2);

  // Direct access for iteration and sorting; the array keeps its references.
  std::vector<Object*>& data() { return data_; }
  const std::vector<Object*>& data() const { return data_; }
  std::vector<Object*>::const_iterator begin() const { return data_.begin(); }
  std::vector<Object*>::const_iterator end() const { return data_.end(); }

 private:
  Array() = default;
  std::vector<Object*> data_;
};

}  // namespace engine
