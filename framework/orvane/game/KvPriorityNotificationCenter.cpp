/*
 * Keeps a list of observers per id and hands posts to them through deliver, which both
 * postNotification overloads share. Script and target observers sit in the same lists, and each
 * overload filters for its own kind. Entries are shared between the live list and the snapshot
 * being walked, so handlers may add, remove, post or purge while a delivery is running.
 */
#include "framework/orvane/game/KvPriorityNotificationCenter.h"

#include <utility>

namespace {
KvPriorityNotificationCenter* s_center = nullptr;
}

KvPriorityNotificationCenter* KvPriorityNotificationCenter::sharedPriorityNotificationCenter() {
  // Created on first use, so asking again after a purge gives a new centre without observers.
  if (!s_center) s_center = new KvPriorityNotificationCenter;
  return s_center;
}

void KvPriorityNotificationCenter::purgePriorityNotificationCenter() {
  if (!s_center) return;
  // A delivery on the stack still uses the centre's members, so deletion is left to the outermost
  // deliver.
  if (s_center->m_delivering > 0) {
    s_center->m_purgeRequested = true;
    return;
  }
  delete s_center;
  s_center = nullptr;
}

void KvPriorityNotificationCenter::addObserver(int id, engine::ScriptHandler handler) {
  if (!handler) return;
  List& list = m_observers[id];
  auto entry = std::make_shared<Entry>();
  entry->observer.reset(new KvPriorityNotificationObserver(std::move(handler)));
  list.push_back(entry);
}

void KvPriorityNotificationCenter::addObserver(int id, engine::Object* target,
                                               KvPriorityNotificationObserver::Selector selector) {
  List& list = m_observers[id];
  for (const auto& e : list)
    if (e->observer->getTarget() == target) return;
  auto entry = std::make_shared<Entry>();
  entry->observer.reset(new KvPriorityNotificationObserver(target, selector));
  list.push_back(entry);
}

template <typename Match>
void KvPriorityNotificationCenter::removeFirst(int id, Match match) {
  auto it = m_observers.find(id);
  if (it == m_observers.end()) return;
  List& list = it->second;
  for (auto e = list.begin(); e != list.end(); ++e) {
    if (!match(*(*e)->observer)) continue;
    // A delivery in progress may still hold the entry; the flag makes it skip it.
    (*e)->removed = true;
    // Erasing invalidates the loop iterator, so the loop must end here; one call removes at most
    // one observer.
    list.erase(e);
    break;
  }
  // Empty lists are dropped because hasObservers only tests whether the id is present.
  if (list.empty()) m_observers.erase(it);
}

void KvPriorityNotificationCenter::removeObserver(int handler, int id) {
  removeFirst(id, [handler](const KvPriorityNotificationObserver& o) { return o.getScriptHandler() == handler; });
}

void KvPriorityNotificationCenter::removeObserver(engine::Object* target, int id) {
  removeFirst(id, [target](const KvPriorityNotificationObserver& o) { return o.getTarget() == target; });
}

std::vector<int> KvPriorityNotificationCenter::getScriptHandlers(int id) const {
  std::vector<int> handlers;
  auto it = m_observers.find(id);
  if (it == m_observers.end()) return handlers;
  for (const auto& e : it->second)
    if (int handler = e->observer->getScriptHandler()) handlers.push_back(handler);
  return handlers;
}

template <typename Deliver>
void KvPriorityNotificationCenter::deliver(int id, Deliver call) {
  auto it = m_observers.find(id);
  if (it == m_observers.end()) return;
  // Copies the shared pointers, so the entries outlive their removal and the walk is unaffected
  // when a handler changes or erases the live list.
  const List snapshot = it->second;
  ++m_delivering;
  for (const auto& e : snapshot)
    if (!e->removed) call(*e->observer);
  // Posts can nest: a handler that posts raises the count from 1 to 2, and only the outer delivery
  // brings it to 0. The purge deletes this object, so nothing may touch a member after it.
  if (--m_delivering == 0 && m_purgeRequested && s_center == this) {
    m_purgeRequested = false;
    purgePriorityNotificationCenter();
  }
}

void KvPriorityNotificationCenter::postNotification(int id, iBinaryReader* reader) {
  deliver(id, [reader](KvPriorityNotificationObserver& o) {
    if (o.getScriptHandler()) o.performSelector(reader);
  });
}

void KvPriorityNotificationCenter::postNotification(int id, engine::Object* object) {
  deliver(id, [object](KvPriorityNotificationObserver& o) {
    if (o.getTarget()) o.performSelector(object);
  });
}
