#pragma once

#include <errno.h>
#include <semaphore.h>

// Posts a semaphore, used as a mutex, when the scope ends. wait() takes it first.
class KvSemaphoreLockGuard {
 public:
  // For a semaphore the owner has already waited on.
  explicit KvSemaphoreLockGuard(sem_t* semaphore) : m_semaphore(semaphore) {}
  ~KvSemaphoreLockGuard() { sem_post(m_semaphore); }
  KvSemaphoreLockGuard(const KvSemaphoreLockGuard&) = delete;
  KvSemaphoreLockGuard& operator=(const KvSemaphoreLockGuard&) = delete;

  // sem_wait, resumed when a signal interrupts it.
  static void wait(sem_t* semaphore) {
    while (sem_wait(semaphore) != 0 && errno == EINTR) {
    }
  }

 private:
  sem_t* m_semaphore;
};
