#pragma once

#include <semaphore.h>

#include "framework/orvane/net/KvRunnable.h"

class KvThread;

// A service that runs doRun passes on a worker thread of its own while its state is running.
// The owner stops it with shutDown (also run by the engine's shutdown hooks) before destroying it;
// it can be started again afterwards.
class KvExecutionThreadService : public KvRunnable {
 public:
  enum { kStateCreated = 0, kStateRunning = 2, kStateShutDown = 4 };

  KvExecutionThreadService();
  ~KvExecutionThreadService() override;

  void run() override;
  // One pass of the worker; true when it did some work (an idle pass is followed by a 1 ms sleep).
  virtual bool doRun() = 0;

  // Running; starts the worker when none is alive (joining one that ended itself). Returns the new state.
  int startUp();
  // Shut down; wakes and joins the worker. Refused from the worker itself. Returns the new state.
  int shutDown();
  bool isRunning();
  int state();

 protected:
  // From the worker: ends the worker loop after this pass, without joining. The owner's next
  // startUp or shutDown joins the ended thread.
  void finishFromWorker() { setState(kStateShutDown); }
  // Called by shutDown so a worker blocked in a wait notices the new state at once.
  virtual void wakeUp() {}

 private:
  void setState(int state);

  KvThread* m_thread = nullptr;
  sem_t m_stateSemaphore;
  int m_state = kStateCreated;
  unsigned m_shutdownHook = 0;
};
