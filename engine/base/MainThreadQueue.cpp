/*
 * Collects tasks in one mutex-guarded vector and runs them in batches: the drain swaps the vector
 * out and calls the tasks with the mutex free. Each drain also records its thread's id, which
 * isEngineThread compares with the caller's.
 */
#include "engine/base/MainThreadQueue.h"

#include <atomic>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/base/Log.h"

namespace engine {

namespace {

std::mutex& queueMutex() {
  static std::mutex mutex;
  return mutex;
}

std::vector<std::function<void()>>& queue() {
  static std::vector<std::function<void()>> tasks;
  return tasks;
}

std::atomic<std::thread::id>& drainingThread() {
  static std::atomic<std::thread::id> id{};
  return id;
}

}  // namespace

void runOnEngineThread(std::function<void()> task) {
  if (!KV_CHECK(task)) return;
  std::lock_guard<std::mutex> lock(queueMutex());
  queue().push_back(std::move(task));
}

size_t drainMainThreadQueue() {
  drainingThread().store(std::this_thread::get_id());
  std::vector<std::function<void()>> tasks;
  {
    // The lock ends before the tasks run, because a task that calls runOnEngineThread would
    // otherwise lock the same non-recursive mutex twice.
    std::lock_guard<std::mutex> lock(queueMutex());
    tasks.swap(queue());
  }
  for (auto& task : tasks) {
    // One failing task must not take the frame loop, or the tasks behind it, down.
    try {
      task();
    } catch (const std::exception& e) {
      log("engine thread task failed: %s", e.what());
    } catch (...) {
      log("engine thread task failed");
    }
  }
  return tasks.size();
}

bool isEngineThread() { return drainingThread().load() == std::this_thread::get_id(); }

void clearMainThreadQueue() {
  // Declared before the lock so that it is destroyed after the unlock: destructors of captured
  // objects may then queue work.
  std::vector<std::function<void()>> dropped;
  std::lock_guard<std::mutex> lock(queueMutex());
  dropped.swap(queue());
}

}  // namespace engine
