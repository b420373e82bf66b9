/*
 * Keeps one lazily created table of message events, which it owns and releases when purged.
 */
#include "framework/orvane/net/MessageFacotry.h"

#include <cstdlib>

#include "framework/orvane/net/ActionEventBase.h"

namespace {

MessageFacotry* s_factory = nullptr;

}  // namespace

MessageFacotry* MessageFacotry::sharedMessageFacotry() {
  if (!s_factory) {
    s_factory = new MessageFacotry();
    // Set once per process, so a factory made again after a purge does not register a second exit
    // handler.
    static bool registered = false;
    if (!registered) std::atexit(&MessageFacotry::purgeMessageFacotry);
    registered = true;
  }
  return s_factory;
}

void MessageFacotry::purgeMessageFacotry() {
  delete s_factory;
  s_factory = nullptr;
}

MessageFacotry::~MessageFacotry() { clearMessage(); }

void MessageFacotry::addMessage(int id, ActionEventBase* event) {
  if (!event) return;
  if (m_messages.count(id)) {
    event->release();
    return;
  }
  event->setMessageId(static_cast<uint16_t>(id));
  m_messages[id] = event;
}

ActionEventBase* MessageFacotry::getMessage(int id) const {
  // The caller gets the table's own pointer, with no reference added.
  auto found = m_messages.find(id);
  return found == m_messages.end() ? nullptr : found->second;
}

void MessageFacotry::clearMessage() {
  std::map<int, ActionEventBase*> messages;
  // The table is emptied first, so code run by a release already finds no entries.
  messages.swap(m_messages);
  for (auto& entry : messages) entry.second->release();
}
