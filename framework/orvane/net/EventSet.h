#pragma once

#include <string>
#include <vector>

#include "framework/orvane/net/Event.h"

// Owns named events, created by their first subscription or unsubscription.
class EventSet {
 public:
  EventSet() = default;
  virtual ~EventSet();
  EventSet(const EventSet&) = delete;
  EventSet& operator=(const EventSet&) = delete;

  virtual void ClearEvent();
  // The set owns slot from then on. Returns true.
  virtual bool SubscribeEvent(const std::string& name, SubscriberSlot* slot);
  virtual bool UnSubscribeEvent(const std::string& name, const SubscriberSlot& pattern);
  // False when no event has the name; otherwise whether a subscriber changed args.handled.
  virtual bool FireEvent(const std::string& name, EventArgs& args);
  // True when no event has the name; otherwise the event's FireMutual.
  virtual bool FireMutualEvent(const std::string& name, EventArgs& args);

  Event* GetEvent(const std::string& name, bool create);

 private:
  std::vector<Event*> m_events;
};
