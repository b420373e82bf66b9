/*
 * Runs a worker thread that repeats doRun for as long as the shared state says running. The
 * owner's thread and the worker meet only in that state, which is read and written under a
 * semaphore. Stopping means changing the state, waking the worker and joining it, after which
 * startUp can make a new thread.
 */
#include "framework/orvane/net/KvExecutionThreadService.h"

#include <unistd.h>

#include "engine/base/Log.h"
#include "engine/base/ShutdownHooks.h"
#include "framework/orvane/net/KvSemaphoreLockGuard.h"
#include "framework/orvane/net/KvThread.h"

// An initial count of 1 lets a single thread in at a time, so the semaphore serves as a mutex.
KvExecutionThreadService::KvExecutionThreadService() { sem_init(&m_stateSemaphore, 0, 1); }

KvExecutionThreadService::~KvExecutionThreadService() {
  // The derived class has shut the worker down already (doRun is gone by now); this only frees.
  KV_CHECK(m_thread == nullptr);
  if (m_thread) {
    setState(kStateShutDown);
    m_thread->join();
    delete m_thread;
  }
  if (m_shutdownHook) engine::removeShutdownHook(m_shutdownHook);
  sem_destroy(&m_stateSemaphore);
}

void KvExecutionThreadService::run() {
  for (;;) {
    // The state is checked only between passes, so a pass under way finishes before a join can
    // return.
    if (!isRunning()) return;
    if (!doRun()) usleep(1000);
  }
}

int KvExecutionThreadService::startUp() {
  if (m_thread && state() == kStateShutDown) {
    // A worker that finished itself: its loop has ended or is ending, so this join is short.
    if (!KV_CHECK(!m_thread->isCurrentThread())) return state();
    m_thread->join();
    delete m_thread;
    m_thread = nullptr;
  }
  // Set before the thread starts, because run returns at once if it finds any other state.
  setState(kStateRunning);
  if (!m_thread) {
    m_thread = new KvThread(this);
    if (!m_thread->start()) {
      delete m_thread;
      m_thread = nullptr;
      setState(kStateShutDown);
      return kStateShutDown;
    }
    if (!m_shutdownHook) {
      m_shutdownHook = engine::addShutdownHook("KvExecutionThreadService", [this] {
        // Cleared first, so that shutDown does not try to remove the hook that is being run.
        m_shutdownHook = 0;
        shutDown();
      });
    }
  }
  return kStateRunning;
}

int KvExecutionThreadService::shutDown() {
  if (m_thread && !KV_CHECK(!m_thread->isCurrentThread())) return state();
  setState(kStateShutDown);
  if (m_thread) {
    // The wake-up comes after the state change: a worker woken earlier could still read running,
    // go back to waiting and leave the join stuck.
    wakeUp();
    m_thread->join();
    delete m_thread;
    m_thread = nullptr;
  }
  if (m_shutdownHook) {
    engine::removeShutdownHook(m_shutdownHook);
    m_shutdownHook = 0;
  }
  return kStateShutDown;
}

bool KvExecutionThreadService::isRunning() { return state() == kStateRunning; }

int KvExecutionThreadService::state() {
  KvSemaphoreLockGuard::wait(&m_stateSemaphore);
  KvSemaphoreLockGuard guard(&m_stateSemaphore);
  return m_state;
}

void KvExecutionThreadService::setState(int state) {
  KvSemaphoreLockGuard::wait(&m_stateSemaphore);
  KvSemaphoreLockGuard guard(&m_stateSemaphore);
  m_state = state;
}
