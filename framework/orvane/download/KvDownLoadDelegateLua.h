// The delegate scripts use: reports from the download threads are queued, and every 0.3 s on the
// engine thread the handler gets the speed, the byte count and at most one queued report.
#pragma once

#include <cstdint>
#include <deque>
#include <mutex>
#include <string>

#include "engine/script/ScriptHandler.h"
#include "framework/orvane/download/KvDownloadDelegateProtocl.h"

// First number passed to the script handler.
enum {
  kOnError = 0,
  kOnProgress = 1,
  kOnSuccess = 2,
  kOnFilesize = 3,
  kOnAllFilesSize = 4,
  kOnDownloadSpeed = 5,
  kOnComplete = 6,
};

class KvDownLoadDelegateLua : public KvDownloadDelegateProtocl {
 public:
  // Engine thread. Replaces the handler; the one it replaces is freed, as is the last with the delegate.
  void setHandler(engine::ScriptHandler handler);

  void onError(ErrorCode code) override;
  void onSuccess(const char* name, unsigned size) override;
  void onComplete() override;
  void onFilesize(const char* name, unsigned size) override;
  void onAllFilesSize(unsigned total) override;
  void sendLuaDelegate(float dt) override;
  // Delivery every 0.3 s with the engine's scheduler, which keeps the delegate alive until stop().
  void start() override;
  void stop() override;

 private:
  struct Event {
    int kind;
    uint32_t value;
    std::string name;
  };
  void queue(int kind, uint32_t value, const char* name);

  // Touched on the engine thread only; the download threads learn from m_listening whether to queue.
  engine::ScriptHandler m_handler;
  std::mutex m_mutex;
  bool m_listening = false;
  std::deque<Event> m_events;
};
