/*
 * Keeps named callbacks in one mutex-guarded registry and runs them newest first. A run swaps the
 * list out under the lock and calls the hooks with the lock free, so a hook may itself add or
 * remove hooks. Hooks already taken out for a run can no longer be removed.
 */
#include "engine/base/ShutdownHooks.h"

#include <exception>
#include <mutex>
#include <vector>

#include "engine/base/Log.h"

namespace engine {

namespace {

struct Hook {
  unsigned id;
  std::string name;
  std::function<void()> fn;
};

struct Registry {
  std::mutex mutex;
  std::vector<Hook> hooks;
  unsigned nextId = 1;
};

Registry& registry() {
  static Registry r;
  return r;
}

}  // namespace

unsigned addShutdownHook(const std::string& name, std::function<void()> hook) {
  if (!KV_CHECK(hook)) return 0;
  Registry& r = registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  unsigned id = r.nextId++;
  // Skips 0 when the counter wraps, since 0 is what a refused hook returns.
  if (r.nextId == 0) r.nextId = 1;
  r.hooks.push_back(Hook{id, name, std::move(hook)});
  return id;
}

bool removeShutdownHook(unsigned id) {
  Registry& r = registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  for (auto it = r.hooks.begin(); it != r.hooks.end(); ++it) {
    if (it->id == id) {
      r.hooks.erase(it);
      return true;
    }
  }
  return false;
}

void runShutdownHooks() {
  Registry& r = registry();
  std::vector<Hook> hooks;
  {
    std::lock_guard<std::mutex> lock(r.mutex);
    hooks.swap(r.hooks);
  }
  for (auto it = hooks.rbegin(); it != hooks.rend(); ++it) {
    // A failing step must not keep the later ones (thread joins among them) from running.
    try {
      it->fn();
    } catch (const std::exception& e) {
      log("shutdown hook %s failed: %s", it->name.c_str(), e.what());
    } catch (...) {
      log("shutdown hook %s failed", it->name.c_str());
    }
  }
}

void resetShutdownHooksForTest() {
  Registry& r = registry();
  // Locals are destroyed in reverse order, so the dropped callbacks go after the unlock and their
  // captured state may call into the registry.
  std::vector<Hook> dropped;
  std::lock_guard<std::mutex> lock(r.mutex);
  dropped.swap(r.hooks);
}

}  // namespace engine
