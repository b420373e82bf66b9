// The engine's reference-counted base object. Counts are atomic because delegates are retained and
// released on worker threads; autorelease hands the object to the engine thread's current pool.
#pragma once

#include <atomic>

namespace engine {

class Object {
 public:
  Object();
  virtual ~Object();
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  void retain();
  // Deletes the object when the last reference goes. Releasing an object that is already gone is a
  // failed check and does nothing.
  void release();
  // Puts the object in the current autorelease pool, which releases it when drained. Engine thread only.
  Object* autorelease();

  unsigned int retainCount() const;
  bool isSingleReference() const;
  virtual bool isEqual(const Object* other) const;

 private:
  std::atomic<unsigned int> referenceCount_;
};

}  // namespace engine
