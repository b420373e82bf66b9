// Deferred releases: objects handed back by create functions sit in the current pool until the frame
// ends (Director drains it) or until a pushed pool is popped. Engine thread only.
#pragma once

#include <cstddef>
#include <vector>

namespace engine {

class Object;

class AutoreleasePool {
 public:
  AutoreleasePool() = default;
  ~AutoreleasePool();
  AutoreleasePool(const AutoreleasePool&) = delete;
  AutoreleasePool& operator=(const AutoreleasePool&) = delete;

  // Takes over one reference of the object; an object added twice is released twice.
  void addObject(Object* object);
  // Releases every object added so far. Objects autoreleased while clearing stay for the next clear.
  void clear();
  bool contains(const Object* object) const;
  size_t count() const { return objects_.size(); }

 private:
  std::vector<Object*> objects_;
};

class PoolManager {
 public:
  static PoolManager* sharedPoolManager();
  // Test reset hook: drains and destroys every pool.
  static void purgePoolManager();

  // Opens a nested pool that collects autoreleases until pop.
  void push();
  // Drains and removes the innermost pushed pool; the frame pool at the bottom is never popped.
  void pop();
  // Drains the current pool (the frame-end step).
  void drain();
  AutoreleasePool* getCurrentPool();
  size_t depth() const { return pools_.size(); }

 private:
  PoolManager();
  ~PoolManager();
  std::vector<AutoreleasePool*> pools_;
};

}  // namespace engine
