/*
 * Carries download reports from other threads to a script handler on the engine thread. The report
 * methods only append to a queue under the mutex, and sendLuaDelegate, run by the scheduler, takes
 * them out in the order they came.
 */
#include "framework/orvane/download/KvDownLoadDelegateLua.h"

#include <utility>

#include "engine/director/Director.h"
#include "engine/director/Scheduler.h"
#include "engine/script/LuaEngine.h"

namespace {
const float kDeliveryInterval = 0.3f;
}

void KvDownLoadDelegateLua::setHandler(engine::ScriptHandler handler) {
  m_handler = std::move(handler);
  std::lock_guard<std::mutex> lock(m_mutex);
  // Set under the mutex because queue() reads it on the download threads, which never look at
  // m_handler itself.
  m_listening = static_cast<bool>(m_handler);
}

void KvDownLoadDelegateLua::queue(int kind, uint32_t value, const char* name) {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (!m_listening) return;
  // The name is copied, since the caller's string may change before delivery. Null becomes an
  // empty name.
  m_events.push_back(Event{kind, value, name ? name : ""});
}

void KvDownLoadDelegateLua::onError(ErrorCode code) { queue(kOnError, static_cast<uint32_t>(code), ""); }

void KvDownLoadDelegateLua::onSuccess(const char* name, unsigned size) { queue(kOnSuccess, size, name); }

void KvDownLoadDelegateLua::onComplete() { queue(kOnComplete, 0, " "); }

void KvDownLoadDelegateLua::onFilesize(const char* name, unsigned size) { queue(kOnFilesize, size, name); }

void KvDownLoadDelegateLua::onAllFilesSize(unsigned total) { queue(kOnAllFilesSize, total, " "); }

void KvDownLoadDelegateLua::start() {
  engine::Director::getInstance()->getScheduler()->scheduleSelector(
      schedule_selector(KvDownLoadDelegateLua::sendLuaDelegate), this, kDeliveryInterval, false);
}

void KvDownLoadDelegateLua::stop() {
  engine::Director::getInstance()->getScheduler()->unscheduleSelector(
      schedule_selector(KvDownLoadDelegateLua::sendLuaDelegate), this);
}

void KvDownLoadDelegateLua::sendLuaDelegate(float) {
  engine::LuaEngine* lua = m_handler.engine();
  if (!lua) return;
  const int handler = m_handler.get();
  lua->executeDownloadCallBack(handler, kOnDownloadSpeed, 0, "", static_cast<float>(getSpeed()));
  lua->executeDownloadCallBack(handler, kOnProgress, static_cast<int>(getDownloadedSize()), "", 0);
  // One report leaves per tick, so five waiting reports take about 1.5 seconds. The lock ends
  // before the script runs, so a handler that calls setHandler does not block on the mutex.
  Event event;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_events.empty()) return;
    event = std::move(m_events.front());
    m_events.pop_front();
  }
  lua->executeDownloadCallBack(handler, event.kind, static_cast<int>(event.value), event.name.c_str(), 0);
}
