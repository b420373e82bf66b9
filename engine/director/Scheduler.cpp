/*
 * Runs per-frame updates in priority order, then selector timers target by target, then script
 * functions. Each scheduled target has one entry, found through index_, which holds its timers,
 * its paused flag and its link to an update record; the scheduler retains the target while that
 * entry exists. During an update locked_ is set, so removals just mark records and set dirty_, and
 * a closing sweep erases them and releases targets left with nothing. Iterators and entry pointers
 * are stored across calls, so the containers behind them must keep these valid when callbacks add
 * entries.
 */
#include "engine/director/Scheduler.h"

#include <algorithm>
#include <iterator>

#include "engine/base/Log.h"

namespace engine {

Scheduler::Scheduler() = default;

Scheduler::~Scheduler() {
  // Targets are released after the containers are emptied: a release may run a destructor that
  // calls back here, and it must find nothing left to unschedule.
  std::vector<Object*> targets;
  for (auto& e : targets_) targets.push_back(e.target);
  updates_.clear();
  targets_.clear();
  index_.clear();
  scripts_.clear();
  scriptIndex_.clear();
  for (Object* t : targets) t->release();
}

Scheduler::TargetEntry* Scheduler::findEntry(const Object* target) const {
  auto it = index_.find(target);
  return it == index_.end() ? nullptr : &*it->second;
}

Scheduler::TargetEntry* Scheduler::findOrCreateEntry(Object* target, bool paused) {
  // For a target already known the paused argument is ignored and its present state stays.
  if (TargetEntry* e = findEntry(target)) return e;
  targets_.push_back(TargetEntry{target, paused, {}, updates_.end(), false});
  index_[target] = std::prev(targets_.end());
  target->retain();
  return &targets_.back();
}

void Scheduler::update(float dt) {
  // A nested update is refused, because its closing sweep would erase records the outer loops are
  // standing on.
  if (!KV_CHECK(!locked_)) return;
  dt *= timeScale_;
  // New records store frame_ as their birth. Something scheduled by a callback in this pass
  // matches the new number and waits for the next update; something scheduled between updates has
  // the older number and takes part at once.
  ++frame_;
  locked_ = true;

  for (auto& u : updates_) {
    if (u.removed || u.birth == frame_ || u.owner->paused) continue;
    u.owner->target->update(dt);
  }

  for (auto& e : targets_) {
    // Size and paused flag are read again on each turn, since a callback may add timers or pause
    // its own target. An index survives the reallocation that adding can cause, where an iterator
    // would not.
    for (size_t i = 0; i < e.timers.size() && !e.paused; ++i) {
      const Timer& t = e.timers[i];
      if (t.removed || t.birth == frame_) continue;
      tickTimer(&e, i, dt);
    }
  }

  for (auto& s : scripts_) {
    if (s.removed || s.paused || s.birth == frame_) continue;
    s.elapsed += dt;
    if (s.elapsed < s.interval) continue;
    float passed = s.elapsed;
    // Reset before the call, with the whole time passed on. An interval of 1 stepped by 0.4 fires
    // on the third step with 1.2, and the extra 0.2 is not carried over. An interval of 0 fires on
    // each update.
    s.elapsed = 0.f;
    s.callback(passed);
  }

  locked_ = false;
  if (dirty_) sweep();
}

void Scheduler::tickTimer(TargetEntry* entry, size_t index, float dt) {
  Timer& t = entry->timers[index];
  t.elapsed += dt;
  float passed = 0.f;
  // The first call waits for the delay instead of the interval, and what is left over counts
  // toward the interval. With a delay of 2 and steps of 1.5, the second step fires with 3.0 and
  // leaves 1.0 in elapsed.
  if (t.useDelay) {
    if (t.elapsed < t.delay) return;
    passed = t.elapsed;
    t.elapsed -= t.delay;
    t.useDelay = false;
  } else {
    if (t.elapsed < t.interval) return;
    passed = t.elapsed;
    t.elapsed = 0.f;
  }
  ++t.timesExecuted;
  // repeat counts the calls after the first: 0 makes a one-shot timer (1 > 0 at its first call),
  // and 2 gives three calls.
  const bool last = t.repeat != kRepeatForever && t.timesExecuted > t.repeat;
  const unsigned int generation = t.generation;
  const SEL_SCHEDULE selector = t.selector;
  (entry->target->*selector)(passed);
  // The callback may have added timers (reallocating) or replaced this one; look it up again.
  if (last) {
    // The index still fits, because removals during an update mark timers without moving them. A
    // callback that reschedules its own selector fills this slot with a new generation; the
    // mismatch keeps that new timer from being removed as finished.
    const Timer& after = entry->timers[index];
    if (!after.removed && after.generation == generation) {
      removeTimer(entry, index);
      dropEntryIfEmpty(entry);
    }
  }
}

void Scheduler::scheduleSelector(SEL_SCHEDULE selector, Object* target, float interval, unsigned int repeat,
                                 float delay, bool paused) {
  if (!KV_CHECK(selector) || !KV_CHECK(target)) return;
  TargetEntry* entry = findOrCreateEntry(target, paused);
  // Negative times are raised to 0, and a delay of 0 leaves useDelay off, so the first call then
  // waits for the interval.
  Timer fresh{selector, std::max(interval, 0.f), std::max(delay, 0.f), repeat, 0.f, 0, nextGeneration_++,
              frame_, delay > 0.f, false};
  for (Timer& t : entry->timers) {
    if (t.selector == selector && !t.removed) {
      // Overwriting restarts the timer from zero elapsed time and zero calls. A record already
      // marked removed is passed over, and the new timer is appended beside it until the sweep.
      t = fresh;
      return;
    }
  }
  entry->timers.push_back(fresh);
}

void Scheduler::scheduleSelector(SEL_SCHEDULE selector, Object* target, float interval, bool paused) {
  scheduleSelector(selector, target, interval, kRepeatForever, 0.f, paused);
}

void Scheduler::unscheduleSelector(SEL_SCHEDULE selector, Object* target) {
  TargetEntry* entry = findEntry(target);
  if (!entry) return;
  for (size_t i = 0; i < entry->timers.size(); ++i) {
    if (entry->timers[i].selector == selector && !entry->timers[i].removed) {
      removeTimer(entry, i);
      dropEntryIfEmpty(entry);
      return;
    }
  }
}

bool Scheduler::isScheduled(SEL_SCHEDULE selector, const Object* target) const {
  const TargetEntry* entry = findEntry(target);
  if (!entry) return false;
  return std::any_of(entry->timers.begin(), entry->timers.end(),
                     [selector](const Timer& t) { return t.selector == selector && !t.removed; });
}

void Scheduler::scheduleUpdateForTarget(Object* target, int priority, bool paused) {
  if (!KV_CHECK(target)) return;
  TargetEntry* entry = findOrCreateEntry(target, paused);
  if (entry->hasUpdate) {
    if (entry->update->priority == priority) return;
    // A record's place in the list is its priority, so a change means a new record. The entry
    // stays, and with it the target's reference, even if it is empty for a moment.
    removeUpdate(entry);
  }
  // After the last entry of the same or a lower priority, so equal priorities keep their order.
  auto pos = updates_.end();
  // With priorities -1, 0, 0, 5 in the list, a new 0 steps back past the 5 and goes in after the
  // second 0.
  while (pos != updates_.begin()) {
    auto prev = std::prev(pos);
    if (prev->priority <= priority) break;
    pos = prev;
  }
  entry->update = updates_.insert(pos, UpdateEntry{entry, priority, frame_, false});
  entry->hasUpdate = true;
}

void Scheduler::unscheduleUpdateForTarget(Object* target) {
  TargetEntry* entry = findEntry(target);
  if (!entry) return;
  removeUpdate(entry);
  dropEntryIfEmpty(entry);
}

bool Scheduler::isUpdateScheduled(const Object* target) const {
  const TargetEntry* entry = findEntry(target);
  return entry && entry->hasUpdate;
}

void Scheduler::unscheduleAllForTarget(Object* target) {
  TargetEntry* entry = findEntry(target);
  if (!entry) return;
  removeUpdate(entry);
  for (size_t i = 0; i < entry->timers.size(); ++i) {
    if (!entry->timers[i].removed) removeTimer(entry, i);
  }
  dropEntryIfEmpty(entry);
}

void Scheduler::unscheduleAll() { unscheduleAllWithMinPriority(kPriorityNonSystemMin); }

void Scheduler::unscheduleAllWithMinPriority(int minPriority) {
  // Mark everything first and release in one sweep, so destructors that run on release never see a
  // half-emptied scheduler.
  const bool wasLocked = locked_;
  // Setting the lock makes the removal helpers mark records without erasing them, so the loops
  // below can walk the containers undisturbed.
  locked_ = true;
  for (auto& e : targets_) {
    // The limit applies to per-frame updates; timers and script functions are dropped whatever
    // their target's priority.
    if (e.hasUpdate && e.update->priority >= minPriority) removeUpdate(&e);
    for (size_t i = 0; i < e.timers.size(); ++i) {
      if (!e.timers[i].removed) removeTimer(&e, i);
    }
  }
  for (auto& s : scripts_) s.removed = true;
  dirty_ = true;
  locked_ = wasLocked;
  // When called from inside an update, the sweep is left to that update, which sees dirty_ once
  // its loops are done.
  if (!locked_) sweep();
}

unsigned int Scheduler::scheduleScriptFunc(std::function<void(float)> callback, float interval, bool paused) {
  if (!KV_CHECK(callback)) return 0;
  unsigned int id = nextScriptId_++;
  // 0 is what a refused callback returns, so the counter skips it on wrapping.
  if (nextScriptId_ == 0) nextScriptId_ = 1;
  scripts_.push_back(ScriptEntry{id, std::move(callback), std::max(interval, 0.f), 0.f, frame_, paused, false});
  scriptIndex_[id] = std::prev(scripts_.end());
  return id;
}

void Scheduler::unscheduleScriptEntry(unsigned int id) {
  auto it = scriptIndex_.find(id);
  if (it == scriptIndex_.end() || it->second->removed) return;
  // The entry may be the one whose callback is running now; erasing it would destroy that
  // std::function and the record update is standing on.
  if (locked_) {
    it->second->removed = true;
    dirty_ = true;
    return;
  }
  scripts_.erase(it->second);
  scriptIndex_.erase(it);
}

void Scheduler::pauseTarget(Object* target) {
  // A target with nothing scheduled has no entry, so pausing it does nothing and is not remembered
  // for later scheduling.
  if (TargetEntry* entry = findEntry(target)) entry->paused = true;
}

void Scheduler::resumeTarget(Object* target) {
  if (TargetEntry* entry = findEntry(target)) entry->paused = false;
}

bool Scheduler::isTargetPaused(const Object* target) const {
  const TargetEntry* entry = findEntry(target);
  return entry && entry->paused;
}

void Scheduler::removeTimer(TargetEntry* entry, size_t index) {
  // During an update the timer keeps its slot, so the indexes held by update and tickTimer go on
  // naming the same timers.
  if (locked_) {
    entry->timers[index].removed = true;
    dirty_ = true;
    return;
  }
  entry->timers.erase(entry->timers.begin() + static_cast<std::ptrdiff_t>(index));
}

void Scheduler::removeUpdate(TargetEntry* entry) {
  if (!entry->hasUpdate) return;
  // Cleared even when the record is just marked, so the target can get a new update record in the
  // same pass; the sweep finds the old one by its own removed flag.
  entry->hasUpdate = false;
  if (locked_) {
    entry->update->removed = true;
    dirty_ = true;
  } else {
    updates_.erase(entry->update);
  }
  entry->update = updates_.end();
}

void Scheduler::dropEntryIfEmpty(TargetEntry* entry) {
  if (entry->hasUpdate) return;
  if (std::any_of(entry->timers.begin(), entry->timers.end(), [](const Timer& t) { return !t.removed; })) return;
  if (locked_) {
    dirty_ = true;
    return;
  }
  // Erasing the list element destroys the entry, so the target is copied out first and callers
  // must not use entry after this call. The release comes last, as it may delete the target and
  // run a destructor that calls back here.
  Object* target = entry->target;
  auto it = index_.find(target);
  targets_.erase(it->second);
  index_.erase(it);
  target->release();
}

void Scheduler::sweep() {
  dirty_ = false;
  // Update records go first, because each points to an owner entry that the next loop may erase.
  for (auto it = updates_.begin(); it != updates_.end();) {
    it = it->removed ? updates_.erase(it) : std::next(it);
  }
  std::vector<Object*> released;
  for (auto it = targets_.begin(); it != targets_.end();) {
    auto& timers = it->timers;
    timers.erase(std::remove_if(timers.begin(), timers.end(), [](const Timer& t) { return t.removed; }),
                 timers.end());
    // A target unscheduled and then scheduled again during the pass has a live record by now, so
    // it keeps its entry and its reference.
    if (!it->hasUpdate && timers.empty()) {
      released.push_back(it->target);
      index_.erase(it->target);
      it = targets_.erase(it);
    } else {
      ++it;
    }
  }
  for (auto it = scripts_.begin(); it != scripts_.end();) {
    if (it->removed) {
      scriptIndex_.erase(it->id);
      it = scripts_.erase(it);
    } else {
      ++it;
    }
  }
  // Released once the loops are over, since a destructor that unschedules something would change
  // the containers while they are being walked.
  for (Object* target : released) target->release();
}

}  // namespace engine
