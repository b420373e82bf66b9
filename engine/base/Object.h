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
  // A new object (the caller's reference) equal to this one; null and a log line for objects that
  // cannot be copied, which the base object is.
  virtual Object* copy() const;
  // Called each frame by the scheduler for targets scheduled with per-frame updates.
  virtual void update(float dt);

 private:
  std::atomic<unsigned int> referenceCount_;
};

// The two-phase creation of engine objects: new, then init(); autoreleased on success, freed and null
// when init refuses.
template <class T>
T* createInitialized() {
  T* object = new T();
  if (!object->init()) {
    object->release();
    return nullptr;
  }
  object->autorelease();
  return object;
}

// The same with an initialiser of the caller's: init(object) decides, as for create(file, rect).
template <class T, class Init>
T* createInitializedWith(Init init) {
  T* object = new T();
  if (!init(object)) {
    object->release();
    return nullptr;
  }
  object->autorelease();
  return object;
}

// A member function called by the scheduler with the time since its previous call.
using SEL_SCHEDULE = void (Object::*)(float);

}  // namespace engine

// Turns &Derived::method into the scheduler's selector type.
#define schedule_selector(_SELECTOR) static_cast<::engine::SEL_SCHEDULE>(&_SELECTOR)
