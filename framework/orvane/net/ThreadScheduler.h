#pragma once

#include <atomic>
#include <list>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/base/Object.h"

// Runs a member function of an engine object on a thread of its own, or later on the engine's
// thread (requests are delivered every 400 ms through the time axis). Targets and arguments are
// retained from the request until the call is over, and released on the engine's thread.
class ThreadScheduler : public engine::Object {
 public:
  typedef void (engine::Object::*Method)(engine::Object*);

  static ThreadScheduler* sharedThreadScheduler();
  // Joins jobs still running, drops pending requests and destroys the scheduler. Engine thread.
  static void purgeThreadScheduler();

  // Jobs run one at a time: each holds the scheduler's job mutex while it runs.
  void runInNewThread(engine::Object* target, Method method, engine::Object* argument);
  // From any thread.
  void runInMainThread(engine::Object* target, Method method, engine::Object* argument);

  // Runs the requests pending when it starts, in order; requests made meanwhile wait for the next
  // call. Called by the 400 ms timer.
  void updateMainThread(float dt);

  size_t getRunningJobCount();

 private:
  struct Request {
    engine::Object* target;
    Method method;
    engine::Object* argument;
  };
  struct Job {
    std::thread thread;
    std::atomic<bool> done{false};
  };

  ThreadScheduler();
  ~ThreadScheduler() override;

  static Request retained(engine::Object* target, Method method, engine::Object* argument);
  static void releaseOf(const Request& request);
  // Joins jobs that have finished; all of them when wait is set.
  void reapJobs(bool wait);

  std::mutex m_jobMutex;
  std::mutex m_pendingMutex;
  std::vector<Request> m_pending;
  std::mutex m_jobsMutex;
  std::list<std::unique_ptr<Job>> m_jobs;
  unsigned m_shutdownHook = 0;
};
