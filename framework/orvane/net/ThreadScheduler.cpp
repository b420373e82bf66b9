/*
 * Passes calls between threads while keeping their objects alive. Jobs get a thread each and are
 * kept in m_jobs until joined; calls for the engine's thread collect in m_pending until the timer
 * runs updateMainThread. Separate mutexes guard the two lists, and a third makes jobs take turns.
 */
#include "framework/orvane/net/ThreadScheduler.h"

#include "engine/base/Log.h"
#include "engine/base/MainThreadQueue.h"
#include "engine/base/ShutdownHooks.h"
#include "framework/orvane/game/KvTimeAxis.h"

namespace {
ThreadScheduler* s_scheduler = nullptr;
}

ThreadScheduler* ThreadScheduler::sharedThreadScheduler() {
  if (!s_scheduler) s_scheduler = new ThreadScheduler;
  return s_scheduler;
}

void ThreadScheduler::purgeThreadScheduler() {
  ThreadScheduler* scheduler = s_scheduler;
  if (!scheduler) return;
  s_scheduler = nullptr;
  engine::removeShutdownHook(scheduler->m_shutdownHook);
  KvTimeAxis::Instance()->killTimer(scheduler, schedule_selector(ThreadScheduler::updateMainThread));
  // Jobs are joined before the pending list is taken, because a running job could still add to it.
  // Requests left over are released without being run.
  scheduler->reapJobs(true);
  std::vector<Request> pending;
  {
    std::lock_guard<std::mutex> lock(scheduler->m_pendingMutex);
    pending.swap(scheduler->m_pending);
  }
  for (const Request& r : pending) releaseOf(r);
  scheduler->release();
}

ThreadScheduler::ThreadScheduler() {
  KvTimeAxis::Instance()->setTimer(this, schedule_selector(ThreadScheduler::updateMainThread), 400, 0);
  m_shutdownHook = engine::addShutdownHook("ThreadScheduler", [] { ThreadScheduler::purgeThreadScheduler(); });
}

ThreadScheduler::~ThreadScheduler() = default;

ThreadScheduler::Request ThreadScheduler::retained(engine::Object* target, Method method, engine::Object* argument) {
  target->retain();
  if (argument) argument->retain();
  return Request{target, method, argument};
}

void ThreadScheduler::releaseOf(const Request& request) {
  request.target->release();
  if (request.argument) request.argument->release();
}

void ThreadScheduler::runInNewThread(engine::Object* target, Method method, engine::Object* argument) {
  if (!KV_CHECK(target != nullptr && method != nullptr)) return;
  // Must come before the lock below, since reapJobs takes the same non-recursive mutex.
  reapJobs(false);
  Request request = retained(target, method, argument);
  std::lock_guard<std::mutex> lock(m_jobsMutex);
  m_jobs.push_back(std::make_unique<Job>());
  Job* job = m_jobs.back().get();
  // The mutex stays held until the thread is stored. A very short job could otherwise be reaped
  // while job->thread is still being assigned.
  job->thread = std::thread([this, request, job] {
    {
      std::lock_guard<std::mutex> lock(m_jobMutex);
      (request.target->*request.method)(request.argument);
    }
    // A last release here could destroy a node off the engine's thread.
    engine::runOnEngineThread([request] { releaseOf(request); });
    // Set last, so that joining a job marked done hardly waits.
    job->done = true;
  });
}

void ThreadScheduler::runInMainThread(engine::Object* target, Method method, engine::Object* argument) {
  if (!KV_CHECK(target != nullptr && method != nullptr)) return;
  Request request = retained(target, method, argument);
  std::lock_guard<std::mutex> lock(m_pendingMutex);
  m_pending.push_back(request);
}

void ThreadScheduler::updateMainThread(float) {
  std::vector<Request> requests;
  {
    std::lock_guard<std::mutex> lock(m_pendingMutex);
    // Swapping frees the mutex before the calls, so a called method may use runInMainThread
    // without deadlock.
    requests.swap(m_pending);
  }
  for (const Request& r : requests) {
    (r.target->*r.method)(r.argument);
    releaseOf(r);
  }
  reapJobs(false);
}

size_t ThreadScheduler::getRunningJobCount() {
  std::lock_guard<std::mutex> lock(m_jobsMutex);
  size_t n = 0;
  // Jobs still waiting for their turn count as running: with one finished, one active and one
  // waiting, the result is 2.
  for (const auto& j : m_jobs) n += j->done ? 0 : 1;
  return n;
}

void ThreadScheduler::reapJobs(bool wait) {
  std::list<std::unique_ptr<Job>> finished;
  {
    std::lock_guard<std::mutex> lock(m_jobsMutex);
    for (auto it = m_jobs.begin(); it != m_jobs.end();) {
      if (wait || (*it)->done) {
        finished.push_back(std::move(*it));
        it = m_jobs.erase(it);
      } else {
        ++it;
      }
    }
  }
  // Joined outside the mutex, so a job being waited for can still take it to finish its work.
  for (auto& job : finished)
    if (job->thread.joinable()) job->thread.join();
}
