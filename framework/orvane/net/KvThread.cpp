/*
 * Runs one KvRunnable on a joinable POSIX thread; m_started, set by start and cleared by join,
 * tells whether the handle is valid.
 */
#include "framework/orvane/net/KvThread.h"

#include <cstring>

#include "engine/base/Log.h"
#include "framework/orvane/net/KvRunnable.h"

KvThread::~KvThread() {
  // An owner that forgot to join must not leave a thread running on a freed record.
  if (m_started && !isCurrentThread()) join();
}

bool KvThread::start() {
  if (!KV_CHECK(!m_started)) return false;
  // The new thread gets the bare pointer, so the runnable must outlive its run.
  int result = pthread_create(&m_handle, nullptr, &KvThread::s_pthreadRunFunc, m_runnable);
  if (result != 0) {
    engine::log("KvThread: cannot start a thread: %s", std::strerror(result));
    return false;
  }
  m_started = true;
  return true;
}

bool KvThread::join() {
  // Never started or already joined: repeated calls succeed.
  if (!m_started) return true;
  if (!KV_CHECK(!isCurrentThread())) return false;
  pthread_join(m_handle, nullptr);
  m_started = false;
  return true;
}

// m_handle means nothing before a successful start, so m_started is tested first.
bool KvThread::isCurrentThread() const { return m_started && pthread_equal(m_handle, pthread_self()); }

void* KvThread::s_pthreadRunFunc(void* runnable) {
  if (runnable) static_cast<KvRunnable*>(runnable)->run();
  return nullptr;
}
