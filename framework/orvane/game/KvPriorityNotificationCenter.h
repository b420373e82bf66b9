// Game flow: the priority notification centre that routes server messages to script and native
// observers, and the time axis. Leans on the engine's objects, scheduler and script handler calls.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "framework/orvane/game/KvPriorityNotificationObserver.h"

// Routes notifications keyed by an integer (server message ids) to observers in registration order.
// Delivery walks a snapshot: observers removed meanwhile are skipped, observers added meanwhile wait
// for the next post, and a purge asked for by a handler happens when delivery ends. Engine thread only.
class KvPriorityNotificationCenter {
 public:
  static KvPriorityNotificationCenter* sharedPriorityNotificationCenter();
  static void purgePriorityNotificationCenter();

  // The observer owns the handler (each is held once, so none can observe twice); removing the
  // observer or purging the centre frees it. The script binding refuses a function observing already.
  void addObserver(int id, engine::ScriptHandler handler);
  void addObserver(int id, engine::Object* target, KvPriorityNotificationObserver::Selector selector);
  void removeObserver(int handler, int id);
  void removeObserver(engine::Object* target, int id);
  // Script-handler observers only; each reads on from where the previous one stopped.
  void postNotification(int id, iBinaryReader* reader);
  // Target observers only.
  void postNotification(int id, engine::Object* object);

  bool hasObservers(int id) const { return m_observers.count(id) != 0; }
  // The script handlers observing id, in registration order (the script binding matches functions).
  std::vector<int> getScriptHandlers(int id) const;

 private:
  struct Entry {
    std::unique_ptr<KvPriorityNotificationObserver> observer;
    bool removed = false;
  };
  using List = std::vector<std::shared_ptr<Entry>>;

  KvPriorityNotificationCenter() = default;
  ~KvPriorityNotificationCenter() = default;

  template <typename Match>
  void removeFirst(int id, Match match);
  template <typename Deliver>
  void deliver(int id, Deliver call);

  std::map<int, List> m_observers;
  int m_delivering = 0;
  bool m_purgeRequested = false;
};
