/*
 * Keeps time in milliseconds and estimates the server's clock from request and response stamps. A
 * request is stamped first; the response then anchors the server time to the client time of its
 * arrival, and later reads add the client time elapsed since. Before the first response both
 * anchors are 0, so the estimate equals client time.
 */
#include "framework/orvane/game/KvTimeAxis.h"

#include <sys/time.h>

#include <cstdio>

#include "engine/director/Director.h"
#include "engine/director/Scheduler.h"

KvTimeAxis* KvTimeAxis::Instance() {
  static KvTimeAxis axis;
  return &axis;
}

int64_t KvTimeAxis::getClientTime() const {
  if (m_clock) return m_clock();
  struct timeval tv;
  gettimeofday(&tv, nullptr);
  return static_cast<int64_t>(tv.tv_sec) * 1000 + tv.tv_usec / 1000;
}

void KvTimeAxis::reset() {
  m_delayTime = 0;
  m_backgroundTime = 0;
  m_foregroundTime = 0;
  m_serverBase = 0;
  m_syncClientTime = 0;
  m_requestTime = 0;
  m_bestExchangeTime = 6000;
}

void KvTimeAxis::setRequSyneClientTime() { m_requestTime = getClientTime(); }

void KvTimeAxis::setCrtServerTime(int64_t serverMs) {
  int64_t now = getClientTime();
  m_syncClientTime = now;
  // With a request stamped at 1000 and the answer at 1200, the exchange took 200, so a server time
  // of 50000 is anchored as 50100. A later exchange of 300 is slower than that best and is
  // anchored uncorrected.
  int64_t exchangeTime = now - m_requestTime;
  // A negative round trip (the clock stepped back) says nothing about latency.
  if (exchangeTime >= 0 && exchangeTime <= m_bestExchangeTime) {
    m_serverBase = serverMs + exchangeTime / 2;
    m_bestExchangeTime = exchangeTime;
  } else {
    m_serverBase = serverMs;
  }
}

int64_t KvTimeAxis::getCrtServerTime() const { return m_serverBase + (getClientTime() - m_syncClientTime); }

void KvTimeAxis::enterBackgroundTime() { m_backgroundTime = getClientTime(); }

void KvTimeAxis::enterForegroundTime() { m_foregroundTime = getClientTime(); }

int64_t KvTimeAxis::getBackgroundPauseTime() const { return m_foregroundTime - m_backgroundTime; }

engine::Scheduler* KvTimeAxis::scheduler() const {
  return m_scheduler ? m_scheduler : engine::Director::getInstance()->getScheduler();
}

void KvTimeAxis::setTimer(engine::Object* target, engine::SEL_SCHEDULE selector, int intervalMs, int repeats) {
  float interval = static_cast<float>(intervalMs) / 1000.0f;
  // The scheduler counts runs after the first, so 3 runs in all are passed as 2. The interval also
  // serves as the initial delay.
  unsigned int repeat = repeats <= 0 ? engine::kRepeatForever : static_cast<unsigned int>(repeats - 1);
  scheduler()->scheduleSelector(selector, target, interval, repeat, interval, false);
}

void KvTimeAxis::killTimer(engine::Object* target, engine::SEL_SCHEDULE selector) {
  scheduler()->unscheduleSelector(selector, target);
}

std::string KvTimeAxis::time2String(int seconds) {
  if (seconds < 0) seconds = 0;
  int h = seconds / 3600;
  // 3725 seconds give h 1, m 62 - 60 = 2 and s 5, so "01:02:05".
  int m = seconds / 60 - h * 60;
  int s = seconds % 60;
  char text[32];
  if (h <= 0)
    std::snprintf(text, sizeof text, "%02d:%02d", m, s);
  else
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", h, m, s);
  return text;
}
