#pragma once

#include <map>

class ActionEventBase;

// Message ids mapped to the events that decode them; owns the events. Engine thread only.
class MessageFacotry {
 public:
  static MessageFacotry* sharedMessageFacotry();
  static void purgeMessageFacotry();

  // Takes the event (one reference) and sets its message id; an id already present keeps its
  // event and the new one is released.
  void addMessage(int id, ActionEventBase* event);
  ActionEventBase* getMessage(int id) const;
  void clearMessage();

 private:
  MessageFacotry() = default;
  ~MessageFacotry();

  std::map<int, ActionEventBase*> m_messages;
};
