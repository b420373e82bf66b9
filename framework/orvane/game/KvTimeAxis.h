// The process-wide clock service: client clock, server clock estimate, background time, frame time
// and millisecond timers on the engine's scheduler. Engine thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "engine/base/Object.h"

namespace engine {
class Scheduler;
}

class KvTimeAxis {
 public:
  using Clock = std::function<int64_t()>;

  static KvTimeAxis* Instance();

  // Client time in milliseconds: the time of day unless a test installed its own clock.
  int64_t getClientTime() const;
  // Test hook: an empty clock restores the time of day.
  void setClock(Clock clock) { m_clock = std::move(clock); }
  // Test hook: timers go to this scheduler instead of the director's; nullptr restores it.
  void setScheduler(engine::Scheduler* scheduler) { m_scheduler = scheduler; }
  // Test hook: back to the initial values (the clock and scheduler hooks stay).
  void reset();

  void advance(int ms) { m_delayTime = ms; }
  int getDelayTime() const { return m_delayTime; }

  void setRequSyneClientTime();
  // Re-anchors the server clock on a time response; the fastest exchange so far corrects for half
  // its round trip.
  void setCrtServerTime(int64_t serverMs);
  int64_t getCrtServerTime() const;

  void enterBackgroundTime();
  void enterForegroundTime();
  int64_t getBackgroundPauseTime() const;

  // Every intervalMs, repeats times in all (0: until killed).
  void setTimer(engine::Object* target, engine::SEL_SCHEDULE selector, int intervalMs, int repeats);
  void killTimer(engine::Object* target, engine::SEL_SCHEDULE selector);

  // "mm:ss", or "hh:mm:ss" from an hour on; hours are not wrapped.
  static std::string time2String(int seconds);

 private:
  KvTimeAxis() = default;
  engine::Scheduler* scheduler() const;

  int m_delayTime = 0;
  int64_t m_backgroundTime = 0;
  int64_t m_foregroundTime = 0;
  int64_t m_serverBase = 0;
  int64_t m_syncClientTime = 0;
  int64_t m_requestTime = 0;
  int64_t m_bestExchangeTime = 6000;

  Clock m_clock;
  engine::Scheduler* m_scheduler = nullptr;
};
