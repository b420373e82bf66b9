/*
 * Delivers a notification to whichever side was registered: objects reach the target's member
 * function, readers the script handler, and a missing side is skipped.
 */
#include "framework/orvane/game/KvPriorityNotificationObserver.h"

#include "engine/script/LuaEngine.h"

void KvPriorityNotificationObserver::performSelector(engine::Object* object) {
  if (m_target && m_selector) (m_target->*m_selector)(object);
}

void KvPriorityNotificationObserver::performSelector(iBinaryReader* reader) {
  if (engine::LuaEngine* lua = m_scriptHandler.engine()) lua->executeFunctionWithObject(m_scriptHandler.get(), reader, 0);
}
