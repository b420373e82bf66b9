// Drives time in the engine: per-frame updates ordered by priority, timed selectors (interval, delay,
// repeat), script callbacks by id, pause per target and a time scale. Director::mainLoop steps it.
// Targets are retained while they have anything scheduled. Engine thread only.
#pragma once

#include <climits>
#include <functional>
#include <cstddef>
#include <list>
#include <unordered_map>
#include <vector>

#include "engine/base/Object.h"

namespace engine {

// Runs before every other update (the action manager and the root scene use it).
constexpr int kPrioritySystem = INT_MIN;
constexpr int kPriorityNonSystemMin = kPrioritySystem + 1;
constexpr unsigned int kRepeatForever = UINT_MAX - 1;

class Scheduler : public Object {
 public:
  Scheduler();
  ~Scheduler() override;

  float getTimeScale() const { return timeScale_; }
  // Scales every dt handed to update; 1 is real time.
  void setTimeScale(float timeScale) { timeScale_ = timeScale; }

  // One frame: updates by ascending priority (equal priorities in order of scheduling), then timed
  // selectors, then script entries. Anything scheduled during the frame first runs next frame.
  void update(float dt) override;

  // The selector runs every interval seconds (0: every frame), first after delay, repeat + 1 times in
  // all (kRepeatForever: until unscheduled). It receives the time since its previous call. Scheduling
  // the same target and selector again replaces it: new timing, elapsed time and count reset.
  void scheduleSelector(SEL_SCHEDULE selector, Object* target, float interval, unsigned int repeat, float delay,
                        bool paused);
  void scheduleSelector(SEL_SCHEDULE selector, Object* target, float interval, bool paused);
  void unscheduleSelector(SEL_SCHEDULE selector, Object* target);
  bool isScheduled(SEL_SCHEDULE selector, const Object* target) const;

  // Calls target->update(dt) every frame. Scheduling again moves the target to the new priority.
  void scheduleUpdateForTarget(Object* target, int priority, bool paused);
  void unscheduleUpdateForTarget(Object* target);
  bool isUpdateScheduled(const Object* target) const;

  void unscheduleAllForTarget(Object* target);
  // Everything except system-priority updates.
  void unscheduleAll();
  // Updates with priority >= minPriority, every selector and every script entry.
  void unscheduleAllWithMinPriority(int minPriority);

  // A script callback called every interval seconds (0: every frame) with the elapsed time.
  // Returns its id (never 0).
  unsigned int scheduleScriptFunc(std::function<void(float)> callback, float interval, bool paused);
  void unscheduleScriptEntry(unsigned int id);

  // Pausing applies to the target's update and selectors; a target with nothing scheduled is ignored,
  // and the paused flag given when it was first scheduled holds until changed here.
  void pauseTarget(Object* target);
  void resumeTarget(Object* target);
  bool isTargetPaused(const Object* target) const;

 private:
  struct Timer {
    SEL_SCHEDULE selector;
    float interval;
    float delay;
    unsigned int repeat;
    float elapsed;
    unsigned int timesExecuted;
    unsigned int generation;
    unsigned long birth;
    bool useDelay;
    bool removed;
  };
  struct TargetEntry;
  struct UpdateEntry {
    TargetEntry* owner;
    int priority;
    unsigned long birth;
    bool removed;
  };
  struct TargetEntry {
    Object* target;
    bool paused;
    std::vector<Timer> timers;
    std::list<UpdateEntry>::iterator update;
    bool hasUpdate;
  };
  struct ScriptEntry {
    unsigned int id;
    std::function<void(float)> callback;
    float interval;
    float elapsed;
    unsigned long birth;
    bool paused;
    bool removed;
  };

  TargetEntry* findEntry(const Object* target) const;
  TargetEntry* findOrCreateEntry(Object* target, bool paused);
  void tickTimer(TargetEntry* entry, size_t index, float dt);
  // While a frame runs, removals only mark entries; sweep erases them afterwards so the loops above
  // never see a container change under them.
  void removeTimer(TargetEntry* entry, size_t index);
  void removeUpdate(TargetEntry* entry);
  void dropEntryIfEmpty(TargetEntry* entry);
  // Erases marked entries and releases targets left with nothing, after every container is consistent.
  void sweep();

  float timeScale_ = 1.f;
  bool locked_ = false;
  bool dirty_ = false;
  // Frame number; entries born in the running frame wait for the next one.
  unsigned long frame_ = 0;
  unsigned int nextGeneration_ = 1;
  unsigned int nextScriptId_ = 1;
  std::list<UpdateEntry> updates_;
  std::list<TargetEntry> targets_;
  std::unordered_map<const Object*, std::list<TargetEntry>::iterator> index_;
  std::list<ScriptEntry> scripts_;
  std::unordered_map<unsigned int, std::list<ScriptEntry>::iterator> scriptIndex_;
};

}  // namespace engine
