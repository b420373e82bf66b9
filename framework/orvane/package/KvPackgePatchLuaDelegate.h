// Forwards the merger's reports to a script handler: the worker thread only stores them, and a
// one-second timer on the engine's thread delivers progress, the last error and success.
#pragma once

#include <atomic>

#include "framework/orvane/package/KvPackgePatchDelegate.h"

class KvPackgePatchLuaDelegate : public KvPackgePatchDelegate {
 public:
  // Schedules the delivery with the engine's scheduler, which keeps the delegate alive until stop().
  KvPackgePatchLuaDelegate();

  void onPatchProgress(int processed, int total) override;
  void onPatchError(int code) override;
  void onSuccess() override;
  // Unschedules the delivery and forgets the handler.
  void stop() override;
  void setLuaHandler(int handler);
  void sendPatchDelegate(float dt);

 private:
  std::atomic<int> m_handler{0};
  std::atomic<int> m_processed{0};
  std::atomic<int> m_total{0};
  std::atomic<int> m_pendingError{-1};
  std::atomic<bool> m_success{false};
};
