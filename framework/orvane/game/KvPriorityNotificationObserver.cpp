#include "framework/orvane/game/KvPriorityNotificationObserver.h"

#include "engine/script/LuaEngine.h"

void KvPriorityNotificationObserver::performSelector(engine::Object* object) {
  if (m_target && m_selector) (m_target->*m_selector)(object);
}

void KvPriorityNotificationObserver::performSelector(iBinaryReader* reader) {
  if (!m_scriptHandler) return;
  engine::LuaEngine* lua = engine::ScriptEngineManager::sharedManager()->getScriptEngine();
  if (lua) lua->executeFunctionWithObject(m_scriptHandler, reader, 0);
}
