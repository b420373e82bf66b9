/*
 * Drives the time axis with a clock the tests set by hand and a scheduler they step themselves, so
 * that the results are exact and nothing waits. A sync is a pair of calls, the request time first
 * and then the server's answer, and the axis estimates the server clock from the time between
 * them. The other cases cover the background pause, the frame time, the text form of a duration
 * and timers. The axis is a singleton: it is reset before each fixture test, and its clock and
 * scheduler are taken out afterwards.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/director/Director.h"
#include "engine/director/Scheduler.h"
#include "framework/orvane/game/KvTimeAxis.h"

namespace {

// The time axis on a hand-stepped clock and a scheduler of its own.
class TimeAxisTest : public ::testing::Test {
 protected:
  void SetUp() override {
    axis = KvTimeAxis::Instance();
    axis->reset();
    // The clock reads now through this, so a test moves time by assigning to the member.
    axis->setClock([this] { return now; });
    scheduler = new engine::Scheduler;
    axis->setScheduler(scheduler);
  }
  void TearDown() override {
    // The axis outlives the fixture, so it must let go of the clock that captured this, and of the
    // scheduler before the fixture's reference to it is released.
    axis->setClock(nullptr);
    axis->setScheduler(nullptr);
    scheduler->release();
  }
  // Syncs with a request sent at `sent` and answered at `answered` carrying serverMs.
  void exchange(int64_t sent, int64_t answered, int64_t serverMs) {
    // The order matters: the request time is taken from the clock when setRequSyneClientTime is
    // called, and the answer is measured against it.
    now = sent;
    axis->setRequSyneClientTime();
    now = answered;
    axis->setCrtServerTime(serverMs);
  }

  KvTimeAxis* axis = nullptr;
  engine::Scheduler* scheduler = nullptr;
  int64_t now = 0;
};

TEST_F(TimeAxisTest, ServerClockFollowsTheFastestExchange) {
  // 400 ms on the way, so half is added: 50000 + 200. The next exchange takes 900 ms, which is
  // worse than the best so far, and its server time is taken as it stands. The last takes 300 ms,
  // a new best, and gets 150 added.
  exchange(1000, 1400, 50000);
  EXPECT_EQ(axis->getCrtServerTime(), 50200);
  now += 250;
  EXPECT_EQ(axis->getCrtServerTime(), 50450);
  exchange(2000, 2900, 60000);  // slower than 400 ms: re-anchored, not corrected
  EXPECT_EQ(axis->getCrtServerTime(), 60000);
  exchange(3000, 3300, 70000);  // faster again
  EXPECT_EQ(axis->getCrtServerTime(), 70150);
}

TEST_F(TimeAxisTest, FirstExchangeIsCorrectedUpToSixSeconds) {
  struct Case {
    int64_t exchangeMs;
    int64_t base;
  };
  // 6000 ms is the last value that is still corrected, by 3000; one more and the server time is
  // used unchanged. A negative exchange gets no correction either, where halving -50 would give
  // 99975. 401 halves to 200 because the division drops the remainder.
  const Case cases[] = {{6000, 103000}, {6001, 100000}, {0, 100000}, {-50, 100000}, {401, 100200}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.exchangeMs);
    // reset forgets the best exchange, without which a slow row after a fast one would go
    // uncorrected. It leaves the test clock in place.
    axis->reset();
    exchange(10000, 10000 + c.exchangeMs, 100000);
    EXPECT_EQ(axis->getCrtServerTime(), c.base);
  }
  // A negative exchange must not become the best one either.
  axis->reset();
  exchange(10000, 9000, 100000);
  // Had the -1000 ms been kept as the best, these 5000 ms would count as slower and the result
  // would be 200000 instead of 202500.
  exchange(20000, 25000, 200000);
  EXPECT_EQ(axis->getCrtServerTime(), 202500);
}

TEST_F(TimeAxisTest, BackgroundPauseAndFrameTime) {
  now = 5000;
  axis->enterBackgroundTime();
  now = 12500;
  axis->enterForegroundTime();
  EXPECT_EQ(axis->getBackgroundPauseTime(), 7500);
  // 0.0166 s is 16.6 ms, and the cast cuts it to 16.
  axis->advance(static_cast<int>(0.0166f * 1000));
  EXPECT_EQ(axis->getDelayTime(), 16);
}

TEST_F(TimeAxisTest, ClientTimeIsTheTimeOfDayWithoutATestClock) {
  axis->setClock(nullptr);
  int64_t t = axis->getClientTime();
  // The bound is in milliseconds, so a clock that returned seconds would fail. It is computed in
  // 64 bits because the product does not fit in 32.
  EXPECT_GT(t, int64_t{1500000000} * 1000);
}

TEST(TimeAxis, Time2String) {
  struct Case {
    int seconds;
    const char* text;
  };
  // Hours appear from 3600 seconds on and do not wrap at a day: 90061 is 25 hours, 1 minute and 1
  // second. Negative durations give 00:00.
  const Case cases[] = {{59, "00:59"},        {0, "00:00"},       {3599, "59:59"},  {3600, "01:00:00"},
                        {3661, "01:01:01"},   {90061, "25:01:01"}, {-1, "00:00"},    {-3661, "00:00"}};
  for (const Case& c : cases) EXPECT_EQ(KvTimeAxis::time2String(c.seconds), c.text) << c.seconds;
}

class Ticker : public engine::Object {
 public:
  void tick(float dt) {
    ++ticks;
    last = dt;
  }
  int ticks = 0;
  float last = 0;
};

TEST_F(TimeAxisTest, TimersRunOnTheSteppedScheduler) {
  // repeats is the total number of runs, with 0 for no limit. steps updates of step seconds each
  // are expected to give ticks calls: 20 updates of 0.2 s are 4 s, which is 10 runs at 400 ms. In
  // the last row an interval cut to 1 s would run twice in the 2 s instead of once.
  struct Case {
    int intervalMs, repeats;
    float step;
    int steps, ticks;
  };
  const Case cases[] = {
      {400, 0, 0.1f, 3, 0},   // first run after one interval
      {400, 0, 0.1f, 4, 1},   //
      {400, 0, 0.2f, 20, 10}, // forever
      {250, 3, 0.25f, 10, 3}, // three runs in all
      {1500, 0, 0.5f, 4, 1},  // 1.5 s: the interval is not cut to whole seconds
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.intervalMs) + " ms x" + std::to_string(c.repeats));
    Ticker t;
    axis->setTimer(&t, schedule_selector(Ticker::tick), c.intervalMs, c.repeats);
    for (int i = 0; i < c.steps; ++i) scheduler->update(c.step);
    EXPECT_EQ(t.ticks, c.ticks);
    // The kill has to name the same target and selector as setTimer, and it must come before t
    // goes out of scope at the end of the row. Ten seconds is longer than any interval in the
    // table, so a surviving timer would show in the count.
    axis->killTimer(&t, schedule_selector(Ticker::tick));
    scheduler->update(10.f);
    EXPECT_EQ(t.ticks, c.ticks) << "killed";
  }
}

TEST_F(TimeAxisTest, TimersDefaultToTheDirectorsScheduler) {
  // Without a scheduler of its own the axis uses the director's, which mainLoop steps. Two loops
  // of 0.25 s pass the 400 ms mark once.
  axis->setScheduler(nullptr);
  Ticker t;
  axis->setTimer(&t, schedule_selector(Ticker::tick), 400, 1);
  engine::Director::getInstance()->mainLoop(0.25f);
  engine::Director::getInstance()->mainLoop(0.25f);
  EXPECT_EQ(t.ticks, 1);
  axis->killTimer(&t, schedule_selector(Ticker::tick));
  engine::Director::purgeDirector();
}

}  // namespace
