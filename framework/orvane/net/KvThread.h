#pragma once

#include <pthread.h>

class KvRunnable;

// A thread running one runnable. Its owner joins it; a thread never joins itself.
class KvThread {
 public:
  explicit KvThread(KvRunnable* runnable) : m_runnable(runnable) {}
  ~KvThread();
  KvThread(const KvThread&) = delete;
  KvThread& operator=(const KvThread&) = delete;

  // False (one log line) when the thread cannot be created or was already started.
  bool start();
  // Waits for the thread to end. Refused (failed check) from the thread itself.
  bool join();
  bool isStarted() const { return m_started; }
  bool isCurrentThread() const;

  static void* s_pthreadRunFunc(void* runnable);

 private:
  KvRunnable* m_runnable;
  pthread_t m_handle{};
  bool m_started = false;
};
