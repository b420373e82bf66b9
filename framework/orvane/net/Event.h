#pragma once

#include <list>
#include <memory>
#include <string>

#include "framework/orvane/net/SubscriberSlot.h"

// A named event. Subscribers run last subscribed first. A subscriber may unsubscribe itself or
// others, subscribe more, or destroy the event (or its set) while the event fires: removed slots are
// only marked and are freed when the outermost fire returns.
class Event {
 public:
  Event() = default;
  explicit Event(const std::string& name) : m_name(name) {}
  ~Event();
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;

  void SetName(const std::string& name) { m_name = name; }
  const std::string& GetName() const { return m_name; }
  bool IsMatch(const std::string& name) const { return m_name == name; }

  // Appends the slot; the event owns it from then on.
  void Subcribe(SubscriberSlot* slot);
  // Removes the first subscriber matching the pattern; the pattern itself is not kept.
  void Unsubcribe(const SubscriberSlot& pattern);
  void Fire(const EventArgs& args);
  // Stops at, and returns false for, the first subscriber that returns false.
  bool FireMutual(const EventArgs& args);

  // Live subscribers.
  size_t GetSubscriberCount() const;

 private:
  struct Entry {
    SubscriberSlot* slot;
    bool dead;
  };
  // Shared with every fire in progress, so it outlives the event if a subscriber destroys it.
  struct Subscribers {
    std::list<Entry> entries;
    int firing = 0;
    bool orphaned = false;
  };

  static bool Walk(const std::shared_ptr<Subscribers>& subscribers, const EventArgs& args, bool mutual);
  static void Sweep(Subscribers& subscribers);

  std::string m_name;
  std::shared_ptr<Subscribers> m_subscribers = std::make_shared<Subscribers>();
};
