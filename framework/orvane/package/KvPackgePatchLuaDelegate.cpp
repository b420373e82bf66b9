/*
 * Hands merge reports over to a script through atomics: the worker's calls store values, and the
 * scheduled sendPatchDelegate picks them up. Values are overwritten between two ticks, so the
 * script sees the latest progress and one error at most per tick.
 */
#include "framework/orvane/package/KvPackgePatchLuaDelegate.h"

#include <utility>

#include "engine/director/Director.h"
#include "engine/director/Scheduler.h"
#include "engine/script/LuaEngine.h"

KvPackgePatchLuaDelegate::KvPackgePatchLuaDelegate() {
  engine::Director::getInstance()->getScheduler()->scheduleSelector(
      schedule_selector(KvPackgePatchLuaDelegate::sendPatchDelegate), this, 1.0f, false);
}

void KvPackgePatchLuaDelegate::onPatchProgress(int processed, int total) {
  m_processed = processed;
  m_total = total;
}

void KvPackgePatchLuaDelegate::onPatchError(int code) {
  if (m_listening) m_pendingError = code;
}

void KvPackgePatchLuaDelegate::onSuccess() {
  if (m_listening) m_success = true;
}

void KvPackgePatchLuaDelegate::stop() {
  // An empty handler also clears m_listening, so errors and success reported later are not stored.
  setLuaHandler(engine::ScriptHandler());
  engine::Director::getInstance()->getScheduler()->unscheduleSelector(
      schedule_selector(KvPackgePatchLuaDelegate::sendPatchDelegate), this);
}

void KvPackgePatchLuaDelegate::setLuaHandler(engine::ScriptHandler handler) {
  m_handler = std::move(handler);
  m_listening = static_cast<bool>(m_handler);
}

void KvPackgePatchLuaDelegate::sendPatchDelegate(float) {
  engine::LuaEngine* lua = m_handler.engine();
  if (!lua) return;
  const int handler = m_handler.get();
  lua->executePatchCallBack(handler, eOnPatchProgress, 0, m_processed, m_total);
  // Reads and clears in one step, so an error stored meanwhile waits for the next tick; -1 means
  // none.
  const int error = m_pendingError.exchange(-1);
  if (error != -1) lua->executePatchCallBack(handler, eOnError, error, 0, 0);
  if (m_success.exchange(false)) lua->executePatchCallBack(handler, eOnSuccess, 0, 0, 0);
}
