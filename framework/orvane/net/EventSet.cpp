/*
 * Keeps heap-allocated events in a list searched by name, so subscribers and firing code meet on
 * the same string. Subscribing or unsubscribing adds a missing event, while firing leaves the list
 * as it was.
 */
#include "framework/orvane/net/EventSet.h"

EventSet::~EventSet() { ClearEvent(); }

void EventSet::ClearEvent() {
  // The member list is emptied before the deletes, so code run by a slot's destructor finds no
  // half-deleted event in it.
  std::vector<Event*> events;
  events.swap(m_events);
  for (Event* e : events) delete e;
}

bool EventSet::SubscribeEvent(const std::string& name, SubscriberSlot* slot) {
  GetEvent(name, true)->Subcribe(slot);
  return true;
}

bool EventSet::UnSubscribeEvent(const std::string& name, const SubscriberSlot& pattern) {
  GetEvent(name, true)->Unsubcribe(pattern);
  return true;
}

bool EventSet::FireEvent(const std::string& name, EventArgs& args) {
  Event* event = GetEvent(name, false);
  if (!event) return false;
  // Compared with the value on entry, not with 0: args passed in with handled at 1 and left at 1
  // give false.
  int before = args.handled;
  // The set may be gone once Fire returns: touch nothing of it afterwards.
  event->Fire(args);
  return args.handled != before;
}

bool EventSet::FireMutualEvent(const std::string& name, EventArgs& args) {
  Event* event = GetEvent(name, false);
  if (!event) return true;
  return event->FireMutual(args);
}

Event* EventSet::GetEvent(const std::string& name, bool create) {
  for (Event* e : m_events)
    if (e->IsMatch(name)) return e;
  if (!create) return nullptr;
  m_events.push_back(new Event(name));
  return m_events.back();
}
