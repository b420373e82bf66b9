#include "framework/orvane/net/Event.h"

Event::~Event() {
  for (Entry& e : m_subscribers->entries) e.dead = true;
  if (m_subscribers->firing > 0) {
    m_subscribers->orphaned = true;
    return;
  }
  Sweep(*m_subscribers);
}

void Event::Subcribe(SubscriberSlot* slot) {
  if (slot) m_subscribers->entries.push_back({slot, false});
}

void Event::Unsubcribe(const SubscriberSlot& pattern) {
  auto& entries = m_subscribers->entries;
  for (auto it = entries.begin(); it != entries.end(); ++it) {
    if (it->dead || !it->slot->matches(pattern)) continue;
    if (m_subscribers->firing > 0) {
      it->dead = true;
    } else {
      delete it->slot;
      entries.erase(it);
    }
    return;
  }
}

void Event::Fire(const EventArgs& args) { Walk(m_subscribers, args, false); }

bool Event::FireMutual(const EventArgs& args) { return Walk(m_subscribers, args, true); }

size_t Event::GetSubscriberCount() const {
  size_t n = 0;
  for (const Entry& e : m_subscribers->entries) n += e.dead ? 0 : 1;
  return n;
}

bool Event::Walk(const std::shared_ptr<Subscribers>& subscribers, const EventArgs& args, bool mutual) {
  // Holding our own reference keeps the list alive even if a subscriber destroys the event.
  std::shared_ptr<Subscribers> keep = subscribers;
  auto& entries = keep->entries;
  bool result = true;
  if (entries.empty()) return result;
  ++keep->firing;
  // Slots appended during the walk sit after the start and are not called this time; entries are
  // never erased while firing, so the iterators stay valid.
  auto it = std::prev(entries.end());
  while (true) {
    bool isFirst = it == entries.begin();
    auto previous = isFirst ? it : std::prev(it);
    if (!it->dead && !it->slot->call(args) && mutual) {
      result = false;
      break;
    }
    if (isFirst) break;
    it = previous;
  }
  if (--keep->firing == 0) Sweep(*keep);
  return result;
}

void Event::Sweep(Subscribers& subscribers) {
  for (auto it = subscribers.entries.begin(); it != subscribers.entries.end();) {
    if (it->dead) {
      delete it->slot;
      it = subscribers.entries.erase(it);
    } else {
      ++it;
    }
  }
}
