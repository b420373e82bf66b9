#include "platform/android/KvLoginSchedule.h"

#include <memory>

#include "engine/base/Log.h"
#include "engine/base/MainThreadQueue.h"
#include "platform/android/KvLoginManager.h"

namespace {

// Owned by the queued step: a step dropped unrun (the queue cleared) must not block later requests.
struct PendingStep {
  explicit PendingStep(std::atomic<bool>& flag) : pending(flag) {}
  ~PendingStep() {
    if (!ran) pending.store(false);
  }
  std::atomic<bool>& pending;
  bool ran = false;
};

}  // namespace

KvLoginSchedule* KvLoginSchedule::getInstance() {
  static KvLoginSchedule* instance = new KvLoginSchedule();
  return instance;
}

void KvLoginSchedule::runInSchedule(int kind) {
  if (kind != 1) return;
  // A request made while one still waits for its frame joins it.
  if (pending_.exchange(true)) return;
  auto step = std::make_shared<PendingStep>(pending_);
  engine::runOnEngineThread([this, step] {
    step->ran = true;
    pending_.store(false);
    bridgeAuthStep();
  });
}

void KvLoginSchedule::bridgeAuthStep() {
  engine::log("****Andoid Login loginSuccess, go to bridge auth now****");
  KvLoginManager::getInstance()->gotoBridgeAuth();
}
