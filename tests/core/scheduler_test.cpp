/*
 * Checks the order, timing and lifetime rules of the scheduler. Probes are scheduled as targets
 * and write each call to a shared log, and the tests move time on by calling update with a chosen
 * step, so no real clock is involved. A probe can also run a hook inside its callback, which lets
 * a test change the schedule in the middle of a frame. Within a frame, updates run by priority
 * before the selectors, and targets are retained while something is scheduled for them.
 */
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "engine/director/Scheduler.h"

namespace {

using engine::kRepeatForever;
using engine::Scheduler;

// A target whose update and selectors record into a shared log, and may run a hook.
struct Probe : engine::Object {
  // The log is borrowed, so it has to outlive the probe.
  Probe(std::string n, std::vector<std::string>* l) : name(std::move(n)), log(l) {}
  void update(float dt) override {
    log->push_back(name + ".update");
    lastDt = dt;
    // The hook runs after the entry is logged, so the log shows this call whatever the hook then
    // unschedules.
    if (onUpdate) onUpdate();
  }
  void tick(float dt) {
    log->push_back(name + ".tick");
    passed.push_back(dt);
    if (onTick) onTick();
  }
  void tock(float) {
    log->push_back(name + ".tock");
    if (onTock) onTock();
  }
  std::string name;
  std::vector<std::string>* log;
  std::vector<float> passed;
  float lastDt = 0.f;
  // An empty hook is skipped, so a test sets only the ones it needs.
  std::function<void()> onUpdate, onTick, onTock;
};

class SchedulerTest : public ::testing::Test {
 protected:
  ~SchedulerTest() override {
    // The scheduler goes first and gives up its references to targets. The probes' creation
    // references follow.
    scheduler->release();
    for (Probe* p : probes) p->release();
  }
  Probe* probe(const std::string& name) {
    // The list keeps the creation reference, so a test can still read a probe after the scheduler
    // has let go of it.
    probes.push_back(new Probe(name, &log));
    return probes.back();
  }
  Scheduler* scheduler = new Scheduler();
  std::vector<std::string> log;
  std::vector<Probe*> probes;
};

TEST_F(SchedulerTest, UpdatesRunByPriorityThenOrderOfScheduling) {
  struct Entry {
    const char* name;
    // The two ends of the int range are included because ordering by subtraction would overflow
    // there: INT_MIN minus 5 does not fit an int. Equal priorities keep the order of scheduling,
    // as with a and a2.
    int priority;
  } entries[] = {{"c", 0}, {"e", 5}, {"a", INT_MIN}, {"d", 0}, {"b", -3}, {"f", INT_MAX}, {"a2", INT_MIN}};
  for (const auto& e : entries) scheduler->scheduleUpdateForTarget(probe(e.name), e.priority, false);
  scheduler->update(0.1f);
  EXPECT_EQ(log, (std::vector<std::string>{"a.update", "a2.update", "b.update", "c.update", "d.update",
                                           "e.update", "f.update"}));
}

TEST_F(SchedulerTest, ReschedulingAnUpdateMovesItToTheNewPriority) {
  Probe* a = probe("a");
  Probe* b = probe("b");
  scheduler->scheduleUpdateForTarget(a, 0, false);
  scheduler->scheduleUpdateForTarget(b, 1, false);
  // The second call for a replaces its entry. It runs once, now behind b, and not at both
  // priorities.
  scheduler->scheduleUpdateForTarget(a, 2, false);
  scheduler->update(0.1f);
  EXPECT_EQ(log, (std::vector<std::string>{"b.update", "a.update"}));
}

TEST_F(SchedulerTest, SelectorTimingTable) {
  struct Case {
    const char* name;
    // Zero means every frame. Elapsed time restarts from zero at each call: with 0.25 and steps of
    // 0.1 the limit is passed at 0.3 in frame 3 and again in frame 6. Carrying the extra 0.05 over
    // would bring the second call forward.
    float interval;
    // Counts the calls after the first, so 0 gives one call and 2 gives three.
    unsigned int repeat;
    // Put before the first call only. A delay of 0.35 is passed in frame 4, at 0.4, and from there
    // the 0.2 interval gives frames 6 and 8.
    float delay;
    float dt;
    int frames;
    std::vector<int> fireFrames;  // 1-based frames in which the selector ran
  } cases[] = {
      {"every frame", 0.f, kRepeatForever, 0.f, 0.1f, 3, {1, 2, 3}},
      {"interval", 0.25f, kRepeatForever, 0.f, 0.1f, 8, {3, 6}},
      {"repeat 2 means three calls", 0.f, 2, 0.f, 0.1f, 6, {1, 2, 3}},
      {"delay then interval", 0.2f, kRepeatForever, 0.35f, 0.1f, 8, {4, 6, 8}},
      {"once after delay", 0.f, 0, 0.25f, 0.1f, 6, {3}},
      {"big dt fires once per frame", 0.1f, kRepeatForever, 0.f, 1.f, 2, {1, 2}},
  };
  for (const auto& c : cases) {
    // Each row gets its own scheduler and probe, so no elapsed time or entry carries over.
    Scheduler* s = new Scheduler();
    std::vector<std::string> calls;
    auto* p = new Probe("p", &calls);
    s->scheduleSelector(schedule_selector(Probe::tick), p, c.interval, c.repeat, c.delay, false);
    std::vector<int> fired;
    for (int frame = 1; frame <= c.frames; ++frame) {
      size_t before = calls.size();
      s->update(c.dt);
      if (calls.size() != before) fired.push_back(frame);
    }
    EXPECT_EQ(fired, c.fireFrames) << c.name;
    // An entry with a repeat limit removes itself after its last call, while one that repeats
    // forever is still there.
    EXPECT_EQ(s->isScheduled(schedule_selector(Probe::tick), p), c.repeat == kRepeatForever) << c.name;
    s->release();
    p->release();
  }
}

TEST_F(SchedulerTest, SelectorReceivesTimeSinceItsLastCall) {
  Probe* p = probe("p");
  scheduler->scheduleSelector(schedule_selector(Probe::tick), p, 0.25f, false);
  for (int i = 0; i < 6; ++i) scheduler->update(0.1f);
  ASSERT_EQ(p->passed.size(), 2u);
  // The callback gets the time that really passed, three steps of 0.1, not the interval of 0.25 or
  // the last step alone.
  EXPECT_NEAR(p->passed[0], 0.3f, 1e-5f);
  EXPECT_NEAR(p->passed[1], 0.3f, 1e-5f);
}

TEST_F(SchedulerTest, ReschedulingReplacesTimingElapsedAndRepeats) {
  Probe* p = probe("p");
  auto tick = schedule_selector(Probe::tick);
  scheduler->scheduleSelector(tick, p, 1.f, 1, 0.f, false);
  scheduler->update(0.6f);
  scheduler->scheduleSelector(tick, p, 1.f, 1, 0.f, false);  // elapsed back to 0
  scheduler->update(0.6f);
  // Had the elapsed time been kept, 0.6 + 0.6 = 1.2 would have passed the interval of 1 by now.
  EXPECT_TRUE(p->passed.empty());
  scheduler->update(0.6f);
  EXPECT_EQ(p->passed.size(), 1u);
  scheduler->scheduleSelector(tick, p, 0.f, 1, 0.f, false);  // repeat count back to 0
  for (int i = 0; i < 5; ++i) scheduler->update(0.1f);
  // A repeat of 1 allows two calls. One was already used, so without the reset only one more would
  // follow. With it, 1 + 2 = 3.
  EXPECT_EQ(p->passed.size(), 3u);
  EXPECT_FALSE(scheduler->isScheduled(tick, p));
}

TEST_F(SchedulerTest, CallbackReplacingItselfKeepsRunningWithNewTiming) {
  Probe* p = probe("p");
  auto tick = schedule_selector(Probe::tick);
  int calls = 0;
  p->onTick = [&] {
    // Only the first call replaces the entry, as renewing it each time would keep it going
    // forever.
    if (++calls == 1) scheduler->scheduleSelector(tick, p, 0.f, 2, 0.f, false);
  };
  scheduler->scheduleSelector(tick, p, 0.f, 0, 0.f, false);  // one call only, unless replaced
  for (int i = 0; i < 6; ++i) scheduler->update(0.1f);
  // One call from the first entry and three from its replacement with repeat 2. The first entry's
  // end must not take the replacement with it.
  EXPECT_EQ(calls, 4);
}

TEST_F(SchedulerTest, UnschedulingFromInsideCallbacks) {
  Probe* a = probe("a");
  Probe* b = probe("b");
  Probe* c = probe("c");
  auto tick = schedule_selector(Probe::tick);
  auto tock = schedule_selector(Probe::tock);
  scheduler->scheduleUpdateForTarget(a, 0, false);
  scheduler->scheduleUpdateForTarget(b, 1, false);
  scheduler->scheduleSelector(tick, a, 0.f, false);
  scheduler->scheduleSelector(tock, a, 0.f, false);
  scheduler->scheduleSelector(tick, c, 0.f, false);
  // a's update removes b's update (later this frame); a's tick removes itself and c's tick.
  a->onUpdate = [&] { scheduler->unscheduleUpdateForTarget(b); };
  // Removing the entry that is running must not make the walk skip the next one, so tock still
  // runs in this frame. The tick of c is gone before its turn comes.
  a->onTick = [&] {
    scheduler->unscheduleSelector(tick, a);
    scheduler->unscheduleAllForTarget(c);
  };
  scheduler->update(0.1f);
  EXPECT_EQ(log, (std::vector<std::string>{"a.update", "a.tick", "a.tock"}));
  log.clear();
  scheduler->update(0.1f);
  EXPECT_EQ(log, (std::vector<std::string>{"a.update", "a.tock"}));
  EXPECT_EQ(c->retainCount(), 1u);  // released once nothing is scheduled for it
}

TEST_F(SchedulerTest, UnscheduleAllFromInsideACallbackKeepsSystemUpdates) {
  Probe* sys = probe("sys");
  Probe* a = probe("a");
  Probe* b = probe("b");
  scheduler->scheduleUpdateForTarget(sys, engine::kPrioritySystem, false);
  scheduler->scheduleUpdateForTarget(a, 0, false);
  scheduler->scheduleUpdateForTarget(b, 0, false);
  unsigned int script = scheduler->scheduleScriptFunc([&](float) { log.push_back("script"); }, 0.f, false);
  EXPECT_NE(script, 0u);
  // The entries of b and the script function would come later in the same frame, but they are
  // removed before they are reached. Only the entry with system priority is left for the second
  // frame.
  a->onUpdate = [&] { scheduler->unscheduleAll(); };
  scheduler->update(0.1f);
  scheduler->update(0.1f);
  EXPECT_EQ(log, (std::vector<std::string>{"sys.update", "a.update", "sys.update"}));
}

TEST_F(SchedulerTest, WhatIsScheduledDuringAFrameStartsNextFrame) {
  Probe* a = probe("a");
  Probe* b = probe("b");
  a->onUpdate = [&] {
    // Priority 10 comes after a, so b would still be reached in this frame if new entries joined
    // the running walk.
    scheduler->scheduleUpdateForTarget(b, 10, false);
    scheduler->scheduleSelector(schedule_selector(Probe::tick), b, 0.f, false);
    a->onUpdate = nullptr;
  };
  scheduler->scheduleUpdateForTarget(a, 0, false);
  scheduler->update(0.1f);
  EXPECT_EQ(log, (std::vector<std::string>{"a.update"}));
  scheduler->update(0.1f);
  EXPECT_EQ(log, (std::vector<std::string>{"a.update", "a.update", "b.update", "b.tick"}));
}

TEST_F(SchedulerTest, PauseAndResumePerTarget) {
  Probe* a = probe("a");
  Probe* b = probe("b");
  scheduler->scheduleUpdateForTarget(a, 0, false);
  scheduler->scheduleSelector(schedule_selector(Probe::tick), a, 0.f, false);
  scheduler->scheduleUpdateForTarget(b, 0, true);  // created paused
  scheduler->update(0.1f);
  EXPECT_EQ(log, (std::vector<std::string>{"a.update", "a.tick"}));
  log.clear();
  // One call pauses everything scheduled for a, both its update and its tick, and b's update
  // starts although it was created paused.
  scheduler->pauseTarget(a);
  scheduler->resumeTarget(b);
  EXPECT_TRUE(scheduler->isTargetPaused(a));
  scheduler->update(0.1f);
  EXPECT_EQ(log, (std::vector<std::string>{"b.update"}));
  // Scheduling more for a paused target leaves it paused.
  scheduler->scheduleSelector(schedule_selector(Probe::tock), a, 0.f, false);
  log.clear();
  scheduler->update(0.1f);
  EXPECT_EQ(log, (std::vector<std::string>{"b.update"}));
}

TEST_F(SchedulerTest, ScriptEntries) {
  std::vector<float> every, timed;
  unsigned int a = scheduler->scheduleScriptFunc([&](float dt) { every.push_back(dt); }, 0.f, false);
  unsigned int b = scheduler->scheduleScriptFunc([&](float dt) { timed.push_back(dt); }, 0.25f, false);
  // The callback fails the test if it runs, so a paused entry needs no later check.
  unsigned int paused = scheduler->scheduleScriptFunc([&](float) { ADD_FAILURE() << "paused entry ran"; }, 0.f, true);
  EXPECT_NE(a, b);
  EXPECT_NE(b, paused);
  for (int i = 0; i < 3; ++i) scheduler->update(0.1f);
  EXPECT_EQ(every.size(), 3u);
  // Three steps of 0.1 pass 0.25 once, while the entry with interval zero has run in every frame.
  ASSERT_EQ(timed.size(), 1u);
  EXPECT_NEAR(timed[0], 0.3f, 1e-5f);
  scheduler->unscheduleScriptEntry(a);
  scheduler->unscheduleScriptEntry(12345);  // unknown id: nothing happens
  scheduler->update(0.1f);
  EXPECT_EQ(every.size(), 3u);
}

TEST_F(SchedulerTest, ScriptEntryCanUnscheduleItself) {
  int calls = 0;
  // The callback captures this by reference and reads it when it runs. The id is set by then,
  // because the first call waits for an update.
  unsigned int id = 0;
  id = scheduler->scheduleScriptFunc(
      [&](float) {
        ++calls;
        scheduler->unscheduleScriptEntry(id);
      },
      0.f, false);
  scheduler->update(0.1f);
  scheduler->update(0.1f);
  EXPECT_EQ(calls, 1);
}

TEST_F(SchedulerTest, TimeScaleScalesEveryDt) {
  Probe* p = probe("p");
  scheduler->scheduleUpdateForTarget(p, 0, false);
  scheduler->setTimeScale(0.5f);
  // The step is multiplied before it reaches the target: 0.2 * 0.5 = 0.1.
  scheduler->update(0.2f);
  EXPECT_FLOAT_EQ(p->lastDt, 0.1f);
}

TEST_F(SchedulerTest, TargetIsHeldWhileScheduledAndMayDieInItsOwnCallback) {
  std::vector<std::string> calls;
  // Made directly and not through probe(), because the fixture would release it once more at the
  // end.
  auto* p = new Probe("p", &calls);
  scheduler->scheduleSelector(schedule_selector(Probe::tick), p, 0.f, false);
  EXPECT_EQ(p->retainCount(), 2u);
  p->release();  // only the scheduler holds it now
  // This function is stored inside p. If dropping the last reference deleted p at once, the
  // running callback would be destroyed with it.
  p->onTick = [&] { scheduler->unscheduleAllForTarget(p); };
  scheduler->update(0.1f);  // p is released after the frame, not under its own callback
  scheduler->update(0.1f);
  EXPECT_EQ(calls, (std::vector<std::string>{"p.tick"}));
}

}  // namespace
