#pragma once

#include <utility>

#include "engine/base/Object.h"
#include "engine/script/ScriptHandler.h"

class iBinaryReader;

// One registration with the notification centre: a script handler (freed with the observer), or a
// target (not retained) with a member function that receives the posted object.
class KvPriorityNotificationObserver {
 public:
  typedef void (engine::Object::*Selector)(engine::Object*);

  KvPriorityNotificationObserver(engine::Object* target, Selector selector)
      : m_target(target), m_selector(selector) {}
  explicit KvPriorityNotificationObserver(engine::ScriptHandler scriptHandler)
      : m_scriptHandler(std::move(scriptHandler)) {}

  void performSelector(engine::Object* object);
  // Calls the script handler with the reader (as a raw pointer) and 0.
  void performSelector(iBinaryReader* reader);

  engine::Object* getTarget() const { return m_target; }
  Selector getSelector() const { return m_selector; }
  int getScriptHandler() const { return m_scriptHandler.get(); }

 private:
  engine::Object* m_target = nullptr;
  Selector m_selector = nullptr;
  engine::ScriptHandler m_scriptHandler;
};

// Turns &Derived::method into the observer's selector type.
#define notification_selector(_SELECTOR) static_cast<KvPriorityNotificationObserver::Selector>(&_SELECTOR)
