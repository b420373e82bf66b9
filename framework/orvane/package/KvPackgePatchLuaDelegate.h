// Forwards the merger's reports to a script handler: the worker thread only stores them, and a
// one-second timer on the engine's thread delivers progress, the last error and success.
#pragma once

#include <atomic>

#include "engine/script/ScriptHandler.h"
#include "framework/orvane/package/KvPackgePatchDelegate.h"

class KvPackgePatchLuaDelegate : public KvPackgePatchDelegate {
 public:
  // Schedules the delivery with the engine's scheduler, which keeps the delegate alive until stop().
  KvPackgePatchLuaDelegate();

  void onPatchProgress(int processed, int total) override;
  void onPatchError(int code) override;
  void onSuccess() override;
  // Engine thread: unschedules the delivery and frees the handler.
  void stop() override;
  // Engine thread: the handler it replaces is freed, as is the last with the delegate.
  void setLuaHandler(engine::ScriptHandler handler);
  void sendPatchDelegate(float dt);

 private:
  // Touched on the engine thread only; the merge thread learns from m_listening whether to store.
  engine::ScriptHandler m_handler;
  std::atomic<bool> m_listening{false};
  std::atomic<int> m_processed{0};
  std::atomic<int> m_total{0};
  std::atomic<int> m_pendingError{-1};
  std::atomic<bool> m_success{false};
};
