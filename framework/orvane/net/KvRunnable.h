#pragma once

// Work that a thread runs.
class KvRunnable {
 public:
  virtual ~KvRunnable() {}
  virtual void run() = 0;
};
